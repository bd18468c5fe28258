#include "editor/main/BinaryFiles/BinaryFiles.h"
#include "core/CutShort.h"
#include "core/testing/CommitAtEnd.h"
#include "editor/main/BinaryFiles/tests/BinaryFixtures.h"

#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/QuotedText.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/time.h>

using namespace binfiles;
using namespace binfixtures;
using testfiles::ReadAll;
using testfiles::WriteAll;
namespace fs = std::filesystem;

namespace {

// Sets the modification time to 13:45:30 local time of some day.
void SetLocalTimeOfDay(const std::string& path) {
    std::tm tm{};
    tm.tm_year = 2010 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 1;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimes(path.c_str(), tv), 0);
}

class BinaryFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
    }
    std::set<std::string> Folder() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.dir))
            names.insert(e.path().filename().string());
        return names;
    }
    // An SDF file of 2 + 1 channels, 5 samples, `bursts` bursts.
    std::string WriteSdf(const std::string& name, int bursts) {
        core::SDFdata x;
        core::ScriptedPrompter p;
        x.SetPrompter(&p);
        x.Comment = "sdf source";
        x.StartTime = core::EncodeDateTime(2022, 1, 2, 3, 4, 5);
        x.Nch = 2;
        x.Nch2 = 1;
        x.NS = 5;
        x.DT = 500;
        x.SampInterUnit = 1;
        x.Iteration = static_cast<int16_t>(bursts);
        x.BurstInterval = 1;
        x.BurstInterUnit = 4;
        for (int c = 0; c < 3; ++c) {
            x.ChItem[c] = "i" + std::to_string(c);
            x.ChScale[c] = "cm";
            x.A[c] = 0.5f;
            x.B[c] = 2.0f;
        }
        x.ReserveMemArea();
        x.EditFileName = tmp.Path(name);
        EXPECT_EQ(x.SaveHeader(core::flkdSDF), core::mrOk);
        testfiles::CommitAtEnd commitAtEnd{x};
        for (int b = 0; b < bursts; ++b) {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 5; ++s)
                    x.DataInt[c][s] = Raw(b, c, s);
            x.DataInt2[0] = Raw(b, 9, 0);
            EXPECT_TRUE(x.WriteSDFData(b));
        }
        return tmp.Path(name);
    }

    testfiles::TempDir tmp{"binfiles"};
    core::SDFdata sdf;
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
};

TEST(Classifier, MagicTextsDecideTheKind) {
    auto padded = [](std::string s) {
        s.resize(60, 'x');
        return s;
    };
    struct Case {
        std::string head;
        TFormat kind;
    };
    const Case cases[] = {
        {padded("Standard Burst-Interval Data Format Ver.4"), TFormat::fmSDF},
        {padded("Time Series Data Text Format Ver.2\r\n"), TFormat::fmTSD},
        {padded("AD/DC DATA FILE Ver.2   comment"), TFormat::fmADDC},
        {padded("DRF1 Ver.3          comment"), TFormat::fmDRF1},
        {padded("DRF1 Ver.3 comment"), TFormat::fmOther},
        {padded("Some other text"), TFormat::fmOther},
        {std::string("DRF1 Ver.3") + std::string(50, '\0'), TFormat::fmOther}, // the text ends at the NUL
        {std::string("AD/DC DATA"), TFormat::fmOther},                         // 10 bytes
    };
    testfiles::TempDir tmp{"classify"};
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyBytes(c.head), c.kind) << c.head.substr(0, 20);
        WriteAll(tmp.Path("f"), c.head);
        EXPECT_EQ(ClassifyFile(tmp.Path("f")), c.kind) << c.head.substr(0, 20);
    }
}

TEST(SplitItemUnitTest, ItemAndUnitCutOrPadded) {
    std::string item, unit;
    SplitItemUnit("Temp(deg C)", item, unit);
    EXPECT_EQ(item, "Temp            ");
    EXPECT_EQ(unit, "deg C   ");
    SplitItemUnit("Pressure no unit here", item, unit);
    EXPECT_EQ(item, "Pressure no unit");
    EXPECT_EQ(unit, "        ");
    SplitItemUnit("open(only", item, unit);
    EXPECT_EQ(item, "open(only       ");
    EXPECT_EQ(unit, "        ");
}

TEST_F(BinaryFilesTest, AddcDatesTakeTheFilesTimeOfDay) {
    struct Case {
        std::string date;
        int year;
    };
    for (const Case& c : {Case{"95/07/01", 1995}, Case{"2003/07/01", 2003}}) {
        const std::string f = tmp.Path("a.dat");
        WriteAll(f, Addc(c.date, 2, 3, 100.7f));
        SetLocalTimeOfDay(f);
        sdf.SampInterUnit = 7; // never inherited
        ASSERT_TRUE(ReadADDCFile(sdf, f)) << c.date;
        EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", sdf.StartTime),
                  std::to_string(c.year) + "/07/01 13:45:30");
        EXPECT_EQ(sdf.DT, 100);
        EXPECT_EQ(sdf.SampInterUnit, 1);
        EXPECT_EQ(sdf.BurstInterUnit, 2);
        EXPECT_EQ(sdf.Iteration, 1);
        EXPECT_EQ(sdf.Nch2, 0);
        EXPECT_EQ(sdf.Comment, "addc comment");
        EXPECT_EQ(sdf.ChItem[1], "ch1             ");
        EXPECT_EQ(sdf.ChScale[1], "V       ");
        EXPECT_FLOAT_EQ(sdf.A[1], 0.5f);
        EXPECT_FLOAT_EQ(sdf.B[1], 0.25f);
    }
}

