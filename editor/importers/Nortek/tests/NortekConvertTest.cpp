// Vector and Vectrino exports converted through the importers and read back.
#include "editor/importers/Nortek/NortekConvert.h"

#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/TestFiles.h"
#include "editor/importers/Nortek/Nortek.h"
#include "editor/importers/Nortek/tests/NortekFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace {

using namespace nortek;
using namespace nortektest;
using testfiles::TempDir;
using testfiles::WriteAll;

class VectorConvert : public ::testing::Test {
  protected:
    void SetUp() override {
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
        sdf.isAutoMode = true;
        hdr = tmp.Path("V01.hdr");
        WriteAll(hdr, VectorHdr());
        WriteAll(tmp.Path("V01.sen"), "7 1 2022 9 0 0 20.0\n7 1 2022 9 0 2 21.0\n7 1 2022 9 0 10 99\n"
                                      "7 1 2022 9 1 1 10.0\n7 1 2022 9 1 3 10.5\n7 1 2022 9 1 30 99\n");
    }
    core::SDFdata ReadBack() {
        core::SDFdata r;
        EXPECT_TRUE(r.ExecLoadHeader(tmp.Path("V01.sdf")));
        r.SDFfile = tmp.Path("V01.sdf");
        return r;
    }
    TempDir tmp{"nortek_conv"};
    std::string hdr;
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
};

TEST_F(VectorConvert, CompleteBurstsWithTemperatureCorrelationAndRotation) {
    std::string d;
    for (int e = 1; e <= 4; ++e)
        d += DataLine(e, 0.1, 0.2, 0.3, e == 2 ? 30 : 90);
    for (int e = 1; e <= 4; ++e)
        d += DataLine(e, 0.4, 0.5, 0.6);
    for (int e = 1; e <= 2; ++e)
        d += DataLine(e, 0.7, 0.8, 0.9); // ends mid-burst
    WriteAll(tmp.Path("V01.dat"), d);

    VectorImporter imp(sdf, prompter);
    imp.Declination = [] { return 90.0; };
    imp.LoadHeader(hdr);
    EXPECT_EQ(imp.Header().Iteration, 3);
    EXPECT_TRUE(imp.Options.TransVel);
    const auto out = imp.Next();
    ASSERT_TRUE(out.confirmed);
    // The burst the data file ends inside is told before the header dialog.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, core::CutShortText(tmp.Path("V01.dat"), 3, 2) +
                                          "\n出力ファイルには3バーストのうち初めの2バーストを保存します。");
    EXPECT_EQ(out.burstsWritten, 2);
    core::SDFdata r = ReadBack();
    EXPECT_EQ(r.Iteration, 2); // the cut burst is dropped
    EXPECT_EQ(r.Nch, 7);       // velocities, pressure, correlations
    EXPECT_EQ(r.Nch2, 1);
    EXPECT_EQ(r.ChItem[0], "Veast");
    EXPECT_EQ(r.ChScale[0], "m/s");
    EXPECT_EQ(r.ChScale[3], "dbar");
    EXPECT_EQ(r.ChItem[7], "Temp");
    EXPECT_EQ(r.DT, 1);
    EXPECT_EQ(r.BurstInterval, 1);
    EXPECT_EQ(r.BurstInterUnit, 3);
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0][0], -200); // east = -north before, by 90 degrees
    EXPECT_EQ(r.DataInt[1][0], 100);
    EXPECT_EQ(r.DataInt[2][0], 300);
    EXPECT_EQ(r.DataInt[3][0], 5000);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(r.DataInt[c][1], core::ErrCode) << c; // one low correlation, ENU
    EXPECT_EQ(r.DataInt[5][1], 30);
    EXPECT_EQ(r.DataInt2[0], 2050); // mean of 20.0 and 21.0
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt2[0], 1025);
}

