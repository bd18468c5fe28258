/*
 * Exercises TTableImporter from preview to written output. LoadFileToGrid builds the preview,
 * Convert turns a TTableDialog into samples in the fixture's SDFdata, and WriteOutput saves them
 * and reports. Also covered: placement by time stamps, the start time taken from the input,
 * worksheets, and the analysis program's policy in the OlderImport cases. The fixture builds each
 * dialog from a preview, the way the dialog is filled on screen, and answers No to questions
 * unless a case scripts answers. Bursts beyond the first go to a temporary file ending ".$$$",
 * which TempFilesLeft looks for.
 */
#include "core/tables/TableImport.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/SourceReport.h"
#include "core/testing/TestFiles.h"
#include "core/testing/WindowProgress.h"
#include "core/workbook/Workbook.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace tables;
namespace fs = std::filesystem;

// Lines "<n>,<values...>" so that a shown row tells which line it came from.
std::string NumberedLines(int n) {
    // Line l reads "l,10*l", so column 0 holds the line's own number and any shown or converted
    // row tells which line it came from.
    std::string s;
    for (int l = 1; l <= n; ++l)
        s += std::to_string(l) + "," + std::to_string(l * 10) + "\r\n";
    return s;
}

class TableImport : public ::testing::Test {
  protected:
    // Members are built in declaration order, and importer is declared last. It is therefore
    // constructed after the sdf and prompter it is given.
    TableImport() : importer(sdf, prompter) { sdf.SetPrompter(&prompter); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string p = dir.Path(name);
        testfiles::WriteAll(p, text);
        return p;
    }
    // The dialog for the file: its preview's columns, start time, interval 1 s.
    TTableDialog Dialog(const std::string& path, TFileType kind = ftCSV) {
        importer.PresentFile = path;
        importer.FileType = kind;
        // The preview sets the importer's SkipRow, StepRow and LastRow, and its widest row sizes
        // the parameter columns. The dialog then copies those three values as texts.
        TPreview p = importer.LoadFileToGrid(false, "-32768");
        TTableDialog d;
        d.startTime = "2020/01/01 00:00:00";
        importer.FillParamColumns(d.columns, p.widest);
        d.skip = std::to_string(importer.SkipRow);
        d.step = std::to_string(importer.StepRow);
        d.last = std::to_string(importer.LastRow);
        return d;
    }
    std::vector<int16_t> Channel(int k) const {
        // Only the first NS samples are returned, so samples beyond the conversion never enter a
        // comparison.
        return std::vector<int16_t>(sdf.DataInt[k].begin(), sdf.DataInt[k].begin() + sdf.NS);
    }
    std::vector<std::string> QuestionsShown() const {
        std::vector<std::string> t;
        for (const auto& s : prompter.shown)
            t.push_back(s.text);
        return t;
    }
    bool TempFilesLeft() const {
        // Any file in the directory ending ".$$$" counts, whichever conversion left it.
        for (const auto& e : fs::directory_iterator(dir.dir))
            if (e.path().string().ends_with(".$$$")) return true;
        return false;
    }

    testfiles::TempDir dir{"tables"};
    core::ScriptedPrompter prompter{core::mrNo};
    core::SDFdata sdf;
    TTableImporter importer;
};

TEST_F(TableImport, PreviewSelectsRowsBySkipAndStepAndStopsAtTheLastLine) {
    const std::string f = Write("n.csv", NumberedLines(200));
    importer.PresentFile = f;
    importer.isItem[0] = false;
    const struct {
        int skip, step, last;
        std::vector<std::string> first;
        std::size_t shown;
    } cases[] = {
        {2, 3, -1, {"5", "8", "11"}, 66},
        {0, 1, -1, {"1", "2", "3"}, 101},
        {0, 1, 10, {"1", "2", "3"}, 10},
    };
    for (const auto& c : cases) {
        importer.SkipRow = c.skip;
        importer.StepRow = c.step;
        importer.LastRow = c.last;
        TPreview p = importer.LoadFileToGrid(false, "-32768");
        ASSERT_GE(p.rows.size(), 3u);
        EXPECT_EQ(p.rows.size(), c.shown) << c.skip << "/" << c.step;
        for (std::size_t r = 0; r < 3; ++r)
            EXPECT_EQ(p.rows[r][0], c.first[r]);
    }
}