TEST_F(BinaryFilesTest, AddcDataFollowsLongChannelTables) {
    for (int nch : {16, 17}) {
        const std::string bytes = Addc("2003/07/01", nch, 4, 50);
        // 16 channels end the records at 512; 17 push the data to 536.
        const std::size_t data = nch == 16 ? 512 : 536;
        ASSERT_EQ(bytes.size(), data + 2 * 4 * static_cast<std::size_t>(nch));
        const std::string f = tmp.Path("a" + std::to_string(nch));
        WriteAll(f, bytes);
        ASSERT_TRUE(ReadADDCFile(sdf, f));
        for (int c = 0; c < nch; ++c)
            for (int s = 0; s < 4; ++s)
                ASSERT_EQ(sdf.DataInt[c][s], Raw(0, c, s)) << nch << " " << c << " " << s;
    }
}

TEST_F(BinaryFilesTest, AddcFilesThatCannotBeConvertedAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string shortData = Addc("2003/07/01", 2, 10, 50);
    shortData.resize(shortData.size() - 1);
    const Case cases[] = {
        {"calibration 2", Addc("2003/07/01", 2, 3, 50, '2'), kMsgCalibration},
        {"no channel", Addc("2003/07/01", 0, 3, 50), "チャンネル数"},
        {"1000 channels", Addc("2003/07/01", 1000, 0, 50), "チャンネル数"},
        {"interval 0.5", Addc("2003/07/01", 2, 3, 0.5f), "サンプリング間隔"},
        {"interval NaN", Addc("2003/07/01", 2, 3, NAN), "サンプリング間隔"},
        {"data cut short", shortData, kMsgShortFile},
    };
    for (const auto& c : cases) {
        const std::string f = tmp.Path("bad.dat");
        WriteAll(f, c.bytes);
        prompter.shown.clear();
        EXPECT_EQ(ConvertToSDF({f}, sdf), 0) << c.name;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_NE(prompter.shown[0].text.find(c.message), std::string::npos)
            << c.name << ": " << prompter.shown[0].text;
        EXPECT_FALSE(fs::exists(tmp.Path("bad.sdf"))) << c.name;
    }
}

TEST_F(BinaryFilesTest, AddcConvertsToOneBurst) {
    const std::string f = tmp.Path("one.addc");
    WriteAll(f, Addc("2003/07/01", 3, 6, 20));
    ASSERT_EQ(ConvertToSDF({f}, sdf), 1);
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(tmp.Path("one.sdf")));
    back.SDFfile = tmp.Path("one.sdf");
    ASSERT_TRUE(back.LoadSDFData(0));
    EXPECT_EQ(back.Nch, 3);
    EXPECT_EQ(back.NS, 6);
    EXPECT_EQ(back.DT, 20);
    EXPECT_EQ(back.SampInterUnit, 1);
    EXPECT_EQ(back.DataInt[2][5], Raw(0, 2, 5));
}

TEST_F(BinaryFilesTest, Drf1HeaderUnitsAndStartTime) {
    const std::string f = tmp.Path("d.drf");
    WriteAll(f, Drf1(2, 2, 4, 20.0f, 0.5f));
    sdf.BurstInterUnit = 6;
    ASSERT_TRUE(ReadDRF1Header(sdf, f));
    EXPECT_EQ(sdf.DT, 50);
    EXPECT_EQ(sdf.SampInterUnit, 1);
    EXPECT_EQ(sdf.BurstInterval, 1800);
    EXPECT_EQ(sdf.BurstInterUnit, 2);
    EXPECT_EQ(sdf.Iteration, 2);
    EXPECT_EQ(sdf.Nch, 2);
    EXPECT_EQ(sdf.Nch2, 1);
    EXPECT_EQ(sdf.NS, 4);
    EXPECT_EQ(sdf.Comment, "drf comment");
    EXPECT_EQ(sdf.ChItem[2], "item2           ");
    EXPECT_EQ(sdf.ChScale[2], "m/s ");
    EXPECT_FLOAT_EQ(sdf.A[0], 0.1f);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", sdf.StartTime), "1998/07/15 12:34:56");
}

TEST_F(BinaryFilesTest, Drf1HeadersThatCannotBeConvertedAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"10 channels", Drf1(1, 1, 2, 20, 1, 9, 1), "チャンネル数"},
        {"no channel", Drf1(1, 1, 2, 20, 1, 0, 0), "チャンネル数"},
        {"negative count", Drf1(1, 1, 2, 20, 1, 3, -1), "チャンネル数"},
        {"no samples", Drf1(1, 1, 0, 20, 1), "データ数"},
        {"frequency 0", Drf1(1, 1, 2, 0, 1), "周波数"},
        {"frequency infinite", Drf1(1, 1, 2, INFINITY, 1), "周波数"},
        {"burst interval NaN", Drf1(1, 1, 2, 20, NAN), "バースト間隔"},
        {"header only", Drf1(1, 0, 2, 20, 1), kMsgShortFile},
    };
    for (const auto& c : cases) {
        const std::string f = tmp.Path("bad.drf");
        WriteAll(f, c.bytes);
        prompter.shown.clear();
        EXPECT_EQ(ConvertToSDF({f}, sdf), 0) << c.name;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_NE(prompter.shown[0].text.find(c.message), std::string::npos)
            << c.name << ": " << prompter.shown[0].text;
        EXPECT_FALSE(fs::exists(tmp.Path("bad.sdf"))) << c.name;
    }
}

TEST_F(BinaryFilesTest, ShortDrf1FileAnnouncesTheBurstsItHolds) {
    const std::string f = tmp.Path("short.drf");
    std::string bytes = Drf1(5, 3, 40, 20, 0.5f);
    bytes += std::string(100, '\0'); // part of a fourth block
    WriteAll(f, bytes);
    ASSERT_EQ(ConvertToSDF({f}, sdf), 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
    EXPECT_NE(prompter.shown[0].text.find("3バースト"), std::string::npos);

    core::SDFdata back;
    const std::string out = tmp.Path("short.sdf");
    ASSERT_TRUE(back.ExecLoadHeader(out));
    EXPECT_EQ(back.Iteration, 3);
    back.SDFfile = out;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(back.LoadSDFData(k));
        EXPECT_EQ(back.DataInt[1][39], Raw(k, 1, 39)) << k;
        EXPECT_EQ(back.DataInt2[0], Raw(k, 9, 0)) << k;
    }
    EXPECT_EQ(fs::file_size(out), back.NRecPm() * 256 + 3 * back.LRecBlock());
}