// A line that does not convert ends the conversion with one message: the
// data file and its line, and what was written: the bursts completed
// before it (one of the three estimated), replacing an older output or not.
// A data file without a whole burst is told so before anything is asked and
// not converted: an older output stays.
TEST_F(VectorConvert, LineErrorKeepsTheCompleteBurstsAndSaysWhatWasWritten) {
    const std::string out = tmp.Path("V01.sdf");
    std::string whole;
    for (int e = 1; e <= 4; ++e)
        whole += DataLine(e, 0.1, 0.2, 0.3);
    const struct {
        std::string data;
        bool older;
        int line; // the data file's line
        int kept; // bursts written
    } cases[] = {
        {whole + "1 1 0.1 x 0.3 100 101 102 20.5 21.0 21.5 90 90 90 10.000\r\n", true, 5, 1},
        {whole + "1 1 0.1 x 0.3 100 101 102 20.5 21.0 21.5 90 90 90 10.000\r\n", false, 5, 1},
        {DataLine(0, 0.1, 0.2, 0.3), true, 1, 0}, // an ensemble number of 0
        // A line of megabytes: refused at its line, not held.
        {whole + "1 1 0.1 " + std::string(2 << 20, '7') +
             " 0.3 100 101 102 20.5 21.0 21.5 90 90 90 10.000\r\n",
         true, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + (c.older ? " older" : " none"));
        WriteAll(tmp.Path("V01.dat"), c.data);
        std::filesystem::remove(out);
        if (c.older) WriteAll(out, "older output");
        prompter.shown.clear();
        VectorImporter imp(sdf, prompter);
        imp.LoadHeader(hdr);
        std::string said;
        try {
            (void)imp.Next();
            if (c.kept > 0) ADD_FAILURE() << "converted";
        } catch (const core::FormatError& e) {
            said = e.what();
        }
        // The file holds fewer whole bursts than announced: told first.
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string& ahead = prompter.shown[0].text;
        EXPECT_EQ(ahead.rfind(core::CutShortText(tmp.Path("V01.dat"), 3, c.kept) + "\n", 0), 0u) << ahead;
        const std::string wrong = tmp.Path("V01.dat") + "の" + std::to_string(c.line) +
                                  "行\nのデータ変換でエラーが発生しました。\n変換を中止します。";
        if (c.kept > 0) {
            EXPECT_EQ(said, wrong + "\n" + core::PartialOutputMessage(out, c.kept, 3, c.older));
            EXPECT_EQ(ReadBack().Iteration, c.kept);
        } else {
            // No whole burst: nothing is converted, the header dialog never
            // comes, and the older output stays.
            core::SourceReport nothing;
            nothing.Output = out;
            EXPECT_EQ(said, "");
            EXPECT_NE(ahead.find(core::SourceOutputText(nothing)), std::string::npos) << ahead;
            EXPECT_EQ(testfiles::ReadAll(out), "older output");
        }
    }
}

// A sensor line that does not convert is told in the sensor file's own
// line count, naming that file alone.
TEST_F(VectorConvert, ASensorLineErrorNamesTheSensorFileAndItsLine) {
    std::string d;
    for (int e = 1; e <= 4; ++e)
        d += DataLine(e, 0.1, 0.2, 0.3);
    WriteAll(tmp.Path("V01.dat"), d + d + d);
    WriteAll(tmp.Path("V01.sen"), "7 1 2022 9 0 0 20.0\n7 1 2022 9 0 x 21.0\n");
    VectorImporter imp(sdf, prompter);
    imp.LoadHeader(hdr);
    std::string said;
    try {
        (void)imp.Next();
        ADD_FAILURE() << "converted";
    } catch (const core::FormatError& e) {
        said = e.what();
    }
    core::SourceReport nothing;
    nothing.Output = tmp.Path("V01.sdf");
    EXPECT_EQ(said, tmp.Path("V01.sen") +
                        "の2行\nのデータ変換でエラーが発生しました。\n変換を中止します。\n" +
                        core::SourceOutputText(nothing));
}

