#include "QcpChart.h"

#include "SDFdata.h"
#include "TimeUnits.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

// A burst of 10^6 samples is drawn from its 16-bit samples reduced to the
// plot's pixel columns: per column the drawn curve spans exactly what the
// samples span; zoomed in to few samples, every sample is drawn.
TEST(QcpChart, FileChannelsDrawPerPixelColumnWhatTheirSamplesSpan) {
    QCustomPlot plot;
    plot.resize(800, 500);
    QcpChart chart(&plot);
    core::SDFdata sdf;
    sdf.Nch = 1;
    sdf.NS = 1000000;
    sdf.DataInt.assign(1, std::vector<int16_t>(1000000));
    auto& raw = sdf.DataInt[0];
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.0007) + (i * 7919 % 3001) - 1500));
    for (std::size_t i = 300000; i < 300500; ++i)
        raw[i] = core::ErrCode;
    velmora::TLineSeries s;
    s.Active = true;
    s.Samples = {&sdf, 0, raw.size(), 0.01L, 2, 0, 0.001};
    chart.SetCurveCount(1);
    chart.UpdateCurve(0, s);
    chart.Replot();
    plot.replot(QCustomPlot::rpImmediateRefresh); // lays the plot out: its width is known now
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 999.999);
    EXPECT_NEAR(plot.yAxis->range().upper, 2 + 0.01 * *std::max_element(raw.begin(), raw.end()), 1e-9);

    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const int width = plot.axisRect()->width();
        const double lo = plot.xAxis->range().lower, hi = plot.xAxis->range().upper;
        const auto columnOf = [&](double t) {
            return std::clamp(static_cast<int>(std::floor((t - lo) / (hi - lo) * width)), 0, width - 1);
        };
        constexpr double inf = std::numeric_limits<double>::infinity();
        std::vector<double> wantLo(width, inf), wantHi(width, -inf), gotLo = wantLo, gotHi = wantHi;
        std::size_t visible = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const double t = s.Samples.Time(i);
            if (raw[i] == core::ErrCode || t < lo || t > hi) continue;
            ++visible;
            const double v = s.Samples.Value(raw[i]);
            wantLo[columnOf(t)] = std::min(wantLo[columnOf(t)], v);
            wantHi[columnOf(t)] = std::max(wantHi[columnOf(t)], v);
        }
        std::size_t inside = 0;
        for (auto it = chart.Curve(0)->data()->constBegin(); it != chart.Curve(0)->data()->constEnd(); ++it) {
            if (it->key < lo || it->key > hi) continue;
            ++inside;
            const int c = columnOf(it->key);
            gotLo[c] = std::min(gotLo[c], it->value);
            gotHi[c] = std::max(gotHi[c], it->value);
        }
        for (int c = 0; c < width; ++c) {
            EXPECT_EQ(gotLo[c], wantLo[c]) << "column " << c;
            EXPECT_EQ(gotHi[c], wantHi[c]) << "column " << c;
            if (gotLo[c] != wantLo[c] || gotHi[c] != wantHi[c]) break;
        }
        return std::pair{inside, visible};
    };
    const auto [drawn, samples] = check("whole burst");
    EXPECT_EQ(samples, 999500u);
    EXPECT_LE(drawn, 4u * static_cast<unsigned>(plot.axisRect()->width()));

    // Zoomed in: the points follow the range at the next drawing.
    plot.xAxis->setRange(299.9, 300.9);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const auto [zoomDrawn, zoomSamples] = check("zoomed in");
    EXPECT_EQ(zoomDrawn, zoomSamples);
    EXPECT_NEAR(static_cast<double>(zoomSamples), 501, 1); // 1001 samples, 500 of them missing
}

} // namespace