TEST_F(BinaryFilesTest, CancelledDrf1ConversionEndsTheCommandWithAnHonestHeader) {
    const std::string f = tmp.Path("c.drf"), g = tmp.Path("next.drf");
    WriteAll(f, Drf1(4, 4, 3, 20, 0.5f));
    WriteAll(g, Drf1(1, 1, 3, 20, 0.5f));
    progress.cancelAtStep = 2; // cancelled while the third block is due
    EXPECT_EQ(ConvertToSDF({f, g}, sdf), 0);
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(tmp.Path("c.sdf")));
    EXPECT_EQ(back.Iteration, 2);
    EXPECT_FALSE(fs::exists(tmp.Path("next.sdf")));
}

TEST_F(BinaryFilesTest, SdfOntoItselfRewritesOnlyTheHeader) {
    const std::string f = WriteSdf("self.sdf", 3);
    const std::string before = ReadAll(f);
    ASSERT_EQ(ConvertToSDF({f}, sdf), 1);
    const std::string after = ReadAll(f);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(512), before.substr(512)); // the blocks are untouched
    EXPECT_TRUE(progress.steps == 0);
}

TEST_F(BinaryFilesTest, TsdAndSdfCopiesAndACancelledCopy) {
    const std::string s = WriteSdf("s.sdf", 4);
    // A TSD twin of the SDF file, converted back.
    ASSERT_TRUE(ConvertSDFToTSD(s, tmp.Path("t.tsd"), sdf));
    ASSERT_EQ(ConvertToSDF({tmp.Path("t.tsd")}, sdf), 1);
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(tmp.Path("t.sdf")));
    back.SDFfile = tmp.Path("t.sdf");
    EXPECT_EQ(back.Iteration, 4);
    ASSERT_TRUE(back.LoadSDFData(3));
    EXPECT_EQ(back.DataInt[1][4], Raw(3, 1, 4));

    // A copy cancelled after two bursts announces two.
    progress.steps = 0;
    progress.cancelAtStep = 2;
    fs::remove(tmp.Path("t.sdf"));
    EXPECT_EQ(ConvertToSDF({tmp.Path("t.tsd")}, sdf), 0);
    ASSERT_TRUE(back.ExecLoadHeader(tmp.Path("t.sdf")));
    EXPECT_EQ(back.Iteration, 2);
}

// A value beyond the 16-bit range in the last burst of a TSD source: the
// count of its whole bursts before the header dialog reads no value, so
// the question whether such values become missing is asked once, by the
// copy, and the answer holds.
TEST_F(BinaryFilesTest, TsdValueOutOfRangeInTheLastBurstIsAskedAboutOnce) {
    const std::string s = WriteSdf("r.sdf", 2);
    const std::string t = tmp.Path("r.tsd");
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    std::string text = ReadAll(t);
    const std::size_t last = text.find("No.2\r\n");
    ASSERT_NE(last, std::string::npos);
    text.replace(last + 6, text.find(',', last + 6) - (last + 6), "99999");
    WriteAll(t, text);
    fs::remove(s);
    prompter.shown.clear();
    ASSERT_EQ(ConvertToSDF({t}, sdf), 1);
    int questions = 0;
    for (const auto& m : prompter.shown)
        questions += m.buttons == core::Buttons::YesNo ? 1 : 0;
    EXPECT_EQ(questions, 1);
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(s));
    back.SDFfile = s;
    EXPECT_EQ(back.Iteration, 2);
    ASSERT_TRUE(back.LoadSDFData(1));
    EXPECT_EQ(back.DataInt[0][0], core::ErrCode);
    EXPECT_EQ(back.DataInt[1][0], Raw(1, 1, 0));
}

// A TSD source cut inside a burst is refused as a cut SDF source is, in one
// message told before the header dialog: the cut in the shared wording
// (the whole bursts it holds), naming the source once, and that nothing was
// written, naming the output once; an older output stays as it was.
TEST_F(BinaryFilesTest, TsdCutInsideABurstIsRefusedBeforeTheHeaderDialog) {
    const std::string s = WriteSdf("p.sdf", 3);
    const std::string t = tmp.Path("p.tsd");
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    const std::string whole = ReadAll(t);
    const std::string out = tmp.Path("p.sdf");
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    struct NoDialog : core::HeaderDialog {
        int shown = 0;
        bool LoadHeader(std::string&) override { return ++shown, false; }
        int SaveHeader(core::TFileKind) override { return ++shown, core::mrCancel; }
    } dialog;
    sdf.SetHeaderDialog(&dialog);
    const struct {
        const char* burst; // the block the file is cut in
        bool older;        // an older output beside the source
        int held;          // whole bursts the source holds
    } cases[] = {{"No.2\r\n", true, 1}, {"No.2\r\n", false, 1}, {"No.1\r\n", true, 0}, {"No.3\r\n", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.burst) + (c.older ? " older" : " none"));
        const std::size_t at = whole.find(c.burst);
        ASSERT_NE(at, std::string::npos);
        WriteAll(t, whole.substr(0, at + 10));
        fs::remove(out);
        if (c.older) WriteAll(out, "older output");
        prompter.shown.clear();
        EXPECT_EQ(ConvertToSDF({t}, sdf), 0);
        EXPECT_EQ(dialog.shown, 0);
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string& m = prompter.shown[0].text;
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
        EXPECT_EQ(count(m, t), 1) << m;
        EXPECT_EQ(count(m, out), 1) << m;
        EXPECT_EQ(m.rfind(core::CutShortText(t, 3, c.held), 0), 0u) << m;
        const std::string kept = c.older ? "（同名の以前のファイルはそのままです）" : "";
        EXPECT_NE(m.find("出力ファイルは保存していません" + kept + "。\n" + out), std::string::npos) << m;
        if (c.older) {
            EXPECT_EQ(ReadAll(out), "older output");
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
    }
    sdf.SetHeaderDialog(nullptr);
    // The wording of a partial output where a tool keeps one.
    EXPECT_EQ(
        core::PartialOutputMessage(out, 1, 3, true),
        "出力ファイルには3バーストのうち初めの1バーストを保存しました（同名の以前のファイルを置き換えまし"
        "た）。\n" +
            out);
}

