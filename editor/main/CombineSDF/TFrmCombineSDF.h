#pragma once
// Dialog "SDFファイルの併合": the listed files, the first file's time base,
// the channels of all files in editable grids (edited cells go into the
// output) and the allowance; the merging itself is combinesdf::TCombineSDF.
// One instance, owned by the editor's application object.
#include "editor/main/CombineSDF/CombineSDF.h"
#include "editor/main/EditorHelp.h"
#include "editor/main/ToolServices.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TStringGrid;

class TFrmCombineSDF : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form.
    TFrmCombineSDF(core::SDFdata& shared, core::Prompter& prompter, quillon::TToolDialogs dialogs,
                   const quillon::TEditorHelp& help, QWidget* parent = nullptr);

    // Runs the main open dialog, lists the chosen files and shows the
    // dialog modally (not when no file was listed).
    void Initial();

    combinesdf::TCombineSDF& Job() { return job_; }
    combinesdf::TWriteResult LastResult() const { return lastResult_; }

    QListWidget* ListBoxCombinedFiles;
    QPushButton* Button1;
    QPlainTextEdit* MemoCombinedFile;
    QLineEdit* LabeledEditStartTime;
    QLineEdit* LabeledEditSampInterval;
    QLineEdit* LabeledEditIteration;
    QLineEdit* LabeledEditBurstInterval;
    QLineEdit* LabeledEditNS;
    QCheckBox* CheckBoxIgnoreTime;
    QLineEdit* EditDTAllowance;
    TStringGrid* StringGridItem;
    TStringGrid* StringGridBurstCh;
    QLabel* LabelBurstCh;
    QPushButton* BitBtnCombineFiles;
    QPushButton* BitBtn1;
    QPushButton* BitBtn4;

  public slots:
    void Button1Click();
    void BitBtnCombineFilesClick();
    void BitBtn1Click();

  private:
    bool ChooseFiles(std::vector<std::string>& files);
    void CheckCombineFile(const std::vector<std::string>& files);
    std::vector<combinesdf::TChannel> GridChannels(const TStringGrid& grid) const;

    core::Prompter& prompter_;
    quillon::TToolDialogs dialogs_;
    const quillon::TEditorHelp& help_;
    quillon::TSharedProgress progress_;
    combinesdf::TCombineSDF job_;
    combinesdf::TWriteResult lastResult_ = combinesdf::TWriteResult::Failed;
};