// A data file that ends after 6 of the 12 lines its header announces (three
// bursts of four), or inside its last line: the cut is told before the
// header dialog with what the output is to hold, the one whole burst is
// written and the report says so against the three announced.
TEST_F(VectorConvert, DataEndingEarlyIsToldAgainstTheAnnouncedBursts) {
    const std::string out = tmp.Path("V01.sdf");
    std::string six;
    for (int e = 1; e <= 6; ++e)
        six += DataLine((e - 1) % 4 + 1, 0.1, 0.2, 0.3);
    for (const std::string& data : {six, six.substr(0, six.size() - 5)}) {
        WriteAll(tmp.Path("V01.dat"), data);
        WriteAll(out, "older output");
        prompter.shown.clear();
        VectorImporter imp(sdf, prompter);
        imp.LoadHeader(hdr);
        struct Noting : core::HeaderDialog {
            core::SDFdata& sdf;
            const core::ScriptedPrompter& p;
            std::size_t toldBefore = SIZE_MAX;
            Noting(core::SDFdata& s, const core::ScriptedPrompter& q) : sdf(s), p(q) {}
            bool LoadHeader(std::string&) override { return false; }
            int SaveHeader(core::TFileKind kd) override {
                toldBefore = p.shown.size();
                sdf.SetHeaderDialog(nullptr);
                const int r = sdf.SaveHeader(kd);
                sdf.SetHeaderDialog(this);
                return r;
            }
        } dialog(sdf, prompter);
        sdf.SetHeaderDialog(&dialog);
        const importers::ImportOutcome o = imp.Next();
        sdf.SetHeaderDialog(nullptr);
        EXPECT_EQ(dialog.toldBefore, 1u);
        ASSERT_EQ(prompter.shown.size(), 1u);
        const std::string& ahead = prompter.shown[0].text;
        EXPECT_NE(ahead.find("ファイルが途中で切れています。"), std::string::npos) << ahead;
        EXPECT_NE(ahead.find(tmp.Path("V01.dat")), std::string::npos) << ahead;
        EXPECT_NE(ahead.find("出力ファイルには3バーストのうち初めの1バーストを保存します。"),
                  std::string::npos)
            << ahead;
        EXPECT_EQ(o.burstsWritten, 1);
        EXPECT_FALSE(o.report.Whole());
        EXPECT_EQ(o.report.Announced, 3);
        EXPECT_EQ(o.report.Held, 1);
        EXPECT_EQ(o.report.Source, tmp.Path("V01.dat")); // the file that ends early, not the header
        EXPECT_NE(core::SourceReportText(o.report).find(core::PartialOutputMessage(out, 1, 3, true)),
                  std::string::npos)
            << core::SourceReportText(o.report);
        EXPECT_EQ(ReadBack().Iteration, 1);
    }
}

