/*
 * Axis ticker whose public fields, set by the chart dialogs, steer QCustomPlot's tick generation.
 * getTickStep picks the step, createTickVector places the ticks from it, and getSubTickCount and
 * getTickLabel finish them. Each override falls back to the base ticker when no logarithmic,
 * clock-time or increment setting applies. Of and Find reach the ticker through an axis.
 */
#include "analysis/main/dialogs/ChartAxisTicker.h"

#include "analysis/main/dialogs/AxisScale.h"
#include "core/DateTime.h"

#include <cmath>

namespace chartdlg {

namespace {

// More ticks than this on one axis means an increment unfit for the range.
constexpr double kMaxTicks = 1000;

} // namespace

ChartAxisTicker* ChartAxisTicker::Find(QCPAxis* axis) {
    return dynamic_cast<ChartAxisTicker*>(axis->ticker().data());
}

ChartAxisTicker* ChartAxisTicker::Of(QCPAxis* axis) {
    if (ChartAxisTicker* t = Find(axis)) return t;
    // The new ticker starts from the field defaults, not from the replaced ticker's settings; the
    // axis holds the shared pointer, which keeps the returned pointer valid.
    QSharedPointer<ChartAxisTicker> t(new ChartAxisTicker);
    axis->setTicker(t);
    return t.data();
}

QVector<double> ChartAxisTicker::Ticks(const QCPRange& range) {
    QVector<double> ticks = createTickVector(getTickStep(range), range);
    // false drops every tick outside the range.
    trimTicks(range, ticks, false);
    return ticks;
}

double ChartAxisTicker::AutomaticClockStep(double target) const {
    static const double kSteps[] = {1.0 / 86400,
                                    2.0 / 86400,
                                    5.0 / 86400,
                                    10.0 / 86400,
                                    15.0 / 86400,
                                    30.0 / 86400, // seconds
                                    1.0 / 1440,
                                    2.0 / 1440,
                                    5.0 / 1440,
                                    10.0 / 1440,
                                    15.0 / 1440,
                                    30.0 / 1440, // minutes
                                    1.0 / 24,
                                    2.0 / 24,
                                    3.0 / 24,
                                    6.0 / 24,
                                    12.0 / 24, // hours
                                    1,
                                    2,
                                    5,
                                    7,
                                    10,
                                    15, // days
                                    30,
                                    60,
                                    91,
                                    182, // months
                                    365,
                                    730,
                                    1825,
                                    3650,
                                    7300,
                                    18250,
                                    36500}; // years
    // Takes the first step not below target: 0.3 days gives 12 hours; a target beyond the table
    // gives 100 years.
    for (double s : kSteps)
        if (s >= target) return s;
    return kSteps[std::size(kSteps) - 1];
}

double ChartAxisTicker::getTickStep(const QCPRange& range) {
    if (Logarithmic) {
        // The step counts decades per tick: 1 to 1e6 with 5 ticks gives ceil(6/5) = 2. A
        // non-positive or reversed range falls back to 1.
        if (range.lower <= 0 || range.upper <= range.lower) return 1;
        const double decades = std::log10(range.upper / range.lower);
        return std::max(1.0, std::ceil(decades / std::max(1, mTickCount)));
    }
    if (Increment > 0 && IncrementIsMinimum) {
        // The 1e-10 keeps a tick count of 0 from dividing by zero.
        const double target = range.size() / (mTickCount + 1e-10);
        double automatic = QCPAxisTicker::getTickStep(range);
        if (DateTime && target >= 1.0 / 86400) automatic = AutomaticClockStep(target);
        if (automatic > Increment) return automatic;
    }
    // A fixed increment is kept only up to 1000 ticks: 1 day across 3650 days falls through to an
    // automatic step.
    if (Increment > 0 && range.size() / Increment <= kMaxTicks) return Increment;
    if (DateTime) {
        const double target = range.size() / (mTickCount + 1e-10);
        // Clock steps start at one second; shorter targets take the base ticker's decimal steps.
        if (target >= 1.0 / 86400) return AutomaticClockStep(target);
    }
    return QCPAxisTicker::getTickStep(range);
}

int ChartAxisTicker::getSubTickCount(double tickStep) {
    if (Logarithmic && tickStep == 1) return 8; // 2..9 within a decade
    return std::clamp(MinorTickCount, 0, 100);  // as the axis dialog allows
}

QString ChartAxisTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) {
    if (DateTime) return QString::fromStdString(FormatChartDateTime(DateTimeFormat, tick));
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
}

QVector<double> ChartAxisTicker::createTickVector(double tickStep, const QCPRange& range) {
    QVector<double> ticks;
    if (Logarithmic) {
        const double upper = range.upper > 0 ? range.upper : 1;
        // A non-positive lower bound becomes ten decades below upper.
        const double lower = range.lower > 0 ? range.lower : upper * 1e-10;
        const double step = std::max(1.0, tickStep);
        // Aligns the first exponent down to a multiple of step: lower 3000 with step 2 gives 2, so
        // the ticks are 10^2, 10^4 and on; they run one step past upper's decade.
        double e = std::floor(std::floor(std::log10(lower)) / step) * step;
        const double last = std::ceil(std::log10(upper));
        for (; e <= last + step && ticks.size() < kMaxTicks; e += step)
            ticks.append(std::pow(10.0, e));
        return ticks;
    }
    if (DateTime && ExactDateTime && tickStep >= 28) {
        // Day steps become whole months: 91 gives 3, and 730 gives 24.
        const int months = tickStep >= 360 ? 12 * std::max(1, static_cast<int>(std::lround(tickStep / 365)))
                                           : std::max(1, static_cast<int>(std::lround(tickStep / 30)));
        const core::DateTimeParts p = core::DecodeDateTime(range.lower);
        int index = p.year * 12 + (p.month - 1);
        // Aligns down to a multiple of months counted from year 0, kept non-negative by the double
        // modulo, so 3-month steps land on January, April, July and October.
        index -= ((index % months) + months) % months;
        for (; ticks.size() < kMaxTicks; index += months) {
            const int year = index / 12;
            if (year < 1 || year > 9999) break;
            const double t = core::EncodeDateTime(year, index % 12 + 1, 1);
            ticks.append(t);
            // Appending before this test keeps one tick past upper.
            if (t > range.upper) break;
        }
        return ticks;
    }
    return QCPAxisTicker::createTickVector(tickStep, range);
}

} // namespace chartdlg
