/*
 * Turns a string grid of ADCP profile rows into the single burst of an SDF object and saves it.
 * ConvertToSDF checks the layer count and column count against the layout's Shape, takes the
 * sample step from the first two data rows, and sizes the burst from the last row that holds a
 * time. It then defines the channels, fills every sample with the error code, and places each
 * row's values at the sample its time rounds to, so steps without a row stay as error samples.
 * Velocities become east and north components, optionally turned by the declination, before
 * SaveConverted writes the object inside a save session.
 */
#include "editor/importers/ADCP/Adcp.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "editor/importers/ImportProtocol.h"

#include <cmath>

namespace adcp {

namespace {

// Samples of the one burst; a longer span comes from a damaged date.
constexpr long double kMaxSamples = 100000000;

// g is the number of data columns before the first layer, so layer data start at column g+1,
// because grid column 0 holds labels. f is the number of columns and channels per layer, and h is
// the number of channels before the first layer's channels.
struct Shape {
    int g, f, h; // columns before the first layer, per layer; channels before the first layer
};

// The default case covers kSpeedsThenDirs, kEastsThenNorths and any other value: two channels (E,
// N) per layer and no leading channels.
Shape ShapeOf(int layout) {
    switch (layout) {
    case kDirSpeedVertical:
        return {2, 3, 1};
    case kDateColumns:
        return {7, 3, 2};
    default:
        return {1, 2, 0};
    }
}

int Integer(const std::string& s) {
    return core::StrToInt(s);
}

// kDateColumns builds the time from columns 1 to 5 with zero seconds; every other layout parses
// the text of column 1.
core::TDateTime RowTime(const workbook::GridTable& g, int layout, int row) {
    if (layout == kDateColumns)
        return core::EncodeDateTime(Integer(g.Cell(1, row)), Integer(g.Cell(2, row)), Integer(g.Cell(3, row)),
                                    Integer(g.Cell(4, row)), Integer(g.Cell(5, row)), 0);
    return core::StrToDateTime(g.Cell(1, row));
}

// Only core::Error is turned into false; any other exception passes through.
bool TryRowTime(const workbook::GridTable& g, int layout, int row, core::TDateTime& t) {
    try {
        t = RowTime(g, layout, row);
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

} // namespace

int MaxLayers(int layout) {
    const Shape sh = ShapeOf(layout);
    // Integer division rounds down, so the h leading channels plus f per layer always fit in
    // kMaxSampleChannels.
    return (core::kMaxSampleChannels - sh.h) / sh.f;
}

double CellValue(const std::string& s, const std::string& errCode) {
    // The code is matched as a substring: with "999.9", the cells "-999.99" and "1999.9" also
    // count as missing.
    if (!errCode.empty() && s.find(errCode) != std::string::npos) return core::MissingValue;
    long double v = 0;
    // Text that cannot be parsed, infinities and NaN are all turned into the missing value.
    if (!core::TryStrToFloat(s, v) || !std::isfinite(static_cast<double>(v))) return core::MissingValue;
    return static_cast<double>(v);
}

std::string HeightText(double z) {
    // Negative heights also print as "0".
    return z < 0.001 ? "0" : core::FormatGeneral(z, 5);
}

// At most this many samples of the burst for each row of the sheet that
// holds a time: gaps may be long, but not a thousand times the record.
constexpr long double kMaxSamplesPerRow = 1000;

namespace {

// The step `delta` (days) in the coarsest of hours, minutes and seconds
// (unit 4, 3, 2) in which it is whole.
void WholeStep(double delta, int32_t& dtValue, uint8_t& unit) {
    const char* unknown = "時間間隔が不明です。データ変換ができません。";
    // The negated comparison also rejects NaN, as well as zero and negative steps.
    if (!(delta > 0)) throw core::FormatError(unknown);
    // The step in days becomes hours; each pass of the loop multiplies by 60 and moves to a finer
    // unit.
    long double x = static_cast<long double>(delta) * 24;
    unit = 4;
    for (;; x *= 60, --unit) {
        const long double r = std::round(x);
        // A unit is accepted when the rounded value is at least 1, fits in int32 and lies within
        // 0.1% of x. Example: 10 minutes is 0.1667 h and rounds to 0, so it fails; it then gives
        // 10.0 min, so dtValue is 10 and unit is 3. For 90 s: 1.5 min rounds to 2 and is 33% off,
        // so the step becomes 90 with unit 2.
        if (r >= 1 && r <= INT32_MAX && std::fabs(x - r) / x < 0.001L) {
            dtValue = static_cast<int32_t>(r);
            break;
        }
        // Seconds are the finest unit, so a step such as 0.4 s or 1.5 s is refused.
        if (unit == 2) throw core::FormatError(unknown);
    }
}

// The last row after r0 + 1 that holds a time, with that time; -1 when
// none does.
int LastTimedRow(const workbook::GridTable& grid, int layout, int r0, core::TDateTime& tLast) {
    // Scanning up from the bottom skips trailing blank or unparsable rows; a time of exactly 0
    // counts as no time.
    for (int r = grid.rowCount - 1; r >= r0 + 1; --r) {
        core::TDateTime t = 0;
        if (TryRowTime(grid, layout, r, t) && t != 0) {
            tLast = t;
            return r;
        }
    }
    return -1;
}

// Names, units and scales of the nch channels: the layout's own ones, then
// the velocity's components of each layer, named by its height.
void DefineChannels(const Settings& s, const Shape& sh, int nch, core::SDFdata& sdf) {
    // A raw count stands for 0.001 m/s or 0.1 cm/s.
    const float av = s.metresPerSecond ? 0.001f : 0.1f;
    const std::string vu = s.metresPerSecond ? "m/s" : "cm/s";
    if (s.layout == kDirSpeedVertical) {
        sdf.ChItem[0] = "Temp";
        sdf.ChScale[0] = "deg C";
        sdf.A[0] = 0.1f;
    } else if (s.layout == kDateColumns) {
        sdf.ChItem[0] = "Depth";
        sdf.ChScale[0] = "m";
        sdf.ChItem[1] = "Temp";
        sdf.ChScale[1] = "deg C";
        sdf.A[0] = sdf.A[1] = 0.1f;
    }
    // Example for kDateColumns (h=2, f=3) with z0=2 and dz=2: layer 1 has height 4, so channels 5,
    // 6 and 7 are named U_4, V_4 and W_4.
    for (int i = 0; i < s.NL; ++i) {
        const std::string z = HeightText(s.z0 + i * s.dz);
        const int c = sh.f * i + sh.h;
        sdf.ChItem[c] = s.uId + z;
        sdf.ChItem[c + 1] = s.vId + z;
        if (sh.f == 3) sdf.ChItem[c + 2] = s.wId + z;
        for (int k = 0; k < sh.f; ++k) {
            sdf.ChScale[c + k] = vu;
            sdf.A[c + k] = av;
        }
    }
    // The offset of every channel is zero, which matches ToRawSample's zero offset in
    // ConvertToSDF.
    for (int c = 0; c < nch; ++c)
        sdf.B[c] = 0;
}

// The sheet's first `rows` rows below the first, as the output's comment:
// cells apart by tabs, rows by a carriage return.
std::string SheetComment(const workbook::GridTable& grid, int rows) {
    std::string comment;
    // Row 0 and column 0 hold labels and are skipped.
    for (int r = 1; r <= rows && r < grid.rowCount; ++r)
        for (int c = 1; c < grid.colCount; ++c) {
            const std::string& t = grid.Cell(c, r);
            if (t.empty()) continue;
            // A cell in column 1 starts a new line with "\r"; other cells get a tab. Because empty
            // cells are skipped, a row whose column 1 is empty continues the previous line after a
            // tab.
            if (!comment.empty()) comment += c == 1 ? "\r" : "\t";
            comment += t;
        }
    return comment;
}

} // namespace

bool ConvertToSDF(const workbook::GridTable& grid, const Settings& s, core::Prompter& prompter,
                  core::SDFdata& sdf) {
    const Shape sh = ShapeOf(s.layout);
    const int NL = s.NL;
    // The layer count is checked before the grid is read at all.
    if (NL < 1 || NL > MaxLayers(s.layout))
        throw core::RangeError("層数は1から" + std::to_string(MaxLayers(s.layout)) + "までです。");
    // With correction off the angle is 0, which makes polar and turn leave the components
    // unturned.
    const double a = s.correctAngle ? s.declination * M_PI / 180 : 0;
    // An empty code turns off the substring test in CellValue.
    const std::string err = s.useErrorCode ? s.errorCode : std::string();
    const int need = sh.f * NL + sh.g + 1;
    // The split layouts expect the exact column count. Answering Yes returns false, so the caller
    // keeps the dialog open for the settings to be corrected.
    if ((s.layout == kSpeedsThenDirs || s.layout == kEastsThenNorths) && grid.colCount != need) {
        if (prompter.MessageDlg(
                "層数から推定される列数が実際の列数と合いません。\n層数等に誤りはありませんか。e設定を"
                "やり直す場合はYesを選択して下さい。",
                core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes)
            return false;
    }
    // Too few columns is always refused; extra columns are allowed.
    if (grid.colCount < need) throw core::FormatError("層データ数が足りません。層数は間違っていませんか。");

    const int r0 = s.firstDataRow;
    core::TDateTime t0 = 0, t1 = 0;
    try {
        // The first two data rows fix the start and the step; a failure in either is reported as
        // row r0.
        t0 = RowTime(grid, s.layout, r0);
        t1 = RowTime(grid, s.layout, r0 + 1);
    } catch (const core::Error&) {
        throw RowError(r0);
    }
    // A zero, negative or NaN step is refused by WholeStep.
    const double delta = t1 - t0;
    uint8_t unit = 4;
    int32_t dtValue = 0;
    WholeStep(delta, dtValue, unit);

    core::TDateTime tLast = 0;
    const int last = LastTimedRow(grid, s.layout, r0, tLast);
    if (last < 0) throw core::FormatError("データが一つしかありません。変換を終了します。");
    // The span is measured in steps. Example: t0 0:00, tLast 1:00 and a 10-minute step give span
    // 6, so NS is 7.
    const long double span = std::round((static_cast<long double>(tLast) - t0) / delta);
    // The negated comparison also refuses NaN and a last time earlier than t0.
    if (!(span >= 0) || span + 1 > kMaxSamples)
        throw core::FormatError("データの時間範囲が扱える範囲を超えています。");

    // The rows of the sheet back the burst: times far apart in a few rows
    // are a damaged sheet, not a record of hardly anything but gaps.
    const long long rows = last - r0 + 1;
    // Example: 3 timed rows spanning 5000 steps need 5001 samples, which is more than 3 × 1000, so
    // the sheet is refused.
    if (span + 1 > kMaxSamplesPerRow * static_cast<long double>(rows))
        throw core::FormatError("データの時間範囲がデータの行数（" + std::to_string(rows) +
                                "行）に比べて長すぎます。時刻に誤りはありませんか。変換を終了します。");
    const int nch = sh.f * NL + sh.h;
    // The cast fits int32 because span + 1 is at most kMaxSamples.
    sdf.NS = static_cast<int32_t>(span) + 1;
    sdf.Nch = static_cast<int16_t>(nch);
    sdf.Nch2 = 0;
    sdf.CalcRecordSizes();
    sdf.StartTime = t0;
    sdf.DT = dtValue;
    sdf.SampInterUnit = unit;
    sdf.Iteration = 1;
    sdf.BurstInterval = 0; // one burst: no stale interval from an earlier file
    sdf.BurstInterUnit = 2;

    DefineChannels(s, sh, nch, sdf);
    sdf.ReserveMemArea();
    for (int c = 0; c < nch; ++c)
        std::fill(sdf.DataInt[c].begin(), sdf.DataInt[c].begin() + sdf.NS, core::ErrCode);

    const double ca = std::cos(a), sa = std::sin(a);
    auto missing = [](double v) { return v >= core::MissingValueLimit; };
    for (int u = r0; u <= last; ++u) {
        try {
            const core::TDateTime t = RowTime(grid, s.layout, u);
            // Times that lie off the step grid snap to the nearest sample; when two rows land on
            // the same sample, the later row's values win.
            const int32_t k = core::RoundToInteger((static_cast<long double>(t) - t0) / delta);
            // This error is caught below and reported with the row number.
            if (k < 0 || k >= sdf.NS) throw core::RangeError("place outside the burst");
            const auto kk = static_cast<std::size_t>(k);
            auto put = [&](int ch, double v) {
                // Missing values are not written, so the error code set earlier stays in place.
                if (!missing(v)) sdf.DataInt[ch][kk] = core::ToRawSample(v, sdf.A[ch], 0);
            };
            auto cell = [&](int col) { return CellValue(grid.Cell(col, u), err); };
            if (s.layout == kDirSpeedVertical)
                put(0, cell(2));
            else if (s.layout == kDateColumns) {
                put(0, cell(6));
                put(1, cell(7));
            }
            for (int i = 0; i < NL; ++i) {
                double E = core::MissingValue, N = core::MissingValue, W = core::MissingValue;
                // Any missing input makes the component missing.
                auto polar = [&](double speed, double dir) {
                    if (missing(speed) || missing(dir)) return;
                    const double th = dir * M_PI / 180 + a;
                    E = speed * std::sin(th);
                    N = speed * std::cos(th);
                };
                // Turns (e0, n0) by the same angle that polar adds. Example: with a of 90°, E=n0
                // and N=-e0.
                auto turn = [&](double e0, double n0) {
                    if (missing(e0) || missing(n0)) return;
                    E = e0 * ca + n0 * sa;
                    N = n0 * ca - e0 * sa;
                };
                switch (s.layout) {
                case kDirSpeedVertical:
                    // Direction comes first in each layer's triple, speed second and vertical
                    // third.
                    polar(cell(3 * i + 4), cell(3 * i + 3));
                    W = cell(3 * i + 5);
                    break;
                case kDateColumns:
                    turn(cell(3 * i + 8), cell(3 * i + 9));
                    W = cell(3 * i + 10);
                    break;
                case kSpeedsThenDirs:
                    // Speeds fill columns 2 to NL+1; directions start at column NL+2.
                    polar(cell(i + 2), cell(NL + i + 2));
                    break;
                default:
                    turn(cell(i + 2), cell(NL + i + 2));
                    break;
                }
                const int c = sh.f * i + sh.h;
                put(c, E);
                put(c + 1, N);
                // W exists only in the layouts with three columns per layer, and it is stored
                // without turning.
                if (sh.f == 3) put(c + 2, W);
            }
        } catch (const core::Error&) {
            // Any core::Error while reading the row, including a time that fails to parse, is
            // reported with the grid row.
            throw RowError(u);
        }
    }

    // The comment is set only after every row has converted.
    sdf.Comment = SheetComment(grid, s.commentRows);
    return true;
}

bool SaveConverted(core::SDFdata& sdf, const std::string& source, const std::string& output,
                   core::Prompter& prompter) {
    // The output name is set before the save session starts and before the header is written.
    sdf.EditFileName = output;
    try {
        core::SaveSession save(sdf);
        // Returning here, before Commit, leaves the session uncommitted.
        if (sdf.SaveHeader(core::flkdSDF) != core::mrOk || !sdf.WriteSDFData(0)) return false;
        core::SourceReport report;
        report.Source = source;
        // SaveFileName is read only after SaveHeader has run.
        report.Output = sdf.SaveFileName;
        save.Commit();
        // The report is read back only after Commit.
        report.ReadBack();
        core::TellSourceReport(prompter, report, core::SourceOutputText(report));
        return true;
    } catch (const core::Error& e) {
        // Errors are shown here and the function returns false instead of rethrowing.
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    return false;
}

} // namespace adcp
