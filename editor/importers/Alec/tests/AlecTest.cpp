/*
 * Tests the JFE importer from key parsing and instrument identification through header reading,
 * interval and burst rules, salinity and calibration, to whole conversions into SDF files. Whole
 * conversions write a fixture to a per-test temporary directory, call LoadHeader and then Run on
 * an AlecImporter, and read the SDF file back with ReadBack. Run expects the output path in the
 * fixture's out field first. A ScriptedPrompter records each message shown and supplies scripted
 * answers. Services hooks replace the pressure question and the declination, so the runs ask
 * nothing of a user.
 */
#include "editor/importers/Alec/Alec.h"
#include "core/Errors.h"
#include "core/testing/MemoryBudget.h"
#include "editor/importers/Alec/tests/AlecFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace alec;
using namespace alectest;
namespace fs = std::filesystem;

namespace {

// ---- fixtures written as the instruments' software writes them

struct Coefs {
    std::vector<std::string> rows; // "c0,c1,c2,c3" or eight values for Infinity
};

// The SDF header keeps the blanks that pad the comment.
std::string TrimRightCopy(std::string s) {
    // Keeps everything up to the last non-blank. An all-blank string gives npos + 1, which wraps
    // to 0 and empties it.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

class AlecTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name make the directory unique per test, and remove_all
        // first clears anything a crashed earlier run left behind.
        dir = fs::temp_directory_path() / ("alec_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Auto mode and a progress sink are set before each test; tests that build their own
        // SDFdata repeat both steps.
        sdf.isAutoMode = true;
        sdf.SetProgress(&progress);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& text, const std::string& name = "a.RAW") {
        const std::string p = (dir / name).string();
        // Binary mode keeps the CRLF line ends exactly as the fixture wrote them.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::optional<TAlecHeader> Read(TAlecReader r, const std::string& text) {
        importers::TextSource src(text);
        return ReadAlecHeader(r, src, prompter);
    }
    // Loads, converts and reads the SDF file back.
    importers::ImportOutcome Import(TAlecReader r, const std::string& text, AlecImporter& imp) {
        const std::string p = Write(text);
        EXPECT_TRUE(imp.LoadHeader(r, p));
        out = (dir / "a.sdf").string();
        return imp.Run();
    }
    core::SDFdata ReadBack() {
        core::SDFdata b;
        EXPECT_TRUE(b.ExecLoadHeader(out));
        // Setting SDFfile lets LoadSDFData read bursts from the same file after the header is
        // loaded.
        b.SDFfile = out;
        return b;
    }

    fs::path dir;
    std::string out;
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
};

// The key must begin the line and match case exactly. The value is whatever follows the first '=',
// with blanks trimmed, and a failed lookup leaves the output string untouched.
TEST(AlecKeys, GetKeyValueIsExactBeforeTheFirstEqualsSign) {
    std::string v = "x";
    EXPECT_TRUE(GetKeyValue("Counters= 300 ", "Counters", v));
    EXPECT_EQ(v, "300");
    EXPECT_TRUE(GetKeyValue("A=b=c", "A", v));
    EXPECT_EQ(v, "b=c");
    v = "kept";
    EXPECT_FALSE(GetKeyValue(" Counters=3", "Counters", v));
    EXPECT_FALSE(GetKeyValue("counters=3", "Counters", v));
    EXPECT_FALSE(GetKeyValue("Counters", "Counters", v));
    EXPECT_EQ(v, "kept");
}

// The banner line decides the family; a SondeName line is consulted only for Infinity and DEFI
// loggers, and only before [Item].
TEST(AlecIdentify, FamiliesFromBannersAndSondeNames) {
    struct Case {
        std::string text;
        TJFEModel model;
    } cases[] = {
        {"CEM Data Processing\r\n[Item]\r\n", TJFEModel::CEM},
        {"CWH Data Processing\r\n", TJFEModel::CWH},
        {"MDS5 Data Processing\r\n", TJFEModel::MDS},
        {"CKU Data Processing\r\n", TJFEModel::MDS},
        {"//Infinity SDlogger\r\n//Ver1.40\r\nSondeName=AEM-USB\r\n[Item]\r\n", TJFEModel::AEM},
        {"//Infinity SDlogger\r\nSondeName=AWH-USB\r\n", TJFEModel::AWH},
        {"// DEFI Series\r\nSondeName=DEFI2-T\r\n", TJFEModel::DEFI},
        {"//Infinity SDlogger\r\nSondeName=ACLW-USB\r\n[Item]\r\nSondeName=AEM-USB\r\n", TJFEModel::Unknown},
        {"[Item]\r\n", TJFEModel::Unknown},
        {"", TJFEModel::Unknown},
        // The banner wins over a SondeName line before it.
        {"SondeName=AEM-USB-x\r\nCWH Data Processing\r\nSondeName=AEM-USB\r\n", TJFEModel::CWH},
    };
    for (const auto& c : cases) {
        importers::TextSource src(c.text);
        EXPECT_EQ(IdentifyJFEInstrument(src), c.model) << c.text;
    }
    // A file without a SondeName line is not judged by an earlier file's.
    importers::TextSource aem("SondeName=AEM-USB\r\n");
    EXPECT_EQ(IdentifyJFEInstrument(aem), TJFEModel::AEM);
    importers::TextSource none("//Infinity SDlogger\r\n[Item]\r\n");
    EXPECT_EQ(IdentifyJFEInstrument(none), TJFEModel::Unknown);
}

// Counters 300 and TotalCnt 1000 give four bursts, since three bursts hold only 900. Calibration
// terms past the four in each row and the zero sixth row read back as 0.
TEST_F(AlecTest, CompactHeaderCountsBurstsAndZeroesUnusedTerms) {
    auto h = Read(TAlecReader::CompactEM, CompactEM("300", "1000", {}));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->EditNS, "300");
    EXPECT_EQ(h->EditIteration, "4");
    EXPECT_EQ(h->EditBInt, "1800");
    EXPECT_EQ(h->BurstInterval, 1800);
    EXPECT_EQ(h->Memo, "Measurements from Compact EM (JFE Advantech); Instrument No.77");
    EXPECT_EQ(h->PageCaption, "Compact-EM");
    EXPECT_TRUE(h->TransVel);
    EXPECT_EQ(h->Coef[3][1], 1);
    EXPECT_EQ(h->Coef[3][4], 0);
    EXPECT_EQ(h->Coef[5][0], 0);
}

