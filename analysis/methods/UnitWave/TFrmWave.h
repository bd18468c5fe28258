#pragma once
// The dialog "波高データ処理": a thin form over unitwave::WaveAnalysis. From
// the menu it analyses the shown burst and reports; from another window it
// only sets the conditions that window then computes with.
#include "analysis/methods/UnitWave/WaveDialog.h"
#include "analysis/services/UnitWave/UnitWave.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class TRadioGroup;
class TUpDown;

namespace core {
class Prompter;
}

class TFrmWave : public QDialog, public unitwave::WaveDialog {
    Q_OBJECT
  public:
    // prompter and logic (the program's wave analysis) outlive the dialog.
    TFrmWave(core::Prompter& prompter, unitwave::WaveAnalysis& logic, QWidget* parent = nullptr);

    unitwave::WaveAnalysis& Logic; // settings, fields and computation

    // ---- set by the application object
    // The items to offer: the display channels, or the file's channels then
    // the calculated items while a batch window asks.
    std::function<std::vector<std::string>()> ChannelNames;
    std::function<std::string(int ich)> ChannelUnit; // unit of display channel ich
    std::function<int()> SampleCount;                // NS of the shown burst
    std::function<double()> SamplingInterval;        // display time unit per sample
    // The shown file and burst, as the result's first line names them.
    std::function<std::string()> ShownPlace;
    std::function<void(const std::string& topic)> ShowHelp;
    std::function<void(const std::string& caption, const std::string& text, const std::string& topic)>
        ShowMemo;
    std::function<bool(numerics::TWaveProcessing& method)> ShowPeakMethod; // "流速波形の処理方法"
    // Sets the application title and returns the previous one.
    std::function<std::string(const std::string& title)> SetApplicationTitle;
    // A result curve given back to the main chart, its item dialog opened on
    // it (velmora::ResultCurves::AddCurve: x, C0, C1).
    std::function<void(int n, const std::vector<double>& x, const std::vector<double>& y, float C0, float C1,
                       const std::string& name, const std::string& unit)>
        AddResult;
    // The item-name box; nullopt when declined.
    std::function<std::optional<std::string>(const std::string& caption, const std::string& prompt,
                                             const std::string& value)>
        InputQuery;

    void Initialize() override;
    // The menu command: analysis of the shown burst. True on OK.
    bool ShowFromMain();
    // Settings only, for another window (which has called Initialize).
    bool ShowFromOtherForm() override;
    void ListFileItemsWhile(std::function<bool()> shown) override { batchFormVisible_ = std::move(shown); }
    // True while a batch window (per-burst analysis, files with added
    // items) is on screen: the list then holds the file's items.
    bool BatchFormVisible() const { return batchFormVisible_ && batchFormVisible_(); }
    void TakeBatchInput(const unitwave::BatchWaveInput& in) override;
    void ShowOutputChoice(bool& elevation, bool& orbitalVelocity) override;
    void BitBtn1Click();

    // The statistics of the last run from the menu.
    unitwave::WaveStats Result;

    // ---- controls
    QComboBox* ComboBoxInputItem;
    TRadioGroup* RadioGroupDataType;
    QLineEdit *EditFirstData, *EditLastData;
    QLabel *LabelFirstData, *LabelLastData;
    QCheckBox* CheckBoxRemoveTrend;
    QLineEdit* EditDimTrend;
    TUpDown* UpDown1;
    QCheckBox *CheckBoxHzMax_pres, *CheckBoxHzMin_pres;
    QLineEdit *EditHzMax, *EditHzMin;
    QTabWidget* PageControl1;
    QLabel *LabelH_pres, *LabelPresFactor, *LabelPresScale, *LabelPresShift, *LabelDensity,
        *LabelMaxTransferFunc;
    QLineEdit *Edith_pres, *EditPresFactor, *EditPresScale, *EditGra, *EditPresShift, *EditDensity;
    QCheckBox* CheckBoxTransferFunc;
    QLineEdit* EditMaxTransferFunc;
    QCheckBox* CheckBoxCutDeepWaterWave;
    TRadioGroup* RadioGroupZeroCrossMethod;
    QPushButton* Button1;
    TRadioGroup* RadioGroupTpSpectrum;
    QGroupBox *GroupBoxTpDFTSet, *GroupBoxTpMEMSet;
    QRadioButton *RadioButtonNonMA, *RadioButtonRectMA, *RadioButtonTriangleMA;
    QLineEdit* EditMAWidth;
    TUpDown* UpDown2;
    QLineEdit *EditTmin, *EditTmax, *EditNT_MEM;
    QGroupBox* GroupBox1;
    QCheckBox *CheckBoxLevel, *CheckBoxVelGivenZ;
    TRadioGroup *RadioGroupOutputVelUnit, *RadioGroupOutputEtaUnit;
    QLineEdit* Edith_vel;
    QPushButton *BitBtn1, *BitBtn2;
    QStatusBar* StatusBar1;

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    // The settings the controls hold (the rest as the analysis keeps them).
    unitwave::WaveSettings SettingsFromControls() const;
    void SettingsToControls();
    // shown: the dialog is being shown (see unitwave::FollowUnit).
    void UnitChanged(bool shown = false);
    // The factor of the settings into its edit, marked when its unit is not known.
    void ShowFactor(bool unknownUnit);
    void DataTypeChanged();
    void RangeChanged();
    void ShowSpectrumGroups();
    void Run();
    core::Prompter& prompter_;
    std::function<bool()> batchFormVisible_;
    bool loading_ = false;
    bool fillingFactor_ = false; // the dialog itself writes the factor's edit
};