// An export whose files a user renamed (ren*.hdr, .dat, .sen) while its
// header still names V01.dat and V01.sen: the columns are those the header
// describes, so a whole record of 3 or 6 bursts converts whole, and one cut
// at a burst's end or inside a burst is told before the header dialog with
// the bursts that the output then holds and the end's words say.
TEST_F(VectorConvert, RenamedExportReadsTheColumnsItsHeaderDescribes) {
    const struct {
        int bursts; // recorded, as the header's times count them
        int lines;  // data lines the data file keeps, four a burst
        int whole;  // bursts held whole
    } cases[] = {
        {3, 12, 3}, {3, 8, 2}, {3, 10, 2}, {6, 24, 6}, {6, 20, 5}, {6, 14, 3},
    };
    for (const auto& c : cases) {
        const std::string base = tmp.Path("ren" + std::to_string(c.bursts) + "_" + std::to_string(c.lines));
        SCOPED_TRACE(base);
        WriteAll(base + ".hdr",
                 VectorHdr("ENU", "1.27", "01.07.2022 09:0" + std::to_string(c.bursts - 1) + ":00"));
        std::string sen, dat;
        for (int b = 0; b < c.bursts; ++b)
            sen += "7 1 2022 9 " + std::to_string(b) + " 1 " + std::to_string(10 + b) + ".0\n";
        for (int l = 0; l < c.lines; ++l)
            dat += DataLine(l % 4 + 1, 0.001 * (l + 1), 0.2, 0.3);
        WriteAll(base + ".sen", sen);
        WriteAll(base + ".dat", dat);
        prompter.shown.clear();
        VectorImporter imp(sdf, prompter);
        imp.LoadHeader(base + ".hdr");
        EXPECT_EQ(imp.Header().Iteration, c.bursts);
        imp.Options.TransVel = false;
        const importers::ImportOutcome out = imp.Next();
        ASSERT_TRUE(out.confirmed);
        EXPECT_EQ(out.burstsWritten, c.whole);
        EXPECT_EQ(out.report.Written, c.whole);
        EXPECT_EQ(out.report.Held, c.whole);
        EXPECT_EQ(out.report.Announced, c.bursts);
        core::SDFdata r;
        ASSERT_TRUE(r.ExecLoadHeader(base + ".sdf"));
        r.SDFfile = base + ".sdf";
        ASSERT_EQ(r.Iteration, c.whole);
        for (int b = 0; b < c.whole; ++b) {
            ASSERT_TRUE(r.LoadSDFData(b));
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(r.DataInt[0][k], 4 * b + k + 1) << b << " " << k; // east, not the burst counter
            EXPECT_EQ(r.DataInt[1][0], 200);
            EXPECT_EQ(r.DataInt[3][0], 5000); // pressure, 10 dbar
            EXPECT_EQ(r.DataInt[4][0], 90);   // the first correlation
            EXPECT_EQ(r.DataInt2[0], 100 * (10 + b));
        }
        if (c.whole == c.bursts) {
            EXPECT_TRUE(out.report.Whole());
            EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
            continue;
        }
        // The plan before the dialog and the end's words give the bursts written.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, core::CutShortText(base + ".dat", c.bursts, c.whole) +
                                              "\n出力ファイルには" + std::to_string(c.bursts) +
                                              "バーストのうち初めの" + std::to_string(c.whole) +
                                              "バーストを保存します。");
        EXPECT_EQ(core::SourceReportText(out.report),
                  core::CutShortText(base + ".dat", c.bursts, c.whole) + "\n" +
                      core::PartialOutputMessage(base + ".sdf", c.whole, c.bursts, false));
    }
}

// A header that does not describe the files beside it is refused as it is
// read, naming it and the file: no line naming a data file, a description
// without the ensemble counter, a sensor file's without the temperature. A
// column only the options read (the SNR) is asked for at "次へ", before the
// header dialog: nothing is written, an older output stays.
TEST_F(VectorConvert, AHeaderThatDoesNotDescribeItsFilesIsRefusedNamingBoth) {
    const std::string whole = VectorHdr();
    const auto without = [&](const std::string& text, const std::string& by = {}) {
        std::string h = whole;
        h.replace(h.find(text), text.size(), by);
        return h;
    };
    const std::string dat = tmp.Path("V01.dat"), sen = tmp.Path("V01.sen");
    const struct {
        std::string header;
        std::string said;
    } cases[] = {
        {without("Data file format (V01.dat)\r\n"),
         "ヘッダファイルにデータファイルの列の説明がありません。変換できません。\nヘッダファイル: " + hdr +
             "\nデータファイル: " + dat},
        {without("Ensemble counter", "Ensemble"),
         "ヘッダファイルにデータファイルの列「Ensemble counter」の説明がありません。変換できません。\nヘッダ"
         "ファイル: " +
             hdr + "\nデータファイル: " + dat},
        {without("Temperature"), "ヘッダファイルにセンサーファイルの列「Temperature」の説明がありません。変換"
                                 "できません。\nヘッダファイ"
                                 "ル: " +
                                     hdr + "\nセンサーファイル: " + sen},
    };
    WriteAll(dat, DataLine(1, 0.1, 0.2, 0.3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        WriteAll(hdr, c.header);
        VectorImporter imp(sdf, prompter);
        try {
            imp.LoadHeader(hdr);
            ADD_FAILURE() << "read";
        } catch (const core::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.said);
        }
    }

    std::string noSnr = whole;
    for (const char* beam : {"SNR (Beam1)", "SNR (Beam2)", "SNR (Beam3)"})
        noSnr.replace(noSnr.find(beam), std::string(beam).size(), "Spare");
    WriteAll(hdr, noSnr);
    WriteAll(tmp.Path("V01.sdf"), "older output");
    prompter.shown.clear();
    VectorImporter imp(sdf, prompter);
    imp.LoadHeader(hdr);
    imp.Options.SNR = true;
    try {
        (void)imp.Next();
        ADD_FAILURE() << "converted";
    } catch (const core::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "ヘッダファイルにデータファイルの列「SNR "
                                         "(Beam1)」の説明がありません。変換できません。\nヘッダファイ"
                                         "ル: " +
                                             hdr + "\nデータファイル: " + dat);
    }
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(testfiles::ReadAll(tmp.Path("V01.sdf")), "older output");
}

