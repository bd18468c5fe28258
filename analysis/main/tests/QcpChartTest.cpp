#include "analysis/main/QcpChart.h"

#include "analysis/main/ChartOutput.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

velmora::TLineSeries Curve(std::vector<double> x, std::vector<double> y, velmora::TVertAxis axis,
                           bool active = true) {
    velmora::TLineSeries s;
    s.X = std::move(x);
    s.Y = std::move(y);
    s.Active = active;
    s.Look.VertAxis = axis;
    return s;
}

TEST(QcpChart, AutomaticAxesFitTheShownCurvesOfEachAxis) {
    QCustomPlot plot;
    QcpChart chart(&plot);
    chart.SetCurveCount(3);
    chart.UpdateCurve(0, Curve({0, 1, 2, 3}, {5, -2, 7, 1}, velmora::TVertAxis::Left));
    chart.UpdateCurve(1, Curve({0, 1, 2, 3, 4}, {100, 200, NAN, 150, 120}, velmora::TVertAxis::Right));
    chart.UpdateCurve(2, Curve({-10, 50}, {-1000, 1000}, velmora::TVertAxis::Left, false)); // hidden
    chart.Replot();
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 4);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().lower, -2);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().upper, 7);
    EXPECT_DOUBLE_EQ(plot.yAxis2->range().lower, 100);
    EXPECT_DOUBLE_EQ(plot.yAxis2->range().upper, 200);

    // The next burst of the same length is written over the old points.
    chart.UpdateCurve(0, Curve({0, 1, 2, 3}, {3, 3, 3, 3}, velmora::TVertAxis::Left));
    chart.UpdateCurve(1, Curve({0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, velmora::TVertAxis::Left));
    chart.Replot();
    EXPECT_DOUBLE_EQ(plot.yAxis->range().lower, 1);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().upper, 5);
    EXPECT_EQ(chart.Curve(0)->data()->size(), 4);

    // A single value keeps the axis width, centred on the value.
    chart.SetCurveCount(1);
    chart.UpdateCurve(0, Curve({0, 1}, {3, 3}, velmora::TVertAxis::Left));
    const double before = plot.yAxis->range().size();
    chart.Replot();
    EXPECT_DOUBLE_EQ(plot.yAxis->range().center(), 3);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().size(), before);
}

TEST(QcpChart, UnsortedKeysAreSorted) {
    QCustomPlot plot;
    QcpChart chart(&plot);
    chart.SetCurveCount(1);
    chart.UpdateCurve(0, Curve({2, 0, 1}, {20, 0, 10}, velmora::TVertAxis::Left));
    auto data = chart.Curve(0)->data();
    ASSERT_EQ(data->size(), 3);
    EXPECT_DOUBLE_EQ(data->at(0)->key, 0);
    EXPECT_DOUBLE_EQ(data->at(2)->value, 20);
}

// One channel of 10^6 samples: a slow wave with noise, 500 missing.
struct BurstOfSamples {
    core::SDFdata sdf;
    velmora::TLineSeries curve;
    BurstOfSamples() {
        sdf.Nch = 1;
        sdf.NS = 1000000;
        sdf.DataInt.assign(1, std::vector<int16_t>(1000000));
        auto& raw = sdf.DataInt[0];
        for (std::size_t i = 0; i < raw.size(); ++i)
            raw[i] =
                static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.0007) + (i * 7919 % 3001) - 1500));
        for (std::size_t i = 300000; i < 300500; ++i)
            raw[i] = core::ErrCode;
        curve.Active = true;
        curve.Samples = {&sdf, 0, raw.size(), 0.01L, 2, 0, 0.001};
    }
    const std::vector<int16_t>& Raw() const { return sdf.DataInt[0]; }
    // The same curve as plain points: every present sample.
    velmora::TLineSeries AsPoints() const {
        velmora::TLineSeries p = curve;
        p.Samples = {};
        curve.Points(p.X, p.Y);
        return p;
    }
};

// The curve's points as the chart holds them.
std::vector<QCPGraphData> PointsOf(const QCPGraph* g) {
    return {g->data()->constBegin(), g->data()->constEnd()};
}

struct Drawn {
    std::size_t points = 0, samples = 0; // inside the time range
};

