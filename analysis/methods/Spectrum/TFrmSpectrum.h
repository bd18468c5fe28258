#pragma once
// The modal window "スペクトル解析" / "自己・相互相関関数": spectra or auto-
// and cross-correlations of ticked display channels of the shown burst,
// drawn on its own two charts (one per mode), read out with the mouse and
// saved as CSV, images, prints or clipboard copies. The arithmetic lives in
// SpectrumWindow.h; this form holds the controls and the charts.
#include "analysis/main/ChartOutput.h"
#include "analysis/main/ChartViewLogic.h"
#include "analysis/methods/Spectrum/SpectrumWindow.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QCPGraph;
class QCPItemLine;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QMouseEvent;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;
class TFrmAxisSet;
namespace methods {
class MethodPages;
}
class TRadioGroup;
class TUpDown;

namespace velmora {
class ShownSeries;
}
namespace core {
class Prompter;
class ProgressSink;
class SDFdata;
} // namespace core

class TFrmSpectrum : public QDialog {
    Q_OBJECT
  public:
    // shown: the shown series (channels and samples); sdf: the
    // shown file (sampling interval); inputFile: the main window's shown
    // file name; axisSet: the axis dialog, which gets both charts. None is
    // owned; all outlive the window.
    TFrmSpectrum(const velmora::ShownSeries& shown, const core::SDFdata& sdf, const std::string& inputFile,
                 core::Prompter& prompter, TFrmAxisSet* axisSet, QWidget* parent = nullptr);
    ~TFrmSpectrum() override;

    // The menu commands: set the mode and show the window modally.
    void ShowSpectrum();
    void ShowCorrelation();
    void Initialize();

    // ---- set by the application object
    methods::MethodPages* FrmMethodMenu = nullptr; // trend settings and removal
    core::ProgressSink* Progress = nullptr;        // progress of long transforms
    std::function<void(const std::string& keyword)> ShowHelp;
    // The save dialog of the data file; tests replace it. nullopt: cancelled.
    std::function<std::optional<std::string>()> ExecuteSaveDataDialog;
    // The save dialog of the chart image; tests replace it.
    std::function<std::optional<velmora::ChosenImageFile>()> ExecuteSaveImageDialog;

    // ---- state
    spectrum::TMode Mode = spectrum::mdSpectrum;
    spectrum::SpectrumSettings Settings; // what the last run used
    int NSeries = 0;                     // curves of the last run
    // The result curves of each chart (spectrum, correlation) as drawn;
    // entry k drawn by graph k of that chart.
    std::array<std::vector<velmora::TLineSeries>, 2> SpectLine;
    spectrum::TanaKindSpectrum LastSpectrumMethod = spectrum::anaDFTSpectrum;
    QPoint PrePos; // picked point in pixels of the shown chart, (0, 0): none

    // ---- controls
    QMenuBar* MainMenu;
    QMenu *MenuFile, *MenuGraph, *MenuCopy;
    QAction *SaveDataAction, *SaveImageAction, *PrintPreviewAction, *PrintAction, *AxisSetAction,
        *CopyMetafileAction, *CopyBitmapAction;
    QCustomPlot* Chart1; // spectra, logarithmic bottom axis
    QCustomPlot* Chart2; // correlations
    QTabWidget* PageControl1;
    QWidget *TabData, *TabMethod, *TabCorrelation, *TabOutput;
    QListWidget* CheckListBox1;
    QLineEdit *EdtFirst, *EdtLast, *EditSampleSize, *EditStep;
    TUpDown* UpDownStep;
    QCheckBox* CheckBoxTrend;
    QPushButton* ButtonTrend;
    TRadioGroup* RadioGroupMethod;
    QStackedWidget* MethodPages;
    TRadioGroup* RadioGroupWindow;
    QLabel *LabelTmin, *LabelTmax;
    QLineEdit *EdtTmin, *EdtTmax, *EdtNT;
    QWidget* PanelLag; // the lag controls, moved between the two method tabs
    QLineEdit* EditLag;
    QCheckBox* CheckBoxOptLag;
    QCheckBox *CheckBoxAutoCor, *CheckBoxCrossCor;
    TRadioGroup *RadioGroupXAxis, *RadioGroupYAxis;
    QComboBox* ComboBoxTimeUnit;
    TRadioGroup* RadioGroupSmoothing;
    QLineEdit* EditMAWidth;
    TUpDown* UpDownMAWidth;
    QPushButton *BitBtnCal, *BitBtnHelp;
    std::array<QLabel*, 2> StatusPanels{};

    // ---- handlers (public for tests)
    void BitBtnCalClick();
    void SaveDataClick();
    void SaveImageClick();
    void AxisSetClick(int axis = -1);
    void RemoveAllCurves();
    // The shown chart's read-out at a mouse position in its pixels.
    void ChartMouseMove(const QPoint& pos);
    QCustomPlot* ShownChart() const { return Mode == spectrum::mdSpectrum ? Chart1 : Chart2; }

  protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    void BuildControls();
    void BuildCharts();
    void BuildMenus();
    void ApplyMode();
    bool ItemsMatch() const;
    void FillItems();
    void RangeChange();
    void CountChange();
    void TimeUnitChange();
    void MethodChange();
    void YAxisChange();
    void XAxisChange();
    void RefreshLag();
    void ClearCurves(int chart);
    void AddSpectLine(int chart, int n, const std::string& title);
    void DrawCurve(int chart, int k, spectrum::ResultCurve&& c);
    void ClearPick();
    void DrawCross();
    double CurrentDT0() const;

    const velmora::ShownSeries& shown_;
    const core::SDFdata& sdf_;
    const std::string& inputFile_;
    core::Prompter& prompter_;
    TFrmAxisSet* axisSet_;
    std::array<std::vector<QCPGraph*>, 2> graphs_;
    std::array<std::array<QCPItemLine*, 2>, 2> cross_{};
    bool updating_ = false;
    spectrum::WorkBuffers work_; // kept between runs: long bursts are not allocated anew
};
