#pragma once
// "期間別処理": the modeless window of statistics per year, month, ten days,
// day or hour of the shown burst, as a series per period or as normal
// values of the year with error bars; one chart per item and statistic,
// stacked, and a CSV file. The computing is in MonthlyAna/PeriodOutput.
#include "analysis/methods/MonthlyAna/MonthlyAna.h"
#include "analysis/methods/MonthlyAna/PeriodOutput.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QCPErrorBars;
class QCPGraph;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTabWidget;
class TRadioGroup;
class TUpDown;

namespace core {
class Prompter;
class ProgressSink;
class SDFdata;
} // namespace core
namespace velmora {
class ShownSeries;
struct TAnalysisParameters;
} // namespace velmora

class TFrmMonthlyAna : public QWidget {
    Q_OBJECT
  public:
    // shown: the shown series; shownFile: the name of
    // the shown file (read at every show); params: the fonts and grid kept in
    // the analysis parameters. All outlive the window.
    TFrmMonthlyAna(const velmora::ShownSeries& shown, const core::SDFdata& sdf, const std::string& shownFile,
                   core::Prompter& prompter, velmora::TAnalysisParameters& params, QWidget* parent = nullptr);
    ~TFrmMonthlyAna() override;

    // ---- set by the owner
    std::function<void(const std::string&)> ShowHelp;
    core::ProgressSink* Progress = nullptr; // none: the run is not cancellable

    // ---- results of the last run
    monthlyana::TPeriodSettings Settings;
    monthlyana::TSampleRange Range;
    std::vector<monthlyana::TPeriodKey> Periods;            // ND = Periods.size()
    std::vector<std::vector<double>> x;                     // [chart][period]
    std::vector<std::vector<monthlyana::TStat>> stat_array; // [chart][slot]
    std::vector<std::string> Labels;                        // one per chart
    std::vector<monthlyana::TChartPoints> Points;           // one per chart
    bool isReadyGraph = false;                              // normal values are drawn (error bars may show)
    double dt = 1;                                          // sampling interval in days

    // ---- controls
    QTabWidget* PageControl1;
    QWidget *TabSheetData, *TabSheetCalc, *TabSheetOutput;
    QListWidget* CheckListBox1;
    QPushButton *Button1, *Button3;
    QScrollBar *ScrollBar1, *ScrollBar2;
    QLineEdit *EditFirstTime, *EditLastTime;
    TRadioGroup *RadioGroupTreatment, *RadioGroupTimeUnit, *RadioGroupErrorBar, *RadioGroupTimeDisp;
    QListWidget* CheckListBoxCalItems;
    QLineEdit* LabeledEditPercentOK;
    QGroupBox* GroupBoxProbCond;
    QLineEdit *LabeledEditCritical, *EditNL, *EditQ;
    QLabel* LabelQ;
    TUpDown* UpDownNL;
    QLineEdit *EditTickFontSize = nullptr, *EditTitleFontSize = nullptr, *EditFLOutput = nullptr;
    QCheckBox *CheckBoxGrid, *CheckBoxFLOutput;
    QPushButton *Button2, *ButtonDefaultName, *BitBtn1, *BitBtn2;
    QWidget *ChartPanel, *Panel1;
    QStatusBar* StatusBar1;
    QLabel* StatusText;
    QMenu* PopupMenu1;
    std::vector<QCustomPlot*> ArrayOfChart;
    std::vector<QCPGraph*> ArrayOfSeries;
    std::vector<QCPErrorBars*> ArrayOfBars;

    // ---- steps (public for the tests)
    void BitBtn1Click(); // "計算"
    void ButtonDefaultNameClick();
    // Status-bar read-out of the point of chart c nearest to pos (pixels).
    void ShowPointValue(int c, const QPointF& pos);
    // The chart the pop-up was opened on, to the clipboard.
    void CopyChart(int c, bool asVector);
    void ApplyFonts();
    void ApplyGrid();
    // Another file was shown: an open window reads it and drops the
    // results of the previous one.
    void FileShown();

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void TakeShownFile();
    void BuildDataPage();
    void BuildCalcPage();
    void BuildOutputPage();
    void TreatmentChanged();
    void TimeUnitChanged();
    void CalItemsChanged();
    void ScrollBarChanged();
    // A time typed into the start or end edit: the bar moves to the
    // sample nearest to it (within the record).
    void TimeTyped(QLineEdit* edit, QScrollBar* bar);
    // The default name follows the settings while the field holds it.
    void FollowDefaultName();
    bool ReadSettings();
    bool Compute();
    void BuildCharts();
    void DrawResults(bool normal);
    void ClearCharts();
    int CheckedItemCount() const;
    std::string TimeText(int position) const;

    const velmora::ShownSeries& shown_;
    const core::SDFdata& sdf_;
    const std::string& shownFile_;
    core::Prompter& prompter_;
    velmora::TAnalysisParameters& params_;
    std::vector<int> items_; // display channels of the charts' items, in list order
    int popupChart_ = -1;
    std::string defaultName_; // the name the window last proposed
};
