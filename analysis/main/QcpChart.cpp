/*
 * Adapts a QCustomPlot to the channel list's chart interface: each curve is a QCPGraph with an
 * Extent and a Source at the same index. Curves of plain points are copied into the graph at once
 * by SetPoints. Sample-backed curves only record their source and time extent; ReduceCurves, run
 * from Replot and after every layout, reduces their samples to the visible time range and the plot
 * width. Replot fits automatic axes from the kept extents through FitAxis, time axis first, so the
 * reduction sees the final key range before the value axes are fitted. Graph formats are written
 * to and read back from the title, the four axes and the legend.
 */
#include "analysis/main/QcpChart.h"

#include "analysis/main/dialogs/QtLooks.h"
#include "core/TimeUnits.h"

#include <climits>
#include <cmath>
#include <limits>

#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/ChartLegend.h"
#include "analysis/main/dialogs/ChartParts.h"

#include <QCoreApplication>
#include <algorithm>
#include <qcustomplot.h>

using namespace velmora;

namespace {
// Maps the series pointer style onto a QCustomPlot scatter shape; Nothing and any value not listed
// give ssNone, so the graph draws no markers.
QCPScatterStyle::ScatterShape ToShape(TSeriesPointerStyle s) {
    switch (s) {
    case TSeriesPointerStyle::Rectangle:
        return QCPScatterStyle::ssSquare;
    case TSeriesPointerStyle::Circle:
        return QCPScatterStyle::ssCircle;
    case TSeriesPointerStyle::Triangle:
        return QCPScatterStyle::ssTriangle;
    case TSeriesPointerStyle::DownTriangle:
        return QCPScatterStyle::ssTriangleInverted;
    case TSeriesPointerStyle::Cross:
        return QCPScatterStyle::ssPlus;
    case TSeriesPointerStyle::DiagCross:
        return QCPScatterStyle::ssCross;
    case TSeriesPointerStyle::Star:
        return QCPScatterStyle::ssStar;
    case TSeriesPointerStyle::Diamond:
        return QCPScatterStyle::ssDiamond;
    case TSeriesPointerStyle::SmallDot:
        return QCPScatterStyle::ssDot;
    case TSeriesPointerStyle::Nothing:
        break;
    }
    return QCPScatterStyle::ssNone;
}

// Builds a Qt font from the spec's family name; sizes below 1 are raised to 1 point, so a zero or
// negative size still gives a usable font.
QFont MakeFont(const TFontSpec& f) {
    QFont q(QString::fromStdString(f.Name));
    q.setPointSize(std::max(1, f.Size));
    return q;
}
} // namespace

// Puts a title element in a new top layout row, shows the legend, and hides the right value axis
// until Replot finds a use for it.
QcpChart::QcpChart(QCustomPlot* plot) : plot_(plot) {
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QString(), QFont("Arial", 14));
    plot_->plotLayout()->addElement(0, 0, title_);
    plot_->legend->setVisible(true);
    plot_->yAxis2->setVisible(false);
    plot_->setNoAntialiasingOnDrag(true);
    // After the layout the plot's width is known and the drawing follows.
    layoutHook_ = QObject::connect(plot_, &QCustomPlot::afterLayout, plot_, [this] { ReduceCurves(); });
}

// The connection's lambda captures this, so it is cut before the chart is destroyed while the plot
// may still lay itself out.
QcpChart::~QcpChart() {
    QObject::disconnect(layoutHook_);
}

// Trims or grows the graph list to n; removed graphs are deleted through the plot, and new ones go
// on the bottom and left axes. Extents and sources are resized alongside, so every curve index has
// one of each, and new sources start dirty.
void QcpChart::SetCurveCount(int n) {
    while (static_cast<int>(graphs_.size()) > n) {
        plot_->removeGraph(graphs_.back());
        graphs_.pop_back();
    }
    extents_.resize(static_cast<std::size_t>(n));
    sources_.resize(static_cast<std::size_t>(n));
    while (static_cast<int>(graphs_.size()) < n) {
        QCPGraph* g = plot_->addGraph(plot_->xAxis, plot_->yAxis);
        g->setName(" ");
        graphs_.push_back(g);
    }
    extents_.resize(static_cast<std::size_t>(n));
}

