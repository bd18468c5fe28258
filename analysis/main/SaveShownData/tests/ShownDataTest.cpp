// The visible window of the shown curves and the three savers, without a
// chart: curves are plain point lists.
#include "analysis/main/SaveShownData/ShownData.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Parallel X and Y lists of a curve; a ShownCurve made by Curve points into them, so the Points
// must outlive it.
struct Points {
    std::vector<double> X, Y;
};

// Points at x = i * step while x stays below n, with y = x * scale; Regular(6, 2, 10) gives X 0,
// 2, 4 and Y 0, 20, 40.
Points Regular(int n, double step, double scale) {
    Points p;
    for (int i = 0; i * step < n; ++i) {
        p.X.push_back(i * step);
        p.Y.push_back(i * step * scale);
    }
    return p;
}

// The curve borrows the addresses of p.X and p.Y rather than copying them, and uses one title as
// both item and title, always with the scale text "cm".
shown::ShownCurve Curve(const Points& p, const std::string& title, float a = 0.01f, float b = 0) {
    shown::ShownCurve c;
    c.X = &p.X;
    c.Y = &p.Y;
    c.Item = title;
    c.Title = title;
    c.Scale = "cm";
    c.A = a;
    c.B = b;
    return c;
}

// The whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh directory per object, named by the process id and a per-process counter so tests in one
// run never share it; it is removed with its contents when the object goes.
struct TempDir {
    fs::path dir;
    TempDir() {
        static int n = 0;
        dir = fs::temp_directory_path() /
              ("shown-data-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
};

TEST(ShownWindow, VisiblePointsRowsAndCursorsFollowTheBottomAxis) {
    const Points every = Regular(1000, 1, 1), second = Regular(1000, 2, 1);
    const std::vector<shown::ShownCurve> curves{Curve(every, "a"), Curve(second, "b")};
    struct Case {
        double lo, hi;
        int first0, last0, first1, last1, rows;
        double x0;
    };
    // Fields run lo, hi, then first and last visible index of each curve, the row count and the x
    // of row 0; a first and last of -1 mark a curve with no visible point.
    const Case cases[] = {
        {100, 199, 100, 199, 50, 99, 100, 100},    // the zoom of the save test
        {99.5, 199.5, 100, 199, 50, 99, 100, 100}, // edges between samples
        {-50, 5000, 0, 999, 0, 499, 1000, 0},      // wider than the burst
        {101, 101, 101, 101, -1, -1, 1, 101},      // one point on one curve only
    };
    for (const Case& c : cases) {
        const shown::ShownWindow w = shown::ExtractShownWindow(curves, c.lo, c.hi, 1.0);
        EXPECT_EQ(w.curves[0].first, c.first0) << c.lo;
        EXPECT_EQ(w.curves[0].last, c.last0) << c.lo;
        EXPECT_EQ(w.curves[1].first, c.first1) << c.lo;
        EXPECT_EQ(w.curves[1].last, c.last1) << c.lo;
        EXPECT_EQ(w.rows, c.rows) << c.lo;
        EXPECT_DOUBLE_EQ(w.x0, c.x0) << c.lo;
    }
    // A window right of every point gives no rows, and a zero step is refused with RangeError.
    EXPECT_EQ(shown::ExtractShownWindow(curves, 2000, 3000, 1.0).rows, 0);
    EXPECT_THROW(shown::ExtractShownWindow(curves, 0, 1, 0.0), core::RangeError);
}

// The header takes one channel per curve and drops the second channel count, the burst count and
// the old sample count.
TEST(ShownHeader, OneChannelPerCurveStartingAtTheFirstVisibleRow) {
    const Points p = Regular(1000, 1, 1);
    const std::vector<shown::ShownCurve> curves{Curve(p, "Level", 0.5f, 2)};
    const shown::ShownWindow w = shown::ExtractShownWindow(curves, 100, 199, 1.0);
    core::SDFdata d;
    d.StartTime = core::EncodeDateTime(2024, 1, 2);
    d.DT = 1;
    d.SampInterUnit = 2;
    d.BurstInterval = 1;
    d.BurstInterUnit = 2;
    d.Nch = 5;
    d.Nch2 = 2;
    d.Iteration = 9;
    ASSERT_TRUE(shown::BuildShownHeader(d, curves, w, false, 0));
    EXPECT_EQ(d.Nch, 1);
    EXPECT_EQ(d.Nch2, 0);
    EXPECT_EQ(d.Iteration, 1);
    EXPECT_EQ(d.NS, 100);
    EXPECT_EQ(d.ChItem[0], "Level");
    EXPECT_FLOAT_EQ(d.A[0], 0.5f);
    EXPECT_FLOAT_EQ(d.B[0], 2.0f);
    // The window's x0 of 100 at one second per row moves the start from midnight to 00:01:40.
    EXPECT_NEAR(d.StartTime, core::EncodeDateTime(2024, 1, 2, 0, 1, 40), 1e-9);
    // With no curves there is no channel to describe, so the header is refused.
    EXPECT_FALSE(shown::BuildShownHeader(d, {}, w, false, 0));
}

// Both answers are tried: Yes keeps the in-range values and marks the two out-of-range ones
// missing, No makes the fill fail.
TEST(ShownFill, OutOfRangeValuesAskOnceThenBecomeMissing) {
    Points p = Regular(10, 1, 1);
    p.Y[3] = 1000; // 100000 raw at A = 0.01
    p.Y[5] = -1000;
    const std::vector<shown::ShownCurve> curves{Curve(p, "Result")};
    const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, 9, 1.0);
    for (int answer : {core::mrYes, core::mrNo}) {
        core::SDFdata d;
        d.DT = 1;
        ASSERT_TRUE(shown::BuildShownHeader(d, curves, w, false, 0));
        core::ScriptedPrompter prompter;
        prompter.Answer(answer);
        const bool ok = shown::FillShownData(d, curves, w, prompter);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // Only one question is asked for the two out-of-range points of the same item.
        EXPECT_NE(prompter.shown[0].text.find("項目\"Result\"で整数変換"), std::string::npos);
        EXPECT_EQ(ok, answer == core::mrYes);
        if (!ok) continue;
        // y = 2 at A = 0.01 gives raw 200.
        EXPECT_EQ(d.DataInt[0][2], 200);
        EXPECT_EQ(d.DataInt[0][3], core::ErrCode);
        EXPECT_EQ(d.DataInt[0][5], core::ErrCode);
        EXPECT_EQ(d.DataInt[0][6], 600);
    }
    // A zero coefficient puts every point out of range.
    const std::vector<shown::ShownCurve> flat{Curve(p, "Flat", 0.0f)};
    core::SDFdata d;
    d.DT = 1;
    ASSERT_TRUE(shown::BuildShownHeader(d, flat, w, false, 0));
    core::ScriptedPrompter prompter(core::mrYes);
    ASSERT_TRUE(shown::FillShownData(d, flat, w, prompter));
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(d.DataInt[0][1], core::ErrCode);
}

// A file channel's curve over the samples of channel k of src.
struct SampleCurve {
    // A and B turn raw samples into shown values; savedA and savedB are what the new header gets;
    // X0 and Dx place sample 0 and the step between samples on the bottom axis.
    long double A = 1, B = 0; // the burst's coefficients
    float savedA = 1, savedB = 0;
    double X0 = 0, Dx = 1;
};

// Builds a curve read from raw samples of channel k of src instead of from point lists; src must
// outlive it, since both Samples.Sdf and Raw refer into it.
shown::ShownCurve FromSamples(const core::SDFdata& src, int k, const SampleCurve& s) {
    shown::ShownCurve c;
    c.Samples.Sdf = &src;
    c.Samples.Channel = k;
    c.Samples.Count = static_cast<std::size_t>(src.NS);
    c.Samples.A = s.A;
    c.Samples.B = s.B;
    c.Samples.X0 = s.X0;
    c.Samples.Dx = s.Dx;
    c.Raw = std::span<const int16_t>(src.DataInt[static_cast<std::size_t>(k)]);
    c.First = 0;
    c.End = static_cast<std::size_t>(src.NS);
    c.Item = c.Title = "Ch" + std::to_string(k);
    c.Scale = "m";
    c.A = s.savedA;
    c.B = s.savedB;
    // Decimals is the larger of the decimal counts of A and B, so 0.01 and 5 give 2.
    c.Decimals = std::max(shown::WrittenDecimals(s.A), shown::WrittenDecimals(s.B));
    // A table of 65536 slots, one per possible 16-bit raw value, each starting as NaN.
    c.Held = std::make_shared<std::vector<double>>(65536, std::numeric_limits<double>::quiet_NaN());
    return c;
}

// The rows as every point's time and value give them one by one (a value
// beyond the 16-bit range saved as missing).
std::vector<std::vector<int16_t>> RowsPointByPoint(const std::vector<shown::ShownCurve>& curves,
                                                   const shown::ShownWindow& w) {
    // At least one row, so the buffers are never empty even for a window without rows; every cell
    // starts as ErrCode, so a row no point lands on stays missing.
    const int rows = std::max(w.rows, 1);
    std::vector<std::vector<int16_t>> out(
        curves.size(), std::vector<int16_t>(static_cast<std::size_t>(rows), core::ErrCode));
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const shown::ShownCurve& c = curves[i];
        // Any() is checked first, so a curve without visible points adds nothing.
        for (int p = w.curves[i].first; w.curves[i].Any() && p <= w.curves[i].last; ++p) {
            if (c.NoPoint(static_cast<std::size_t>(p))) continue;
            // A point left of row 0 is skipped, and the first point past the last row ends this
            // curve's loop.
            const int row = w.RowOf(c.XAt(static_cast<std::size_t>(p)));
            if (row < 0) continue;
            if (row >= rows) break;
            const double y = c.YAt(static_cast<std::size_t>(p));
            // The raw value is recovered through the saved coefficients, not the burst's; y = 1000
            // at A = 0.01 gives 100000, which fails the test and is stored as ErrCode.
            const double g = (y - static_cast<double>(c.B)) / static_cast<double>(c.A);
            // The negated comparison also sends a NaN quotient to ErrCode; a later point on the
            // same row overwrites an earlier one.
            out[i][static_cast<std::size_t>(row)] = core::IsMissing(y) || !(std::fabs(g) <= 32767)
                                                        ? core::ErrCode
                                                        : static_cast<int16_t>(core::RoundToInteger(g));
        }
    }
    return out;
}