// The letters T, C and U give four channels, because salinity is added after conductivity and has
// no unit. Iteration is again 1000 over 300, rounded up to 4.
TEST_F(AlecTest, MdsChannelsAndCounts) {
    auto h = Read(TAlecReader::MDS5, Mds("TCU",
                                         {"StepTime=1", "MeasMode=Burst1", "Counters=300", "TotalCnt=1000",
                                          "BurstTime=3600", "Comment=bay"},
                                         {}));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->ChName, (std::vector<std::string>{"Temperature", "Conductivity", "Salinity", "Turbidity"}));
    EXPECT_EQ(h->ChUnit, (std::vector<std::string>{"℃", "mS/cm", "", "FTU"}));
    EXPECT_EQ(h->NumOfChannels, 4);
    EXPECT_EQ(h->EditIteration, "4");
    EXPECT_EQ(h->Memo, "Measurements from Compact-TCU (Alec); Instrument No.5; bay");
    EXPECT_EQ(h->PageCaption, "MDS-MkV");

    // Continuous, no total: 1 s over 10 s gives 11 samples.
    auto c = Read(TAlecReader::MDS5,
                  Mds("T", {"StepTime=1", "MeasMode=Cont", "TotalCnt=0", "EndTime=2022/07/01 00:00:10"}, {}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->EditNS, "11");
    EXPECT_EQ(c->EditIteration, "1");

    // A type containing X is refused as a format error.
    EXPECT_THROW(Read(TAlecReader::MDS5, Mds("TX", {"StepTime=1"}, {})), core::FormatError);
}

TEST_F(AlecTest, InfinityInstrumentHeaders) {
    // Continuous, 500 ms over 10 s: round((10 + 1) / 0.5) = 22.
    auto h = Read(TAlecReader::InfinityInst,
                  Infinity("//Ver1.00",
                           {"SondeName=ACLW-USB", "SondeNo=9", "SensorType=T1C1C2B0", "Channel=4",
                            "MeasMode=0", "Interval=500", "SampleCnt=3", "StartTime=2022/07/01 00:00:00",
                            "EndTime=2022/07/01 00:00:10"},
                           3, {"COMMENT= west "}));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->EditNS, "22");
    EXPECT_EQ(h->EditDT, "0.5");
    EXPECT_EQ(h->EditBInt, "0");
    // Channel=4 with SensorType T1C1C2B0 still gives three channels: Temperature, Conductivity and
    // Salinity.
    EXPECT_EQ(h->NumOfChannels, 3);
    EXPECT_EQ(h->ChName, (std::vector<std::string>{"Temperature", "Conductivity", "Salinity"}));
    EXPECT_EQ(h->PageCaption, "Infinity-CLW");
    EXPECT_EQ(h->Memo, "Measurements from ACLW-USB (JFE Advantech); Instrument No.9; west");

    // Seven calibrated channels have no place in the calibration table.
    EXPECT_THROW(
        Read(TAlecReader::InfinityInst,
             Infinity("//",
                      {"SondeName=X", "SensorType=T1T1T1T1T1T1T1", "Channel=7", "MeasMode=0", "Interval=1000",
                       "StartTime=2022/07/01 00:00:00", "EndTime=2022/07/01 00:00:10"},
                      7, {})),
        core::FormatError);
}

// Each rule returns a whole number and a unit code. 0.5 comes out as 500 in code 1, while 60 and
// 3600 come out as 1 in codes 3 and 4, and 90, which is no whole count of the larger step, stays
// 90 in code 2.
TEST_F(AlecTest, IntervalRules) {
    struct Case {
        long double x;
        int32_t value;
        uint8_t unit;
    } ruleB[] = {{0.5L, 500, 1}, {60, 1, 3}, {3600, 1, 4}, {90, 90, 2}, {1, 1, 2}};
    for (const auto& c : ruleB) {
        const TInterval i = SamplingRuleB(c.x);
        EXPECT_EQ(i.value, c.value) << static_cast<double>(c.x);
        EXPECT_EQ(i.unit, c.unit) << static_cast<double>(c.x);
    }
    EXPECT_EQ(SamplingRuleA(0.5L).value, 500);
    EXPECT_EQ(SamplingRuleA(2).unit, 2);
    struct BCase {
        int s, value;
        uint8_t unit;
    } burst[] = {{0, 0, 4}, {7200, 2, 4}, {1800, 30, 3}, {90, 90, 2}};
    for (const auto& c : burst) {
        EXPECT_EQ(BurstRuleA(c.s).value, c.value) << c.s;
        EXPECT_EQ(BurstRuleA(c.s).unit, c.unit) << c.s;
    }
    EXPECT_EQ(BurstRuleInst(90).value, 90);
    EXPECT_EQ(BurstRuleInst(90).unit, 2);
    EXPECT_EQ(BurstRuleInst(600).value, 10);
    EXPECT_EQ(BurstRuleInst(600).unit, 3);
}