// A TSD source whose data line is one field of 8 MB of digits: the copy
// reads the field's bytes without keeping them and ends in one message
// that quotes its first few dozen characters, naming the source and the
// line once; nothing is written and an older output stays as it was.
TEST_F(BinaryFilesTest, TsdWithOneHugeFieldIsRefusedInOneShortMessage) {
    constexpr std::size_t kHuge = 8u << 20;
    constexpr std::size_t kSmall = 2u << 20; // a quarter of the field
    const std::string s = WriteSdf("h.sdf", 2);
    const std::string t = tmp.Path("h.tsd");
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    std::string text = ReadAll(t);
    const std::size_t first = text.find("No.1\r\n") + 6;
    const std::size_t comma = text.find(',', first);
    const std::string digits = "1234567890";
    std::string field;
    while (field.size() < kHuge)
        field += digits;
    text.replace(first, comma - first, field);
    WriteAll(t, text);
    const std::string line =
        std::to_string(std::count(text.begin(), text.begin() + first, '\n') + 1) + "行目";
    const std::string older = "older output";
    WriteAll(s, older);
    prompter.shown.clear();
    testfiles::MemoryBudget budget(kSmall);
    EXPECT_EQ(ConvertToSDF({t}, sdf), 0);
    EXPECT_LT(budget.Peak(), kSmall);
    // The question about the older file of the output's name, then the refusal.
    std::vector<std::string> said;
    for (const auto& m : prompter.shown)
        if (m.buttons != core::Buttons::YesNo) said.push_back(m.text);
    ASSERT_EQ(said.size(), 1u);
    const std::string& m = said[0];
    const auto count = [&m](const std::string& what) {
        int n = 0;
        for (std::size_t at = m.find(what); at != std::string::npos; at = m.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(t), 1) << m;
    EXPECT_EQ(count(s), 1) << m;
    EXPECT_EQ(count(line), 1) << m;
    std::string quoted;
    for (std::size_t i = 0; i < core::kQuotedChars; ++i)
        quoted += digits[i % digits.size()];
    EXPECT_NE(m.find("'" + quoted + "…'"), std::string::npos) << m;
    // Its words besides the two names: a few lines, not the field.
    std::string words = m;
    for (const std::string& name : {t, s})
        words.erase(words.find(name), name.size());
    EXPECT_LT(words.size(), 300u) << m;
    EXPECT_EQ(ReadAll(s), older);
    EXPECT_EQ(Folder(), (std::set<std::string>{"h.sdf", "h.tsd"}));
}

// TSD to SDF beside an older output of the output's name: a whole source
// converts byte for byte alike whatever its ending (no final line end, an
// end mark right after its last value, blank lines after it, LF alone)
// with the plain success words; one cut after any character of its last
// value, or at a line boundary, stores no sample other than the whole
// one's: a doubtful value is missing and told, naming the source once and
// saying how a whole file converts whole.
TEST_F(BinaryFilesTest, TsdEndingsConvertAlikeAndACutStoresNoShorterNumber) {
    const std::string s = WriteSdf("e.sdf", 2);
    const std::string t = tmp.Path("e.tsd");
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    // Its last value one that no other of its scale (0.5) goes on from.
    std::string whole = ReadAll(t);
    whole.resize(whole.rfind("\r\n", whole.size() - 3) + 2);
    whole += "952.5\r\n";
    WriteAll(t, whole);
    const std::string out = s; // the source's name, .sdf
    ASSERT_EQ(ConvertToSDF({t}, sdf), 1);
    const std::string reference = ReadAll(out);
    const auto samples = [](const std::string& file) {
        core::SDFdata r;
        core::ScriptedPrompter p;
        r.SetPrompter(&p);
        std::vector<std::vector<int16_t>> all;
        // An older output left in place is no series.
        if (ReadAll(file) == "older output" || !r.ExecLoadHeader(file)) return all;
        r.SDFfile = file;
        for (int k = 0; k < r.BurstsInFile(); ++k) {
            if (!r.LoadSDFData(k)) break;
            for (int c = 0; c < r.Nch; ++c)
                all.emplace_back(r.DataInt[c].begin(), r.DataInt[c].begin() + r.NS);
            all.push_back({r.DataInt2[0]});
        }
        return all;
    };
    const auto wholeSamples = samples(out);
    ASSERT_EQ(wholeSamples.size(), 6u);
    const std::string bare = whole.substr(0, whole.size() - 2);
    std::string lf;
    for (const char ch : whole)
        if (ch != '\r') lf += ch;
    for (const std::string& ending : {bare, bare + "\x1a", whole + "\x1a", whole + "\r\n \r\n", lf}) {
        WriteAll(t, ending);
        WriteAll(out, "older output");
        prompter.shown.clear();
        ASSERT_EQ(ConvertToSDF({t}, sdf), 1);
        EXPECT_EQ(ReadAll(out), reference);
        for (const auto& m : prompter.shown)
            EXPECT_TRUE(m.type == core::MsgType::Information || m.buttons == core::Buttons::YesNo) << m.text;
    }
    const std::size_t comma = bare.rfind(',');
    const std::size_t lastLine = bare.rfind("\r\n") + 2;
    const std::size_t value = std::max(comma + 1, lastLine);
    int told = 0;
    for (std::size_t n = lastLine - 2; n < bare.size(); ++n) {
        if (n > lastLine && n <= value) continue;
        SCOPED_TRACE("cut to ..." + bare.substr(n - 12, 12));
        WriteAll(t, bare.substr(0, n));
        WriteAll(out, "older output");
        prompter.shown.clear();
        (void)ConvertToSDF({t}, sdf);
        const auto got = samples(out);
        std::size_t lost = 0;
        for (std::size_t c = 0; c < got.size() && c < wholeSamples.size(); ++c)
            for (std::size_t k = 0; k < got[c].size(); ++k) {
                if (got[c][k] == wholeSamples[c][k]) continue;
                EXPECT_EQ(got[c][k], core::ErrCode) << "series " << c << " sample " << k;
                ++lost;
            }
        std::string said;
        for (const auto& m : prompter.shown) {
            if (m.buttons == core::Buttons::YesNo) continue;
            said += m.text;
            // Each message names the source once.
            EXPECT_EQ(m.text.find(t), m.text.rfind(t)) << m.text;
        }
        if (got.size() < wholeSamples.size() || lost > 0) {
            ++told;
            EXPECT_NE(said.find(core::NamingFile("", t)), std::string::npos) << said;
            if (n > value) {
                EXPECT_NE(said.find("改行を加えると"), std::string::npos) << said;
            }
        }
    }
    EXPECT_GT(told, 2);
}

// SDF to TSD with an older output beside the source: a whole source is
// converted after the question about the older file; a cut one (at a
// burst's end, inside a burst, inside its last value) is told first, in the
// shared wording, and nothing is asked or written; bursts holding no value
// give nothing either.
TEST_F(BinaryFilesTest, SdfToTsdTellsACutSourceFirstAndWritesNothing) {
    const std::string s = WriteSdf("cut.sdf", 3);
    const std::string whole = ReadAll(s);
    const std::string t = tmp.Path("cut.tsd");
    const std::size_t block = (5 * 2 + 1) * 2;
    const struct {
        const char* name;
        std::size_t size;
        int held;
    } cases[] = {
        {"whole", whole.size(), 3},
        {"cut_at_burst_end", whole.size() - block, 2},
        {"cut_inside_burst", whole.size() - block - 5, 1},
        {"cut_inside_last_value", whole.size() - 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(s, whole.substr(0, c.size));
        WriteAll(t, "older output");
        prompter.shown.clear();
        EXPECT_EQ(ConvertSDFToTSD(s, t, sdf), c.held == 3);
        ASSERT_FALSE(prompter.shown.empty());
        if (c.held == 3) {
            EXPECT_EQ(prompter.shown[0].text, "同名のファイルが存在します。上書きしてよろしいですか。\n" + t);
            core::SDFdata back;
            ASSERT_TRUE(back.ExecLoadHeader(t));
            EXPECT_EQ(back.Iteration, 3);
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].text,
                      core::CutShortText(s, 3, c.held) +
                          "\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + t);
            EXPECT_EQ(ReadAll(t), "older output");
        }
    }
    // A header of 8192 bursts without a value in them.
    core::SDFdata x;
    x.Nch = 0;
    x.Nch2 = 0;
    x.NS = 0;
    x.Iteration = 8192;
    x.DT = 1;
    x.BurstInterval = 1;
    x.StartTime = core::EncodeDateTime(2022, 1, 2, 3, 4, 5);
    ASSERT_TRUE(x.SaveSDFHeader(s));
    ASSERT_LT(ReadAll(s).size(), 1000u);
    prompter.shown.clear();
    EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "変換するデータがありません。\n" + s +
                  "\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + t);
    EXPECT_EQ(ReadAll(t), "older output");
}

// An old-format source cut short (at a burst's end, inside burst 3 of 5)
// meets the check of a current-format one: the cut is told first, the update
// question names the file, the updated file keeps the header's count and
// only what it held, and nothing is converted; converted again, it is refused
// as any cut file is.
TEST_F(BinaryFilesTest, SdfToTsdOfAnOldFormatCutSourceTellsTheCutBeforeTheUpdate) {
    const std::size_t start = 512, block = (5 * 2 + 1) * 2;
    const struct {
        const char* name;
        int64_t keep;        // bytes of the old-format file
        std::size_t updated; // bytes of the file after its update
        int part;            // samples of burst 3 there
    } cases[] = {
        {"cut_at_burst_end", start + 2 * 256, start + 2 * block, 0},
        {"cut_inside_burst_3", start + 2 * 256 + 10, start + 2 * block + 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = WriteSdf(std::string(c.name) + ".sdf", 5);
        testfiles::RewriteAsVersion3(s, c.keep);
        const std::string t = tmp.Path(std::string(c.name) + ".tsd");
        WriteAll(t, "older output");
        prompter.shown.clear();
        EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
        const std::string nothing =
            "出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" + t;
        ASSERT_EQ(prompter.shown.size(), 3u);
        EXPECT_EQ(prompter.shown[0].text, core::CutShortText(s, 5, 2, c.part));
        EXPECT_EQ(prompter.shown[1].text, "データの形式が旧式です。更新してよろしいですか。\n" + s);
        EXPECT_EQ(prompter.shown[2].text, nothing);
        EXPECT_EQ(ReadAll(t), "older output");
        const std::string updated = ReadAll(s);
        EXPECT_EQ(updated[40], '4');
        EXPECT_EQ(updated.size(), c.updated);
        core::SDFdata back;
        ASSERT_TRUE(back.ExecLoadHeader(s));
        EXPECT_EQ(back.Iteration, 5);
        EXPECT_EQ(back.BurstsInFile(), 2);

        prompter.shown.clear();
        EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, core::CutShortText(s, 5, 2) + "\n" + nothing);
        EXPECT_EQ(ReadAll(t), "older output");
    }
}

TEST_F(BinaryFilesTest, SdfToTsdReadsBackEqual) {
    const std::string s = WriteSdf("eq.sdf", 3);
    const std::string t = tmp.Path("eq.tsd");
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    EXPECT_EQ(prompter.shown.back().text,
              "変換を正常に終了しました。\n出力ファイルに3バーストを保存しました。\n" + t);
    core::SDFdata a, b;
    ASSERT_TRUE(a.ExecLoadHeader(s));
    ASSERT_TRUE(b.ExecLoadHeader(t));
    a.SDFfile = s;
    b.SDFfile = t;
    EXPECT_EQ(b.Comment, a.Comment);
    EXPECT_EQ(b.Iteration, a.Iteration);
    EXPECT_EQ(b.NS, a.NS);
    EXPECT_EQ(b.Nch2, a.Nch2);
    EXPECT_EQ(b.ChItem[2], a.ChItem[2]);
    EXPECT_NEAR(b.StartTime, a.StartTime, 1e-8);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(a.LoadSDFData(k));
        ASSERT_TRUE(b.LoadTSDData(k));
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(b.DataInt[c], a.DataInt[c]) << k << " " << c;
        EXPECT_EQ(b.DataInt2, a.DataInt2) << k;
    }
    EXPECT_EQ(Folder(), (std::set<std::string>{"eq.sdf", "eq.tsd"}));
}