// The file of a shown burst (header and rows) as the given fill makes it.
std::string ShownFile(const std::string& path, const std::vector<shown::ShownCurve>& curves,
                      const shown::ShownWindow& w, const std::function<bool(core::SDFdata&)>& write) {
    // Both files built through here get the same header values, so two results differ only in
    // their rows.
    core::SDFdata d;
    d.isAutoMode = true;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.BurstInterval = 1;
    d.BurstInterUnit = 3;
    d.StartTime = 45000;
    EXPECT_TRUE(shown::BuildShownHeader(d, curves, w, false, 0));
    d.EditFileName = path;
    core::SaveSession session(d);
    // An empty string reports a refused header or a failed write; the file is read back only after
    // Commit.
    if (d.SaveHeader(core::flkdSDF) != core::mrOk || !write(d)) return {};
    session.Commit();
    return ReadAll(path);
}

TEST(ShownFill, FileChannelsSavedAsTheirPointsOneByOneWouldBe) {
    // Raw samples at the ends of the 16-bit range, missing ones, small
    // values that meet halves under the saved coefficients, and a walk
    // through the whole range.
    constexpr int kSamples = 3000;
    const std::vector<int16_t> edges{0, 1,  -1, 2, -2, 3, 32767, -32767, 32766, -32766, core::ErrCode,
                                     5, -5, 50};
    // Three samples in every seven come from the edge list in turn, the rest from a multiplicative
    // walk; s = 0 gives edges[0] = 0, s = 3 gives 65523 % 65535 - 32767 = 32756.
    const auto rawAt = [&](int s) {
        if (s % 7 < 3) return edges[static_cast<std::size_t>(s / 7) % edges.size()];
        return static_cast<int16_t>(s * 21841 % 65535 - 32767);
    };
    struct Case {
        const char* name;
        double SI;
        std::vector<SampleCurve> curves;
        // Without lo and hi, the window spans every point.
        double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    };
    // Each SampleCurve lists A, B, savedA, savedB, X0 and Dx; an X0 of 0.5 or 0.25 puts samples
    // between rows, and a Dx of 2 fills every other row only.
    const std::vector<Case> cases{
        {"same step; half rows; halves of values; negative A",
         1,
         {{0.01L, 0, 0.01f, 0},
          {1, 0, 2, 0, 0.5, 1},
          {1, 0, 2, 0.5f, 0.25, 2},
          {-0.001L, 5, -0.001f, 5, 0.75, 1},
          {0.5L, 0, 1, 0, -0.5, 1}}},
        {"tenths far from zero; values beyond the range",
         0.1,
         {{0.01L, 0, 0.01f, 0, 100000.05, 0.1},
          {1e-6L, -3, 1e-6f, -3, 100000.1, 0.3},
          {10, 0, 0.5f, 0, 100000.0, 0.1}},
         100000.5,
         100150},
        {"thirds with half rows",
         1.0 / 3,
         {{0.1L, 0.05L, 0.1f, 0.05f, 1.0 / 6, 1.0 / 3}, {0.001L, 0, 0.001f, -0.5f, 0, 1.0 / 3}}},
        {"seconds in days",
         1.0 / 86400,
         {{0.01L, 0, 0.01f, 0, 1000.5, 1.0 / 86400}, {0.2L, 1, 0.2f, 1, 1000.5 + 0.5 / 86400, 2.0 / 86400}}},
        {"a zero coefficient saves every value as missing", 1, {{0.01L, 0, 0, 0}, {1, 0, 1, 0, 0, 1}}},
    };
    TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        core::SDFdata src;
        src.Nch = static_cast<int16_t>(k.curves.size());
        src.NS = kSamples;
        src.ReserveMemArea();
        std::vector<shown::ShownCurve> curves;
        for (std::size_t i = 0; i < k.curves.size(); ++i) {
            for (int s = 0; s < kSamples; ++s)
                src.DataInt[i][static_cast<std::size_t>(s)] = rawAt(s + static_cast<int>(i) * 11);
            curves.push_back(FromSamples(src, static_cast<int>(i), k.curves[i]));
        }
        const shown::ShownWindow w = shown::ExtractShownWindow(curves, k.lo, k.hi, k.SI);
        // The case must keep more than 100 rows visible, or the comparison would prove little.
        ASSERT_GT(w.rows, 100);
        const std::vector<std::vector<int16_t>> expected = RowsPointByPoint(curves, w);

        core::SDFdata d;
        d.DT = 1;
        ASSERT_TRUE(shown::BuildShownHeader(d, curves, w, false, 0));
        // Yes is ready for any question about values beyond the 16-bit range.
        core::ScriptedPrompter prompter(core::mrYes);
        ASSERT_TRUE(shown::FillShownData(d, curves, w, prompter));
        for (std::size_t i = 0; i < curves.size(); ++i) {
            SCOPED_TRACE(i);
            // Only the first w.rows entries belong to the window.
            const std::vector<int16_t> got(d.DataInt[i].begin(), d.DataInt[i].begin() + w.rows);
            EXPECT_EQ(got, expected[i]);
        }

        // The file written a slice at a time holds those rows byte for byte.
        const std::string saved = ShownFile(dir.Path("shown.sdf"), curves, w, [&](core::SDFdata& out) {
            return shown::WriteShownBurst(out, curves, w, prompter);
        });
        const std::string byPoints = ShownFile(dir.Path("points.sdf"), curves, w, [&](core::SDFdata& out) {
            return out.WriteBlockFrom(0, [&](std::size_t from, std::size_t count, int16_t* const* channels) {
                for (std::size_t i = 0; i < curves.size(); ++i)
                    std::copy_n(expected[i].begin() + static_cast<std::ptrdiff_t>(from), count, channels[i]);
                return true;
            });
        });
        EXPECT_FALSE(saved.empty());
        EXPECT_TRUE(saved == byPoints);
    }
}