TEST_F(TableImport, PreviewIsAsWideAsTheWidestRowAndShowsRawValues) {
    importer.PresentFile = Write("w.csv", "1,2,3\r\n1,2,3,4,5\r\n1,2,3,4\r\n");
    // The preview is as wide as its widest row, 5, even though the rows have 3, 5 and 4 fields.
    EXPECT_EQ(importer.LoadFileToGrid(false, "0").widest, 5);

    importer.PresentFile = Write("e.csv", "-999.0,12.5,abc\r\n-999,,x\r\n");
    importer.A[0] = 1;
    importer.A[1] = 0.01;
    importer.B[1] = 10;
    // With error code "-999", both "-999.0" and "-999" show "=". Column 1 shows (12.5 - 10) / 0.01
    // = 250. Empty and text cells show as they are.
    TPreview p = importer.LoadFileToGrid(true, "-999");
    EXPECT_EQ(p.rows[0], (std::vector<std::string>{"=", "250", "abc"}));
    EXPECT_EQ(p.rows[1], (std::vector<std::string>{"=", "", "x"}));
    // An unread column shows its text as it is.
    importer.isItem[1] = false;
    EXPECT_EQ(importer.LoadFileToGrid(true, "-999").rows[0][1], "12.5");
    // A non-numeric error code raises instead of matching nothing.
    EXPECT_THROW(importer.LoadFileToGrid(true, "abc"), core::ConversionError);
}

TEST_F(TableImport, ConversionTakesSelectedRowsAndMultipliesTheInterval) {
    TTableDialog d = Dialog(Write("s.csv", NumberedLines(11)));
    d.skip = "1";
    d.step = "2";
    d.samplingInterval = "3";
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(sdf.NS, 5);
    EXPECT_EQ(sdf.DT, 6);
    EXPECT_EQ(sdf.Nch, 2);
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{3, 5, 7, 9, 11}));
    EXPECT_EQ(sdf.Iteration, 1);
    // The second column, unnamed in the file, is given "X2". The default output name is the
    // input's name with ".sdf".
    EXPECT_EQ(sdf.ChItem[1], "X2");
    EXPECT_DOUBLE_EQ(sdf.StartTime, core::EncodeDateTime(2020, 1, 1));
    EXPECT_EQ(importer.DefaultFileName, dir.Path("s.sdf"));
}

// A last line without its line end whose last value could go on ("2" of
// "20"), in a CSV, TAB or space table: nothing is asked; that value is
// stored missing, the rest of its line kept, and the output's report names
// the line and the value.
TEST_F(TableImport, ADoubtfulLastValueIsStoredMissingAndTold) {
    // Each last line ends "3,2" with no line end. Its final "2" could be the start of a longer
    // number, so it is stored missing while the 3 before it is kept.
    const struct {
        TFileType kind;
        const char* name;
        std::string text;
    } cases[] = {
        {ftCSV, "c.csv", "1,10\r\n2,20\r\n3,2"},
        {ftTSV, "t.txt", "1\t10\r\n2\t20\r\n3\t2"},
        {ftSPSV, "p.txt", "1 10\r\n2 20\r\n3 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        TTableDialog d = Dialog(path, c.kind);
        prompter.shown.clear();
        ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(sdf.NS, 3);
        EXPECT_EQ(Channel(0), (std::vector<int16_t>{1, 2, 3}));
        EXPECT_EQ(Channel(1), (std::vector<int16_t>{10, 20, core::ErrCode}));
        // The output says what it holds, and that it replaced an older file.
        const std::string out = dir.Path("cut.sdf");
        // An older file under the output's name makes the report say it was replaced.
        testfiles::WriteAll(out, "older output");
        core::NullProgress progress;
        sdf.isAutoMode = true;
        ASSERT_TRUE(importer.WriteOutput(out, "saving", progress));
        core::SourceReport told;
        told.Source = path;
        told.CutValue = "2";
        told.CutLine = 3;
        told.CutValueAlone = true;
        told.Output = out;
        told.Written = 1;
        told.OutputWritten = told.ReplacedOlder = true;
        EXPECT_EQ(prompter.shown.back().text, core::SourceReportText(told));
        EXPECT_NE(prompter.shown.back().text.find(core::DoubtfulLastValueText(3, "2")), std::string::npos);
    }
}

// A doubtful last value asks nothing: the questions its rows raise
// (resolution, scale) come as they did; a last row to read before it
// leaves it unread and untold.
TEST_F(TableImport, ADoubtfulLastValueAsksNothingOfItsOwn) {
    const struct {
        const char* name;
        std::string text;
        const char* rowQuestion;
    } cases[] = {
        {"resolution.csv", "1,10\r\n2,2.5\r\n3,2", "2行でデータの変換精度が１％以下となりました。"},
        {"scale.csv", "1,10\r\n2,40000.5\r\n3,2", "2行で変換値のスケールオーバー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        TTableDialog d = Dialog(path);
        prompter.shown.clear();
        prompter.Answer(core::mrNo); // "No" to the row's question
        ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text.rfind(c.rowQuestion, 0), 0u) << prompter.shown[0].text;
        EXPECT_EQ(importer.CutValue(), "2");
        EXPECT_EQ(sdf.NS, 3);
        EXPECT_EQ(Channel(1).back(), core::ErrCode);

        d.last = "2";
        prompter.shown.clear();
        ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text.rfind(c.rowQuestion, 0), 0u);
        EXPECT_EQ(importer.CutValue(), "");
        importer.LastRow = -1; // the next case's dialog reads to the end
    }
}