// Another program saves the source while the conversion runs (a whole new
// version renamed over its name after the first burst): the output holds
// the version the conversion opened, every burst of it; the next
// conversion converts the new version.
TEST_F(BinaryFilesTest, ASourceSavedDuringTheConversionIsConvertedAsOpened) {
    const std::string s = WriteSdf("r.sdf", 4);
    // The new version: the same header, every sample changed.
    std::string bytes = ReadAll(s);
    for (std::size_t i = 512; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x55);
    const std::string other = tmp.Path("other.bin");
    WriteAll(other, bytes);
    struct SavedMeanwhile : core::NullProgress {
        std::function<void()> save;
        void BarPosition(int percent) override {
            NullProgress::BarPosition(percent);
            if (steps == 2) save();
        }
    } saving;
    saving.save = [&] { ASSERT_EQ(std::rename(other.c_str(), s.c_str()), 0); };
    sdf.SetProgress(&saving);
    const std::string t = tmp.Path("r.tsd");
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    ASSERT_FALSE(fs::exists(other)); // renamed during the conversion
    core::SDFdata back;
    ASSERT_TRUE(back.ExecLoadHeader(t));
    back.SDFfile = t;
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(back.LoadTSDData(k));
        for (int c = 0; c < 2; ++c)
            for (int q = 0; q < 5; ++q)
                ASSERT_EQ(back.DataInt[c][q], Raw(k, c, q)) << "burst " << k << " channel " << c;
        ASSERT_EQ(back.DataInt2[0], Raw(k, 9, 0)) << "burst " << k;
    }

    sdf.SetProgress(&progress);
    ASSERT_TRUE(ConvertSDFToTSD(s, t, sdf));
    ASSERT_TRUE(back.ExecLoadHeader(t));
    ASSERT_TRUE(back.LoadTSDData(3));
    EXPECT_NE(back.DataInt[1][4], Raw(3, 1, 4));
}