TEST(AlecSalinity, CheckValues) {
    struct Case {
        double C, T, P, S;
    } cases[] = {{42.914, 15, 0, 35.000000}, {51.4968, 20, 2000, 37.245628}, {27.8941, 5, 1500, 27.995347}};
    for (const auto& c : cases)
        EXPECT_NEAR(PracticalSalinity(c.C, c.T, c.P), c.S, 1e-6) << c.C;
    // A missing conductivity or temperature, or a negative conductivity, gives a missing result
    // rather than a number.
    EXPECT_GE(PracticalSalinity(core::MissingValue, 15, 0), core::MissingValueLimit);
    EXPECT_GE(PracticalSalinity(42.914, core::MissingValue, 0), core::MissingValueLimit);
    EXPECT_GE(PracticalSalinity(-42.914, 15, 0), core::MissingValueLimit);
}

TEST(AlecCalibration, PolynomialAndItsLimits) {
    TCoef c{};
    c[0] = {1, 2, 0, 0, 0, 1, 0, 0};
    // The row is evaluated as a polynomial in x. At x = 2, terms 1, 2 and the x^5 coefficient 1
    // give 1 + 2*2 + 32 = 37.
    EXPECT_DOUBLE_EQ(CalibratedValue(c, 0, 2), 1 + 4 + 32);
    EXPECT_GE(CalibratedValue(c, 6, 1), core::MissingValueLimit);
    // An input of 1e300 makes the polynomial overflow, and a channel index of 6 gives no value
    // either, so both calls report missing.
    EXPECT_GE(CalibratedValue(c, 0, 1e300), core::MissingValueLimit);
}

TEST_F(AlecTest, CompactEMVelocityAndDirection) {
    struct Case {
        std::string beta;
        std::string line;
        int16_t north, east;
    } cases[] = {
        {"0", "t,15,0,1,3,4,0", 40, 30},        // X 3, Y 4 gives speed 5 at 36.87 degrees
        {"370", "t,15,0,1,0,100,0", 985, 174},  // 370 becomes 10
        {"-10", "t,15,0,1,0,100,0", 985, -174}, // -10 becomes 350
    };
    for (const auto& c : cases) {
        core::SDFdata s;
        s.isAutoMode = true;
        s.SetProgress(&progress);
        AlecImporter imp(s, prompter);
        // A declination of zero leaves only BetaData turning the vectors.
        imp.Services.Declination = [] { return 0.0; };
        const std::string p = Write(CompactEM("1", "1", {c.line}, c.beta));
        ASSERT_TRUE(imp.LoadHeader(TAlecReader::CompactEM, p));
        // With TempPerBurst off, temperature stays a third per-sample channel instead of a
        // per-burst mean.
        imp.Options.TempPerBurst = false;
        out = (dir / "a.sdf").string();
        const auto o = imp.Run();
        ASSERT_TRUE(o.confirmed);
        core::SDFdata b = ReadBack();
        ASSERT_TRUE(b.LoadSDFData(0));
        EXPECT_EQ(b.Nch, 3);
        EXPECT_EQ(b.DataInt[0][0], c.north) << c.beta;
        EXPECT_EQ(b.DataInt[1][0], c.east) << c.beta;
        EXPECT_EQ(b.DataInt[2][0], 1500) << c.beta; // 15 deg at A 0.01
    }
}

// A file of some three hundred bytes that announces a hundred million
// samples a burst: refused before any memory or output is set aside for
// them, with the file named.
TEST_F(AlecTest, ACountFarBeyondTheDataIsRefusedBeforeAnythingIsWritten) {
    // Counters and TotalCnt of a hundred million against a file under 400 bytes.
    const std::string text = CompactEM("100000000", "100000000", {"t,10,0,1,3,4,0"});
    ASSERT_LT(text.size(), 400u);
    AlecImporter imp(sdf, prompter);
    const std::string p = Write(text);
    ASSERT_TRUE(imp.LoadHeader(TAlecReader::CompactEM, p));
    out = (dir / "a.sdf").string();
    // The budget is 32 MiB (32 << 20 bytes). Peak is read after Run to show the refusal came
    // before any large allocation.
    testfiles::MemoryBudget budget(32u << 20);
    try {
        (void)imp.Run();
        ADD_FAILURE() << "converted";
    } catch (const core::FormatError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("ファイルが壊れています"), std::string::npos) << m;
        EXPECT_NE(m.find(p), std::string::npos) << m;
    }
    EXPECT_LT(budget.Peak(), 32u << 20);
    // The refusal leaves no output file behind.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(AlecTest, CompactEMMeanTemperaturePerBurstAndCutShortFile) {
    AlecImporter imp(sdf, prompter);
    // Two samples a burst, three bursts announced, the file ends in burst 2.
    const auto o = Import(TAlecReader::CompactEM,
                          CompactEM("2", "6", {"t,10,0,1,3,4,0", "t,12,0,1,3,4,0", "t,20,0,1,3,4,0"}), imp);
    // Burst 1 holds 10 and 12, so its mean temperature of 11 is stored as 1100. Burst 2 holds only
    // 20, stored as 2000, and its second sample is padded with ErrCode.
    EXPECT_TRUE(o.padded);
    EXPECT_EQ(o.burstsWritten, 2);
    core::SDFdata b = ReadBack();
    EXPECT_EQ(b.Iteration, 2);
    EXPECT_EQ(b.Nch, 2);
    // Two per-sample channels, north and east, and one per-burst channel, the mean temperature.
    EXPECT_EQ(b.Nch2, 1);
    EXPECT_EQ(b.DT, 500);
    // The file's BurstTime of 1800 comes out as 30, as BurstRuleA(1800) gives.
    EXPECT_EQ(b.BurstInterval, 30);
    ASSERT_TRUE(b.LoadSDFData(0));
    EXPECT_EQ(b.DataInt2[0], 1100);
    ASSERT_TRUE(b.LoadSDFData(1));
    EXPECT_EQ(b.DataInt2[0], 2000);
    EXPECT_EQ(b.DataInt[0][1], core::ErrCode);
}