// Compares, per pixel column of a plot `width` columns wide showing times
// lo..hi, the smallest and largest drawn value with those of the samples.
Drawn ExpectColumnsSpanTheSamples(const BurstOfSamples& b, const std::vector<QCPGraphData>& points, double lo,
                                  double hi, int width) {
    const auto columnOf = [&](double t) {
        return std::clamp(static_cast<int>(std::floor((t - lo) / (hi - lo) * width)), 0, width - 1);
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> wantLo(width, inf), wantHi(width, -inf), gotLo = wantLo, gotHi = wantHi;
    Drawn d;
    const auto& raw = b.Raw();
    const velmora::TSampleSource& src = b.curve.Samples;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = src.Time(i);
        if (raw[i] == core::ErrCode || t < lo || t > hi) continue;
        ++d.samples;
        const double v = src.Value(raw[i]);
        wantLo[columnOf(t)] = std::min(wantLo[columnOf(t)], v);
        wantHi[columnOf(t)] = std::max(wantHi[columnOf(t)], v);
    }
    for (const QCPGraphData& p : points) {
        if (p.key < lo || p.key > hi) continue;
        ++d.points;
        const int c = columnOf(p.key);
        gotLo[c] = std::min(gotLo[c], p.value);
        gotHi[c] = std::max(gotHi[c], p.value);
    }
    for (int c = 0; c < width; ++c) {
        EXPECT_EQ(gotLo[c], wantLo[c]) << "column " << c;
        EXPECT_EQ(gotHi[c], wantHi[c]) << "column " << c;
        if (gotLo[c] != wantLo[c] || gotHi[c] != wantHi[c]) break;
    }
    return d;
}

// A plot of one curve, drawn once at its size.
struct OneCurvePlot {
    QCustomPlot plot;
    QcpChart chart{&plot};
    OneCurvePlot(const velmora::TLineSeries& s, QSize size) {
        plot.resize(size);
        chart.SetCurveCount(1);
        chart.UpdateCurve(0, s);
        chart.Replot();
        plot.replot(QCustomPlot::rpImmediateRefresh); // lays the plot out: its width is known now
    }
    void Zoom(double lo, double hi) {
        plot.xAxis->setRange(lo, hi);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    QImage Screen() { return plot.grab().toImage(); }
};

// A burst of 10^6 samples is drawn from its 16-bit samples reduced to the
// plot's pixel columns: per column the drawn curve spans exactly what the
// samples span; zoomed in to few samples, every sample is drawn.
TEST(QcpChart, FileChannelsDrawPerPixelColumnWhatTheirSamplesSpan) {
    const BurstOfSamples b;
    OneCurvePlot p(b.curve, {800, 500});
    QCustomPlot& plot = p.plot;
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 999.999);
    EXPECT_NEAR(plot.yAxis->range().upper, 2 + 0.01 * *std::max_element(b.Raw().begin(), b.Raw().end()),
                1e-9);
    EXPECT_NEAR(plot.yAxis->range().lower,
                2 + 0.01 * *std::min_element(b.Raw().begin(), b.Raw().end(),
                                             [](int16_t x, int16_t y) {
                                                 return (x == core::ErrCode ? INT16_MAX : x) <
                                                        (y == core::ErrCode ? INT16_MAX : y);
                                             }),
                1e-9);

    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        return ExpectColumnsSpanTheSamples(b, PointsOf(p.chart.Curve(0)), plot.xAxis->range().lower,
                                           plot.xAxis->range().upper, plot.axisRect()->width());
    };
    const Drawn whole = check("whole burst");
    EXPECT_EQ(whole.samples, 999500u);
    EXPECT_LE(whole.points, 4u * static_cast<unsigned>(plot.axisRect()->width()));

    // Zoomed in: the points follow the range at the next drawing.
    p.Zoom(299.9, 300.9);
    const Drawn zoomed = check("zoomed in");
    EXPECT_EQ(zoomed.points, zoomed.samples);
    EXPECT_NEAR(static_cast<double>(zoomed.samples), 501, 1); // 1001 samples, 500 of them missing
}