TEST_F(BinaryFilesTest, SdfToTsdLeavesNoOutputWhenCancelledOrRefused) {
    const std::string s = WriteSdf("c.sdf", 4);
    const std::string t = tmp.Path("c.tsd");
    progress.cancelAtStep = 1;
    EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
    EXPECT_EQ(Folder(), std::set<std::string>{"c.sdf"});

    // An existing output is left as it was: after a cancel, and after No.
    WriteAll(t, "keep");
    EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
    EXPECT_EQ(ReadAll(t), "keep");
    progress.cancelAtStep = -1;
    prompter.Answer(core::mrNo);
    EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
    EXPECT_EQ(ReadAll(t), "keep");
    EXPECT_EQ(prompter.shown.back().text, "同名のファイルが存在します。上書きしてよろしいですか。\n" + t);

    // The source's own name is refused.
    const std::string before = ReadAll(s);
    EXPECT_FALSE(ConvertSDFToTSD(s, s, sdf));
    EXPECT_EQ(ReadAll(s), before);
    EXPECT_EQ(Folder(), (std::set<std::string>{"c.sdf", "c.tsd"}));
}

// A file that holds fewer bursts than its header announces is reported
// as cut short and not converted: no text copy with its unread samples
// written as missing. One that holds none writes nothing either: 32767
// bursts of half a million samples announced by 512 bytes would make
// gigabytes.
TEST_F(BinaryFilesTest, SdfToTsdWritesOnlyTheBurstsTheFileHolds) {
    const std::string s = WriteSdf("short.sdf", 4);
    fs::resize_file(s, 512 + 2 * 22 + 10); // two whole blocks and part of the third
    const std::string t = tmp.Path("short.tsd");
    EXPECT_FALSE(ConvertSDFToTSD(s, t, sdf));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
    EXPECT_NE(prompter.shown[0].text.find("ファイルが途中で切れています"), std::string::npos)
        << prompter.shown[0].text;
    EXPECT_FALSE(fs::exists(t));

    testfiles::Series hostile;
    hostile.Start = core::EncodeDateTime(2022, 1, 1);
    hostile.NS = 524288;
    hostile.Iteration = 32767;
    hostile.BurstUnit = 4;
    hostile.Items = {"p"};
    hostile.A = {1};
    testfiles::WriteSeriesHeader(tmp.Path("hostile.sdf"), hostile);
    ASSERT_EQ(fs::file_size(tmp.Path("hostile.sdf")), 512u);
    prompter.shown.clear();
    EXPECT_FALSE(ConvertSDFToTSD(tmp.Path("hostile.sdf"), tmp.Path("hostile.tsd"), sdf));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
    EXPECT_NE(prompter.shown[0].text.find("ファイルが途中で切れています"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.Path("hostile.tsd")));
}