// A file whose data end before its header's count is counted before the
// header dialog: the cut is told first (before the pressure is asked too),
// the header announces what the output will hold, and the end says what it
// got. An instrument's record reaches as far as its last line's time, its
// gaps filled.
TEST_F(AlecTest, ACutFileIsToldBeforeAnythingIsAsked) {
    const std::string mdsKeys = "StepTime=1,MeasMode=Burst1,Counters=3,TotalCnt=9,BurstTime=60";
    // Splits a comma list into keys. Because the loop runs while at is no more than the size, an
    // empty list gives one empty key.
    const auto keys = [](const std::string& list) {
        std::vector<std::string> k;
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            k.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
        return k;
    };
    // Builds a line timed on 2022/07/01; minute and second must be single digits for the zero
    // padding to hold.
    const auto at = [](int minute, int second, const std::string& values) {
        return "2022/07/01 00:0" + std::to_string(minute) + ":0" + std::to_string(second) + "," + values;
    };
    // Shared start of the cut warning, which carries the header's burst count of 3.
    const std::string cut3 = "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは";
    const struct {
        const char* name;
        TAlecReader reader;
        std::string text;
        // The last line loses its line end and its last value with the
        // byte before it (a whole number cut inside its digits would look
        // whole): cut inside its time.
        bool cutLine;
        std::string ahead;  // the first message, the source named as SRC; empty: none before the end
        int16_t iteration;  // bursts of the output
        int16_t keptInLast; // samples of the output's last burst before its missing ones (-1: none missing)
    } cases[] = {
        {"Compact-EM cut at a burst boundary", TAlecReader::CompactEM,
         CompactEM("2", "6", {"t,10,0,1,3,4,0", "t,12,0,1,3,4,0", "t,20,0,1,3,4,0", "t,22,0,1,3,4,0"}), false,
         cut3 + "2バーストです。\nSRC\n出力ファイルには3バーストのうち初めの2バーストを保存します。", 2, -1},
        {"Compact-WH cut inside its last line", TAlecReader::CompactWH,
         CompactWH(
             "3", "9",
             {"t,100", "t,200", "t,300", "t,400", "t,500", "t,600", "t,700", "2022/07/01 00:02:02,812"}),
         true,
         cut3 + "2バーストです。ファイルの最後の行（20行目）が値「00:02:"
                "0」の途中で切れています。この行は保存していません。ファイルの最後に行末がありません。ファイ"
                "ルが完全なら、最後に改行を加えると全体を変換できます。"
                "\nSRC\n"
                "出力ファイルには3バーストを保存します。3バースト目は3サンプルのうち初めの1サンプルだけで、残"
                "りを欠測値とします。",
         3, 1},
        {"MDS-MkV whose gaps reach into its third burst", TAlecReader::MDS5,
         Mds("T", keys(mdsKeys),
             {at(0, 0, "1"), at(0, 2, "2"), at(1, 0, "3"), at(1, 1, "4"), at(1, 2, "5"), at(2, 0, "6")}),
         false,
         cut3 + "2バーストです。\nSRC\n出力ファイルには3バーストを保存します。3バースト目は3サンプルのうち初"
                "めの1サンプルだけで、残りを欠測値とします。",
         3, 1},
        {"MDS-MkV with salinity, cut: told before the pressure is asked", TAlecReader::MDS5,
         Mds("TC", keys(mdsKeys), {at(0, 0, "15,42.914"), at(0, 1, "15,42.914"), at(0, 2, "15,42.914")}),
         false, cut3 + "1バーストです。\nSRC\n出力ファイルには3バーストのうち初めの1バーストを保存します。",
         1, -1},
        {"MDS-MkV whose last line lies past the announced bursts", TAlecReader::MDS5,
         Mds("T", keys(mdsKeys), {at(0, 0, "1"), at(5, 0, "2")}), false, "", 3, 0}, // the gap fills the rest
        {"a continuous Infinity record cut", TAlecReader::InfinityInst,
         Infinity("//Ver1.00",
                  keys("SondeName=ACLW-USB,SondeNo=1,SensorType=T1,Channel=1,MeasMode=0,Interval=1000,"
                       "StartTime=2022/07/01 00:00:00,EndTime=2022/07/01 00:00:09"),
                  1, {at(0, 0, "1"), at(0, 1, "2"), at(0, 2, "3"), at(0, 3, "4"), at(0, 4, "5")}),
         false,
         "ファイルが途中で切れています。ヘッダのバースト数は1、ファイルにあるのは0バーストです。\nSRC\n"
         "出力ファイルには10サンプルのうち初めの5サンプルを保存し、残りを欠測値とします。",
         1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::SDFdata d;
        d.isAutoMode = true;
        d.SetProgress(&progress);
        core::ScriptedPrompter p;
        AlecImporter imp(d, p);
        std::size_t askedAfter = SIZE_MAX;
        // Records how many messages were shown when the pressure question arrives; SIZE_MAX means
        // it was never asked.
        imp.Services.InputValue = [&](const std::string&, const std::string&, const std::string&,
                                      std::string&) { askedAfter = p.shown.size(); };
        std::string text = c.text;
        // Removes the last seven bytes, so the final line ends inside its time as "00:02:0".
        if (c.cutLine) text.resize(text.size() - 7); // "2,812\r\n"
        const std::string src = Write(text);
        ASSERT_TRUE(imp.LoadHeader(c.reader, src));
        out = (dir / "a.sdf").string();
        const importers::ImportOutcome o = imp.Run();
        ASSERT_FALSE(p.shown.empty());
        std::string ahead = c.ahead;
        // The expected warning names the source file where the case wrote SRC.
        if (const auto k = ahead.find("SRC"); k != std::string::npos) ahead.replace(k, 3, src);
        if (ahead.empty()) {
            EXPECT_EQ(p.shown.size(), 1u) << p.shown[0].text;
            EXPECT_EQ(p.shown.back().text.find("切れて"), std::string::npos) << p.shown.back().text;
        } else {
            EXPECT_EQ(p.shown[0].text, ahead);
            EXPECT_EQ(p.shown[0].type, core::MsgType::Warning);
            // The end names the cut and the output it wrote.
            EXPECT_NE(p.shown.back().text.find("切れて"), std::string::npos) << p.shown.back().text;
            EXPECT_NE(p.shown.back().text.find(out), std::string::npos) << p.shown.back().text;
        }
        if (askedAfter != SIZE_MAX) {
            // Only the cut warning may precede the pressure question.
            EXPECT_EQ(askedAfter, 1u) << "the pressure asked before the cut was told";
        }
        EXPECT_FALSE(o.headerRewritten) << "the header announced more than was written";
        core::SDFdata b = ReadBack();
        EXPECT_EQ(b.Iteration, c.iteration);
        ASSERT_TRUE(b.LoadSDFData(c.iteration - 1));
        // Each sample of the last burst must be missing exactly when its index is at or past
        // keptInLast. A keptInLast of -1 expects no missing sample.
        for (int i = 0; i < b.NS; ++i)
            EXPECT_EQ(b.DataInt[0][static_cast<std::size_t>(i)] == core::ErrCode,
                      c.keptInLast >= 0 && i >= c.keptInLast)
                << "sample " << i;
    }
}

TEST_F(AlecTest, InfinityWHPressureAndDepth) {
    AlecImporter imp(sdf, prompter);
    // The two given rows scale channels 1 and 2 by 0.001, and the third row is identity.
    const auto o = Import(
        TAlecReader::InfinityWH,
        Infinity("//Ver1.57",
                 {"SondeName=AWH-USB", "SondeNo=1", "Channel=3", "MeasMode=1", "BurstTime=60", "BurstCnt=1",
                  "Interval=500", "SampleCnt=1", "StartTime=2022/07/01 00:00:00"},
                 3, {"t,40,60,5"}, "//Infinity SDlogger", {"0,0.001,0,0,0,0,0,0", "0,0.001,0,0,0,0,0,0"}),
        imp);
    EXPECT_EQ(o.burstsWritten, 1);
    core::SDFdata b = ReadBack();
    EXPECT_EQ(b.Nch, 3);
    // BurstTime 60 is in minutes, as 10 gives 600 s in the EM header, so 3600 s is stored as 1 in
    // unit code 4.
    EXPECT_EQ(b.BurstInterval, 1);
    EXPECT_EQ(b.BurstInterUnit, 4);
    ASSERT_TRUE(b.LoadSDFData(0));
    EXPECT_EQ(b.DataInt[0][0], 10000); // hPa at A 0.1
    EXPECT_EQ(b.DataInt[1][0], 9948);  // m at A 0.001
    EXPECT_EQ(b.DataInt[2][0], 500);
}

TEST_F(AlecTest, DefiRawValuesAreScaled) {
    AlecImporter imp(sdf, prompter);
    (void)Import(TAlecReader::InfinityInst,
                 Infinity("//",
                          {"SondeName=DEFI2-T", "SondeNo=1", "SensorType=T1", "Channel=1", "MeasMode=0",
                           "Interval=1", "StartTime=2022/07/01 00:00:00", "EndTime=2022/07/01 00:00:01"},
                          1, {"2022/07/01 00:00:00,640", "2022/07/01 00:00:01,1280"}, "// DEFI Series"),
                 imp);
    core::SDFdata b = ReadBack();
    ASSERT_TRUE(b.LoadSDFData(0));
    // Raw 640 and 1280 store as 1000 and 2000, twice the first for twice the input.
    EXPECT_EQ(b.DataInt[0], (std::vector<int16_t>{1000, 2000}));
    // Nothing is asked; the only message is the success notice naming the output file.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown.back().text,
              "正常に保存しました。\n出力ファイルに1バーストを保存しました。\n" + out);
}