// A whole CSV, TAB or space table saved, with or without an older file of
// the output's name: one box names the output, its burst and what it
// replaced.
TEST_F(TableImport, AWholeTableSaysWhatItWrote) {
    const struct {
        TFileType kind;
        const char* name;
        std::string text;
        bool older;
    } cases[] = {
        {ftCSV, "c.csv", "1,10\r\n2,20\r\n3,25\r\n", true},
        {ftTSV, "t.txt", "1\t10\r\n2\t20\r\n3\t25\r\n", true},
        {ftSPSV, "p.txt", "1 10\r\n2 20\r\n3 25\r\n", false},
    };
    core::NullProgress progress;
    sdf.isAutoMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTableDialog d = Dialog(Write(c.name, c.text), c.kind);
        ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
        const std::string out = dir.Path(std::string(c.name) + ".sdf");
        if (c.older) testfiles::WriteAll(out, "older output");
        prompter.shown.clear();
        ASSERT_TRUE(importer.WriteOutput(out, "saving", progress));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Information);
        EXPECT_EQ(prompter.shown[0].text, std::string("出力ファイルに1バーストを保存しました") +
                                              (c.older ? "（同名の以前のファイルを置き換えました）" : "") +
                                              "。\n" + out);
    }
}

// The lines of a text counted as the table reading takes them, whatever
// ends them and trails them, also where the last line starts in another
// block of the counting than the file's end.
TEST_F(TableImport, TheLinesAreCountedAsTheReadingTakesThem) {
    // 1 MiB, so the long cases put the last line's start in a different block from the file's end.
    const std::string big(1 << 20, 'x'); // one block of the counting
    const struct {
        const char* name;
        std::string text;
        int64_t lines;
    } cases[] = {
        {"whole", "1,2\r\n3,4\r\n", 2},
        {"empty", "", 0},
        {"without its line end", "1,2.5\r\n3,4.5", 2},
        {"lines ended by CR alone", "1,2.5\r3,4", 2},
        {"blanks after its last value", "1,2\r\n3,4  ", 2},
        {"ended by its CR", "1,2\r\n3,45\r", 2},
        {"blank_last", "1,2\n   ", 1},
        {"blank lines and an end mark after",
         "1,2\n3,4\n\n \n\x1a"
         "5,6\n",
         2},
        {"one_line", "7.5", 1},
        {"across_blocks", "1," + big + "\n2,3.5\n4,5" + std::string(10, '6'), 3},
        {"last_line_spans_blocks", "1,2.5\n3," + big + "9", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".csv", c.text);
        EXPECT_EQ(CountTextLines(path), c.lines);
    }
}

