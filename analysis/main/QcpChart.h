#pragma once
// The main chart (a QCustomPlot) behind the channel list's chart interface,
// and the graph format applied to it.
#include "analysis/main/Channels.h"
#include "analysis/main/Settings.h"

#include <QColor>
#include <QMetaObject>
#include <functional>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPTextElement;

class QcpChart : public velmora::ChartSink {
  public:
    explicit QcpChart(QCustomPlot* plot);
    ~QcpChart() override;
    QcpChart(const QcpChart&) = delete;
    QcpChart& operator=(const QcpChart&) = delete;

    void SetCurveCount(int n) override;
    void UpdateCurve(int k, const velmora::TLineSeries& s) override;
    void SetVerticalAxisTitles(const std::string& left, const std::string& right) override;
    void Replot() override;
    void ProcessMessages() override;

    void SetChartTitle(const QString& title);
    QString ChartTitle() const;
    void ApplyGraphFormat(const velmora::TGraphFormat& g);
    // The format the chart shows now (the chart dialogs edit it in place).
    velmora::TGraphFormat CaptureGraphFormat() const;
    QCPGraph* Curve(int k) const { return graphs_.at(static_cast<std::size_t>(k)); }

    // Overlays drawn over the curves (the vectors) are held back (false)
    // while a dialog that redraws the chart is open, and while a redraw
    // lets pending messages run; the main window passes it on to the
    // overlay a module provides. Unset: nothing to hold.
    std::function<void(bool drawing)> OverlayDrawing;
    class OverlayHold {
      public:
        explicit OverlayHold(const QcpChart& c) : c_(c) {
            if (c_.OverlayDrawing) c_.OverlayDrawing(false);
        }
        ~OverlayHold() {
            if (c_.OverlayDrawing) c_.OverlayDrawing(true);
        }
        OverlayHold(const OverlayHold&) = delete;
        OverlayHold& operator=(const OverlayHold&) = delete;

      private:
        const QcpChart& c_;
    };
    int CurveCount() const { return static_cast<int>(graphs_.size()); }

  private:
    QCustomPlot* plot_;
    QCPTextElement* title_ = nullptr;
    std::vector<QCPGraph*> graphs_; // owned by the plot
    // Data extents of each curve, kept as its points are set, so that
    // automatic axes are fitted without scanning 10^6 points again.
    struct Extent {
        double keyLo = 0, keyHi = 0, valueLo = 0, valueHi = 0;
        bool keyValid = false, valueValid = false;
        // A file channel's value extents come with the first reduction
        // that reads the whole burst, or from a scan when first needed.
        bool valuePending = false;
    };
    std::vector<Extent> extents_;
    bool FitAxis(QCPAxis* axis);
    void SetValueExtent(std::size_t k, const velmora::TRawSpan& span);
    const Extent& ValueExtent(std::size_t k);

    // File channels' curves hold no points of their own: before each
    // drawing their samples are reduced to what the visible time range and
    // the plot's width in pixels can show (again only when either changed
    // or the samples were updated).
    struct Source {
        velmora::TSampleSource src; // src.Sdf null: a curve of points
        bool dirty = true;
        double lo = 0, hi = 0;
        int columns = 0;
    };
    std::vector<Source> sources_; // one per curve
    std::vector<double> reducedX_, reducedY_;
    QMetaObject::Connection layoutHook_;
    void ReduceCurves();
    void SetPoints(QCPGraph* g, const std::vector<double>& x, const std::vector<double>& y, std::size_t k);
};