// A sensor record of one line a burst: the line past one burst's window is
// the next burst's first, not lost, so every burst has its temperature.
TEST_F(VectorConvert, SensorLineEndingAWindowCountsForTheNextBurst) {
    WriteAll(tmp.Path("V01.sen"), "7 1 2022 9 0 0 20.0\n7 1 2022 9 1 0 21.0\n7 1 2022 9 2 0 22.0\n");
    std::string d;
    for (int e = 0; e < 12; ++e)
        d += DataLine(e % 4 + 1, 0.1, 0.2, 0.3);
    WriteAll(tmp.Path("V01.dat"), d);
    VectorImporter imp(sdf, prompter);
    imp.LoadHeader(hdr);
    const auto out = imp.Next();
    EXPECT_EQ(out.burstsWritten, 3);
    EXPECT_TRUE(out.report.Whole());
    core::SDFdata r = ReadBack();
    ASSERT_EQ(r.Iteration, 3);
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(r.LoadSDFData(b));
        EXPECT_EQ(r.DataInt2[0], 2000 + 100 * b) << b;
    }
}

TEST_F(VectorConvert, BeamCorrelationsEqualThresholdMissingComponentAndNoBed) {
    WriteAll(hdr, VectorHdr("Beam", "1.30"));
    // One profile pair per burst; the first profile never falls after a rise.
    WriteAll(tmp.Path("V01.pck"), "1 170 1 1 1\n2 180 2 2 2\n1 170 1 1 1\n2 180 5 5 5\n3 190 1 1 1\n");
    std::string d = DataLine(1, 0.1, 0.2, 0.3, 30) + DataLine(2, 0.1, 0.2, 0.3, 38);
    d += "1 3 4e38 0.2 0.3 100 101 102 20.5 21.0 21.5 90 90 90 10.000\r\n" + DataLine(4, 0.1, 0.2, 0.3);
    WriteAll(tmp.Path("V01.dat"), d);
    VectorImporter imp(sdf, prompter);
    imp.LoadHeader(hdr);
    EXPECT_FALSE(imp.Header().FLpck.empty());
    EXPECT_DOUBLE_EQ(imp.Options.CorrThreshold, 38.0);
    EXPECT_FALSE(imp.Options.TransVel); // Beam: no rotation
    imp.Options.BottomDist = true;
    (void)imp.Next();
    // One burst of the three the header estimates: told before the dialog, nothing else.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.rfind(core::CutShortText(tmp.Path("V01.dat"), 3, 1), 0), 0u);
    core::SDFdata r = ReadBack();
    EXPECT_EQ(r.ChItem[0], "Vel_Beam1");
    EXPECT_EQ(r.Nch2, 2);
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0][0], 100); // only the low beam is missing
    EXPECT_EQ(r.DataInt[1][0], core::ErrCode);
    EXPECT_EQ(r.DataInt[2][0], 300);
    EXPECT_EQ(r.DataInt[1][1], 200);           // equal to the threshold: kept
    EXPECT_EQ(r.DataInt[0][2], core::ErrCode); // missing in the file
    EXPECT_EQ(r.DataInt[1][2], 200);
    EXPECT_EQ(r.DataInt2[1], core::ErrCode); // no bed detected
}