// Applies a series' look to graph k, where at() throws for an index out of range. A Clear pen
// style turns the connecting line off while markers remain, and the marker size is twice
// PointerSize.
void QcpChart::UpdateCurve(int k, const TLineSeries& s) {
    QCPGraph* g = graphs_.at(static_cast<std::size_t>(k));
    g->setVisible(s.Active);
    g->setName(QString::fromStdString(s.Title));
    g->setValueAxis(s.Look.VertAxis == TVertAxis::Right ? plot_->yAxis2 : plot_->yAxis);
    QPen pen(ToQColor(s.Look.Color));
    pen.setWidth(std::max(1, s.Look.Width));
    pen.setStyle(ToQtPen(s.Look.Style));
    g->setPen(pen);
    g->setLineStyle(s.Look.Style == TPenStyle::Clear ? QCPGraph::lsNone : QCPGraph::lsLine);
    QCPScatterStyle marker(ToShape(s.Look.PointerStyle), 2.0 * s.Look.PointerSize);
    if (s.Look.PointerPen) {
        QPen mp(ToQColor(s.Look.PointerPen->Color));
        mp.setWidth(std::max(1, s.Look.PointerPen->Width));
        marker.setPen(mp);
    }
    if (s.Look.PointerBrush) marker.setBrush(ToQColor(s.Look.PointerBrush->Color));
    g->setScatterStyle(marker);
    Source& source = sources_.at(static_cast<std::size_t>(k));
    // Only the key extent is found here, trimming ErrCode samples from both ends: raw {Err, 5, 7,
    // Err} gives f = 1, l = 3 and keys from Time(1) to Time(2). A burst of only ErrCode samples
    // leaves the extent invalid and clears the graph.
    if (s.FromSamples()) {
        // Replacing the whole Source sets it dirty, so the next ReduceCurves redraws it whatever
        // the view.
        source = Source{s.Samples};
        // Time extents from the first and last present sample; the value
        // extents and the points come at the next drawing.
        const std::span<const int16_t> raw = s.Samples.Raw();
        std::size_t f = 0, l = raw.size();
        while (f < l && raw[f] == core::ErrCode)
            ++f;
        while (l > f && raw[l - 1] == core::ErrCode)
            --l;
        Extent e;
        if (f < l) {
            e.keyLo = s.Samples.Time(f);
            e.keyHi = s.Samples.Time(l - 1);
            e.keyValid = e.keyLo <= e.keyHi && std::isfinite(e.keyLo + e.keyHi);
            e.valuePending = true;
        } else {
            g->data()->clear();
        }
        extents_.at(static_cast<std::size_t>(k)) = e;
        return;
    }
    // A point curve clears its Source, so src.Sdf is null and ReduceCurves skips it.
    source = Source{};
    SetPoints(g, s.X, s.Y, static_cast<std::size_t>(k));
}

void QcpChart::SetPoints(QCPGraph* g, const std::vector<double>& X, const std::vector<double>& Y,
                         std::size_t k) {
    // Points go in as one block of key-value pairs (no per-point objects),
    // written in place; one pass also finds the extents and the key order.
    const std::size_t n = std::min(X.size(), Y.size());
    QCPGraphDataContainer& data = *g->data();
    // The container is rebuilt only when the count changes; otherwise the existing points are
    // overwritten. The second argument tells the container the vector is already sorted, which the
    // pass below checks, sorting afterwards if not.
    if (data.size() != static_cast<int>(n)) data.set(QVector<QCPGraphData>(static_cast<qsizetype>(n)), true);
    constexpr double inf = std::numeric_limits<double>::infinity();
    double klo = inf, khi = -inf, vlo = inf, vhi = -inf, prev = -inf;
    bool sorted = true;
    auto it = data.begin();
    for (std::size_t i = 0; i < n; ++i, ++it) {
        // Plain member stores: the library's constructor is not inlined.
        const double x = X[i], y = Y[i];
        it->key = x;
        it->value = y;
        // sorted stays true only while keys never decrease; a NaN key compares false and does not
        // clear it.
        sorted &= !(x < prev);
        prev = x;
        // NaN compares false and so never widens an extent.
        klo = x < klo ? x : klo;
        khi = x > khi ? x : khi;
        vlo = y < vlo ? y : vlo;
        vhi = y > vhi ? y : vhi;
    }
    // Out-of-order input is sorted once after the pass instead of on each insert.
    if (!sorted) data.sort();
    if (sources_.at(k).src.Sdf) return; // a reduced curve keeps the extents of all its samples
    // Empty input leaves klo = inf above khi, and an infinite point makes the sum non-finite; in
    // both cases neither extent is valid and FitAxis falls back to rescale.
    const bool valid = klo <= khi && vlo <= vhi && std::isfinite(klo + khi + vlo + vhi);
    extents_.at(k) = Extent{klo, khi, vlo, vhi, valid, valid, false};
}