// A long channel saved over several slices: values first met in a later
// slice, one beyond the 16-bit range met only there (asked once, saved
// missing) and missing samples give the rows the points give one by one.
TEST(ShownFill, OneChannelOverSeveralSlicesSavedAsItsPointsOneByOne) {
    constexpr int kSamples = 1'200'000; // three slices of the file's blocks
    core::SDFdata src;
    src.Nch = 1;
    src.NS = kSamples;
    src.ReserveMemArea();
    for (int s = 0; s < kSamples; ++s) {
        int16_t raw = static_cast<int16_t>(s % 200 - 100);
        // Past sample 700000 the values widen to -1500..1499, values the earlier samples never
        // reached.
        if (s > 700'000) raw = static_cast<int16_t>(s % 3000 - 1500); // new values
        // Every 9973rd sample is missing, sample 0 included.
        if (s % 9973 == 0) raw = core::ErrCode;
        // Raw 20000 at burst A 1 and saved A 0.5 becomes 40000, beyond 32767.
        if (s == 1'100'001) raw = 20000; // beyond at the saved coefficient
        src.DataInt[0][static_cast<std::size_t>(s)] = raw;
    }
    const std::vector<shown::ShownCurve> curves{FromSamples(src, 0, {1, 0, 0.5f, 0, 0, 1})};
    const shown::ShownWindow w = shown::ExtractShownWindow(curves, 10, kSamples, 1.0);
    const std::vector<std::vector<int16_t>> expected = RowsPointByPoint(curves, w);
    // Row = sample - 10, as the window starts at x 10.
    ASSERT_EQ(expected[0][1'100'001 - 10], core::ErrCode);
    // 1100002 % 3000 = 2002, minus 1500 is 502, doubled by the saved A of 0.5 gives 1004.
    ASSERT_EQ(expected[0][1'100'002 - 10], static_cast<int16_t>(2 * (1'100'002 % 3000 - 1500)));
    TempDir dir;
    core::ScriptedPrompter prompter(core::mrYes);
    const std::string saved = ShownFile(dir.Path("shown.sdf"), curves, w, [&](core::SDFdata& out) {
        return shown::WriteShownBurst(out, curves, w, prompter);
    });
    // One question for the whole save, though the value lies in a later slice.
    EXPECT_EQ(prompter.shown.size(), 1u);
    const std::string byPoints = ShownFile(dir.Path("points.sdf"), curves, w, [&](core::SDFdata& out) {
        return out.WriteBlockFrom(0, [&](std::size_t from, std::size_t count, int16_t* const* channels) {
            std::copy_n(expected[0].begin() + static_cast<std::ptrdiff_t>(from), count, channels[0]);
            return true;
        });
    });
    EXPECT_FALSE(saved.empty());
    EXPECT_TRUE(saved == byPoints);
    // いいえ stops the save at the slice that meets the value.
    core::ScriptedPrompter no(core::mrNo);
    // No refuses the value, so the write fails and ShownFile returns empty.
    EXPECT_TRUE(ShownFile(dir.Path("stopped.sdf"), curves, w, [&](core::SDFdata& out) {
                    return shown::WriteShownBurst(out, curves, w, no);
                }).empty());
    EXPECT_EQ(no.shown.size(), 1u);
}

TEST(ShownCsv, CoarserCurveWritesEqualsOnEveryOtherRow) {
    // "every" has a point on each row 0..5, "second" on even rows only, and "none" lies at x 100,
    // outside the window; the title "a,b" holds a comma.
    const Points every = Regular(6, 1, 1), second = Regular(6, 2, 10), none{{100}, {1}};
    const std::vector<shown::ShownCurve> curves{Curve(every, "a,b"), Curve(second, "Vel"),
                                                Curve(none, "gone")};
    const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, 5, 1.0);
    TempDir tmp;
    shown::TimeColumn time;
    time.unitText = "sec";
    shown::WriteShownCsv(tmp.Path("out.csv"), curves, w, time);
    EXPECT_EQ(ReadAll(tmp.Path("out.csv")),
              ReadAll(std::string(SHOWN_DATA_TEST_DIR) + "/every_second_sample.csv"));
}

