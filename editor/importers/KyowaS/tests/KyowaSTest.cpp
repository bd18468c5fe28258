/*
 * Tests the DL-2 importer end to end. Each test writes a logger file byte by byte with the
 * fixtures into its own temporary folder, runs KyowaSImporter through LoadHeader and Next, and
 * reads the written SDF file back to check header fields and raw samples. The cases cover current
 * rotation with and without declination, year roll-over, interval units, files cut at or inside a
 * burst, surplus bursts, cancelling, and the errors that header and data lines raise.
 */
#include "editor/importers/KyowaS/KyowaS.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/testing/SourceWalk.h"
#include "editor/importers/KyowaS/tests/KyowaSFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kyowas;
using namespace kyowastest;
namespace fs = std::filesystem;

namespace {

// The SDF header keeps the blanks that pad the comment.
std::string TrimRight(std::string s) {
    // On a string of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so
    // everything is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// "東京湾" and "St北" in CP932.
const std::string kSiteBytes("\x93\x8c\x8b\x9e\x98\x70", 6);
const std::string kStationBytes("St\x96\x6b", 4);

class KyowaSTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep the folders of concurrent runs and of each test apart;
        // anything left from an earlier run is removed first.
        dir = fs::temp_directory_path() / ("kyowas_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        source = (dir / "dl2.txt").string();
        output = (dir / "dl2.sdf").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps the CR LF line ends and the CP932 bytes exactly as written.
    void Write(const std::string& bytes) { std::ofstream(source, std::ios::binary) << bytes; }

    // Current file: bursts of NS pairs, one hour apart from 2019/06/01 00:00.
    std::string CurrentFile(int ns, int announced, const std::vector<std::vector<std::vector<int>>>& bursts) {
        std::string f = Line1(kSiteBytes, kStationBytes, "B-1", "CURRENT");
        // The end hour announced - 1 makes the header count announced hourly bursts from 00:00,
        // however many bursts the file actually holds.
        f += Line2(2019, {6, 1, 0, 0}, {6, 1, announced - 1, 0}, "0.5", "cm/s", ns);
        for (std::size_t b = 0; b < bursts.size(); ++b) {
            // Burst b is stamped hour b, matching the 60-minute interval.
            f += TimeLine({6, 1, static_cast<int>(b), 0});
            f += DataLines(bursts[b], 6);
        }
        return f;
    }

    // Runs the importer over the source; the header confirms unattended.
    importers::ImportOutcome Run(KyowaSImporter& imp) {
        imp.LoadHeader(source);
        return imp.Next();
    }

    // Raw samples of channel ch of burst b in the written file.
    std::vector<int16_t> Channel(int b, int ch) {
        core::SDFdata r;
        EXPECT_TRUE(r.ExecLoadHeader(output));
        r.SDFfile = output; // the block readers read this name
        EXPECT_TRUE(r.LoadSDFData(b));
        return r.DataInt[static_cast<std::size_t>(ch)];
    }

    fs::path dir;
    std::string source, output;
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
};

TEST_F(KyowaSTest, CurrentPairsBecomeNorthAndEastComponents) {
    // Pairs (direction in tenths of a degree, speed) of burst 0, and the
    // (north, east) samples expected without and with a declination of 7.38.
    const struct {
        // For {0, 20} with 7.38 the angle is -7.38 degrees: north 20 × cos = 19.83 rounds to 20
        // and east 20 × sin = -2.57 rounds to -3. For {900, 10} the angle is 82.62 degrees, giving
        // 1.28 and 9.92, so 1 and 10.
        int d, s;
        int16_t n0, e0; // no correction
        int16_t n7, e7; // declination 7.38
    } cases[] = {
        {900, 10, 0, 10, 1, 10},
        {0, 20, 20, 0, 20, -3},
        {1800, 5, -5, 0, -5, 1},
        {2700, 7, 0, -7, -1, -7},
        {3600, 10, 10, 0, 10, -1},
        {3601, 10, core::ErrCode, core::ErrCode, core::ErrCode, core::ErrCode},
        {9999, 5, core::ErrCode, core::ErrCode, core::ErrCode, core::ErrCode},
        {900, 9999, core::ErrCode, core::ErrCode, core::ErrCode, core::ErrCode}, // missing speed
    };
    // Direction 3600 is still valid and rotates as 0. Direction 3601, a direction of 9999 and a
    // speed of 9999 all give missing samples in both channels.
    std::vector<std::vector<int>> pairs;
    for (const auto& c : cases)
        pairs.push_back({c.d, c.s});
    const int ns = static_cast<int>(pairs.size());
    // Two identical bursts under a header that announces 2, so the file is whole.
    Write(CurrentFile(ns, 2, {pairs, pairs}));

    // The first row checks that a cleared check box ignores a nonzero declination; the second
    // checks that a ticked box with 0 gives the uncorrected samples.
    const struct {
        const char* name;
        bool transVel;
        double decli;
        bool corrected;
    } settings[] = {
        {"check box cleared", false, 7.38, false},
        {"check box ticked, declination 0", true, 0.0, false},
        {"check box ticked, declination 7.38", true, 7.38, true},
    };
    for (const auto& st : settings) {
        SCOPED_TRACE(st.name);
        core::SDFdata d;
        d.SetProgress(&progress);
        KyowaSImporter imp(d, prompter);
        imp.TransVel = st.transVel;
        // Captures the loop's row by reference; the value is read when Convert runs.
        imp.Declination = [&] { return st.decli; };
        importers::ImportOutcome out = Run(imp);
        EXPECT_EQ(out.burstsWritten, 2);
        auto north = Channel(0, 0), east = Channel(0, 1);
        for (int i = 0; i < ns; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(north[i], st.corrected ? cases[i].n7 : cases[i].n0);
            EXPECT_EQ(east[i], st.corrected ? cases[i].e7 : cases[i].e0);
        }
        // Removed so the next setting writes a fresh output file.
        fs::remove(output);
    }
}

// A header the reader refuses names the file once, whoever tells it.
TEST_F(KyowaSTest, AHeaderRefusalNamesTheFileOnce) {
    for (const std::string& text : {std::string(), Line1("Bay", "S1", "L", "LEVEL")}) {
        Write(text);
        KyowaSImporter imp(sdf, prompter);
        try {
            imp.LoadHeader(source);
            ADD_FAILURE() << "accepted";
        } catch (const core::Error& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(source), std::string::npos) << said;
            // find and rfind agree only when the source name occurs exactly once.
            EXPECT_EQ(said.find(source), said.rfind(source)) << said;
        }
    }
}

TEST_F(KyowaSTest, HeaderOfACurrentFile) {
    // 8 pairs a burst: two data lines, the second with 2 pairs.
    std::vector<std::vector<int>> pairs(8, {900, 10});
    // Announcing 3 puts the end at 02:00, three hourly bursts.
    Write(CurrentFile(8, 3, {pairs, pairs, pairs}));
    sdf.SetProgress(&progress);
    KyowaSImporter imp(sdf, prompter);
    imp.LoadHeader(source);
    const DL2Header& h = imp.Header();
    EXPECT_EQ(h.Site, "東京湾");
    EXPECT_EQ(h.Station, "St北");
    EXPECT_EQ(h.Layer, "B-1");
    EXPECT_EQ(h.Kind, "CURRENT");
    // 8 pairs at 6 a line need 2 data lines, and the hourly stamps give 60 minutes.
    EXPECT_EQ(h.NLperBlock, 2);
    EXPECT_EQ(h.BurstInterval, 60);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", h.StartTime), "2019/06/01 00:00:00");
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", h.FinalTime), "2019/06/01 02:00:00");
    EXPECT_EQ(imp.FLSource(), source);

    // Layer is changed after LoadHeader to show that the form's value, not the file's, reaches the
    // comment.
    imp.Layer = "5m";
    imp.TransVel = false;
    importers::ImportOutcome out = imp.Next();
    EXPECT_EQ(out.burstsWritten, 3);
    EXPECT_FALSE(out.headerRewritten);

    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output; // the block readers read this name
    EXPECT_EQ(TrimRight(r.Comment), "Site: 東京湾, Station: St北, Deployment Layer: 5m");
    EXPECT_EQ(r.Nch, 2);
    EXPECT_EQ(r.Nch2, 0);
    EXPECT_EQ(r.NS, 8);
    EXPECT_EQ(r.Iteration, 3);
    // 0.5 s is not a whole second, so DT is 500 in unit 1; 60 minutes become 1 in unit 4.
    EXPECT_EQ(r.DT, 500);
    EXPECT_EQ(r.SampInterUnit, 1);
    EXPECT_EQ(r.BurstInterval, 1);
    EXPECT_EQ(r.BurstInterUnit, 4);
    EXPECT_EQ(r.ChItem[0], "Vnorth");
    EXPECT_EQ(r.ChItem[1], "Veast");
    EXPECT_EQ(r.ChScale[0], "cm/s");
    EXPECT_EQ(r.ChScale[1], "cm/s");
    EXPECT_EQ(r.A[1], 1.0f);
    EXPECT_EQ(r.B[1], 0.0f);
    ASSERT_TRUE(r.LoadSDFData(2));
    // With the check box cleared, each pair {900, 10} points due east: north 0, east 10.
    EXPECT_EQ(r.DataInt[1], std::vector<int16_t>(8, 10));
    EXPECT_EQ(r.DataInt[0], std::vector<int16_t>(8, 0));
}

TEST_F(KyowaSTest, DecemberToJanuaryEndsInTheNextYear) {
    std::string f = Line1("Bay", "S1", "L", "LEVEL");
    // The end month 1 comes before the start month 12, so the final time falls in 2020.
    f += Line2(2019, {12, 31, 23, 0}, {1, 1, 1, 0}, "1", "cm", 3);
    const Stamp stamps[] = {{12, 31, 23, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}};
    for (int b = 0; b < 3; ++b)
        f += TimeLine(stamps[b]) + N(100 + b) + N(200 + b) + N(9999) + "\r\n";
    Write(f);

    struct Labels : core::NullProgress {
        void SetComment(const std::string& t) override { labels.push_back(t); }
        void BarPosition(int p) override { bars.push_back(p); }
        std::vector<std::string> labels;
        std::vector<int> bars;
    } labels;
    sdf.SetProgress(&labels);
    KyowaSImporter imp(sdf, prompter);
    importers::ImportOutcome out = Run(imp);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", imp.Header().FinalTime), "2020/01/01 01:00:00");
    EXPECT_EQ(imp.Header().BurstInterval, 60);
    EXPECT_EQ(sdf.Iteration, 3);
    EXPECT_EQ(out.burstsWritten, 3);
    // The time lines carry no year; the labels step to 2020 when the month falls back from 12 to
    // 1.
    EXPECT_EQ(labels.labels, (std::vector<std::string>{"2019/12/31 23:00:00", "2020/01/01 00:00:00",
                                                       "2020/01/01 01:00:00"}));
    // One bar position per burst: 0, 1/3 and 2/3 of three bursts as rounded percents.
    EXPECT_EQ(labels.bars, (std::vector<int>{0, 33, 67}));
    EXPECT_EQ(Channel(2, 0), (std::vector<int16_t>{102, 202, core::ErrCode}));
}

TEST_F(KyowaSTest, IntervalsAndTheirUnits) {
    const struct {
        // For example, "1.0" is 1000 ms, a whole second, so DT 1 in unit 2; 90 minutes do not
        // divide by 60, so they stay 90 in unit 3.
        const char* interval;
        int burstMinutes;
        int32_t dt;
        uint8_t dtUnit;
        int32_t burst;
        uint8_t burstUnit;
    } cases[] = {
        {"0.5", 60, 500, 1, 1, 4},   {"2", 30, 2, 2, 30, 3},     {"1.0", 120, 1, 2, 2, 4},
        {"0.25", 90, 250, 1, 90, 3}, {"10", 1440, 10, 2, 24, 4}, {".1", 1, 100, 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        DL2Header h;
        h.Kind = "LEVEL";
        h.SamplingSeconds = core::StrToFloat(c.interval);
        h.NS = 10;
        h.BurstInterval = c.burstMinutes;
        h.StartTime = core::EncodeDateTime(2020, 1, 1);
        // Nine burst intervals after the start, so FillSDFHeader counts 9 + 1 = 10 bursts.
        h.FinalTime = h.StartTime + 9.0 * c.burstMinutes / 1440.0;
        core::SDFdata d;
        FillSDFHeader(h, "a", "b", "c", d);
        EXPECT_EQ(d.DT, c.dt);
        EXPECT_EQ(d.SampInterUnit, c.dtUnit);
        EXPECT_EQ(d.BurstInterval, c.burst);
        EXPECT_EQ(d.BurstInterUnit, c.burstUnit);
        EXPECT_EQ(d.Iteration, 10);
        EXPECT_EQ(d.Nch, 1);
        EXPECT_EQ(d.ChItem[0], "Height");
    }
}

TEST_F(KyowaSTest, FileEndingInsideABurstIsPaddedAndRecounted) {
    // 14 values a burst (two lines: 12 + 2); 4 bursts announced, the third
    // stops after its first line.
    std::string f = Line1("Bay", "S1", "L", "LEVEL");
    // Hourly stamps from 00:00 to 03:00 give 4 announced bursts.
    f += Line2(2021, {3, 1, 0, 0}, {3, 1, 3, 0}, "1", "cm", 14);
    std::vector<std::vector<int>> values;
    for (int i = 0; i < 14; ++i)
        values.push_back({i + 1});
    for (int b = 0; b < 2; ++b)
        f += TimeLine({3, 1, b, 0}) + DataLines(values, 12);
    f += TimeLine({3, 1, 2, 0});
    // Each value takes 5 columns, so 12 × 5 = 60 bytes plus CR LF is exactly the first data line.
    f += DataLines(values, 12).substr(0, 12 * 5 + 2); // the first line only
    f += "\r\n\r\n";                                  // blank lines at the end
    Write(f);

    sdf.SetProgress(&progress);
    KyowaSImporter imp(sdf, prompter);
    importers::ImportOutcome out = Run(imp);
    EXPECT_TRUE(out.sourceEnded);
    // The third burst's 2 absent values are filled with missing samples.
    EXPECT_TRUE(out.padded);
    // Counted before the header dialog: the header announces the three
    // bursts written from the start, and the cut was told then.
    EXPECT_FALSE(out.headerRewritten);
    // Two whole bursts plus the cut third, counted before writing.
    EXPECT_EQ(out.burstsWritten, 3);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(
        prompter.shown[0].text,
        "ファイルが途中で切れています。ヘッダのバースト数は4、ファイルにあるのは2バーストです。\n" + source +
            "\n出力ファイルには4バーストのうち初めの3バーストを保存します。3バースト目は14サンプルのうち"
            "初めの12サンプルだけで、残りを欠測値とします。");

    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output; // the block readers read this name
    EXPECT_EQ(r.Iteration, 3);
    ASSERT_TRUE(r.LoadSDFData(2));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(r.DataInt[0][i], i + 1);
    // Samples 12 and 13, which the file lacks, read back as missing.
    EXPECT_EQ(r.DataInt[0][12], core::ErrCode);
    EXPECT_EQ(r.DataInt[0][13], core::ErrCode);
    // The file holds the header records and exactly three data blocks, none for the fourth
    // announced burst.
    EXPECT_EQ(fs::file_size(output), 256u * r.NRecPm() + 3u * r.LRecBlock());
}

TEST_F(KyowaSTest, FileEndingAfterACompleteBurstIsRecounted) {
    std::vector<std::vector<int>> pairs(6, {450, 20});
    // 5 bursts announced but 2 present; the header read back must hold 2.
    Write(CurrentFile(6, 5, {pairs, pairs}));
    sdf.SetProgress(&progress);
    KyowaSImporter imp(sdf, prompter);
    importers::ImportOutcome out = Run(imp);
    EXPECT_TRUE(out.sourceEnded);
    EXPECT_FALSE(out.padded);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output; // the block readers read this name
    EXPECT_EQ(r.Iteration, 2);
}

// The lines after the header are counted in bursts (a time line and its
// data lines) before the header dialog: a cut is told first, and the dialog
// announces what the output will hold.
TEST_F(KyowaSTest, ACutFileIsCountedInBurstsBeforeTheDialog) {
    std::vector<std::vector<int>> pairs;
    for (int k = 0; k < 12; ++k)
        pairs.push_back({90, 100 + k});
    const std::string two = CurrentFile(12, 3, {pairs, pairs});
    const std::string third = TimeLine({6, 1, 2, 0}) + DataLines(pairs, 6);
    const std::string firstLine =
        third.substr(0, third.find('\n', 22) + 1); // its time line and first data line
    const std::string cut =
        "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは2バーストです。";
    const std::string firstTwo = "出力ファイルには3バーストのうち初めの2バーストを保存します。";
    // With 12 pairs at 6 a line, the first data line alone gives 6 of the 12 samples; the rest are
    // missing.
    const std::string padded = "出力ファイルには3バーストを保存します。3バースト目は12サンプルのうち初めの6サ"
                               "ンプルだけで、残りを欠測値とします。";
    const struct {
        const char* name;
        std::string text;
        std::string ahead; // after the cut and the source's name; empty: whole, nothing told before
        int bursts;
    } cases[] = {
        {"whole", two + third, "", 3},
        {"cut at a burst boundary", two, firstTwo, 2},
        {"cut after the third burst's time line", two + TimeLine({6, 1, 2, 0}), firstTwo, 2},
        {"cut after the third burst's first data line", two + firstLine, padded, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.text);
        core::SDFdata d;
        core::ScriptedPrompter p;
        // The noted dialog records the burst count it announced and how many messages came before
        // it.
        sourcewalk::NotedHeaderDialog dialog(d, p);
        d.isAutoMode = true;
        d.SetProgress(&progress);
        d.SetHeaderDialog(&dialog);
        KyowaSImporter imp(d, p);
        imp.TransVel = false;
        imp.LoadHeader(source);
        const importers::ImportOutcome out = imp.Next();
        // A lone time line counts as no samples, so that case stays at 2 bursts.
        EXPECT_EQ(dialog.shownIteration, c.bursts);
        if (c.ahead.empty()) {
            EXPECT_TRUE(p.shown.empty());
            EXPECT_TRUE(out.report.Whole());
            continue;
        }
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(dialog.shownBefore, 1u) << "the dialog before the cut was told";
        const std::string ahead =
            c.ahead.rfind("ファイルの最後", 0) == 0 ? cut + c.ahead : cut + "\n" + source + "\n" + c.ahead;
        EXPECT_EQ(p.shown[0].text, ahead);
        EXPECT_EQ(out.report.Written, c.bursts);
        // Held is 2 in every cut case: the whole bursts the file holds.
        EXPECT_EQ(out.report.Held, 2);
        EXPECT_FALSE(out.headerRewritten);
    }
}

// A last data line without its line end, shorter than the same line of the
// burst before: its values in whole columns are kept, the pair its end cuts
// is stored missing; told before the dialog, which announces every burst,
// and again in the end's report.
TEST_F(KyowaSTest, ALastLineCutInsideAValueKeepsItsWholeColumns) {
    std::vector<std::vector<int>> pairs;
    for (int k = 0; k < 12; ++k)
        pairs.push_back({90, 100 + k});
    const std::string third = TimeLine({6, 1, 2, 0}) + DataLines(pairs, 6);
    // The last data line of burst three is cut inside a value and has no line end.
    Write(sourcewalk::CutLastLine(CurrentFile(12, 3, {pairs, pairs}) + third));
    core::SDFdata d;
    core::ScriptedPrompter p;
    sourcewalk::NotedHeaderDialog dialog(d, p);
    d.isAutoMode = true;
    d.SetProgress(&progress);
    d.SetHeaderDialog(&dialog);
    KyowaSImporter imp(d, p);
    imp.TransVel = false;
    imp.LoadHeader(source);
    const importers::ImportOutcome out = imp.Next();
    EXPECT_EQ(dialog.shownIteration, 3);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(dialog.shownBefore, 1u) << "the dialog before the doubtful value was told";
    const std::string told = core::DoubtfulLastValueText(11, "11");
    EXPECT_EQ(p.shown[0].text, told + "\n" + source);
    // The end's report tells it again, with what was written.
    const std::string end = core::SourceReportText(out.report);
    EXPECT_EQ(end.rfind(told, 0), 0u) << end;
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output;
    ASSERT_EQ(r.Iteration, 3);
    ASSERT_TRUE(r.LoadSDFData(2));
    // Pair 10 lies whole inside the cut line and is kept; pair 11 is cut by the line's end and is
    // stored missing in both channels.
    EXPECT_NE(r.DataInt[0][10], core::ErrCode); // the last whole pair
    EXPECT_NE(r.DataInt[1][10], core::ErrCode);
    EXPECT_EQ(r.DataInt[0][11], core::ErrCode);
    EXPECT_EQ(r.DataInt[1][11], core::ErrCode);
}

TEST_F(KyowaSTest, ExtraBurstsBeyondTheAnnouncedCountAreIgnored) {
    std::vector<std::vector<int>> pairs(6, {0, 1});
    // Three bursts are present but two announced; the writer stops after two and the header is not
    // rewritten.
    Write(CurrentFile(6, 2, {pairs, pairs, pairs}));
    sdf.SetProgress(&progress);
    KyowaSImporter imp(sdf, prompter);
    importers::ImportOutcome out = Run(imp);
    EXPECT_EQ(out.burstsWritten, 2);
    EXPECT_FALSE(out.headerRewritten);
}

TEST_F(KyowaSTest, CancelAfterABurstKeepsAConsistentFile) {
    std::vector<std::vector<int>> pairs(6, {0, 1});
    Write(CurrentFile(6, 4, {pairs, pairs, pairs, pairs}));
    progress.cancelAtStep = 1; // set during the second burst
    sdf.SetProgress(&progress);
    KyowaSImporter imp(sdf, prompter);
    importers::ImportOutcome out = Run(imp);
    EXPECT_TRUE(out.cancelled);
    // Cancel is checked only after a whole burst, so the burst in progress is finished: 2 are
    // written.
    EXPECT_EQ(out.burstsWritten, 2);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output; // the block readers read this name
    EXPECT_EQ(r.Iteration, 2);
}

TEST_F(KyowaSTest, HeaderErrors) {
    const std::string l1 = Line1("Bay", "S1", "L", "LEVEL");
    // One value a line, matching the 1 sample per burst in most of these headers.
    const std::string burst0 = TimeLine({5, 1, 0, 0}) + N(1) + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* message; // part of the message
    } cases[] = {
        {"burst interval 0", l1 + Line2(2020, {5, 1, 0, 0}, {5, 1, 0, 0}, "1", "cm", 1) + burst0 + burst0,
         "バースト時間間隔が 0 分"},
        {"only one burst", l1 + Line2(2020, {5, 1, 0, 0}, {5, 1, 0, 0}, "1", "cm", 1) + burst0,
         "2番目のバーストの時刻行がありません"},
        {"samples per burst 0", l1 + Line2(2020, {5, 1, 0, 0}, {5, 1, 1, 0}, "1", "cm", 0) + burst0,
         "サンプリング個数が 0"},
        {"sampling interval 0", l1 + Line2(2020, {5, 1, 0, 0}, {5, 1, 1, 0}, "0", "cm", 1) + burst0,
         "サンプリング時間間隔"},
        {"end before start", l1 + Line2(2020, {5, 2, 0, 0}, {5, 1, 1, 0}, "1", "cm", 1) + burst0,
         "最終計測が計測開始より前"},
        {"year not a number", l1 + "20x20" + Line2(2020, {5, 1, 0, 0}, {5, 1, 1, 0}, "1", "cm", 1).substr(5),
         "2行目 1-5桁"},
        {"no such date", l1 + Line2(2020, {2, 30, 0, 0}, {5, 1, 1, 0}, "1", "cm", 1) + burst0,
         "存在しません"},
        {"empty file", "", "DL-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        sdf.SetProgress(&progress);
        KyowaSImporter imp(sdf, prompter);
        try {
            imp.LoadHeader(source);
            ADD_FAILURE() << "no error";
        } catch (const core::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A refused header leaves no source set.
        EXPECT_TRUE(imp.FLSource().empty());
    }
}

TEST_F(KyowaSTest, DataErrorsStopTheConversionAndKeepTheCompleteBursts) {
    const struct {
        const char* name;
        std::string badLine;
        bool range;
    } cases[] = {
        {"value beyond 16 bits", N(1) + N(40000) + "\r\n", true},
        {"value not a number", N(1) + "  1.5\r\n", false},
        {"negative value", N(1) + N(-3) + "\r\n", true},
    };
    // Burst 1 holds the bad line. 40000 does not fit 16 bits and -3 is expected as a RangeError,
    // while 1.5 is not an integer and is expected as a ConversionError.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string f = Line1("Bay", "S1", "L", "LEVEL");
        f += Line2(2021, {3, 1, 0, 0}, {3, 1, 2, 0}, "1", "cm", 2);
        f += TimeLine({3, 1, 0, 0}) + N(5) + N(6) + "\r\n";
        f += TimeLine({3, 1, 1, 0}) + c.badLine;
        f += TimeLine({3, 1, 2, 0}) + N(5) + N(6) + "\r\n";
        Write(f);
        core::SDFdata d;
        d.SetProgress(&progress);
        KyowaSImporter imp(d, prompter);
        imp.LoadHeader(source);
        if (c.range) {
            EXPECT_THROW((void)imp.Next(), core::RangeError);
        } else {
            EXPECT_THROW((void)imp.Next(), core::ConversionError);
        }
        core::SDFdata r;
        ASSERT_TRUE(r.ExecLoadHeader(output));
        r.SDFfile = output; // the block readers read this name
        // Only burst 0, before the bad line, is kept in the output.
        EXPECT_EQ(r.Iteration, 1);
        fs::remove(output);
    }
}

// The error of a data line in burst 2 names the source and says what was
// kept: the output with 1 of the 3 bursts, replacing an older file or not.
TEST_F(KyowaSTest, DataErrorAfterTheFirstBurstSaysWhatWasWritten) {
    std::string f = Line1("Bay", "S1", "L", "LEVEL");
    f += Line2(2021, {3, 1, 0, 0}, {3, 1, 2, 0}, "1", "cm", 2);
    f += TimeLine({3, 1, 0, 0}) + N(5) + N(6) + "\r\n";
    f += TimeLine({3, 1, 1, 0}) + N(1) + "  1.5\r\n";
    f += TimeLine({3, 1, 2, 0}) + N(5) + N(6) + "\r\n";
    Write(f);
    // Runs once with no earlier output and once with one in place, so the message must say whether
    // a file was replaced.
    for (bool older : {false, true}) {
        SCOPED_TRACE(older);
        fs::remove(output);
        if (older) std::ofstream(output, std::ios::binary) << "older output";
        core::SDFdata d;
        d.SetProgress(&progress);
        KyowaSImporter imp(d, prompter);
        imp.LoadHeader(source);
        try {
            (void)imp.Next();
            ADD_FAILURE() << "converted";
        } catch (const core::ConversionError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(source), std::string::npos) << m;
            // The message must say that 1 of 3 bursts was kept, and whether an earlier output was
            // there.
            EXPECT_NE(m.find(core::PartialOutputMessage(output, 1, 3, older)), std::string::npos) << m;
        }
    }
}

TEST_F(KyowaSTest, LinesPerBurst) {
    // Ceiling division: 7 pairs need a second line, while 1200 values fill exactly 100 lines.
    EXPECT_EQ(LinesPerBurst(true, 6), 1);
    EXPECT_EQ(LinesPerBurst(true, 7), 2);
    EXPECT_EQ(LinesPerBurst(false, 12), 1);
    EXPECT_EQ(LinesPerBurst(false, 13), 2);
    EXPECT_EQ(LinesPerBurst(false, 1200), 100);
}

} // namespace
