#include "QcpChart.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>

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

} // namespace