TEST_F(AlecTest, SalinityWithPressureInBar) {
    AlecImporter imp(sdf, prompter);
    std::vector<std::string> asked;
    // Answers 100 bar for every pressure question and keeps the caption, label and default it was
    // asked with.
    imp.Services.InputValue = [&](const std::string& caption, const std::string& label,
                                  const std::string& def, std::string& value) {
        asked = {caption, label, def};
        value = "100";
    };
    (void)Import(TAlecReader::MDS5,
                 Mds("TC", {"StepTime=1", "MeasMode=Cont", "TotalCnt=1"}, {"2022/07/01 00:00:00,15,42.914"}),
                 imp);
    EXPECT_EQ(asked, (std::vector<std::string>{"圧力の入力", "P(bar)=", "1.00"}));
    core::SDFdata b = ReadBack();
    ASSERT_TRUE(b.LoadSDFData(0));
    EXPECT_EQ(b.ChItem[2], "Salinity");
    EXPECT_EQ(b.DataInt[0][0], 1500);
    EXPECT_EQ(b.DataInt[1][0], 4291);
    // Temperature 15.00 and conductivity 42.91 are stored at a step of 0.01, and salinity is
    // computed at 100 bar, which is 1000 dbar.
    EXPECT_EQ(b.DataInt[2][0], 3461); // 1000 dbar
}

