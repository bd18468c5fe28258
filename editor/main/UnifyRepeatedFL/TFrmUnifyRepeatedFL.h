#pragma once
// Dialog "参照データの位相に基づく再計測ファイルの併合": two lists of files
// paired by position, the compared item of each side, the output items with
// their suffixes, the output folder and name; the merging itself is
// unify::MergeRepeatedFiles. One instance, owned by the editor's
// application object.
#include "editor/main/EditorHelp.h"
#include "editor/main/ToolServices.h"
#include "editor/main/UnifyRepeatedFL/UnifyRepeated.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFrmUnifyRepeatedFL : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form.
    TFrmUnifyRepeatedFL(core::SDFdata& shared, core::Prompter& prompter, quillon::TToolDialogs dialogs,
                        const quillon::TEditorHelp& help, QWidget* parent = nullptr);

    std::string Path1, Path2; // folders of the two lists
    bool isCancel = false;

    QPushButton* BitBtn1;
    QListWidget* ListBox1;
    QPushButton* BitBtn2;
    QListWidget* ListBox2;
    QLineEdit* EditHeaderLabel1;
    QLineEdit* EditHeaderLabel2;
    QComboBox* ComboBoxTargetItem1;
    QComboBox* ComboBoxTargetItem2;
    QCheckBox* CheckBoxAddSuffix1;
    QLineEdit* EditSuffix1;
    QCheckBox* CheckBoxAddSuffix2;
    QLineEdit* EditSuffix2;
    QListWidget* CheckListBoxItems;
    QPushButton* ButtonSelectAll;
    QPushButton* ButtonSelectNoItems;
    QLineEdit* EditPathOutput;
    QPushButton* Button1;
    QLabel* LabelCombinedFileHeader;
    QLineEdit* EditCombinedFileHeaderLabel;
    QPlainTextEdit* Memo1;
    QRadioButton* RadioOnlyCommon;
    QRadioButton* RadioWholeFirst;
    QLineEdit* EditLagMax;
    QPushButton* BitBtnExecute;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtn4;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

  public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();
    void BitBtnExecuteClick();
    void BitBtnCancelClick() { isCancel = true; }
    void FillOutputItems();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void FormShow();
    void ChooseSide(int side);
    void UpdateCombinedNameLabel();
    void CheckAll(bool on);
    void DeleteSelected(QListWidget* list);
    void MergeRepeatedFiles();

    core::SDFdata& shared_;
    core::Prompter& prompter_;
    quillon::TToolDialogs dialogs_;
    const quillon::TEditorHelp& help_;
};