TEST(ShownCsv, TwoPointsOnOneRowKeepTheFirstAndTheCurveRunsOut) {
    // x 1 and 1.2 both land on row 1, and only y 2 is written there; p has no point after x 2, so
    // rows 3 and 4 show "=".
    const Points p{{0, 1, 1.2, 2}, {1, 2, 3, 4}}, longer = Regular(5, 1, 1);
    const std::vector<shown::ShownCurve> curves{Curve(p, "p"), Curve(longer, "l")};
    const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, 4, 1.0);
    TempDir tmp;
    shown::WriteShownCsv(tmp.Path("o.csv"), curves, w, {});
    EXPECT_EQ(ReadAll(tmp.Path("o.csv")),
              "Time,p,l\r\n,cm,cm\r\n0,1,0\r\n1,2,1\r\n2,4,2\r\n3,=,3\r\n4,=,4\r\n");
}

TEST(ShownCsv, CalendarStampsFollowTheStep) {
    struct Case {
        double stepDays;
        const char* second;
    };
    // Each case gives the step and the stamp expected on the second row: a date alone for whole
    // days, milliseconds for half seconds, whole seconds for minutes.
    const Case cases[] = {
        {1.0, "2024/01/03"}, {0.5 / 86400, "2024/01/02 00:00:00.500"}, {60.0 / 86400, "2024/01/02 00:01:00"}};
    for (const Case& c : cases) {
        const double t0 = core::EncodeDateTime(2024, 1, 2);
        const Points p{{t0, t0 + c.stepDays}, {1, 2}};
        const std::vector<shown::ShownCurve> curves{Curve(p, "v")};
        const shown::ShownWindow w = shown::ExtractShownWindow(curves, t0, t0 + 10, c.stepDays);
        shown::TimeColumn time;
        time.calendar = true;
        time.stepDays = c.stepDays;
        TempDir tmp;
        shown::WriteShownCsv(tmp.Path("c.csv"), curves, w, time);
        const std::string text = ReadAll(tmp.Path("c.csv"));
        // In calendar mode the unit line starts with three spaces in place of a time unit.
        EXPECT_NE(text.find("\r\n   ,cm\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\r\n") + c.second + ",2\r\n"), std::string::npos) << text;
    }
}