// Counts a damaged header claims: far-apart dates give a burst count no
// SDF file holds (refused, not overflowed), and a burst longer than the data
// file could hold is refused before its memory is set aside.
TEST_F(VectorConvert, HeaderCountsBeyondTheDataAreRefused) {
    WriteAll(tmp.Path("V01.dat"), DataLine(1, 0.1, 0.2, 0.3) + DataLine(2, 0.1, 0.2, 0.3));
    std::string far = VectorHdr();
    far.replace(far.find("01.07.2022 09:02:00"), 19, "01.07.9999 09:02:00");
    WriteAll(hdr, far);
    VectorImporter imp(sdf, prompter);
    imp.LoadHeader(hdr);
    EXPECT_GT(imp.Header().Iteration, INT16_MAX);
    EXPECT_THROW((void)imp.Next(), core::RangeError);

    std::string huge = VectorHdr();
    huge.replace(huge.find("Samples per burst") + 38, 1, "100000000");
    WriteAll(hdr, huge);
    imp.LoadHeader(hdr);
    testfiles::MemoryBudget budget(32u << 20);
    try {
        (void)imp.Next();
        ADD_FAILURE() << "converted";
    } catch (const core::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("ファイルが壊れています"), std::string::npos) << e.what();
    }
    EXPECT_LT(budget.Peak(), 32u << 20);
    EXPECT_FALSE(std::filesystem::exists(tmp.Path("V01.sdf")));
}

// A sample number no counter reaches (3.3e42) ends the probe checks where
// it stands instead of being converted to an integer it does not fit.
TEST_F(VectorConvert, AnImpossibleSampleNumberEndsTheProbeChecks) {
    const std::string pck = tmp.Path("V01.pck");
    WriteAll(pck, "1 170 1 1 1\n2 180 2 2 2\n3.3e42 170 1 1 1\n1 180 5 5 5\n2 190 1 1 1\n");
    const auto profiles = ReadProfiles(pck);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].X.size(), 2u);
}

TEST_F(VectorConvert, MissingComponentIsNotRotated) {
    WriteAll(tmp.Path("V01.dat"), "1 1 4e38 0.2 0.3 100 101 102 20.5 21.0 21.5 90 90 90 10.000\r\n" +
                                      DataLine(2, 0.1, 0.2, 0.3) + DataLine(3, 0.1, 0.2, 0.3) +
                                      DataLine(4, 0.1, 0.2, 0.3));
    VectorImporter imp(sdf, prompter);
    imp.Declination = [] { return 90.0; };
    imp.LoadHeader(hdr);
    imp.Options.CorrThresholdOn = false;
    (void)imp.Next();
    core::SDFdata r = ReadBack();
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0][0], core::ErrCode);
    EXPECT_EQ(r.DataInt[1][0], 200); // unrotated
    EXPECT_EQ(r.DataInt[0][1], -200);
}