TEST_F(AlecTest, GapsBecomeMissingSamplesAndCrossBursts) {
    AlecImporter imp(sdf, prompter);
    // Bursts of 5 samples 1 s apart, a burst every minute.
    (void)Import(TAlecReader::MDS5,
                 Mds("T", {"StepTime=1", "MeasMode=Burst1", "Counters=5", "TotalCnt=15", "BurstTime=60"},
                     {"2022/07/01 00:00:00,1", "2022/07/01 00:00:03,2", // a jump of 3 intervals
                      "2022/07/01 00:01:01,3"}),                        // past the end of burst 0
                 imp);
    core::SDFdata b = ReadBack();
    EXPECT_EQ(b.Iteration, 2);
    EXPECT_EQ(b.BurstInterval, 1);
    // A minute between bursts is stored as 1 in unit code 3, as SamplingRuleB(60) gives.
    EXPECT_EQ(b.BurstInterUnit, 3);
    ASSERT_TRUE(b.LoadSDFData(0));
    const int16_t M = core::ErrCode;
    EXPECT_EQ(b.DataInt[0], (std::vector<int16_t>{100, M, M, 200, M}));
    ASSERT_TRUE(b.LoadSDFData(1));
    EXPECT_EQ(b.DataInt[0], (std::vector<int16_t>{M, 300, M, M, M}));
}

TEST_F(AlecTest, NoToTheFirstAbnormalValuePadsAndRecounts) {
    AlecImporter imp(sdf, prompter);
    // Refusing to turn the high value into a missing one stops the conversion.
    prompter.Answer(core::mrNo);
    const auto o =
        Import(TAlecReader::MDS5,
               Mds("T", {"StepTime=1", "MeasMode=Burst1", "Counters=3", "TotalCnt=9", "BurstTime=60"},
                   {"2022/07/01 00:00:00,1", "2022/07/01 00:00:01,500", "2022/07/01 00:00:02,3"}),
               imp);
    EXPECT_TRUE(o.cancelled);
    // Three messages: the cut warning, the abnormal-value question and the cancellation notice.
    ASSERT_EQ(prompter.shown.size(), 3u);
    // The file holds the first of its three bursts: told before anything is asked.
    const std::string cut =
        "ファイルが途中で切れています。ヘッダのバースト数は3、ファイルにあるのは1バーストです。\n" +
        (dir / "a.RAW").string() + "\n";
    EXPECT_EQ(prompter.shown[0].text, cut + "出力ファイルには3バーストのうち初めの1バーストを保存します。");
    EXPECT_EQ(prompter.shown[1].text,
              "異常に高い値を検出しました。\nTemperature=500.0\n欠測値に変換しますか。");
    // Stopped inside that burst: the end is told as such.
    EXPECT_EQ(prompter.shown[2].text,
              "変換を中止しました。" + cut +
                  "出力ファイルには3バーストのうち初めの1バーストを保存"
                  "しました。1バースト目は3サンプルのうち初めの2サンプルだけで、残りを欠測値と"
                  "しました。\n" +
                  out + "\n1個のデータを欠測値に変換しました。");
    EXPECT_EQ(prompter.shown[2].type, core::MsgType::Warning);
    core::SDFdata b = ReadBack();
    EXPECT_EQ(b.Iteration, 1);
    ASSERT_TRUE(b.LoadSDFData(0));
    // The abnormal 500 and the unread third sample are both written as missing.
    EXPECT_EQ(b.DataInt[0], (std::vector<int16_t>{100, core::ErrCode, core::ErrCode}));
}

TEST_F(AlecTest, CtwConductivityRatio) {
    AlecImporter imp(sdf, prompter);
    // A pressure of 0 is given for the salinity step.
    imp.Services.InputValue = [](const std::string&, const std::string&, const std::string&, std::string& v) {
        v = "0";
    };
    (void)Import(
        TAlecReader::InfinityInst,
        Infinity("//",
                 {"SondeName=ACTW-USB", "SondeNo=1", "SensorType=T1C1C2B0", "Channel=4", "MeasMode=0",
                  "Interval=1000", "StartTime=2022/07/01 00:00:00", "EndTime=2022/07/01 00:00:01"},
                 3, {"t,9600,1,42.914", "t,9600,0,42.914"}),
        imp);
    core::SDFdata b = ReadBack();
    ASSERT_TRUE(b.LoadSDFData(0));
    EXPECT_EQ(b.DataInt[0], (std::vector<int16_t>{1500, 1500}));
    // In the second line the third field is 0, and conductivity and salinity become missing. In
    // the first, salinity comes out as 35.00, the first CheckValues case at 15 degrees and 42.914.
    EXPECT_EQ(b.DataInt[1], (std::vector<int16_t>{4291, core::ErrCode}));
    EXPECT_EQ(b.DataInt[2], (std::vector<int16_t>{3500, core::ErrCode}));
}

