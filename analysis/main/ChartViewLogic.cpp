/*
 * Works out the main chart's window behaviour as plain values, without widgets. TimeScroll keeps
 * the visible time window and the scroll-bar range in step: every change of width recomputes the
 * step and then the bar through SetBar. PixelAxis maps values to pixels and back, and
 * FindNearestPoint uses it to test curve points against the mouse position. The remaining
 * functions turn a time format into a calendar step, the loaded file's state into command
 * enabling, and typed names into image and graph-format file names.
 */
#include "analysis/main/ChartViewLogic.h"

#include "core/FileReplace.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora {

// Under the default round-to-nearest mode, nearbyint sends 2.5 to 2 and 3.5 to 4; lrint then only
// converts the already whole value.
long RoundHalfEven(double v) {
    return std::lrint(std::nearbyint(v));
}

// ---------------------------------------------------------------- time-axis window

void TimeScroll::Reset(bool calendar, double displayedStart, bool windowOn) {
    X0 = calendar ? displayedStart : 0.0;
    // With the window on and a record to scroll, the previous width is kept. Otherwise the whole
    // record is shown, which for a zero-length record makes the width 0.
    if (!windowOn || !Scrollable()) Xwidth = TL;
    // Must follow the width assignment, because the step is a tenth of the final width. It stays 0
    // for a zero-length record, so SetBar collapses the bar.
    Xinc = Scrollable() ? Xwidth / 10 : 0.0;
    Xmin = 0;
    SetBar();
    Position = 0;
}

void TimeScroll::SetBar() {
    if (Xinc <= 0) {
        Min = Max = 0;
        return;
    }
    // The bar lets the window start half a width before the origin and stops when the window's
    // middle reaches the record's end. Example: TL = 100, Xwidth = 20 and Xinc = 2 give Min = -5
    // and Max = 45, so Xmin runs from -10 to 90.
    Min = static_cast<int>(-RoundHalfEven(Xwidth / 2 / Xinc));
    Max = static_cast<int>(RoundHalfEven((TL - Xwidth / 2) / Xinc));
}

void TimeScroll::ScrollTo(int p) {
    // Only the upper end is limited; a p below Min is taken as it is.
    if (p > Max) p = Max;
    Position = p;
    Xmin = p * Xinc;
}

TimeScroll::WidthResult TimeScroll::ApplyWidth(double w) {
    // The checks run in this order, so a zero-length record reports NoRecord even for a bad width.
    // A NaN width fails the positive test.
    if (!Scrollable()) return WidthResult::NoRecord;
    if (!(w > 0)) return WidthResult::NotPositive;
    if (w > TL) return WidthResult::TooLong;
    Xwidth = w;
    // A typed width uses a fifth of itself as the step. Example: w = 25 and TL = 100 give Xinc =
    // 5, Min = -round(2.5) = -2 and Max = round(17.5) = 18, both ties going to the even number.
    Xinc = w / 5;
    SetBar();
    ScrollTo(0);
    return WidthResult::Applied;
}

std::string WidthTooLongMessage(const std::string& lengthText) {
    return "幅は全長 " + lengthText + " より短くして下さい。";
}

const char* const WidthNotPositiveMessage = "幅は0より大きい値にして下さい。";

// ---------------------------------------------------------------- read-out

double PixelAxis::ToPixel(double v) const {
    double f;
    if (Logarithmic) {
        // A non-positive value or bound has no place on a log axis. It is put 1e9 pixels outside
        // the axis (below a vertical one, left of a horizontal one), so no pick tolerance reaches
        // it.
        if (!(v > 0) || !(Lower > 0) || !(Upper > 0)) return Vertical ? Origin + 1e9 : Origin - 1e9;
        // Example: Lower 1, Upper 100 and v 10 give f = 0.5; with Origin 400 and Length 300 on a
        // vertical axis, the pixel is 250.
        f = std::log(v / Lower) / std::log(Upper / Lower);
    } else {
        const double size = Upper - Lower;
        // A zero-width range puts every value at Origin instead of dividing by zero.
        f = size != 0 ? (v - Lower) / size : 0.0;
    }
    return Vertical ? Origin - f * Length : Origin + f * Length;
}