TEST_F(TableImport, IntervalTimesStepMustBeAWholeNumber) {
    TTableDialog d = Dialog(Write("s.csv", NumberedLines(3)));
    // Interval times step must be a whole number of the unit. 0.5, 0 and 1.5 times step 1 stop
    // with a message, while "x" raises.
    for (const char* interval : {"0.5", "0", "1.5", "x"}) {
        d.samplingInterval = interval;
        prompter.shown.clear();
        if (std::string(interval) == "x") {
            EXPECT_THROW(importer.Convert(d), core::ConversionError);
            continue;
        }
        EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped) << interval;
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, kMsgWholeInterval);
    }
    d.samplingInterval = "0.5";
    // 0.5 * 2 = 1, so the same interval is accepted with step 2.
    d.step = "2"; // 0.5 × 2 = 1
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(sdf.DT, 1);
}

TEST_F(TableImport, RoundingAndResolutionQuestions) {
    // With A = 1, the values round to 1235, 3, -1 and 0, with halves going away from zero.
    TTableDialog d = Dialog(Write("r.csv", "1234.5\r\n2.5\r\n-0.5\r\n0.0000001\r\n"));
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{1235, 3, -1, 0}));
    // 2.5 asks (default No); answered No, -0.5 converts without asking again.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.rfind("2行でデータの変換精度が１％以下となりました。", 0), 0u);
    EXPECT_EQ(prompter.lastDefaultButton, core::mrNo);

    // Yes abandons the loop; the error question then decides.
    prompter.shown.clear();
    // The first Yes ends the reading. The read-error question that follows, answered No, stops the
    // conversion.
    prompter.Answer(core::mrYes); // change A, B?
    prompter.Answer(core::mrNo);  // convert anyway? no
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, kMsgReadError);

    // In auto mode after a No, no question is asked.
    importer.isAccuracyCheck = false;
    d.autoMode = true;
    prompter.shown.clear();
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TableImport, ScaleOverflowAsksOnceThenGivesMissingSamples) {
    // 40000 and 50000 exceed the 16-bit range with A = 1. One No answer turns both into missing
    // samples.
    TTableDialog d = Dialog(Write("o.csv", "40000\r\n1\r\n50000\r\n"));
    prompter.Answer(core::mrNo);
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{core::ErrCode, 1, core::ErrCode}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("1行で変換値のスケールオーバー\n値：40000⇒40000.0"),
              std::string::npos);

    // Yes stops at once with the dialog open.
    prompter.shown.clear();
    // Answering Yes to the scale question stops the conversion without any further question.
    prompter.Answer(core::mrYes);
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(TableImport, MissingCellsAndErrorCodes) {
    TTableDialog d = Dialog(Write("m.csv", "1\r\n\r\nabc\r\n-999\r\n-999.0\r\n7\r\n"));
    d.errorCodeUsed = true;
    d.errorCode = "-999";
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    const int16_t E = core::ErrCode;
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{1, E, E, E, E, 7}));
}

TEST_F(TableImport, BurstsEndWithAPaddedUnfinishedBurst) {
    TTableDialog d = Dialog(Write("b.csv", NumberedLines(10)));
    d.burst = true;
    d.samplesPerBurst = "4";
    d.burstInterval = "10";
    // Ten rows in bursts of 4 give bursts of 4, 4 and 2. Burst interval 10 in unit 3 is stored as
    // BurstInterval 10.
    d.burstUnit = 3;
    std::vector<int> percents;
    std::string where;
    ASSERT_EQ(importer.Convert(d,
                               [&](int percent, const std::string& w) {
                                   percents.push_back(percent);
                                   where = w;
                               }),
              TConvertOutcome::Converted);
    // The gauge only moves forward; the last line read is sample 2 of burst 3.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LE(percents.size(), 100u);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(where, "3/2");
    EXPECT_EQ(sdf.Iteration, 3);
    EXPECT_EQ(sdf.BurstInterval, 10);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, std::string("3") + kMsgBurstUnfinished);
    // After conversion, burst 0 is what sits in memory. The later bursts are in the temporary
    // file.
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{1, 2, 3, 4})); // burst 0 back in memory
    ASSERT_FALSE(importer.TempFile.empty());
    EXPECT_TRUE(TempFilesLeft());

    const std::string out = dir.Path("b.sdf");
    core::NullProgress progress;
    ASSERT_TRUE(importer.WriteOutput(out, "saving", progress));
    // The save says how much of its last burst the table held.
    EXPECT_EQ(prompter.shown.back().type, core::MsgType::Warning);
    // The warning counts three bursts and says the third holds only its first 2 of 4 samples, with
    // the rest stored missing.
    EXPECT_EQ(prompter.shown.back().text,
              "出力ファイルには3バーストを保存しました。3バースト目は4サンプルのうち"
              "初めの2サンプルだけで、残りを欠測値としました。\n" +
                  out);
    EXPECT_FALSE(TempFilesLeft());
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    r.SDFfile = out;
    EXPECT_EQ(r.Iteration, 3);
    ASSERT_TRUE(r.LoadSDFData(2));
    EXPECT_EQ(std::vector<int16_t>(r.DataInt[0].begin(), r.DataInt[0].begin() + 4),
              (std::vector<int16_t>{9, 10, core::ErrCode, core::ErrCode}));
}