TEST_F(AlecTest, MdsAfterInfinityConvertsAsAlone) {
    // The same importer reads a six-channel Infinity file first, so the later MDS header must not
    // keep any of its rows or sonde name.
    AlecImporter imp(sdf, prompter);
    (void)Import(TAlecReader::InfinityInst,
                 Infinity("//",
                          {"SondeName=X", "SondeNo=1", "SensorType=T1T1T1T1T1T1", "Channel=6", "MeasMode=0",
                           "Interval=1000", "StartTime=2022/07/01 00:00:00", "EndTime=2022/07/01 00:00:00"},
                          6, {"2022/07/01 00:00:00,1,1,1,1,1,1"}),
                 imp);
    // Rows beyond the MDS file's four terms and channels are zero.
    const std::string p =
        Write(Mds("T", {"StepTime=1", "MeasMode=Cont", "TotalCnt=1"}, {"2022/07/01 00:00:00,2"}), "b.RAW");
    ASSERT_TRUE(imp.LoadHeader(TAlecReader::MDS5, p));
    // Only the first row comes from the MDS file; every later row reads 0 in term 1.
    for (int r = 1; r < kCoefRows; ++r)
        EXPECT_EQ(imp.Header().Coef[static_cast<std::size_t>(r)][1], 0) << r;
    EXPECT_EQ(imp.Header().Coef[0][4], 0);
    EXPECT_TRUE(imp.Header().SondeName.empty());
    (void)imp.Run();
    core::SDFdata b;
    // The output takes its name from the source, so b.RAW converts to b.sdf.
    ASSERT_TRUE(b.ExecLoadHeader((dir / "b.sdf").string()));
    EXPECT_EQ(b.Nch, 1);
}

TEST_F(AlecTest, DamagedFilesGiveAMessageAndAConsistentFile) {
    // Two samples per burst and two bursts; the fourth data line is short, so only burst 1 is
    // complete.
    const std::string full =
        CompactEM("2", "4", {"t,1,0,1,3,4,0", "t,1,0,1,3,4,0", "t,1,0,1,3,4,0", "t,1,0"});
    struct Case {
        std::string name, text;
        bool header; // refused at the header
    } cases[] = {
        {"cut before [Coef]", full.substr(0, full.find("[Coef]")), true},
        {"cut before [Item]", full.substr(0, full.find("[Item]")), true},
        {"Counters 0", CompactEM("0", "4", {}), true},
        {"TotalCnt 10^9", CompactEM("2", "1000000000", {}), true},
        {"TotalCnt before Counters",
         Lines({"CEM Data Processing", "/  Version V2.10", "TotalCnt=4", "Counters=2"}), true},
        {"short line", full, false},
        {"abc", CompactEM("2", "4", {"t,1,0,1,3,4,0", "t,1,0,1,3,4,0", "t,abc,0,1,3,4,0"}), false},
        // A key's value of half a megabyte is quoted short.
        {"huge Counters", CompactEM(std::string(512 << 10, '1') + "x", "4", {}), true},
        {"huge StartTime",
         [] {
             std::string f = CompactEM("2", "4", {});
             f.insert(f.find("StartTime=") + 10, std::string(512 << 10, '2'));
             return f;
         }(),
         true},
        // A field of megabytes is quoted short.
        {"huge field",
         CompactEM("2", "4",
                   {"t,1,0,1,3,4,0", "t,1,0,1,3,4,0", "t," + std::string(2 << 20, '7') + "x,0,1,3,4,0"}),
         false},
        // A field of half a megabyte too.
        {"half a megabyte",
         CompactEM("2", "4",
                   {"t,1,0,1,3,4,0", "t,1,0,1,3,4,0", "t," + std::string(512 << 10, '7') + "x,0,1,3,4,0"}),
         false},
    };
    for (const auto& c : cases) {
        core::SDFdata s;
        s.isAutoMode = true;
        s.SetProgress(&progress);
        AlecImporter imp(s, prompter);
        const std::string p = Write(c.text, "d.RAW");
        const std::string o = (dir / "d.sdf").string();
        fs::remove(o);
        // Header cases must throw from LoadHeader with a message under 400 bytes, however long the
        // bad value is.
        if (c.header) {
            try {
                (void)imp.LoadHeader(TAlecReader::CompactEM, p);
                ADD_FAILURE() << c.name;
            } catch (const core::Error& e) {
                EXPECT_LT(std::string(e.what()).size(), 400u) << c.name;
            }
            continue;
        }
        ASSERT_TRUE(imp.LoadHeader(TAlecReader::CompactEM, p)) << c.name;
        try {
            (void)imp.Run();
            ADD_FAILURE() << c.name;
        } catch (const core::Error& e) {
            // Data errors name the line in the message and still leave a readable output holding
            // the complete burst.
            EXPECT_NE(std::string(e.what()).find("行目"), std::string::npos) << e.what();
            EXPECT_LT(std::string(e.what()).size(), 400u) << c.name;
        }
        core::SDFdata b;
        ASSERT_TRUE(b.ExecLoadHeader(o)) << c.name;
        EXPECT_EQ(b.Iteration, 1) << c.name; // the complete burst
    }
}

} // namespace

namespace {

TEST_F(AlecTest, VersionQuestionAndBurstModeOnly) {
    std::string f = CompactEM("2", "4", {});
    // An unknown version asks a Yes/No warning; No makes the header read fail, and Yes accepts it.
    f.replace(f.find("V2.10"), 5, "V9.99");
    prompter.Answer(core::mrNo);
    EXPECT_FALSE(Read(TAlecReader::CompactEM, f));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNo);
    prompter.Answer(core::mrYes);
    EXPECT_TRUE(Read(TAlecReader::CompactEM, f));

    std::string cont = CompactEM("2", "4", {});
    // Changing Burst1 to Cont makes Compact-EM refuse the file with a burst-mode message, while
    // the Compact-WH reader refuses it with the whole wrong-type message.
    cont.replace(cont.find("Burst1"), 6, "Cont");
    try {
        Read(TAlecReader::CompactEM, cont);
        ADD_FAILURE();
    } catch (const core::FormatError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("バーストモード以外で取得されたデータであるため", 0), 0u)
            << e.what();
    }
    try {
        Read(TAlecReader::CompactWH, cont);
        ADD_FAILURE();
    } catch (const core::FormatError& e) {
        EXPECT_STREQ(e.what(), "ファイルの種類が異なります。");
    }
}