// Records what the workbook saver asks of the writer.
class FakeBook : public workbook::WorkbookWriter {
  public:
    // Sheets are numbered from 1, and AddSheet names the new sheet by its number.
    int SheetCount() const override { return static_cast<int>(names.size()); }
    int AddSheet() override {
        names.push_back("Sheet" + std::to_string(names.size() + 1));
        return SheetCount();
    }
    void SetSheetName(int sheet, const std::string& name) override { names.at(sheet - 1) = name; }
    std::string SheetName(int sheet) const override { return names.at(sheet - 1); }
    void SetCell(int sheet, int row, int col, const workbook::CellValue& v) override {
        // Writing an empty value removes the cell, so Has reports only cells that hold something.
        if (v.IsEmpty())
            cells.erase({sheet, row, col});
        else
            cells[{sheet, row, col}] = v;
    }
    void SetNumberFormat(int sheet, int row1, int col1, int row2, int col2, const std::string& f) override {
        formats.push_back({sheet, row1, col1, row2, col2, f});
    }
    // Widths, heights, fitting, activation and saving are not recorded.
    void SetColumnWidth(int, int, double) override {}
    void SetRowHeight(int, int, double) override {}
    void AutoFitColumn(int, int) override {}
    void AutoFitColumns(int) override {}
    void AutoFitRow(int, int) override {}
    void Activate(int) override {}
    void SaveAs(const std::string&) override {}