// Refuses any header load and cancels any header save, so WriteOutput can be driven to a user
// cancel.
class CancelDialog : public core::HeaderDialog {
  public:
    bool LoadHeader(std::string&) override { return false; }
    int SaveHeader(core::TFileKind) override { return core::mrCancel; }
};

TEST_F(TableImport, CancelledHeaderDialogLeavesNoTemporaryFile) {
    TTableDialog d = Dialog(Write("c.csv", NumberedLines(8)));
    d.burst = true;
    d.samplesPerBurst = "4";
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_TRUE(TempFilesLeft());
    CancelDialog cancel;
    sdf.SetHeaderDialog(&cancel);
    core::NullProgress progress;
    // A cancelled header save removes the temporary burst file and creates no output.
    EXPECT_FALSE(importer.WriteOutput(dir.Path("c.sdf"), "saving", progress));
    EXPECT_FALSE(TempFilesLeft());
    EXPECT_FALSE(fs::exists(dir.Path("c.sdf")));
    sdf.SetHeaderDialog(nullptr);
}

// A save that fails while copying the bursts closes its progress window
// before the failure is told, and leaves no output.
TEST_F(TableImport, FailedSaveClosesItsProgressWindow) {
    TTableDialog d = Dialog(Write("f.csv", NumberedLines(8)));
    d.burst = true;
    d.samplesPerBurst = "4";
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    ASSERT_FALSE(importer.TempFile.empty());
    // Emptying the temporary file makes the copying of the bursts fail partway through the save.
    fs::resize_file(importer.TempFile, 0);
    testfiles::WindowProgress progress;
    EXPECT_ANY_THROW(importer.WriteOutput(dir.Path("f.sdf"), "saving", progress));
    EXPECT_FALSE(progress.open);
    EXPECT_FALSE(fs::exists(dir.Path("f.sdf")));
}

// Rows every 10 s placed by their stamps.
std::string Stamped(const std::vector<int>& seconds) {
    std::string s = "Time,V\r\n";
    for (int t : seconds) {
        char b[64];
        // Each value is its own second count, so a sample shows which stamp placed it.
        std::snprintf(b, sizeof b, "2020/01/01 00:%02d:%02d,%d\r\n", t / 60, t % 60, t);
        s += b;
    }
    return s;
}

TEST_F(TableImport, TimeStampsPlaceRowsAndOpenBursts) {
    // Bursts of 6 samples every 10 s, one burst a minute; the stamp 20 s is
    // missing, and the stamps jump from the first minute to the third.
    TTableDialog d = Dialog(Write("t.csv", Stamped({0, 10, 30, 40, 50, 60, 70, 180, 190})));
    importer.isTimeCode = true;
    // Column 0 holds both date and time, so it is marked as not data. Skip 1 passes the "Time,V"
    // heading.
    importer.Coldate = importer.Coltime = 0;
    importer.dt_days = 10.0 / 86400;
    importer.bst = 60.0 / 86400;
    importer.isItem[0] = false;
    importer.FillParamColumns(d.columns, 2);
    d.skip = "1";
    d.burst = true;
    d.samplesPerBurst = "6";
    d.burstInterval = "1";
    d.burstUnit = 3;
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    const int16_t E = core::ErrCode;
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{0, 10, E, 30, 40, 50}));
    ASSERT_EQ(sdf.Iteration, 4);
    sdf.SDFfile = importer.TempFile;
    ASSERT_TRUE(sdf.LoadSDFData(1));
    // The second minute has 60 and 70 s, then four missing samples. The third minute is all
    // missing, and the fourth has 180 and 190 s.
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{60, 70, E, E, E, E}));
    ASSERT_TRUE(sdf.LoadSDFData(2));
    EXPECT_EQ(Channel(0), (std::vector<int16_t>(6, E)));
    ASSERT_TRUE(sdf.LoadSDFData(3));
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{180, 190, E, E, E, E}));
    // The temporary file is removed here because this case loads from it instead of saving.
    importer.DiscardTempFile();
}

