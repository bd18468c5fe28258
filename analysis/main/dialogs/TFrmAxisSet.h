#pragma once
// Axis dialog: range, increment, scale type, ticks, fonts, grid and, for the
// time axis of the main chart, the display time unit or the clock-time
// format of the bottom, left and right axes of one of three charts.
#include "analysis/main/AxisSettings.h"
#include "analysis/main/dialogs/DialogServices.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QCPAxis;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TFrmSetFont;
class TFrmTickMark;

namespace core {
class ModuleObjects;
class Prompter;
class SDFdata;
} // namespace core

enum TChartKind { chTimeSeries, chSpectrum, chCorrelation };

// Working copy of one axis. Title, fonts and pens are edited on the axis
// itself; the numbers travel to it on OK.
struct TAxisProperty {
    QCPAxis* axis = nullptr;
    bool automatic = true;
    long double minimum = 0;
    long double maximum = 0;
    long double increment = 0; // 0: automatic step
    int tickLength = 0;        // pixels outside the plot
    int innerTickLength = 0;   // pixels inside the plot
    int minorTickCount = 3;
    int minorTickLength = 0;
    // Bottom axis of the main chart: clock time; every other axis: logarithmic.
    bool kind = false;
};

class TFrmAxisSet : public QDialog {
    Q_OBJECT
  public:
    // mainChart: the time-series chart; sdf, isDateTime, displayedStartTime:
    // the main window's time series, calendar-mode flag (set by the dialog)
    // and start time of the shown data (days since 1899-12-30); prompter
    // reports input that is not a number; settings: where the time-axis
    // choices go for other windows to read. None is owned.
    TFrmAxisSet(QCustomPlot* mainChart, core::SDFdata& sdf, bool& isDateTime,
                const double& displayedStartTime, core::Prompter& prompter, velmora::TAxisSettings& settings,
                QWidget* parent = nullptr);

    // The chart edited for each kind; the time-series chart is the main one,
    // the others are set by the windows that own them.
    std::array<QCustomPlot*, 3> Charts{};
    // Created after this dialog; set by the owner when they exist, or found
    // in Dialogs (which makes them) the first time a button needs them.
    TFrmSetFont* FrmSetFont = nullptr;
    TFrmTickMark* FrmTickMark = nullptr;
    const core::ModuleObjects* Dialogs = nullptr;

    // ---- set by the caller before Execute
    TChartKind idChart = chTimeSeries;

    // Start-up: pen styles of the grid choice, square tick-pen ends on the
    // main chart, the time-unit choice.
    void Initial();

    // Shows the dialog modally on axis 0 (bottom), 1 (left) or 2 (right);
    // any other value keeps the axis last chosen. mrOk: the chart is updated.
    int Execute(int axis = -1);

    // Picks the display time unit of the main chart from the burst length,
    // shows it in the unit choice and titles the main chart's time axis.
    void OptimizeTimeScale();
    // Names the display unit of the time series (the unit the main chart's
    // time numbers are in) in the time-axis title and the unit choice; a
    // clock-time axis and a title of the user's own are left alone.
    void TitleTimeAxis();

    // Settings other windows read.
    bool SIUnits() const;
    int TimeUnitPosition() const;
    QString TimeUnitText() const;
    QString TimeFormatText() const;

    std::array<TAxisProperty, 4> AxisProperty;
    std::array<Qt::PenStyle, 5> PenStyle{};
    int PresentAxis = 0;
    int ItemDay = 5;

    QComboBox* ComboAxis;
    QLineEdit* EditTitle;
    QPushButton* ButtonTitleFont;
    QPushButton* ButtonLabelFont;
    QPushButton* ButtonMajorTicks;
    QPushButton* ButtonMinorTicks;
    QComboBox* ComboTicks;
    QLineEdit* EditMin;
    QLineEdit* EditMax;
    QLineEdit* EditInc;
    QSpinBox* EditMinorCount;
    QComboBox* ComboType;
    QComboBox* ComboGrid;
    QGroupBox* GroupTime;
    QLabel* LabelTimeUnit;
    QCheckBox* CheckSIUnit;
    QComboBox* ComboTimeUnit;
    QLabel* LabelTimeFormat;
    QComboBox* ComboTimeFormat;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

  private:
    TFrmSetFont* FontDialog();
    TFrmTickMark* TickDialog();
    QCustomPlot* Chart() const;
    QCPAxis* AxisAt(int i) const;
    bool IsTimeAxis() const; // current axis is the main chart's bottom axis
    void LoadRecords();
    void ShowAxis();
    void FillTimeUnits();
    void ComboAxisChange(int index);
    void ComboTypeChange();
    void ComboGridChange(int item);
    void FillRangeEdits();
    void ReadRangeEdit(QLineEdit* edit, long double& value);
    void ReadIncrement();
    void SetTitleEdit(const QString& text);
    void ButtonOKClick();
    void ButtonCancelClick();

    // Copies the time-axis controls into the settings struct.
    void StoreSettings();

    core::SDFdata* FrmSDFdata;
    bool* isDateTime;
    const double* DisplayedStartTime;
    core::Prompter* Prompter;
    velmora::TAxisSettings& settings_;
    bool loading_ = false;
    bool active_ = false;      // between Execute's start and the dialog's close
    bool recordClock_ = false; // bottom record's range holds date-times
    int shownDisplayUnit_ = 2;
};