double PixelAxis::FromPixel(double px) const {
    const double f = Length != 0 ? (Vertical ? Origin - px : px - Origin) / Length : 0.0;
    if (Logarithmic) return Lower > 0 && Upper > 0 ? Lower * std::pow(Upper / Lower, f) : 0.0;
    return Lower + f * (Upper - Lower);
}

PickResult FindNearestPoint(const std::vector<TLineSeries>& curves, int count, const PixelAxis& x,
                            const PixelAxis& left, const PixelAxis& right, int mx, int my, int tolerance) {
    PickResult r;
    // Only the first count curves are searched; a negative count searches none.
    const int n = std::min<int>(count, static_cast<int>(curves.size()));
    for (int c = 0; c < n; ++c) {
        const TLineSeries& s = curves[static_cast<std::size_t>(c)];
        if (!s.Active) continue;
        const PixelAxis& y = s.Look.VertAxis == TVertAxis::Right ? right : left;
        // A file channel's curve is its samples (missing ones are no
        // points); any other curve its X and Y.
        const std::span<const int16_t> raw = s.FromSamples() ? s.Samples.Raw() : std::span<const int16_t>();
        const std::size_t m = s.FromSamples() ? raw.size() : std::min(s.X.size(), s.Y.size());
        const auto xAt = [&](std::size_t i) { return s.FromSamples() ? s.Samples.Time(i) : s.X[i]; };
        std::size_t first = 0;
        bool sorted = false;
        // Times that grow (file channels, calculated items): skip straight to
        // the points near the pointer; they come first in point order anyway.
        if (!x.Logarithmic && x.Upper > x.Lower && m > 64) {
            // Takes the time one pixel left of the tolerance box, so a point whose pixel rounds
            // onto the box's edge is not skipped.
            const double from = x.FromPixel(mx - tolerance - 1);
            if (s.FromSamples() && s.Samples.Dx > 0) {
                sorted = true;
                // Samples are evenly spaced, so the index is computed directly. Example: X0 = 0,
                // Dx = 0.5 and from = 10.2 give k = 20. A negative or NaN k starts at 0, and k at
                // or past m leaves nothing to scan.
                const double k = std::floor((from - s.Samples.X0) / s.Samples.Dx);
                first = !(k > 0) ? 0 : k >= static_cast<double>(m) ? m : static_cast<std::size_t>(k);
            } else if (!s.FromSamples() && std::is_sorted(s.X.begin(), s.X.begin() + m)) {
                sorted = true;
                first = static_cast<std::size_t>(std::lower_bound(s.X.begin(), s.X.begin() + m, from) -
                                                 s.X.begin());
            }
        }
        for (std::size_t i = first; i < m; ++i) {
            if (s.FromSamples() && raw[i] == core::ErrCode) continue;
            const double px = std::round(x.ToPixel(xAt(i)));
            if (sorted && px > mx + tolerance) break; // sorted: nothing further can be near
            // The test is negated so that a NaN pixel is rejected too; the vertical check works
            // the same way.
            if (!(std::abs(px - mx) <= tolerance)) continue;
            const double v = s.FromSamples() ? s.Samples.Value(raw[i]) : s.Y[i];
            const double py = std::round(y.ToPixel(v));
            if (!(std::abs(py - my) <= tolerance)) continue;
            r.Curve = c;
            r.Point = i;
            r.Px = static_cast<int>(px);
            r.Py = static_cast<int>(py);
            r.X = xAt(i);
            r.Y = v;
            // The first match wins, not the closest one: an earlier curve's point at the tolerance
            // edge beats a later curve's exact hit.
            return r;
        }
    }
    return r;
}

int PickedSampleIndex(double x, bool calendar, double displayedStart, double samplingInterval) {
    if (!(samplingInterval > 0)) return -1;
    const double v = (calendar ? x - displayedStart : x) / samplingInterval;
    // Rejects infinities, NaN and quotients too large for an int before rounding.
    if (!std::isfinite(v) || std::abs(v) > 2.0e9) return -1;
    return core::RoundToInteger(v);
}

