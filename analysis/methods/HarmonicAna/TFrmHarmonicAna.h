#pragma once
// "潮汐・潮流の調和解析": the modeless window in which the user analyses the
// tide (one item) or a tidal current (east and north items) of the shown
// burst. The computing is in HarmonicFit/HarmonicResults; this form holds
// the controls, the tables and the chart of the result.
#include "analysis/methods/HarmonicAna/HarmonicFit.h"
#include "analysis/methods/HarmonicAna/HarmonicResults.h"

#include <QPoint>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QCPCurve;
class QCPItemLine;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QScrollArea;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TRadioGroup;
class TStringGrid;

namespace core {
class Prompter;
class SDFdata;
} // namespace core
namespace velmora {
class ShownSeries;
class ResultCurves;
} // namespace velmora

class TFrmHarmonicAna : public QWidget {
    Q_OBJECT
  public:
    // shown: the shown series (its header and burst read, never written);
    // results: where its predictions go as curves; both outlive the window.
    TFrmHarmonicAna(const velmora::ShownSeries& shown, velmora::ResultCurves& results,
                    core::Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmHarmonicAna() override;

    // A file with a new channel layout was loaded.
    void initialize();
    // Another file (or burst of one layout) was shown: while the window is
    // open, its table follows the new record and a fit of the old one goes.
    void FileShown();
    // The main chart was drawn again: another burst clears the results.
    void ChartRedrawn();

    // ---- set by the owner (tests replace the input box)
    std::function<void(const std::string&)> ShowHelp;
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)>
        InputQuery;

    // ---- analysis state
    std::array<double, harmonic::kNumTides> sigma{};
    std::array<bool, harmonic::kNumTides> TideChecked{};
    // What the user chose since the preset: ticked now or before (a row
    // unticked after a refusal is still one whose share a kept term takes).
    std::array<bool, harmonic::kNumTides> TideOffered{};
    std::array<int, harmonic::kNumTides> IDtbl{};
    harmonic::TAstroArguments Astro;
    harmonic::TPairSearch PairSearch;
    // Rows a refusal turned down with the tie in use, on the channels
    // `refusedOn_` of the shown record: the note offers no tie for them.
    std::vector<int> RefusedTies;
    std::pair<int, int> refusedOn_{-1, -1};
    // Carried rows whose tie the shown record refuses once the note's offer
    // is followed: the note offers no tie for them.
    std::vector<int> NoteTieRefused;
    harmonic::THarmonicFit Fit;
    std::vector<harmonic::TTerm> Terms; // list order of the check list and the ellipses
    double longitude = harmonic::kDefaultLongitude;
    double Proar = 0.5, Pind = 0.5;
    std::optional<double> Hmax; // none unless M2, S2, K1 and O1 are all fitted
    double Umax = 0, Vmax = 0;
    std::string Scl, Item1Name, Item2Name;
    bool isDescent = false, isAstroCalculated = false, isCal = false, isOdamakiUsed = false;
    int appliedPreset_ = 1; // the preset the ticked constituents come from
    bool isCurrent() const;

    // ---- chart state
    std::vector<unsigned> IDPoint; // sample index of every point of Series1
    QPoint PrePos;                 // marked point in pixels, x <= 0: none
    bool isInGraph = false, isDrawing = false;

    // ---- controls
    QTabWidget* PageControl1;
    QWidget *TabSheetSettings, *TabSheetGraph, *TabSheetTables;
    TRadioGroup* RadioGroupKind;
    QLabel *LabelItem1, *LabelItem2;
    QComboBox *ComboBoxItem1, *ComboBoxItem2;
    TRadioGroup* RadioGroupTides;
    TStringGrid* StringGridTideComp;
    QLineEdit* EditPairs;
    QCheckBox* CheckBoxOdamaki;
    QLabel* LabelLongitude;
    QLineEdit* EditLongitude;
    QLineEdit *EditPind, *EditProar;
    QCheckBox* CheckBoxPrediction;
    QPushButton *BitBtnHelp, *BitBtnCalc;
    QCustomPlot* Chart1;
    QCPCurve* Series1;
    std::vector<QCPCurve*> LineSeries; // ellipses of the last drawing
    TRadioGroup* RadioGroupDisplay;
    QListWidget* CheckListBox1;
    QCheckBox *CheckBoxMaxCurrent, *CheckBoxMeanCurrent;
    TRadioGroup* RadioGroupMaxTides;
    QPushButton* ButtonRedraw;
    QMenu* ChartPopup;
    TStringGrid *StringGridResults, *StringGridStatistics;
    QLabel* LabelUnresolved; // pairs of the fit the record cannot resolve
    QScrollArea* NoteArea;   // holds LabelUnresolved
    QStatusBar* StatusBar1;
    std::array<QLabel*, 2> StatusPanels{};

    // ---- steps (public for the tests)
    void ShowConstituentTable();
    void PresetClick();
    void SelectPairTides();
    void CalculateClick();
    void ShowGraph();
    void ChartMouseMove(const QPoint& pos);
    // The chart to the clipboard: bitmap, and with asVector also SVG.
    void CopyChart(bool asVector);

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void BuildSettingsPage();
    void BuildGraphPage();
    void BuildTablesPage();
    void KindClick();
    void FillItemBox(QComboBox* box, const char* fallback);
    void ConstituentCellClicked(int row, int col);
    double RecordHours() const;
    double DtDays() const;
    core::TDateTime MiddleOfRecord() const;
    void ComputeAstro();
    // The steps of showing the window on the shown record.
    void TakeShownRecord();
    // The fit, its tables, chart and read-out belong to one record.
    void ClearFit();
    void ClearReadOut();
    bool ReadThresholds();
    void FitHarmonics();
    void OfferPrediction(const std::vector<double>& pred, int ich, const QString& prompt,
                         const std::string& name);
    void ShowResultTables();
    void GraphPageShown();
    void DrawObservedPredicted(const std::vector<double>& predicted, const std::vector<double>& observed);
    void DrawHodograph();
    void DrawEllipses();
    void ClearEllipses();
    void MaxCurrentArrows();
    void MeanCurrentArrows();
    void SpringTideChanged();
    void SetSquareAxes();
    QCPItemLine* AddLine(double x1, double y1, double x2, double y2, const QColor& color, bool head);
    void ClearLines(std::vector<QCPItemLine*>& lines);
    void Replot();

    const core::SDFdata& sdf_; // the shown file's header and burst
    const velmora::ShownSeries& shown_;
    velmora::ResultCurves& results_;
    core::Prompter& prompter_;
    int ich1_ = 0, ich2_ = 1;
    double astroLongitude_ = harmonic::kDefaultLongitude; // longitude of Astro
    // The record the table and the fit belong to.
    std::string recordFile_;
    int recordBurst_ = -1;
    std::vector<QCPItemLine*> maxLines_, meanLines_;
    QCPItemStraightLine *zeroX_ = nullptr, *zeroY_ = nullptr;
    QCPItemLine *crossH_ = nullptr, *crossV_ = nullptr;
};
