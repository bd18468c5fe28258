// The burst-means template's plain Run on small written series: the table
// of every burst or of some, SDF and TSD alike, missing samples left out
// (a burst without any: an empty field), a file cut short, what it refuses,
// a cancel. No window, no QApplication.
#include "editor/template/BurstMeans/BurstMeans.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two channels, 4 samples, 3 bursts; u: burst b's samples 10b + s (A 0.5):
// mean 5b + 0.75; v: missing at odd samples and in all of burst 2.
testfiles::Series Three() {
    testfiles::Series s;
    s.NS = 4;
    s.Iteration = 3;
    s.Items = {"u", "v"};
    s.Units = {"cm/s", "cm/s"};
    s.A = {0.5f, 1.0f};
    s.B = {0, 0};
    s.Raw = [](int b, int c, int q) -> int16_t {
        if (c == 0) return static_cast<int16_t>(10 * b + q);
        return b == 2 || q % 2 ? core::ErrCode : static_cast<int16_t>(q + b);
    };
    return s;
}

// Settings for bursts first..last, the rest at their defaults: a row of a
// table names what it sets, so a setting added later keeps its default in
// every row (braces such as {1, 1} would leave it out, which the
// warnings-as-errors builds refuse for a member without a default).
burstmeans::BurstMeansSettings Bursts(int first, int last) {
    burstmeans::BurstMeansSettings s;
    s.FirstBurst = first;
    s.LastBurst = last;
    return s;
}

TEST(BurstMeans, TablesOfTheChosenBurstsFromSdfAndTsd) {
    testfiles::TempDir dir("burst_means");
    core::NullProgress progress;
    struct Case {
        const char* file;
        burstmeans::BurstMeansSettings settings;
        const char* table;
    };
    const Case cases[] = {
        {"three.sdf", {}, "burst,u,v\r\n0,0.75,1\r\n1,5.75,2\r\n2,10.75,\r\n"},
        {"three.tsd", {}, "burst,u,v\r\n0,0.75,1\r\n1,5.75,2\r\n2,10.75,\r\n"},
        {"some.sdf", Bursts(1, 1), "burst,u,v\r\n1,5.75,2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testfiles::WriteSeries(dir.Path(c.file), Three());
        const burstmeans::BurstMeansResult r = burstmeans::Run(c.settings, dir.Path(c.file), progress);
        EXPECT_EQ(r.Output, burstmeans::OutputFor(dir.Path(c.file)));
        EXPECT_EQ(Read(r.Output), c.table);
        EXPECT_TRUE(r.Whole());
        EXPECT_FALSE(r.Cancelled);
    }
    EXPECT_EQ(burstmeans::OutputFor("/a.b/c"), "/a.b/c-means.csv");
    EXPECT_EQ(burstmeans::OutputFor("/a/c.sdf"), "/a/c.sdf-means.csv");
}

// A series and its text twin of one stem each get their own table: the
// second run does not replace the first one's.
TEST(BurstMeans, AnSdfFileAndItsTsdTwinKeepTheirTablesApart) {
    testfiles::TempDir dir("burst_means_twins");
    core::NullProgress progress;
    testfiles::Series two = Three();
    two.Iteration = 2;
    testfiles::WriteSeries(dir.Path("x.sdf"), Three());
    testfiles::WriteSeries(dir.Path("x.tsd"), two);
    const burstmeans::BurstMeansResult sdf = burstmeans::Run({}, dir.Path("x.sdf"), progress);
    const burstmeans::BurstMeansResult tsd = burstmeans::Run({}, dir.Path("x.tsd"), progress);
    EXPECT_NE(sdf.Output, tsd.Output);
    EXPECT_FALSE(tsd.ReplacedOlder);
    EXPECT_EQ(Read(sdf.Output), "burst,u,v\r\n0,0.75,1\r\n1,5.75,2\r\n2,10.75,\r\n");
    EXPECT_EQ(Read(tsd.Output), "burst,u,v\r\n0,0.75,1\r\n1,5.75,2\r\n");
}

TEST(BurstMeans, AFileCutShortGivesTheBurstsItHoldsAndSaysSo) {
    testfiles::TempDir dir("burst_means_cut");
    const std::string path = dir.Path("cut.sdf");
    // The last burst's block cut away: 2 of 3 held (as long as the file of
    // the first two bursts).
    testfiles::Series two = Three();
    two.Iteration = 2;
    testfiles::WriteSeries(dir.Path("two.sdf"), two);
    testfiles::WriteSeries(path, Three());
    std::filesystem::resize_file(path, std::filesystem::file_size(dir.Path("two.sdf")));
    core::NullProgress progress;
    const burstmeans::BurstMeansResult r = burstmeans::Run({}, path, progress);
    EXPECT_TRUE(r.SourceCut());
    EXPECT_EQ(r.Announced, 3);
    EXPECT_EQ(r.Held, 2);
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(Read(r.Output), "burst,u,v\r\n0,0.75,1\r\n1,5.75,2\r\n");
}

TEST(BurstMeans, RefusesBurstsOutsideTheFileAndAFileThatDoesNotRead) {
    testfiles::TempDir dir("burst_means_bad");
    const std::string path = dir.Path("three.sdf");
    testfiles::WriteSeries(path, Three());
    core::NullProgress progress;
    EXPECT_THROW((void)burstmeans::Run(Bursts(0, 3), path, progress), core::RangeError);
    EXPECT_THROW((void)burstmeans::Run(Bursts(2, 1), path, progress), core::RangeError);
    EXPECT_FALSE(std::filesystem::exists(burstmeans::OutputFor(path)));
    testfiles::WriteAll(dir.Path("junk.sdf"), "not a series");
    try {
        (void)burstmeans::Run({}, dir.Path("junk.sdf"), progress);
        FAIL() << "no error";
    } catch (const core::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("junk.sdf"), std::string::npos) << e.what();
    }
}

TEST(BurstMeans, ACancelKeepsTheBurstsDoneAndSaysSo) {
    testfiles::TempDir dir("burst_means_cancel");
    const std::string path = dir.Path("three.sdf");
    testfiles::WriteSeries(path, Three());
    core::NullProgress progress;
    progress.cancelAtStep = 0;
    const burstmeans::BurstMeansResult r = burstmeans::Run({}, path, progress);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(Read(r.Output), "burst,u,v\r\n0,0.75,1\r\n");
}

} // namespace