// Converts the raw minimum and maximum through the source; min and max put them back in order in
// case the conversion reverses it. An empty span leaves the value extent invalid but no longer
// pending.
void QcpChart::SetValueExtent(std::size_t k, const TRawSpan& span) {
    Extent& e = extents_.at(k);
    e.valuePending = false;
    e.valueValid = false;
    if (!span.Any) return;
    const TSampleSource& src = sources_.at(k).src;
    const double a = src.Value(span.Min), b = src.Value(span.Max);
    e.valueLo = std::min(a, b);
    e.valueHi = std::max(a, b);
    e.valueValid = e.valueLo <= e.valueHi && std::isfinite(e.valueLo + e.valueHi);
}

// A pending value extent is resolved by one scan of the whole raw burst on first request; later
// calls return the stored result.
const QcpChart::Extent& QcpChart::ValueExtent(std::size_t k) {
    if (extents_.at(k).valuePending) SetValueExtent(k, SpanOfPresent(sources_.at(k).src.Raw()));
    return extents_[k];
}

// Only visible sample-backed curves are reduced, and only when the source is dirty or the key
// range or column count changed since the last reduction; the reduced points reuse the member
// buffers.
void QcpChart::ReduceCurves() {
    for (std::size_t k = 0; k < graphs_.size() && k < sources_.size(); ++k) {
        Source& s = sources_[k];
        QCPGraph* g = graphs_[k];
        if (!s.src.Sdf || !g->visible()) continue;
        QCPAxis* key = g->keyAxis();
        const QCPRange r = key->range();
        // A logarithmic time axis has no even columns: every sample is drawn.
        const int columns = key->scaleType() == QCPAxis::stLinear ? std::max(1, key->axisRect()->width()) : 0;
        if (!s.dirty && s.lo == r.lower && s.hi == r.upper && s.columns == columns) continue;
        const TReduction red = velmora::ReduceSamples(s.src, r.lower, r.upper, columns, reducedX_, reducedY_);
        SetPoints(g, reducedX_, reducedY_, k);
        // At full view the reduction has read every sample: no second scan.
        if (extents_.at(k).valuePending && red.First == 0 && red.End == s.src.Raw().size())
            SetValueExtent(k, red.Span);
        s.dirty = false;
        s.lo = r.lower;
        s.hi = r.upper;
        s.columns = columns;
    }
}

void QcpChart::SetVerticalAxisTitles(const std::string& left, const std::string& right) {
    plot_->yAxis->setLabel(QString::fromStdString(left));
    plot_->yAxis2->setLabel(QString::fromStdString(right));
}