    struct Format {
        int sheet, row1, col1, row2, col2;
        std::string format;
    };
    std::vector<std::string> names;
    std::map<std::tuple<int, int, int>, workbook::CellValue> cells;
    std::vector<Format> formats;
    // Has and At look only at sheet 2, the data sheet.
    bool Has(int row, int col) const { return cells.count({2, row, col}) > 0; }
    const workbook::CellValue& At(int row, int col) const { return cells.at({2, row, col}); }
};

TEST(ShownWorkbook, HeaderRowsValuesAndMissingCells) {
    const Points every = Regular(4, 1, 1), second = Regular(4, 2, 10), none{{100}, {1}};
    const std::vector<shown::ShownCurve> curves{Curve(every, "a"), Curve(none, "gone"), Curve(second, "b")};
    const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, 3, 1.0);
    for (bool oneRow : {true, false}) {
        FakeBook book;
        shown::TimeColumn time;
        time.unitText = "sec";
        ASSERT_TRUE(shown::FillShownWorkbook(book, "memo text", curves, w, time, oneRow, nullptr));
        EXPECT_EQ(book.names, (std::vector<std::string>{"memo", "data"}));
        EXPECT_EQ(book.cells.at({1, 1, 1}).text, "memo text");
        // With oneRow the unit goes into the title; without it, the units take row 2 and the
        // values start at row 3.
        EXPECT_EQ(book.At(1, 1).text, oneRow ? "Time (sec)" : "Time");
        EXPECT_EQ(book.At(1, 2).text, oneRow ? "a (cm)" : "a");
        EXPECT_EQ(book.At(1, 3).text, oneRow ? "b (cm)" : "b");
        // The curve without visible points gets no column, so "b" moves to column 3.
        EXPECT_FALSE(book.Has(1, 4)); // the curve without visible points has no column
        const int top = oneRow ? 2 : 3;
        if (!oneRow) {
            EXPECT_EQ(book.At(2, 3).text, "cm");
        }
        EXPECT_DOUBLE_EQ(book.At(top + 3, 1).number, 3);
        // Row 2 of "b" is x 2, y 2 * 10 = 20.
        EXPECT_DOUBLE_EQ(book.At(top + 2, 3).number, 20);
        EXPECT_FALSE(book.Has(top + 1, 3)); // no value of the coarse curve on row 1
        // Row 4 is past the four rows 0..3.
        EXPECT_FALSE(book.Has(top + 4, 1));
        // An elapsed time column gets no number format.
        EXPECT_TRUE(book.formats.empty());
    }
}