TEST_F(BinaryFilesTest, UnknownAndTinyFilesAreReportedAndTheBatchGoesOn) {
    WriteAll(tmp.Path("tiny.drf"), "DRF1 Ver.3");
    WriteAll(tmp.Path("text.txt"), std::string(80, 'x'));
    WriteAll(tmp.Path("d.drf"), Drf1(1, 1, 3, 20, 0.5f));
    EXPECT_EQ(ConvertToSDF({tmp.Path("tiny.drf"), tmp.Path("text.txt"), tmp.Path("d.drf")}, sdf), 1);
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(prompter.shown[k].type, core::MsgType::Warning);
        EXPECT_EQ(prompter.shown[k].text.find(kMsgUnknownKind), 0u);
    }
    EXPECT_EQ(prompter.shown[2].text, "出力ファイルに1バーストを保存しました。\n" + tmp.Path("d.sdf"));
    EXPECT_TRUE(fs::exists(tmp.Path("d.sdf")));
}

// Every kind of source converted whole, with an older file of the output's
// name beside it: one box names the output, its bursts and the file it
// replaced; a source with no older output says only what it wrote, and an
// SDF file whose header is rewritten in place is no older file replaced.
TEST_F(BinaryFilesTest, AWholeConversionSaysWhatItWroteOverWhichFile) {
    WriteAll(tmp.Path("a.addc"), Addc("2003/07/01", 3, 6, 20));
    WriteAll(tmp.Path("d.drf"), Drf1(4, 4, 3, 20, 0.5f));
    WriteAll(tmp.Path("fresh.drf"), Drf1(2, 2, 3, 20, 0.5f));
    ASSERT_TRUE(ConvertSDFToTSD(WriteSdf("twin.sdf", 3), tmp.Path("t.tsd"), sdf));
    const std::string self = WriteSdf("self.sdf", 2);
    struct Case {
        const char* name;
        std::string source, output;
        int bursts;
        bool older;
        std::string own = {}; // the command's own words before it
    };
    const Case cases[] = {
        {"ADDC", tmp.Path("a.addc"), tmp.Path("a.sdf"), 1, true},
        {"DRF1", tmp.Path("d.drf"), tmp.Path("d.sdf"), 4, true},
        {"DRF1, no older output", tmp.Path("fresh.drf"), tmp.Path("fresh.sdf"), 2, false},
        {"TSD", tmp.Path("t.tsd"), tmp.Path("t.sdf"), 3, true},
        {"SDF onto itself", self, self, 2, false, "ヘッダーを書き換えました。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.older) WriteAll(c.output, "older");
        prompter.shown.clear();
        ASSERT_EQ(ConvertToSDF({c.source}, sdf), 1);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Information);
        EXPECT_EQ(prompter.shown[0].text,
                  c.own + "出力ファイルに" + std::to_string(c.bursts) + "バーストを保存しました" +
                      (c.older ? "（同名の以前のファイルを置き換えました）" : "") + "。\n" + c.output);
        core::SDFdata back;
        ASSERT_TRUE(back.ExecLoadHeader(c.output));
        EXPECT_EQ(back.Iteration, c.bursts);
    }
}

// Several files: the header dialogs follow one another, and one box at the
// end names every output.
TEST_F(BinaryFilesTest, SeveralFilesAreToldInOneBoxAtTheEnd) {
    WriteAll(tmp.Path("a.addc"), Addc("2003/07/01", 3, 6, 20));
    WriteAll(tmp.Path("d.drf"), Drf1(3, 3, 3, 20, 0.5f));
    WriteAll(tmp.Path("d.sdf"), "older");
    ASSERT_TRUE(ConvertSDFToTSD(WriteSdf("twin.sdf", 2), tmp.Path("t.tsd"), sdf));
    prompter.shown.clear();
    EXPECT_EQ(ConvertToSDF({tmp.Path("a.addc"), tmp.Path("d.drf"), tmp.Path("t.tsd")}, sdf), 3);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Information);
    EXPECT_EQ(prompter.shown[0].text,
              "出力ファイルに1バーストを保存しました。\n" + tmp.Path("a.sdf") +
                  "\n出力ファイルに3バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                  tmp.Path("d.sdf") + "\n出力ファイルに2バーストを保存しました。\n" + tmp.Path("t.sdf"));
}

TEST(EditFilesTest, SkipGoesOnCancelEnds) {
    std::vector<std::string> seen;
    const std::vector<int> answers{core::mrIgnore, core::mrOk, core::mrCancel, core::mrOk};
    const int edited = EditFiles({"a", "b", "c", "d"}, [&](const std::string& f, int id, int n) {
        seen.push_back(f + std::to_string(id) + "/" + std::to_string(n));
        return answers[seen.size() - 1];
    });
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1/4", "b2/4", "c3/4"}));
}

TEST_F(BinaryFilesTest, HeadersOfManyFilesShowTheirPlace) {
    const std::string a = WriteSdf("h1.sdf", 1), b = WriteSdf("h2.sdf", 2);
    std::vector<std::string> status;
    ShowHeaders({a, b}, sdf, [&](const std::string& s) { status.push_back(s); });
    EXPECT_EQ(status,
              (std::vector<std::string>{"ただ今1/2のファイルの処理中", "ただ今2/2のファイルの処理中", ""}));
    EXPECT_EQ(sdf.Iteration, 2);

    // A file cut short is told before its header is shown.
    fs::resize_file(b, fs::file_size(b) - 1);
    prompter.shown.clear();
    ShowHeaders({b}, sdf, {});
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(b, 2, 1));

    // An old-format one too, once, before the question about its update.
    const std::string c = WriteSdf("h3.sdf", 5);
    testfiles::RewriteAsVersion3(c, 512 + 2 * 256 + 10);
    prompter.shown.clear();
    ShowHeaders({c}, sdf, {});
    ASSERT_GE(prompter.shown.size(), 2u);
    // Two samples of burst 3 are there.
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(c, 5, 2, 2));
    EXPECT_EQ(prompter.shown[1].text, "データの形式が旧式です。更新してよろしいですか。\n" + c);
    EXPECT_EQ(std::count_if(prompter.shown.begin(), prompter.shown.end(),
                            [&](const auto& m) {
                                return m.text.find(core::CutShortText(c, 5, 2, 2)) != std::string::npos ||
                                       m.text.find(core::CutShortText(c, 5, 2)) != std::string::npos;
                            }),
              1);
}