TEST(VectrinoConvert, ExtraLinesWarnedShortFileTailMissing) {
    TempDir tmp("vectrino_conv");
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    sdf.isAutoMode = true;
    WriteAll(tmp.Path("T.hdr"), VectrinoHdr());
    WriteAll(tmp.Path("T.dat"),
             "0.00 0.012 80 15.5\n0.04 -0.020 81 16.0\n0.08 0.1 82 17\n0.12 9 9 9\n0.16 9 9 9\n");
    VectrinoImporter imp(sdf, prompter);
    imp.LoadHeader(tmp.Path("T.hdr"));
    ASSERT_EQ(imp.Items.size(), 3u);
    for (auto& i : imp.Items)
        i.Checked = true;
    (void)imp.Next();
    ASSERT_EQ(prompter.shown.size(), 1u); // one warning for both extra lines
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
    EXPECT_EQ(prompter.shown[0].text,
              "データファイルの 4 行目以降はサンプル数 3 を超えるため読み込みません。\n" + tmp.Path("T.dat"));
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(tmp.Path("T.sdf")));
    r.SDFfile = tmp.Path("T.sdf");
    EXPECT_EQ(r.Nch, 3);
    EXPECT_EQ(r.ChItem[0], "Velx");
    EXPECT_EQ(r.ChScale[0], "m/s");
    EXPECT_FLOAT_EQ(r.A[0], 0.001f);
    EXPECT_FLOAT_EQ(r.A[2], 0.1f);
    EXPECT_EQ(r.DT, 40);
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0], (std::vector<int16_t>{12, -20, 100}));
    EXPECT_EQ(r.DataInt[2], (std::vector<int16_t>{155, 160, 170}));

    // A short file: the tail is missing. A second file keeps the marks.
    prompter.shown.clear();
    WriteAll(tmp.Path("T.dat"), "0.00 0.012 80 15.5\n");
    imp.LoadHeader(tmp.Path("T.hdr"));
    EXPECT_TRUE(imp.Items[1].Checked);
    (void)imp.Next();
    // Told before the header dialog, with what the output is to hold.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              core::CutShortText(tmp.Path("T.dat"), 1, 0) +
                  "\n出力ファイルには3サンプルのうち初めの1サンプルを保存し、残りを欠測値とします。");
    core::SDFdata s;
    ASSERT_TRUE(s.ExecLoadHeader(tmp.Path("T.sdf")));
    s.SDFfile = tmp.Path("T.sdf");
    ASSERT_TRUE(s.LoadSDFData(0));
    EXPECT_EQ(s.DataInt[1], (std::vector<int16_t>{80, core::ErrCode, core::ErrCode}));
}

// A data file without a line: nothing is written, an older output stays,
// and the report counts no burst held (never fewer than none).
TEST(VectrinoConvert, EmptyDataFileWritesNothingAndCountsNoBurst) {
    TempDir tmp("vectrino_empty");
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    sdf.isAutoMode = true;
    WriteAll(tmp.Path("T.hdr"), VectrinoHdr());
    WriteAll(tmp.Path("T.dat"), "");
    WriteAll(tmp.Path("T.sdf"), "older output");
    VectrinoImporter imp(sdf, prompter);
    imp.LoadHeader(tmp.Path("T.hdr"));
    for (auto& i : imp.Items)
        i.Checked = true;
    const importers::ImportOutcome out = imp.Next();
    EXPECT_EQ(out.report.Held, 0);
    EXPECT_FALSE(out.report.OutputWritten);
    // Told before anything is asked; no header dialog follows.
    EXPECT_FALSE(out.confirmed);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("ファイルにあるのは0バーストです。"), std::string::npos)
        << prompter.shown[0].text;
    EXPECT_NE(
        prompter.shown[0].text.find("出力ファイルは保存していません（同名の以前のファイルはそのままです）。"),
        std::string::npos)
        << prompter.shown[0].text;
    EXPECT_EQ(testfiles::ReadAll(tmp.Path("T.sdf")), "older output");
}

// The text of the error a field raises, as the conversion passes it on.
std::string ErrorOfField(const std::string& field) {
    try {
        core::StrToFloat(field);
    } catch (const core::Error& e) {
        return e.what();
    }
    return "(a number)";
}