TEST(ShownWorkbook, CalendarTimeColumnFormatByStep) {
    struct Case {
        double stepDays;
        const char* format;
    };
    // One format per case, chosen by the step's size.
    const Case cases[] = {
        {1.0, "yyyy/m/d"}, {0.5 / 86400, "yyyy/m/d hh:mm:ss.000"}, {10.0 / 86400, "yyyy/m/d hh:mm:ss"}};
    for (const Case& c : cases) {
        const double t0 = core::EncodeDateTime(2024, 1, 2);
        const Points p{{t0, t0 + c.stepDays, t0 + 2 * c.stepDays}, {1, 2, 3}};
        const std::vector<shown::ShownCurve> curves{Curve(p, "v")};
        const shown::ShownWindow w = shown::ExtractShownWindow(curves, t0, t0 + 10, c.stepDays);
        shown::TimeColumn time;
        time.calendar = true;
        time.stepDays = c.stepDays;
        FakeBook book;
        ASSERT_TRUE(shown::FillShownWorkbook(book, "", curves, w, time, false, nullptr));
        ASSERT_EQ(book.formats.size(), 1u);
        EXPECT_EQ(book.formats[0].format, c.format);
        // The format covers rows 2 to 5, and the first data cell, at row 3, is a Date.
        EXPECT_EQ(book.formats[0].row1, 2);
        EXPECT_EQ(book.formats[0].row2, 5);
        EXPECT_EQ(book.At(3, 1).kind, workbook::CellKind::Date);
    }
}

TEST(ShownWorkbook, NamesOtherThanXlsBecomeXlsx) {
    // An extension other than .xls (in any case) or .xlsx is replaced by .xlsx, and a name without
    // one gets .xlsx.
    EXPECT_EQ(shown::WorkbookName("/d/x.foo"), "/d/x.xlsx");
    EXPECT_EQ(shown::WorkbookName("/d/x"), "/d/x.xlsx");
    EXPECT_EQ(shown::WorkbookName("/d/x.XLS"), "/d/x.XLS");
    EXPECT_EQ(shown::WorkbookName("/d/x.xlsx"), "/d/x.xlsx");
}