// The right axis shows when a visible graph uses it or it has a title. A queued replot is drawn
// from the event loop, so several requests in a row draw once.
void QcpChart::Replot() {
    bool right = false;
    for (QCPGraph* g : graphs_)
        if (g->visible() && g->valueAxis() == plot_->yAxis2) right = true;
    plot_->yAxis2->setVisible(right || !plot_->yAxis2->label().isEmpty());
    // An axis set by hand (axis dialog, time-axis window) keeps its range.
    // The time axis first: the file channels' points follow its range.
    if (chartdlg::AxisAutomatic(plot_->xAxis) && !FitAxis(plot_->xAxis)) plot_->xAxis->rescale(true);
    ReduceCurves();
    for (QCPAxis* a : {plot_->yAxis, plot_->yAxis2})
        if (chartdlg::AxisAutomatic(a) && !FitAxis(a)) a->rescale(true);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Fits a linear axis to the kept extents of the visible curves on it; false
// when the chart's own scan is needed (logarithmic axis, curves without
// kept extents).
bool QcpChart::FitAxis(QCPAxis* axis) {
    if (axis->scaleType() != QCPAxis::stLinear) return false;
    const bool keyAxis = axis->orientation() == Qt::Horizontal;
    bool found = false;
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < graphs_.size(); ++i) {
        QCPGraph* g = graphs_[i];
        if (!g->visible() || (keyAxis ? g->keyAxis() : g->valueAxis()) != axis) continue;
        // Key extents are read as stored; value extents go through ValueExtent, which may scan a
        // burst once.
        const Extent& e = keyAxis ? extents_[i] : ValueExtent(i);
        if (!(keyAxis ? e.keyValid : e.valueValid)) {
            // A visible curve with points but no usable extent sends the whole axis back to
            // rescale; an empty curve is just skipped.
            if (!g->data()->isEmpty()) return false;
            continue;
        }
        const double l = keyAxis ? e.keyLo : e.valueLo, h = keyAxis ? e.keyHi : e.valueHi;
        lo = found ? std::min(lo, l) : l;
        hi = found ? std::max(hi, h) : h;
        found = true;
    }
    if (!found) return true; // nothing to fit: the axis keeps its range
    // For example, all values at 5 with the axis at 0..10 give half = 5 and the range 0..10, now
    // centred on 5.
    if (lo == hi) {
        // One value: keep the axis width, centred on it.
        const double half = axis->range().size() / 2;
        axis->setRange(lo - half, hi + half);
    } else {
        axis->setRange(lo, hi);
    }
    return true;
}

// The hold withdraws the overlay drawing while queued events run, and its destructor restores it
// even when a handler throws.
void QcpChart::ProcessMessages() {
    const OverlayHold hold(*this);
    QCoreApplication::processEvents();
}

void QcpChart::SetChartTitle(const QString& title) {
    title_->setText(title);
}
QString QcpChart::ChartTitle() const {
    return title_->text();
}

