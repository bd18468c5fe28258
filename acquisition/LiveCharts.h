#pragma once
// The live charts of the acquisition window: up to 16 charts stacked in a
// vertical layout, one line per channel on the chart its Graph ID names.
// Points are appended per poll and the charts are redrawn through queued
// replots, so many polls between two paints cost one redraw.
#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QVBoxLayout;
class QWidget;

namespace dravelin {

// Line colours by the number of channels already on the chart; an eleventh
// and later channel of one chart starts the list again.
extern const std::array<QColor, 10> SeriesPalette;
QColor SeriesColour(int indexOnChart);

class TLiveCharts : public QObject {
    Q_OBJECT
  public:
    // Charts are created inside `panel` (PanelGraph), which the caller owns.
    explicit TLiveCharts(QWidget* panel);

    // Replaces the charts by `n` new ones (0 to 16; white background).
    void SetNumGraph(int n);
    int NumGraph() const { return static_cast<int>(charts_.size()); }
    QCustomPlot* Chart(int i) const { return charts_[static_cast<std::size_t>(i)]; }

    struct Channel {
        QString Item, Unit;
        int ChartNo; // 0-based
    };
    // Puts one line per channel on its chart, titles the lines after the
    // items and each chart's left axis after its first channel's unit; the
    // lowest chart's time axis reads "Time (unit)". Legends on top.
    void Setup(const std::vector<Channel>& channels, const QString& displayUnit);
    // Empties every line (a burst starts).
    void ClearSeries();
    // Appends points to channel j's line; NaN values leave a gap.
    void AddPoints(int channel, const std::vector<double>& x, const std::vector<double>& y);
    // Rescales and redraws at the next paint.
    void QueueReplot();
    QCPGraph* Series(int channel) const { return series_[static_cast<std::size_t>(channel)]; }
    int SeriesCount() const { return static_cast<int>(series_.size()); }

  private:
    QWidget* panel_;
    QVBoxLayout* layout_;
    std::vector<QCustomPlot*> charts_;
    std::vector<QCPGraph*> series_;
};

} // namespace dravelin
