#pragma once
// The statistics window: basic statistics, wave analysis and the
// probability of occurrence of a value range for one channel of the shown
// burst, each with a distribution graph (histogram, cumulative or
// exceedance curve, Q-Q or Weibull plot) that can be saved or printed.
// The computing is in StatWindowLogic and Distribution; this form reads its
// controls, calls them and shows the results.
#include "analysis/methods/Statistics/StatWindowLogic.h"
#include "analysis/numerics/Distribution.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QCPBars;
class QCPGraph;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTableView;
class QTabWidget;
namespace numerics {
class PeakStat;
class WaveMethodChoice;
} // namespace numerics
class TRadioGroup;
class TStringGrid;

namespace core {
class Prompter;
class SDFdata;
} // namespace core
namespace velmora {
class ShownSeries;
}
namespace smoothing {
class SmoothingService;
}

class TFrmStatistics : public QDialog {
    Q_OBJECT
  public:
    // shown: the shown series (samples, channel names, the
    // sample count and start time); sdf: the shared time-series object
    // (sampling interval); waveProcess: this window's zero-crossing
    // settings, kept with the analysis parameters. All outlive the window.
    TFrmStatistics(const velmora::ShownSeries& shown, const core::SDFdata& sdf,
                   numerics::TWaveProcessing& waveProcess, QWidget* parent = nullptr);
    ~TFrmStatistics() override;

    // ---- set by the application object
    core::Prompter* Prompter = nullptr;
    numerics::WaveMethodChoice* FrmPeakStat = nullptr; // "計算方法", pretreatment choice
    numerics::PeakStat* WaveEngine = nullptr;          // the program's zero-crossing engine
    smoothing::SmoothingService* Smoothing = nullptr;  // pretreatment of the wave analysis
    std::function<void(const std::string&)> ShowHelp;
    // The save dialog of the graph data; tests replace it. Empty: cancelled.
    std::function<QString()> ExecuteSaveDialog;

    // ---- commands of the main window: set the analysis, bring its tab to
    // the front and show the window modally
    void ProcessBasicStat();
    void ProcessPeak();
    void ProcessProb();
    // A new file is shown: the sample range follows its burst length.
    void Initialize();

    // "計算の実行"
    void ExecCalculation();
    // "グラフデータの保存" into FL; false when the user declined overwriting.
    bool SaveGraphData(const std::string& FL);

    // ---- fields
    statwin::TCalKind isCalKind = statwin::calBasic;
    int ich = 0;
    int NFirst = 1, NLast = 1, NStep = 1;
    int NS = 0;           // values kept by the last load
    int NumberOfData = 0; // values of the last graph
    int Nch = 0;
    numerics::TWaveProcessing& WaveProcess;
    const numerics::TDistribution& LastGraph() const { return graph_; }
    const statwin::TWaveTable& WaveTable() const { return waveTable_; }

    // ---- controls
    QCustomPlot* Chart1;
    QCPBars* Series1;
    QCPGraph* Series2;
    QCPGraph* Series3;
    QCPTextElement* ChartTitle;
    QPushButton *ToolButtonSave, *ToolButtonPrint, *ToolButtonRun, *ToolButtonHelp;
    QTabWidget* PageControl1; // "データ", "グラフ"
    QTabWidget* PageControl2; // "基本統計量", "波形処理", "出現確率"
    QStatusBar* StatusBar1;
    QLabel *StatusPanel0, *StatusPanel1;
    // data
    QComboBox* ComboBoxItem;
    QCheckBox* CheckBoxAllData;
    QLineEdit *EditFirst, *EditLast, *EditNStep, *EditTimeFirst, *EditTimeLast;
    QScrollBar *ScrollBarFirst, *ScrollBarLast, *ScrollBarStep;
    QLineEdit *EditThresholdMin, *EditThresholdMax;
    // graph
    TRadioGroup* RadioGroupGraphKind;
    TRadioGroup* RadioGroupYAxis;
    QGroupBox* GroupBoxClass;
    TRadioGroup* RadioGroupClass; // automatic / manual
    QLineEdit *EditClassStart, *EditClassWidth;
    QCheckBox* CheckBoxPlotMedium;
    QGroupBox* GroupBoxPlottingPosition;
    QLineEdit *Editalpha_PP, *Editbeta_PP;
    QCheckBox* CheckBoxPlottingPosition;
    TRadioGroup* RadioGroupLocationScale;
    // analyses
    TStringGrid* StringGridBasicStatistics;
    TRadioGroup* RadioGroupWaveAnaOutputItem;
    QPushButton* BitBtn3; // "計算方法"
    QLineEdit *EditNw, *EditZeroLevel;
    QCheckBox* CheckBoxShowIndWaves;
    QTableView* StringGridWaveAnaResults;
    QLineEdit *EditMinLimit, *EditMaxLimit, *EditProb, *EditFreq, *EditDurationTime;

    // Prints the graph through a print preview.
    void PrintGraph();

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    class WaveModel;

    void BuildDataTab(QWidget* page);
    void BuildGraphTab(QWidget* page);
    void BuildAnalysisTabs();
    void FormShow();
    void ShowOn(statwin::TCalKind kind);
    void SetCaption();
    void CheckBoxAllDataClick();
    void EditFirstChange();
    void EditLastChange();
    void ShowSampleTime(QLineEdit* edit, QLineEdit* timeEdit, QScrollBar* bar);
    void PageControl1Change(int index);
    void PageControl2Change(int index);
    void RadioGroupGraphKindClick();
    void SetPlottingPositionDefaults();
    void BitBtn3Click();
    void ToolButtonSaveClick();
    void ToolButtonHelpClick();
    void FillItems();
    void ClearChart();
    // The graph tab's choices; false after a message naming a field.
    bool ReadGraphSettings(numerics::TDistributionSettings& s);
    void Draw(const std::vector<double>& sorted, const std::string& bottomTitle);
    void BasicStatistics(std::vector<double>& dat);
    void AnalyseWaves(std::vector<double>& dat, const statwin::TStatData& loaded);
    void CalOccurrence(std::vector<double>& dat);
    std::string ItemName() const;
    std::string ItemUnit() const;
    core::Prompter& Messages(); // Prompter, or a silent one while none is set
    void Error(const std::string& text);

    const velmora::ShownSeries& shown_;
    const core::SDFdata& sdf_;
    numerics::TDistribution graph_;
    numerics::TDistributionSettings graphSettings_;
    std::string graphItem_, graphUnit_;
    statwin::TWaveTable waveTable_;
    std::unique_ptr<WaveModel> waveModel_;
    bool quiet_ = false; // programmatic changes run nothing
};