TEST_F(TableImport, StampBeforeTheStartIsARowErrorAndASingleRecordDropsRowsBeyondIt) {
    TTableDialog d = Dialog(Write("t.csv", Stamped({0, 10, 20, 30})));
    importer.isTimeCode = true;
    importer.Coldate = importer.Coltime = 0;
    importer.dt_days = 10.0 / 86400;
    importer.isItem[0] = false;
    importer.FillParamColumns(d.columns, 2);
    d.skip = "1";
    // The first stamp, 0 s, lies before the 10 s start. That row error stops the conversion, and
    // since nothing was converted no question follows.
    d.startTime = "2020/01/01 00:00:10";
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped);
    ASSERT_EQ(prompter.shown.size(), 0u); // nothing converted: no question

    // Starting at 0 but stamps running past the counted record: rows beyond
    // its length are dropped with one warning.
    d = Dialog(Write("u.csv", Stamped({0, 10, 40, 50})));
    importer.isItem[0] = false;
    importer.FillParamColumns(d.columns, 2);
    d.skip = "1";
    prompter.shown.clear();
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(sdf.NS, 4);
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{0, 10, core::ErrCode, core::ErrCode}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("4行目"), std::string::npos);
}

TEST_F(TableImport, StartTimeFromTheInputUsesTheKindsSplitter) {
    importer.PresentFile = Write("h.txt", "title\tstart: 2021/03/04 05:06:07 JST\r\n1\t2\r\n");
    importer.FileType = ftTSV;
    std::string t = "unchanged";
    // Row "1", column "2" is the TAB-split cell "start: 2021/03/04 05:06:07 JST". Its digit run
    // keeps the trailing blank.
    ASSERT_TRUE(importer.StartTimeFromInput("1", "2", t));
    EXPECT_EQ(t, "2021/03/04 05:06:07 ");
    // A column beyond the row's fields still succeeds and gives "". An empty row text or a missing
    // file fails.
    ASSERT_TRUE(importer.StartTimeFromInput("2", "5", t));
    EXPECT_EQ(t, "");
    EXPECT_FALSE(importer.StartTimeFromInput("", "1", t));
    importer.PresentFile = dir.Path("gone.txt");
    EXPECT_FALSE(importer.StartTimeFromInput("1", "1", t));
}

TEST_F(TableImport, WorksheetsConvertEveryUsedRowFromTheirNumbers) {
    auto book = workbook::NewWorkbook();
    const int s = book->AddSheet();
    book->SetSheetName(s, "Data");
    // 120 rows starting at C5: the range's corner loses nothing.
    for (int r = 5; r < 125; ++r)
        book->SetCell(s, r, 3, workbook::CellValue::Float(100000.123 + (r - 5) * 0.01));
    const std::string f = dir.Path("book.xlsx");
    book->SaveAs(f);

    importer.SheetName = "Data";
    TTableDialog d = Dialog(f, ftExcel);
    importer.isItem[0] = importer.isItem[1] = false;
    importer.A[0] = 0.001;
    importer.B[0] = 100000;
    importer.FillParamColumns(d.columns, 3);
    // The last row of 50 set here does not limit the worksheet: all 124 rows are converted.
    d.last = "50";
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(importer.DefaultFileName, dir.Path("book_Data.sdf"));
    EXPECT_EQ(sdf.Nch, 1);
    ASSERT_EQ(sdf.NS, 124); // rows 1 to 124; rows 1 to 4 are empty
    EXPECT_EQ(sdf.DataInt[0][0], core::ErrCode);
    // With A 0.001 and B 100000, (100000.123 - 100000) / 0.001 = 123 comes from the stored number.
    // The next row gives 133, and the last gives 123 + 119 * 10 = 1313.
    EXPECT_EQ(sdf.DataInt[0][4], 123); // from the number, not from "100000.1"
    EXPECT_EQ(sdf.DataInt[0][5], 133);
    EXPECT_EQ(sdf.DataInt[0][123], 1313);
}