TEST(StampKind, ChosenOnceFromTheStep) {
    EXPECT_EQ(core::StampKindForStep(1), core::StampKind::Days);
    // A day made of 24 hours still counts as a whole day.
    EXPECT_EQ(core::StampKindForStep(24 * (1.0L / 24)), core::StampKind::Days);
    EXPECT_EQ(core::StampKindForStep(0.5L / 86400), core::StampKind::SubSecond);
    EXPECT_EQ(core::StampKindForStep(1.0L / 1440), core::StampKind::Seconds);
    // One second, also as a double a little below 1/86400 day.
    EXPECT_EQ(core::StampKindForStep(1.0L / 86400), core::StampKind::Seconds);
    // The double nearest 1/86400 must still count as whole seconds, while 0.999 s does not.
    EXPECT_EQ(core::StampKindForStep(static_cast<double>(1.0L / 86400)), core::StampKind::Seconds);
    EXPECT_EQ(core::StampKindForStep(0.999 / 86400), core::StampKind::SubSecond);
    EXPECT_STREQ(core::StampFormat(core::StampKind::SubSecond), "yyyy/mm/dd hh:nn:ss.zzz");
}

} // namespace

TEST(ShownCsv, DigitsOfTheStepAndTheirTexts) {
    struct Case {
        long double step;
        int decimals;
    };
    // 0.01f is not exactly 0.01 yet gives 2 decimals, and 1/24 day gives 8.
    for (const Case& c : {Case{0.01f, 2}, Case{0, 0}, Case{3.3e-5L, 6}, Case{1000, 0}, Case{0.5, 1},
                          Case{0.001f, 3}, Case{1.0L / 24, 8}, Case{1e-8L, 8}, Case{12345678, 0}})
        EXPECT_EQ(shown::WrittenDecimals(c.step), c.decimals) << static_cast<double>(c.step);
    EXPECT_EQ(shown::ValueText(10493.839999999, 2), "10493.84");
    // Rounding to 0.00 drops the minus sign.
    EXPECT_EQ(shown::ValueText(-0.001, 2), "0.00");
    EXPECT_EQ(shown::ValueText(31532400.000000004, 0), "31532400");
    // With decimals -1 the shortest text that reads back as the same double is written: 0.1 + 0.2
    // gives "0.3", while 1/3 needs 16 digits.
    EXPECT_EQ(shown::ValueText(0.1 + 0.2, -1), "0.3");
    EXPECT_EQ(shown::ValueText(1.0 / 3, -1), "0.3333333333333333");
    // 0.1 * 3 is slightly above 0.3, and rounding to one decimal gives exactly the double 0.3.
    EXPECT_EQ(shown::AtDecimals(0.1 * 3, 1), 0.3);
}

// Elapsed times are held at the digits of the first time and the step, so
// the CSV and the workbook hold one number per row and no two rows share one.
TEST(ShownCsv, ElapsedTimesPastFiveDigitsKeepTheirStep) {
    struct Case {
        Points p;
        double step;
        const char* rows;
    };
    // The step 0.1 has one decimal, so 100000.0 keeps its ".0" and every row shows the same number
    // of digits.
    const Case cases[] = {
        {{{31525200, 31528800, 31532400}, {1, 2, 3}}, 3600, "31525200,1\r\n31528800,2\r\n31532400,3\r\n"},
        {{{99999.9, 100000.0, 100000.1, 100000.2}, {1, 2, 3, 4}},
         0.1,
         "99999.9,1\r\n100000.0,2\r\n100000.1,3\r\n100000.2,4\r\n"}};
    for (const Case& c : cases) {
        const std::vector<shown::ShownCurve> curves{Curve(c.p, "v")};
        const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, 1e9, c.step);
        shown::TimeColumn time;
        time.unitText = "s";
        TempDir tmp;
        shown::WriteShownCsv(tmp.Path("t.csv"), curves, w, time);
        EXPECT_EQ(ReadAll(tmp.Path("t.csv")), std::string("Time,v\r\ns,cm\r\n") + c.rows);
        // TimeOfRow must give back each point's x exactly, not an approximation built up from the
        // step.
        for (int r = 0; r < w.rows; ++r)
            EXPECT_EQ(time.TimeOfRow(w, r), c.p.X[static_cast<std::size_t>(r)]) << r;
    }
}