// The header dialog as a user who edits the comment and, when `save`, answers
// Yes to keeping it: the header is rewritten in place (a failure told as the
// dialog tells it). `meanwhile` runs while the dialog is open.
struct EditingHeaderDialog : core::HeaderDialog {
    core::SDFdata& sdf;
    bool save;
    std::function<void()> meanwhile;
    EditingHeaderDialog(core::SDFdata& s, bool sv) : sdf(s), save(sv) {}
    bool LoadHeader(std::string& FL) override {
        sdf.SetHeaderDialog(nullptr);
        const bool ok = sdf.LoadHeader(FL);
        sdf.SetHeaderDialog(this);
        if (meanwhile) meanwhile();
        sdf.Comment = "edited";
        sdf.isChanged = true;
        if (ok && save) {
            sdf.isChanged = sdf.ReplaceSDFHeader(sdf.SDFfile);
            if (!sdf.isChanged)
                sdf.Prompt().MessageDlg(sdf.HeaderWriteFailure(sdf.SDFfile), core::MsgType::Error,
                                        core::Buttons::Ok);
        }
        return ok;
    }
    int SaveHeader(core::TFileKind) override {
        if (meanwhile) meanwhile();
        sdf.SaveFileName = sdf.EditFileName;
        return core::mrOk;
    }
};

// Another program copies a file over the one whose header is open in the
// header view or in the SDF conversion onto itself (`cp other.sdf
// file.sdf`, at the same size or another): the header held is not written
// onto it. The failure is told once naming the file, nothing claims a header
// rewritten, and the file stays as the other program wrote it.
TEST_F(BinaryFilesTest, AHeaderHeldIsNotWrittenOntoAFileAnotherProgramRewrote) {
    for (const bool conversion : {false, true}) {
        for (const int otherBursts : {2, 3}) {
            SCOPED_TRACE(std::string(conversion ? "conversion onto itself" : "header view") + ", " +
                         std::to_string(otherBursts) + " bursts");
            const std::string f = WriteSdf("held.sdf", 2);
            const std::string theirs = ReadAll(WriteSdf("other.sdf", otherBursts));
            fs::remove(tmp.Path("other.sdf"));
            EditingHeaderDialog dialog(sdf, true);
            dialog.meanwhile = [&] {
                // Another header (its start time a little later), at the
                // same size or another.
                std::string bytes = theirs;
                bytes[230] = static_cast<char>(bytes[230] + 1);
                testfiles::WriteAll(f, bytes);
                dialog.meanwhile = {};
            };
            sdf.SetHeaderDialog(&dialog);
            prompter.shown.clear();
            if (conversion) {
                EXPECT_EQ(ConvertToSDF({f}, sdf), 0);
            } else {
                ShowHeaders({f}, sdf, {});
            }
            sdf.SetHeaderDialog(nullptr);
            ASSERT_EQ(prompter.shown.size(), 1u);
            const std::string said = prompter.shown[0].text;
            EXPECT_EQ(said,
                      "ファイルに書き込めませんでした。\n" + f +
                          "\nファイルが読込み後に書き換えられたため、読み込んだヘッダーは書き込みません。");
            std::string bytes = theirs;
            bytes[230] = static_cast<char>(bytes[230] + 1);
            EXPECT_EQ(ReadAll(f), bytes);
            EXPECT_EQ(Folder(), std::set<std::string>{"held.sdf"});
            fs::remove(f);
        }
    }
}

// A header saved from the header tool is told with the file rewritten and
// the bursts it holds; a header only looked at is told nothing.
TEST_F(BinaryFilesTest, AHeaderSavedInPlaceIsToldWithTheFileRewritten) {
    const struct {
        const char* name;
        bool cut, save;
        std::vector<std::string> said; // after the file's name
    } cases[] = {
        {"whole, saved",
         false,
         true,
         {"ヘッダーを書き換えました。\n出力ファイルに2バーストを保存しました。\n"}},
        {"whole, looked at", false, false, {}},
        {"cut, saved",
         true,
         true,
         {"",
          "ヘッダーを書き換えました。\n出力ファイルには2バーストのうち初めの1バーストを保存しました。\n"}},
        {"cut, looked at", true, false, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = WriteSdf("hd.sdf", 2);
        if (c.cut) fs::resize_file(f, fs::file_size(f) - 1);
        const auto size = fs::file_size(f);
        EditingHeaderDialog dialog(sdf, c.save);
        sdf.SetHeaderDialog(&dialog);
        prompter.shown.clear();
        ShowHeaders({f}, sdf, {});
        sdf.SetHeaderDialog(nullptr);
        ASSERT_EQ(prompter.shown.size(), c.said.size());
        for (std::size_t k = 0; k < c.said.size(); ++k) {
            // The cut is told first, in its own words.
            EXPECT_EQ(prompter.shown[k].text,
                      c.said[k].empty() ? core::CutShortText(f, 2, 1) : c.said[k] + f);
            EXPECT_EQ(prompter.shown[k].type, c.cut ? core::MsgType::Warning : core::MsgType::Information);
        }
        EXPECT_EQ(fs::file_size(f), size) << "the data changed";
    }
}

} // namespace