// A line that does not convert ends the conversion with one message: the
// data file and the line, what was wrong in it, and what was written (the
// samples before the line, the rest missing), replacing an older output or
// not. With no sample before it nothing is written and an older output
// stays as it was.
TEST(VectrinoConvert, LineErrorKeepsTheSamplesBeforeAndSaysWhatWasWritten) {
    TempDir tmp("vectrino_line");
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    sdf.isAutoMode = true;
    const std::string hdr = tmp.Path("T.hdr"), dat = tmp.Path("T.dat"), out = tmp.Path("T.sdf");
    WriteAll(hdr, VectrinoHdr());
    const int16_t m = core::ErrCode;
    const struct {
        std::string data;
        bool older;
        int line;
        std::string what;          // the error of the field
        std::vector<int16_t> velx; // as written; empty: nothing written
    } cases[] = {
        {"0.00 0.012 80 15.5\n0.04 bad 81 16\n0.08 0.1 82 17\n", true, 2, ErrorOfField("bad"), {12, m, m}},
        {"0.00 0.012 80 15.5\n0.04 bad 81 16\n0.08 0.1 82 17\n", false, 2, ErrorOfField("bad"), {12, m, m}},
        {"0.00 0.012 80 15.5\n0.04 -0.020 81 16.0\n0.08 40 82 17\n", true, 3, "", {12, -20, m}}, // 16 bits
        {"0.00 x 80 15.5\n0.04 0.1 81 16\n", true, 1, ErrorOfField("x"), {}},
    };
    const std::string olderBytes = "older output";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + (c.older ? " older" : " none"));
        WriteAll(dat, c.data);
        std::filesystem::remove(out);
        if (c.older) WriteAll(out, olderBytes);
        prompter.shown.clear();
        VectrinoImporter imp(sdf, prompter);
        imp.LoadHeader(hdr);
        for (auto& i : imp.Items)
            i.Checked = true;
        std::string said;
        try {
            (void)imp.Next();
            ADD_FAILURE() << "converted";
        } catch (const core::Error& e) {
            said = e.what();
        }
        // A file of fewer lines than samples is told short before the dialog.
        const bool shortFile = std::count(c.data.begin(), c.data.end(), '\n') < 3;
        ASSERT_EQ(prompter.shown.size(), shortFile ? 1u : 0u);
        if (shortFile) {
            EXPECT_EQ(prompter.shown[0].text.rfind(core::CutShortText(dat, 1, 0), 0), 0u);
        }
        const std::string head =
            dat + "の" + std::to_string(c.line) + "行目のデータ変換でエラーが発生しました。\n";
        const std::string tail = "\n変換を中止します。";
        if (c.velx.empty()) {
            core::SourceReport nothing;
            nothing.Output = out;
            EXPECT_EQ(said, head + c.what + tail + "\n" + core::SourceOutputText(nothing));
            EXPECT_FALSE(imp.LastOutcome().keptPartial);
            EXPECT_EQ(testfiles::ReadAll(out), olderBytes);
            continue;
        }
        const int kept = c.line - 1;
        const std::string written = core::PartialSamplesMessage(out, kept, 3, c.older);
        if (c.what.empty()) { // the range error's own text between
            EXPECT_EQ(said.substr(0, head.size()), head);
            EXPECT_NE(said.find(tail + "\n" + written), std::string::npos) << said;
            EXPECT_EQ(said.substr(said.size() - written.size()), written);
        } else {
            EXPECT_EQ(said, head + c.what + tail + "\n" + written);
        }
        EXPECT_TRUE(imp.LastOutcome().keptPartial);
        EXPECT_EQ(imp.LastOutcome().replacedOlder, c.older);
        core::SDFdata r;
        ASSERT_TRUE(r.ExecLoadHeader(out));
        r.SDFfile = out;
        EXPECT_EQ(r.Iteration, 1);
        ASSERT_TRUE(r.LoadSDFData(0));
        EXPECT_EQ(r.DataInt[0], c.velx);
    }
}

} // namespace