// The DEFI logger software's CSV export (calibrated values after a heading
// line, a continuous record without MeasMode or BurstCnt) is refused for
// what it is, naming the file, not for a key it does not have.
TEST_F(AlecTest, DefiCsvExportIsRefusedForWhatItIsNamingTheFile) {
    // A DEFI CSV export: no MeasMode or BurstCnt, and a heading line after [Item].
    const std::string p = Write(
        Lines({"// DEFI Series", "// CSV File", "//", "SondeName=DEFI2-L", "SondeNo=3", "Channel=1",
               "Interval=1", "SampleCnt=3", "StartTime=2023/05/01 00:00:00", "CoefDate=2023/01/01",
               "Ch1,0,1,0,0,0,0,0,0", "[Item]", "Date,Light[umol/(m^2*s)]", "2023/05/01 00:00:00,12.5"}),
        "defi.csv");
    AlecImporter imp(sdf, prompter);
    try {
        imp.LoadHeader(TAlecReader::InfinityInst, p);
        ADD_FAILURE() << "read";
    } catch (const core::FormatError& e) {
        const std::string m = e.what();
        // The refusal names CSV, the expected .RAW files and the file's path, and never the
        // missing key.
        EXPECT_NE(m.find("CSV"), std::string::npos) << m;
        EXPECT_NE(m.find(".RAW"), std::string::npos) << m;
        EXPECT_EQ(m.find("BurstCnt"), std::string::npos) << m;
        EXPECT_NE(m.find(p), std::string::npos) << m;
    }
    // Any other refusal of a header names the file too.
    const std::string bad = Write(CompactEM("0", "4", {}), "bad.RAW");
    try {
        imp.LoadHeader(TAlecReader::CompactEM, bad);
        ADD_FAILURE() << "read";
    } catch (const core::Error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
}

TEST_F(AlecTest, InfinityEMHeader) {
    auto h = Read(TAlecReader::InfinityEM,
                  Infinity("//Ver1.40",
                           {"SondeName=AEM-USB", "SondeNo=12", "SensorType=TTPPQQXXYY", "Channel=5",
                            "MeasMode=1", "BurstTime=10", "BurstCnt=120", "Interval=250", "SampleCnt=1000",
                            "StartTime=2022/07/01 00:00:00", "AlphaData=0.01", "BetaData=2"},
                           5, {"COMMENT=  pier  "}));
    ASSERT_TRUE(h);
    // BurstTime 10 is in minutes and gives 600 s. SampleCnt 1000 over BurstCnt 120 rounds up to 9
    // bursts.
    EXPECT_EQ(h->BurstInterval, 600);
    EXPECT_EQ(h->EditBInt, "600");
    EXPECT_EQ(h->EditDT, "0.25");
    EXPECT_EQ(h->EditNS, "120");
    EXPECT_EQ(h->EditIteration, "9");
    // SensorType is split into two-letter names, one per channel.
    EXPECT_EQ(h->ChName, (std::vector<std::string>{"TT", "PP", "QQ", "XX", "YY"}));
    EXPECT_DOUBLE_EQ(h->AlphaData, 0.01);
    EXPECT_EQ(h->PageCaption, "Infinity-EM");
    // The comment's surrounding blanks are trimmed in the memo.
    EXPECT_EQ(h->Memo, "Measurements from Infinity (JFE Advantech); Model:AEM-USB, SN:12; pier");
    EXPECT_EQ(h->Coef[4][1], 1);
}

TEST_F(AlecTest, CtwOtherSensorTypeIsRefusedBeforeAnythingIsWritten) {
    AlecImporter imp(sdf, prompter);
    const std::string p =
        Write(Infinity("//",
                       {"SondeName=ACTW-USB", "SondeNo=1", "SensorType=T1C1B0", "Channel=3", "MeasMode=0",
                        "Interval=1000", "StartTime=2022/07/01 00:00:00", "EndTime=2022/07/01 00:00:01"},
                       2, {"t,1,1,1"}));
    // The header loads; the sensor type is refused only when Run starts, before the output is
    // created.
    ASSERT_TRUE(imp.LoadHeader(TAlecReader::InfinityInst, p));
    try {
        (void)imp.Run();
        ADD_FAILURE();
    } catch (const core::FormatError& e) {
        EXPECT_STREQ(
            e.what(),
            "センサータイプはT1C1B0です。\nT1C1C2B0でないために変換できません。\n作業を中止します。");
    }
    EXPECT_FALSE(fs::exists(dir / "a.sdf"));
}

TEST_F(AlecTest, CancelPadsTheBurstAndRecounts) {
    AlecImporter imp(sdf, prompter);
    // Cancelling at the first progress step keeps one burst. Its unread samples are padded with
    // ErrCode, and the header is recounted to one burst.
    progress.cancelAtStep = 0; // the first progress step sets the flag
    const auto o = Import(TAlecReader::CompactWH, CompactWH("3", "9", {"t,100", "t,200", "t,300"}), imp);
    EXPECT_TRUE(o.cancelled);
    core::SDFdata b = ReadBack();
    EXPECT_EQ(b.Iteration, 1);
    EXPECT_EQ(b.ChScale[0], "g/cm^2");
    // The stored comment carries trailing blanks, so it is trimmed before comparing.
    EXPECT_EQ(TrimRightCopy(b.Comment), "Measurements from Compact WH (JFE Advantech); SN:4");
    ASSERT_TRUE(b.LoadSDFData(0));
    EXPECT_EQ(b.DataInt[0], (std::vector<int16_t>{1025, core::ErrCode, core::ErrCode}));
}

} // namespace