// Writes the axes in the order xAxis, xAxis2, yAxis, yAxis2, matching Axes[0..3] and the order
// CaptureGraphFormat reads them back. Minor ticks are switched off at a count of 0, and the count
// itself is kept on the axis' ChartAxisTicker.
void QcpChart::ApplyGraphFormat(const TGraphFormat& g) {
    title_->setFont(MakeFont(g.Title));
    title_->setTextColor(ToQColor(g.Title.Color));
    QCPAxis* axes[4] = {plot_->xAxis, plot_->xAxis2, plot_->yAxis, plot_->yAxis2};
    for (int i = 0; i < 4; ++i) {
        const TAxisFormat& a = g.Axes[static_cast<std::size_t>(i)];
        QCPAxis* ax = axes[i];
        ax->setLabelFont(MakeFont(a.TitleFont));
        ax->setLabelColor(ToQColor(a.TitleFont.Color));
        ax->setTickLabelFont(MakeFont(a.LabelsFont));
        ax->setTickLabelColor(ToQColor(a.LabelsFont.Color));
        ax->setTickLengthOut(a.TickLength);
        ax->setTickLengthIn(a.TickInnerLength);
        ax->setTickPen(QPen(ToQColor(a.TickColor), std::max(1, a.TickWidth)));
        ax->setSubTickLengthOut(a.MinorTickLength);
        ax->setSubTickPen(QPen(ToQColor(a.MinorTickColor), std::max(1, a.MinorTickWidth)));
        ax->setSubTicks(a.MinorTickCount > 0);
        chartdlg::ChartAxisTicker::Of(ax)->MinorTickCount = a.MinorTickCount;
    }
    const TLegendFormat& l = g.Legend;
    QCPLegend* lg = plot_->legend;
    lg->setVisible(l.Visible);
    QFont lf = lg->font();
    lf.setPointSize(std::max(1, l.FontSize));
    chartdlg::LegendFont(lg).set({lf, ToQColor(l.FontColor)});
    lg->setBorderPen(l.FrameVisible ? QPen(ToQColor(l.FrameColor), std::max(1, l.FrameWidth)) : Qt::NoPen);
    // Placement goes through the legend state that the legend dialog uses.
    chartdlg::LegendState st = chartdlg::GetLegendState(plot_);
    st.CustomPosition = l.CustomPosition;
    // An alignment outside laLeft..laBottom keeps the legend's current alignment.
    if (l.Alignment >= laLeft && l.Alignment <= laBottom)
        st.Alignment = static_cast<chartdlg::LegendAlign>(l.Alignment);
    if (l.CustomPosition) {
        st.LeftPercent = l.Left;
        st.TopPercent = l.Top;
        st.MaxNumRows = l.MaxNumRows;
        int shown = 0;
        for (QCPGraph* gr : graphs_)
            if (gr->visible()) ++shown;
        st.Rows = std::max(1, l.MaxNumRows);
        // The columns must hold all visible curves: 7 shown curves and MaxNumRows 3 give (7 + 2) /
        // 3 = 3 columns; a limit of 0 leaves Columns at 0.
        st.Columns = l.MaxNumRows > 0 ? std::max(1, (shown + l.MaxNumRows - 1) / l.MaxNumRows) : 0;
    } else {
        const bool side =
            st.Alignment == chartdlg::LegendAlign::Left || st.Alignment == chartdlg::LegendAlign::Right;
        // A legend docked left or right gets one column; top or bottom alignment sets Columns to
        // 0.
        st.Columns = side ? 1 : 0;
    }
    chartdlg::SetLegendState(plot_, st);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

namespace {
// Starts from the fallback so that fields Qt does not supply keep their values; a font sized in
// pixels reports a pointSize of -1 and keeps the fallback size.
TFontSpec CaptureFont(const QFont& f, const QColor& c, const TFontSpec& fallback) {
    TFontSpec s = fallback;
    s.Name = f.family().toStdString();
    if (f.pointSize() > 0) s.Size = f.pointSize();
    s.Color = FromQColor(c);
    return s;
}
} // namespace

// Reads back what ApplyGraphFormat writes, axis by axis in the same order. Widths are at least 1,
// since a Qt pen of width 0 is a cosmetic one-pixel pen.
TGraphFormat QcpChart::CaptureGraphFormat() const {
    TGraphFormat g;
    g.Title = CaptureFont(title_->font(), title_->textColor(), g.Title);
    QCPAxis* axes[4] = {plot_->xAxis, plot_->xAxis2, plot_->yAxis, plot_->yAxis2};
    for (int i = 0; i < 4; ++i) {
        TAxisFormat& a = g.Axes[static_cast<std::size_t>(i)];
        const QCPAxis* ax = axes[i];
        a.TitleFont = CaptureFont(ax->labelFont(), ax->labelColor(), a.TitleFont);
        a.LabelsFont = CaptureFont(ax->tickLabelFont(), ax->tickLabelColor(), a.LabelsFont);
        a.TickLength = ax->tickLengthOut();
        a.TickWidth = std::max(1, ax->tickPen().width());
        a.TickColor = FromQColor(ax->tickPen().color());
        // One pen draws the ticks inside and outside.
        a.TickInnerLength = ax->tickLengthIn();
        a.TickInnerWidth = a.TickWidth;
        a.TickInnerColor = a.TickColor;
        const auto* t = chartdlg::ChartAxisTicker::Find(const_cast<QCPAxis*>(ax));
        // With sub-ticks off the count is 0; with them on it is the ticker's count when the axis
        // has a ChartAxisTicker, else the default count.
        a.MinorTickCount = !ax->subTicks() ? 0 : t ? t->MinorTickCount : a.MinorTickCount;
        a.MinorTickLength = ax->subTickLengthOut();
        a.MinorTickWidth = std::max(1, ax->subTickPen().width());
        a.MinorTickColor = FromQColor(ax->subTickPen().color());
    }
    const QCPLegend* lg = plot_->legend;
    const chartdlg::LegendState st = chartdlg::GetLegendState(plot_);
    TLegendFormat& l = g.Legend;
    l.Visible = lg->visible();
    l.CustomPosition = st.CustomPosition;
    l.Left = st.LeftPercent;
    l.Top = st.TopPercent;
    l.MaxNumRows = st.MaxNumRows;
    l.Alignment = static_cast<int>(st.Alignment);
    l.FontColor = FromQColor(lg->textColor());
    if (lg->font().pointSize() > 0) l.FontSize = lg->font().pointSize();
    l.FrameVisible = lg->borderPen().style() != Qt::NoPen;
    l.FrameWidth = std::max(1, lg->borderPen().width());
    l.FrameColor = FromQColor(lg->borderPen().color());
    return g;
}
