#pragma once
// "計算項目データの連続ファイル保存": the modal dialog that rewrites every
// listed SDF file with chosen channels and added items. The run is
// saveadd::TSaveAddRun; this form holds the choices, the abort button and
// the status panels.
#include "analysis/methods/SaveAddItems/SaveAddItems.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRadioGroup;

namespace core {
class Prompter;
class SDFdata;
} // namespace core
namespace velmora {
class CalItemSource;
}

class TFrmSaveAdd : public QDialog {
    Q_OBJECT
  public:
    // sdf: the shared time-series object (each file is read into it);
    // cal: the calculated items evaluated on its burst. Both outlive the form.
    TFrmSaveAdd(core::SDFdata& sdf, const velmora::CalItemSource& cal, core::Prompter& prompter,
                QWidget* parent = nullptr);

    // ---- set by the owner
    std::function<std::vector<std::string>()> Files;          // the listed files, in order
    std::function<void(saveadd::TSaveAddServices&)> Services; // smoothing, wave, velocity, header, a stop
    std::function<void()> InitializeServices;                 // the wave and velocity dialogs follow the file
    std::function<void(bool differential)> ShowSmoothingMethod;
    std::function<void()> WaveSettings, VelocitySettings;
    std::function<void()> Hidden; // the main window reloads its file
    std::function<void(const std::string&)> ShowHelp;

    bool isIgnoredErrors = false; // kept until the program ends
    bool isCancel = false;
    std::vector<std::string> Written;      // files of the last run
    std::vector<core::SourceReport> Saved; // what each file of the last run holds

    // ---- controls
    QTabWidget* PageControl1;
    QWidget *TabObs, *TabCal, *TabSmooth, *TabWave, *TabMemo;
    QListWidget *CheckListBoxObsItems, *CheckListBoxCalitems, *CheckListBoxSmoothedItems;
    QPushButton *ButtonSelectAll, *ButtonUnselectAll, *ButtonSmoothingMethod, *Button1, *Button2, *Button3;
    TRadioGroup *RadioGroupProcessKind, *RadioGroupFilename, *RadioGroupPosAddMemo;
    QLineEdit *EditMaxComplemented, *EditAddChar, *EditPath;
    QLabel *LabelPath, *LabelAddChar;
    QCheckBox *CheckBoxElevation, *CheckBoxOrbitalVel, *CheckBoxPrincipalVel, *CheckBoxAng_p;
    QRadioButton *RadioButtonPlusMWL, *RadioButtonRecordMWL;
    QCheckBox *CheckBoxSameMemo, *CheckBoxAddCommonNote;
    QPlainTextEdit* MemoAdded;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    std::array<QLabel*, 2> StatusPanels{};

    void BitBtn1Click(); // "出力"

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void BuildPages();
    void FileChoiceChanged();
    void ProposePath();
    void ShowMemoPage();
    saveadd::TSaveAddSettings ReadSettings() const;

    core::SDFdata& sdf_;
    const velmora::CalItemSource& cal_;
    core::Prompter& prompter_;
    std::vector<std::string> files_;
};
