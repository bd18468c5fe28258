#pragma once
// Dialog "SDFファイルの連結": the file list with the parent highlighted and
// un-linkable files in yellow, the reading conditions and the output's
// settings; the joining itself is linksdf::TLinkSDF. One instance, owned by
// the editor's application object, shown modally by OpenLinkSDF.
#include "editor/main/EditorHelp.h"
#include "editor/main/LinkSDF/LinkSDF.h"
#include "editor/main/ToolServices.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TStringGrid;

class TFrmLinkSDF : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form.
    TFrmLinkSDF(core::SDFdata& shared, core::Prompter& prompter, quillon::TToolDialogs dialogs,
                const quillon::TEditorHelp& help, QWidget* parent = nullptr);

    // Lists the files chosen in the main open dialog, analyses them and
    // shows the dialog modally.
    void OpenLinkSDF(const std::vector<std::string>& files);

    linksdf::TLinkSDF& Job() { return job_; }
    // What the last save did (Failed also when nothing was written).
    linksdf::TWriteResult LastResult() const { return lastResult_; }

    TStringGrid* StringGridFL;
    QMenu* PopupMenu1;
    QAction* Delete1;
    QPlainTextEdit* Memo_New;
    QLineEdit* EditTolerance;
    QPushButton* Button2;
    QCheckBox* CheckBoxSaveAllItems;
    QCheckBox* CheckBoxSetStartTime;
    QCheckBox* CheckBoxGivenSampInterval;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    TStringGrid* StringGridItem;
    TStringGrid* StringGridBurstCh;
    QLineEdit* EditStartTime;
    QLineEdit* EditNS;
    QLineEdit* EditSampInterval;
    QComboBox* ComboBoxSampInterUnit;
    QLineEdit* EditBurstInterval;
    QComboBox* ComboBoxBurstInterUnit;
    QPushButton* BitBtn4;
    QPushButton* Button1;
    QPushButton* BitBtnLinkFiles;

  public slots:
    void Button1Click();
    void Button2Click();
    void Delete1Click();
    void BitBtnLinkFilesClick();
    void BitBtn4Click();

  private:
    void AddLinkFiles(const std::vector<std::string>& files);
    void AnalyseLinkFiles();
    // The reading conditions as the controls hold them.
    linksdf::TLinkSettings Settings() const;
    void FillFileGrid();
    void PaintFileGrid();
    void FillItemGrid(TStringGrid& grid, const std::vector<linksdf::TOutChannel>& channels);
    void ShowPopup(const QPoint& at);

    core::SDFdata& shared_;
    core::Prompter& prompter_;
    quillon::TToolDialogs dialogs_;
    const quillon::TEditorHelp& help_;
    quillon::TSharedProgress progress_;
    linksdf::TLinkSDF job_;
    linksdf::TWriteResult lastResult_ = linksdf::TWriteResult::Failed;
    linksdf::TLinkSettings analysedWith_; // the conditions of the last analysis
};