// The value axes fit every present sample of the burst: at full view from
// the reduction itself, with the time axis set by hand to a part of the
// burst from all samples (the part alone would give a narrower axis).
TEST(QcpChart, ValueAxesFitTheWholeBurstWhateverPartIsShown) {
    BurstOfSamples b;
    OneCurvePlot p(b.curve, {800, 500});
    const auto& raw = b.Raw();
    const auto present = [](int16_t r) { return r == core::ErrCode ? INT16_MAX : r; };
    const int16_t mn = *std::min_element(raw.begin(), raw.end(),
                                         [&](int16_t x, int16_t y) { return present(x) < present(y); });
    const int16_t mx = *std::max_element(raw.begin(), raw.end());
    const auto expectWholeBurst = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(p.plot.yAxis->range().lower, b.curve.Samples.Value(mn));
        EXPECT_DOUBLE_EQ(p.plot.yAxis->range().upper, b.curve.Samples.Value(mx));
    };
    expectWholeBurst("full view");

    chartdlg::SetAxisAutomatic(p.plot.xAxis, false);
    p.plot.xAxis->setRange(100, 101); // a part that holds neither extreme
    // The next burst: the extremes move, and only a scan of all samples finds them.
    auto& next = b.sdf.DataInt[0];
    next[900000] = static_cast<int16_t>(mx + 7);
    next[5] = static_cast<int16_t>(mn - 9);
    p.chart.UpdateCurve(0, b.curve);
    p.chart.Replot();
    EXPECT_DOUBLE_EQ(p.plot.xAxis->range().lower, 100);
    EXPECT_DOUBLE_EQ(p.plot.yAxis->range().lower, b.curve.Samples.Value(static_cast<int16_t>(mn - 9)));
    EXPECT_DOUBLE_EQ(p.plot.yAxis->range().upper, b.curve.Samples.Value(static_cast<int16_t>(mx + 7)));

    // Back to automatic: the time axis fits the burst again.
    next[900000] = mx;
    next[5] = mn;
    chartdlg::SetAxisAutomatic(p.plot.xAxis, true);
    p.chart.UpdateCurve(0, b.curve);
    p.chart.Replot();
    EXPECT_DOUBLE_EQ(p.plot.xAxis->range().upper, 999.999);
    expectWholeBurst("full view again");
}

// The reduced curve looks exactly like the curve of every sample: on
// screen at full view and zoomed (still more samples than columns, and few
// samples), and in an image exported far wider than the window.
TEST(QcpChart, ReducedCurveDrawsThePixelsOfEverySample) {
    const BurstOfSamples b;
    OneCurvePlot reduced(b.curve, {800, 500}), every(b.AsPoints(), {800, 500});
    ASSERT_EQ(every.chart.Curve(0)->data()->size(), 999500);
    ASSERT_LT(reduced.chart.Curve(0)->data()->size(), 4000);
    EXPECT_TRUE(reduced.Screen() == every.Screen()) << "full view";
    for (const auto& [lo, hi] : {std::pair{250.0, 450.0}, std::pair{299.9, 300.9}}) {
        reduced.Zoom(lo, hi);
        every.Zoom(lo, hi);
        EXPECT_TRUE(reduced.Screen() == every.Screen()) << "zoomed to " << lo << ".." << hi;
    }
    reduced.Zoom(0, 999.999);
    every.Zoom(0, 999.999);
    const QImage wide = reduced.plot.toPixmap(4800, 500).toImage();
    EXPECT_EQ(wide.width(), 4800);
    EXPECT_TRUE(wide == every.plot.toPixmap(4800, 500).toImage()) << "exported 6 times wider";
}

// Saving or printing lays the plot out at the output's size: the curve is
// reduced again to that many columns, and the window's columns come back
// at its next drawing.
TEST(QcpChart, ExportsReduceToTheirOwnWidth) {
    const BurstOfSamples b;
    OneCurvePlot p(b.curve, {800, 500});
    QCustomPlot& plot = p.plot;
    const int windowColumns = plot.axisRect()->width();
    std::vector<QCPGraphData> drawn;
    int columns = 0;
    // Connected after the chart's own hook, so it sees the reduced points.
    const auto seen = QObject::connect(&plot, &QCustomPlot::afterLayout, &plot, [&] {
        drawn = PointsOf(p.chart.Curve(0));
        columns = plot.axisRect()->width();
    });
    const QPixmap image = plot.toPixmap(6000, 500);
    ASSERT_EQ(image.width(), 6000);
    EXPECT_GT(columns, 5 * windowColumns);
    const Drawn d = ExpectColumnsSpanTheSamples(b, drawn, 0, 999.999, columns);
    EXPECT_GT(d.points, 3u * static_cast<unsigned>(columns));

    plot.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(columns, windowColumns);
    ExpectColumnsSpanTheSamples(b, drawn, 0, 999.999, windowColumns);

    // A vector image (and a print, drawn the same way) is laid out alike.
    EXPECT_FALSE(velmora::ChartSvg(&plot, 5000, 500).isEmpty());
    EXPECT_GT(columns, 5 * windowColumns);
    ExpectColumnsSpanTheSamples(b, drawn, 0, 999.999, columns);
    QObject::disconnect(seen);
}

} // namespace
