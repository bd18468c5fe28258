#pragma once
// The SDF editor's dialog: channel lists of the two pages, the range bars
// with their numbers and times, the sample and burst steps, the comment and
// the output name. It is created once; its lists and bar positions survive
// between files, which carries a selection through a batch. The rewrite
// itself is editsdf::WriteEditedFile.
#include "editor/main/EditSDF/EditSDF.h"

#include <QDialog>
#include <QListWidget>

#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QStatusBar;
class QLabel;
class QTabWidget;
class QWidget;

// A channel list that takes drops from the editor's other lists (and, unless
// told otherwise, from itself).
class TEditListBox : public QListWidget {
    Q_OBJECT
  public:
    TEditListBox(bool acceptsOwnDrops, QWidget* parent);
    std::vector<std::string> Entries() const;
    void SetEntries(const std::vector<std::string>& entries);
    // A drop of the source's selected entries onto this list.
    void DropFrom(TEditListBox* source);

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    bool Accepts(QObject* source) const;
    bool acceptsOwnDrops_;
};

class TFrmEditSDF : public QDialog {
    Q_OBJECT
  public:
    // sdf is not owned and must outlive the dialog; messages go through sdf.Prompt().
    explicit TFrmEditSDF(core::SDFdata& sdf, QWidget* parent = nullptr);

    // Prepares the dialog for FL and shows it modally: 1 after a rewrite
    // (or when the user chose not to overwrite), 5 after "次ファイルへスキップ"
    // or when the header cannot be read, 2 when closed otherwise.
    int EditFile(const std::string& FL);

    // Set by the batch before each EditFile.
    int NumOfFiles = 1;
    int FileID = 1;

    // Save dialog of "参照" and the help viewer; the program plugs them in.
    std::function<bool(const std::string& caption, const std::string& filter, std::string& path)>
        ChooseSaveFile;
    std::function<void(const std::string& topic)> ShowHelp;
    // Test seam passed to the rewrite.
    editsdf::TBlockHook AfterBlock;

    QPlainTextEdit* Memo1;
    QTabWidget* PageControl1;
    QWidget* TabSheetIntervalItems;
    QWidget* TabSheetBurstItems;
    TEditListBox* ListBoxSelectedIntervalItems;
    TEditListBox* ListBoxUnselectedIntervalItems;
    TEditListBox* ListBoxSelectedBurstItems;
    TEditListBox* ListBoxUnselectedBurstItems;
    QScrollBar* ScrollBarFirstTime;
    QScrollBar* ScrollBarLastTime;
    QLineEdit* EditFirstTime;
    QLineEdit* EditLastTime;
    QLineEdit* EditFirstNumber;
    QLineEdit* EditLastNumber;
    QSpinBox* EditIntervalDataStep; // with its up-down
    QSpinBox* EditBurstDataStep;
    QLineEdit* EditOutputFL;
    QPushButton* Button2; // 参照
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // ヘルプ
    QPushButton* BitBtn3; // 次ファイルへスキップ
    QStatusBar* StatusBar1;
    QLabel* StatusPanel1; // the source folder
    QLabel* StatusPanel2; // the file name, with its place in a batch

  public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Button2Click();

  private:
    void FormShow();
    void ScrollBarChange(QScrollBar* bar, QLineEdit* number, QLineEdit* time);
    void NumberChange(QLineEdit* number, QScrollBar* bar);
    editsdf::TEditRequest Request() const;

    core::SDFdata& sdf_;
    std::string OriginalFile;
    editsdf::TRange range_;
};