std::string ReadOutText(const std::string& xText, const std::string& timeUnit, const std::string& title,
                        const std::string& yText, const std::string& scale) {
    return "t=" + xText + timeUnit + ", " + title + "=" + yText + scale;
}

bool PickOpensDataEditor(int preCh, int preDataId, int nch) {
    return preCh >= 0 && preCh < nch && preDataId >= 0;
}

// ---------------------------------------------------------------- calendar axis

CalendarStep CalendarStepOfFormat(const std::string& format) {
    // Ordered from the smallest unit up, so a format with both date and time letters takes the
    // finest one; n is the minute, because m is the month. Example: yyyy/mm/dd hh:nn has no s, so
    // it gives Minute.
    static const std::pair<char, CalendarStep> order[] = {
        {'s', CalendarStep::Second}, {'n', CalendarStep::Minute}, {'h', CalendarStep::Hour},
        {'d', CalendarStep::Day},    {'m', CalendarStep::Month},  {'y', CalendarStep::Year}};
    for (const auto& [letter, step] : order)
        if (format.find(letter) != std::string::npos) return step;
    return CalendarStep::None;
}

double CalendarStepDays(CalendarStep s) {
    switch (s) {
    case CalendarStep::Second:
        return 1.0 / 86400;
    case CalendarStep::Minute:
        return 1.0 / 1440;
    case CalendarStep::Hour:
        return 1.0 / 24;
    case CalendarStep::Day:
        return 1;
    case CalendarStep::Month:
        return 30;
    case CalendarStep::Year:
        return 365;
    case CalendarStep::None:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- commands

long double BurstLengthDays(int NS, double DT, int SampInterUnit) {
    // Through whole seconds: 1440 × (1/1440 day) falls just short of a day.
    return static_cast<long double>(NS) * DT * core::TimeUnitAt(SampInterUnit).factor / 86400.0L;
}

CommandEnabling EnablingFor(const LoadedFileState& s) {
    CommandEnabling e;
    // Without a loaded file, every field keeps its false default.
    if (!s.Loaded) return e;
    e.CloseFile = e.SaveData = e.SaveTSD = e.Print = e.PrintPreview = e.SaveGraph = e.SaveGraphFormat = true;
    e.GraphMenu = e.DataMenu = e.AnalysisMenu = e.ToolMenu = true;
    e.FileButtons = e.ChartVisible = true;
    e.ContAna = s.Iteration > 1;
    e.HeaderInfo = s.FromFile;
    e.MultiFile = s.NumFile > 0;
    // Monthly analysis needs exactly one burst lasting at least a day; continuous analysis, by
    // contrast, needs more than one burst.
    e.MonthlyAna = s.Iteration == 1 && BurstLengthDays(s.NS, s.DT, s.SampInterUnit) >= 1.0L;
    return e;
}

// ---------------------------------------------------------------- chart output

std::string ChartImageFileName(const std::string& base, ChartImageKind kind) {
    static const char* const ext[] = {".svg", ".bmp", ".png"};
    // Indexes the array by the enum's value, so the array order must match Svg = 0, Bmp = 1 and
    // Png = 2.
    return core::ChangeFileExt(base, ext[static_cast<int>(kind)]);
}

ChartImageTarget ChartImageTargetOf(const std::string& typed, ChartImageKind filterKind) {
    // The extension is compared upper-cased, so a name ending in .Png is taken as PNG and kept
    // exactly as typed.
    const std::string ext = core::UpperCase(core::ExtractFileExt(typed));
    static const char* const kExt[] = {".SVG", ".BMP", ".PNG"};
    for (int k = 0; k < 3; ++k)
        if (ext == kExt[k]) return {typed, static_cast<ChartImageKind>(k), false};
    ChartImageTarget t;
    t.Kind = filterKind;
    t.Path = ChartImageFileName(typed, filterKind);
    // True whenever the name to be written differs from the typed string.
    t.Renamed = t.Path != typed;
    return t;
}

std::string PathWithoutExtension(const std::string& path) {
    return core::ChangeFileExt(path, "");
}

std::string GraphFormatFileName(const std::string& chosen) {
    return core::ChangeFileExt(chosen, ".gft");
}

} // namespace velmora