// ---- the analysis program's older dialog on the same engine

class OlderImport : public TableImport {
  protected:
    // The policy switches the importer to the analysis program's behaviour for every case in this
    // group.
    OlderImport() { importer.Policy = TImportPolicy::AnalysisProgram(); }
};

TEST_F(OlderImport, FourSamplesABurstOverTenRowsGiveThreeBurstsTheLastPadded) {
    TTableDialog d = Dialog(Write("b.csv", NumberedLines(10)));
    d.burst = true;
    d.samplesPerBurst = "4";
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(sdf.Iteration, 3);
    EXPECT_EQ(sdf.NS, 4);
    // The unfinished-burst notice is the only message. The three bursts are read back from the
    // temporary file.
    ASSERT_EQ(QuestionsShown(), std::vector<std::string>{std::string("3") + kMsgBurstUnfinished});
    sdf.SDFfile = importer.TempFile;
    const int16_t E = core::ErrCode;
    const std::vector<int16_t> bursts[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, E, E}};
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(sdf.LoadSDFData(b));
        EXPECT_EQ(Channel(0), bursts[b]) << "burst " << b;
    }
    importer.DiscardTempFile();
}

TEST_F(OlderImport, IntervalsAreCheckedBeforeAnythingIsConverted) {
    const struct {
        const char *dt, *ns, *burstInterval;
        bool conversionError; // else the whole-interval message
    } cases[] = {
        {"0.5", "4", "1", false}, {"0", "4", "1", false}, {"1.5", "4", "1", false},
        {"x", "4", "1", true},    {"1", "x", "1", true},  {"1", "4", "1.5", true},
    };
    for (const auto& c : cases) {
        TTableDialog d = Dialog(Write("i.csv", NumberedLines(10)));
        d.burst = true;
        d.samplingInterval = c.dt;
        d.samplesPerBurst = c.ns;
        d.burstInterval = c.burstInterval;
        // Nch set to 7 must survive, showing that a refused conversion changes nothing and leaves
        // no temporary file.
        sdf.Nch = 7; // untouched by a conversion that does not start
        prompter.shown.clear();
        if (c.conversionError) {
            EXPECT_THROW(importer.Convert(d), core::ConversionError) << c.dt << " " << c.ns;
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped) << c.dt;
            EXPECT_EQ(QuestionsShown(), std::vector<std::string>{kMsgWholeInterval});
        }
        EXPECT_EQ(sdf.Nch, 7) << c.dt << " " << c.ns << " " << c.burstInterval;
        EXPECT_FALSE(TempFilesLeft());
    }
}

TEST_F(OlderImport, StartTimeInTheUsersDateFormat) {
    TTableDialog d = Dialog(Write("s.csv", NumberedLines(2)));
    const struct {
        const char* text;
        bool read;
        core::TDateTime t;
    } cases[] = {
        {"2020-01-02 03:04", true, core::EncodeDateTime(2020, 1, 2, 3, 4)},
        {"2020/01/02 03:04:05", true, core::EncodeDateTime(2020, 1, 2, 3, 4, 5)},
        {"03:04:05", false, 0}, // a time stamp of a table, not a start time
        {"", false, 0},
    };
    for (const auto& c : cases) {
        d.startTime = c.text;
        prompter.shown.clear();
        const TConvertOutcome outcome = importer.Convert(d);
        if (c.read) {
            EXPECT_EQ(outcome, TConvertOutcome::Converted) << c.text;
            EXPECT_DOUBLE_EQ(sdf.StartTime, c.t) << c.text;
        } else {
            EXPECT_EQ(outcome, TConvertOutcome::Stopped) << c.text;
            EXPECT_EQ(QuestionsShown(), std::vector<std::string>{kMsgStartTime}) << c.text;
        }
    }
}

