#pragma once
// Axis ticker of the suite's charts: a fixed increment or a round automatic
// step, a set number of minor ticks, decades on logarithmic axes, and clock
// time labels in the formats of the time axis (days since 1899-12-30, with
// month and year steps on calendar boundaries when exact steps are on).
#include <qcustomplot.h>

#include <string>

namespace chartdlg {

class ChartAxisTicker : public QCPAxisTicker {
  public:
    // Label step; 0 chooses one automatically. Days in clock-time mode.
    double Increment = 0;
    // The increment is the smallest step: a larger automatic step is taken
    // when that many labels would crowd the axis.
    bool IncrementIsMinimum = false;
    // Minor ticks between two labelled ticks.
    int MinorTickCount = 3;
    // Labels as clock time in DateTimeFormat.
    bool DateTime = false;
    std::string DateTimeFormat = "m/d";
    // Steps of about a month or a year fall on calendar month starts.
    bool ExactDateTime = false;
    // Ticks at powers of ten, for logarithmic axes.
    bool Logarithmic = false;

    // The axis's ticker, replaced by a ChartAxisTicker (defaults above) when
    // it is another kind.
    static ChartAxisTicker* Of(QCPAxis* axis);
    // The axis's ticker when it is one of these, else nullptr.
    static ChartAxisTicker* Find(QCPAxis* axis);

    // Public for tests: the ticks that generate() would give.
    QVector<double> Ticks(const QCPRange& range);
    QString Label(double tick) { return getTickLabel(tick, QLocale::c(), QLatin1Char('g'), 6); }

  protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

  private:
    double AutomaticClockStep(double span) const;
};

} // namespace chartdlg