TEST_F(OlderImport, ResolutionQuestionDefaultsToYesAndIsAskedAtEveryConversion) {
    TTableDialog d = Dialog(Write("r.csv", "1\r\n2.5\r\n"));
    for (int run = 0; run < 2; ++run) {
        prompter.shown.clear();
        // Cleared each run so the check proves this run's question offered Yes as its default.
        prompter.lastDefaultButton = core::mrNone;
        ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
        ASSERT_EQ(prompter.shown.size(), 1u) << run;
        EXPECT_EQ(prompter.shown[0].text.rfind("2行でデータの変換精度", 0), 0u);
        EXPECT_EQ(prompter.lastDefaultButton, core::mrYes);
    }
}

TEST_F(OlderImport, ErrorWithNothingConvertedIsReportedWithoutTheQuestion) {
    // Input gone after the preview: its error is shown, nothing else.
    TTableDialog d = Dialog(Write("g.csv", NumberedLines(3)));
    // The input is removed after its preview, so the conversion fails on reading. It shows one OK
    // message naming the file, not kMsgReadError.
    fs::remove(importer.PresentFile);
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text, kMsgReadError);
    EXPECT_NE(prompter.shown[0].text.find("g.csv"), std::string::npos) << prompter.shown[0].text;
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::Ok);

    // The resolution question answered Yes on the first row: the user's own
    // stop, so neither a report nor the question.
    d = Dialog(Write("r.csv", "2.5\r\n3\r\n"));
    prompter.shown.clear();
    prompter.Answer(core::mrYes);
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.rfind("1行でデータの変換精度", 0), 0u);

    // After a converted sample, the question decides as in the editor.
    d = Dialog(Write("t.csv", "3\r\n2.5\r\n"));
    prompter.shown.clear();
    prompter.Answer(core::mrYes); // set A, B again
    prompter.Answer(core::mrYes); // convert anyway
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(QuestionsShown().back(), kMsgReadError);
    EXPECT_FALSE(TempFilesLeft());
}

TEST_F(OlderImport, ScaleQuestionAnsweredYesIsTold) {
    TTableDialog d = Dialog(Write("o.csv", "1\r\n40000\r\n"));
    // Yes to the scale question stops, and StoppedByScale reports that. No converts and clears it.
    prompter.Answer(core::mrYes);
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Stopped);
    EXPECT_TRUE(importer.StoppedByScale());
    prompter.Answer(core::mrNo);
    EXPECT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_FALSE(importer.StoppedByScale());
}

TEST_F(OlderImport, WorksheetCountsFromTheUsedRangesFirstCell) {
    auto book = workbook::NewWorkbook();
    const int s = book->AddSheet();
    book->SetSheetName(s, "Data");
    // A used range C5:D7 (rows and columns from 1 in the writer).
    for (int r = 5; r <= 7; ++r) {
        book->SetCell(s, r, 3, workbook::CellValue::Float(r * 10 + 0.25));
        book->SetCell(s, r, 4, workbook::CellValue::Int(r));
    }
    const std::string f = dir.Path("c5.xlsx");
    book->SaveAs(f);
    importer.SheetName = "Data";
    importer.A[0] = 0.25;
    // A is set before the preview, so the preview shows the scaled value: 50.25 / 0.25 = 201.
    TTableDialog d = Dialog(f, ftExcel);
    const TPreview p = importer.LoadFileToGrid(false, "-32768");
    // Under this policy, counting starts at the used range's first cell, C5. The table is
    // therefore 2 columns by 3 rows, not 124 rows from row 1.
    EXPECT_EQ(p.widest, 2);
    EXPECT_EQ(p.nline, 3);
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0], (std::vector<std::string>{"201", "5"})); // C5 / 0.25, D5
    importer.FillParamColumns(d.columns, p.widest);
    ASSERT_EQ(importer.Convert(d), TConvertOutcome::Converted);
    EXPECT_EQ(sdf.Nch, 2);
    ASSERT_EQ(sdf.NS, 3);
    // 50.25, 60.25 and 70.25 over 0.25 give 201, 241 and 281. The integer column D stays 5, 6 and
    // 7.
    EXPECT_EQ(Channel(0), (std::vector<int16_t>{201, 241, 281}));
    EXPECT_EQ(Channel(1), (std::vector<int16_t>{5, 6, 7}));
}

} // namespace
