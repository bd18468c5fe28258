/*
 * Tests the NOWPHAS conversion in three input shapes and its batch run over several files. The
 * shapes are title-and-date day tables, wave-data-titled day tables with two dated lines per day,
 * and one record per time after a station code line. Each test writes its source into a
 * ServiceFixture's folder and converts into the fixture's SDF data. Queued prompter answers and
 * lineAnswers stand for the user's replies to gap, auto-mode and bad-record questions. Batch tests
 * install CountingDialog as the header dialog, so outputs reach disk and are read back.
 */
#include "editor/main/ServiceData/tests/ServiceTestSupport.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "editor/main/WholeSeries.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace servicedata;
using namespace servicedata::testing;

namespace {

core::TDateTime At(int y, int m, int d, int h = 0, int n = 0) {
    return core::EncodeDateTime(y, m, d, h, n);
}

// 12 values of 4 columns.
std::string Values(int base) {
    std::string s;
    char buf[8];
    for (int v = 0; v < 12; ++v) {
        // The fourth value is always the missing code 9999: Values(100) gives 100 101 102 9999 104
        // … 111, 48 characters.
        std::snprintf(buf, sizeof buf, "%4d", v == 3 ? 9999 : base + v);
        s += buf;
    }
    return s;
}

std::string DayBlock(int y, int m, int d, int base) {
    char date[16];
    // The date takes twelve columns, "2020   5   3" for 3 May 2020. The day's first line holds
    // channel 0; its second line, dated alike, holds channel 1 with values 100 higher.
    std::snprintf(date, sizeof date, "%4d%4d%4d", y, m, d);
    return std::string(date) + Values(base) + "\n" + date + Values(base + 100) + "\n";
}

// The title text starts after 24 columns of filler and is followed by two heading lines before the
// first day.
const std::string kWaveTitle = std::string(24, 'X') + "波浪データ\nheading 1\nheading 2\n";

TEST(ConvertNowphasData, DayTableOfTitleBlocksAndGroups) {
    ServiceFixture f;
    const std::string file =
        f.Write("port.txt", "NOWPHAS HACHINOHE\n"
                            "2020   5   1\n" +
                                Values(100) + "\n" + Values(60) + "\n" + "2020   5   1\n" + Values(200) +
                                "\n" + Values(70) + "\n");
    ASSERT_TRUE(ConvertNowphasData(file, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.Nch, 2);
    EXPECT_EQ(f.sdf.NS, 24);
    EXPECT_EQ(f.sdf.ChItem[0], "H1/3");
    EXPECT_EQ(f.sdf.ChItem[1], "T1/3");
    EXPECT_EQ(f.sdf.DataInt[0][0], 100);
    EXPECT_TRUE(f.Missing(0, 3)); // 9999
    EXPECT_EQ(f.sdf.DataInt[0][12], 200);
    // Values(70) at index 1 is 71, the second sample of the second block.
    EXPECT_EQ(f.sdf.DataInt[1][13], 71);
    EXPECT_NEAR(f.sdf.StartTime, At(2020, 5, 1), 1e-9);
    // Twelve two-hourly samples per day: DT 2 in unit 4, the unit the hourly records also get;
    // ten-minute records get unit 3.
    EXPECT_EQ(f.sdf.DT, 2);
    EXPECT_EQ(f.sdf.SampInterUnit, 4);
    EXPECT_EQ(f.sdf.Comment, "Offshore wave data observed off a port");
    EXPECT_EQ(f.sdf.EditFileName, f.dir.Path("h0_2020.sdf"));
}

TEST(ConvertNowphasData, WaveDayTableFillsSkippedDaysWhenAsked) {
    ServiceFixture f;
    // One Yes for each of the two gaps: 4–5 May, and 7 May to 5 June.
    f.prompter.Answer(core::mrYes);
    f.prompter.Answer(core::mrYes);
    const std::string file = f.Write("w.txt", kWaveTitle + DayBlock(2020, 5, 3, 100) +
                                                  DayBlock(2020, 5, 6, 300) + DayBlock(2020, 6, 6, 500));
    ASSERT_TRUE(ConvertNowphasData(file, f.sdf, f.ctx));
    ASSERT_EQ(f.prompter.shown.size(), 2u);
    EXPECT_EQ(f.prompter.shown[0].text, "2020/5/6で日付が飛んでいます。\n欠測データで埋めますか。");
    // The days stored are 3 May, then two filled days, 6 May, thirty filled days (25 of May, 5 of
    // June) and 6 June. That makes 35 days of 12 samples, 420 in all.
    EXPECT_EQ(f.sdf.NS, 12 * (1 + 2 + 1 + 30 + 1));
    EXPECT_EQ(f.sdf.DataInt[0][0], 100);
    for (int s = 12; s < 36; ++s)
        EXPECT_TRUE(f.Missing(0, s)) << s;
    EXPECT_EQ(f.sdf.DataInt[0][36], 300);
    EXPECT_EQ(f.sdf.DataInt[1][36], 400);
    // 6 June is day 34 from 3 May, so it begins at sample 408.
    EXPECT_EQ(f.sdf.DataInt[0][12 * 34], 500); // after the 30-day gap
    EXPECT_NEAR(f.sdf.StartTime, At(2020, 5, 3), 1e-9);
}

TEST(ConvertNowphasData, WaveDayTableRefusals) {
    {
        ServiceFixture f; // No to the gap
        f.prompter.Answer(core::mrNo);
        EXPECT_FALSE(ConvertNowphasData(
            f.Write("w.txt", kWaveTitle + DayBlock(2020, 5, 3, 1) + DayBlock(2020, 5, 6, 1)), f.sdf, f.ctx));
    }
    {
        ServiceFixture f; // the block's second line of another day
        std::string block = DayBlock(2020, 5, 3, 1);
        // block.find('\n') + 11 is the last column of the second line's date, so that line says
        // the 4th while the first says the 3rd.
        block.replace(block.find('\n') + 11, 1, "4");
        EXPECT_FALSE(ConvertNowphasData(f.Write("w.txt", kWaveTitle + block), f.sdf, f.ctx));
        EXPECT_EQ(f.LastMessage(), "2020/5/3のデータが足りません。チェックして下さい。");
    }
}

TEST(ConvertNowphasData, RecordsByStatusWithGapsAndName) {
    ServiceFixture f;
    // Records two hours apart after a code line; 06 has none, so its sample is filled missing and
    // the series runs to five samples.
    const std::string file = f.Write("h301a.txt", CodeLine("301", "八戸") + Record("2020050100", kFields) +
                                                      Record("2020050102", "  9999 0 0 0 0 0 0 0 0 0 0") +
                                                      Record("2020050104", "  1 5 5 5 5 5 5 5 5 5 5") +
                                                      Record("2020050108", kFields));
    ASSERT_TRUE(ConvertNowphasData(file, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.Nch, 10);
    EXPECT_EQ(f.sdf.NS, 5); // 00, 02, 04, (06), 08
    // Heights and periods are stored at 0.01 m and 0.1 s: 1.23 as 123, 6.5 as 65, 3.10 as 310.
    EXPECT_EQ(f.sdf.DataInt[0][0], 120);
    EXPECT_EQ(f.sdf.DataInt[1][0], 123);
    EXPECT_EQ(f.sdf.DataInt[2][0], 65);
    EXPECT_EQ(f.sdf.DataInt[9][0], 90);
    for (int s : {1, 2, 3})
        for (int c = 0; c < 10; ++c)
            EXPECT_TRUE(f.Missing(c, s)) << s << " " << c;
    EXPECT_EQ(f.sdf.DataInt[7][4], 310);
    EXPECT_EQ(f.sdf.DT, 2);
    EXPECT_EQ(f.sdf.SampInterUnit, 4);
    EXPECT_EQ(f.sdf.Comment, "NOWPHAS; 八戸(地点コード:301), 元ファイル:" + file);
    // The output is named h0, then the station code, then the year, beside the source.
    EXPECT_EQ(f.sdf.EditFileName, f.dir.Path("h0301_2020.sdf"));

    // A shorter file next: nothing of the longer one stays.
    const std::string shorter =
        f.Write("h301b.txt", CodeLine("301", "八戸") + Record("2020050100", "  1 5 5 5 5 5 5 5 5 5 5") +
                                 Record("2020050102", kFields));
    ASSERT_TRUE(ConvertNowphasData(shorter, f.sdf, f.ctx));
    EXPECT_EQ(f.sdf.NS, 2);
    // The leading 1 makes sample 0 missing, so any value left from the longer file would show
    // here.
    EXPECT_TRUE(f.Missing(0, 0));
    EXPECT_EQ(f.sdf.DataInt[0][1], 120);
}

// A field holding its missing code ("9999" waves or degrees, "99.99" m,
// "999.9" s) is a missing sample of that channel alone; the record's other
// fields are stored.
TEST(ConvertNowphasData, AFieldHoldingItsMissingCodeIsMissing) {
    ServiceFixture f;
    const std::string file = f.Write(
        "h306a.txt", CodeLine("306", "x") +
                         Record("2019010100", "  0 150 0.52 5.1 0.81 6.3 1.02 6.8 1.50 7.1 9999") +
                         Record("2019010101", "  0 9999 99.99 999.9 0.81 6.3 99.99 999.9 1.50 7.1 193"));
    ASSERT_TRUE(ConvertNowphasData(file, f.sdf, f.ctx));
    ASSERT_EQ(f.sdf.NS, 2);
    EXPECT_TRUE(f.Missing(9, 0));
    EXPECT_EQ(f.sdf.DataInt[0][0], 150);
    EXPECT_EQ(f.sdf.DataInt[8][0], 71);
    for (int c : {0, 1, 2, 5, 6})
        EXPECT_TRUE(f.Missing(c, 1)) << c;
    EXPECT_EQ(f.sdf.DataInt[3][1], 81);
    EXPECT_EQ(f.sdf.DataInt[4][1], 63);
    EXPECT_EQ(f.sdf.DataInt[9][1], 193);
    EXPECT_TRUE(f.prompter.shown.empty());
}

// A file of another encoding is quoted escaped, never as replacement
// characters, and a refusal names the file.
TEST(ConvertNowphasData, RefusalsNameTheFileAndEscapeForeignBytes) {
    ServiceFixture f;
    const std::string file = f.dir.Path("h301f.txt");
    // The bytes 0xFF 0xFE are not valid UTF-8; the message must quote them as escapes.
    testfiles::WriteAll(file, CodeLine("301", "x") + Record("2020050100", kFields) +
                                  "20\xff\xfe"
                                  "0501xx\n");
    EXPECT_FALSE(ConvertNowphasData(file, f.sdf, f.ctx));
    EXPECT_NE(f.LastMessage().find(file), std::string::npos) << f.LastMessage();
    EXPECT_NE(f.LastMessage().find("20\\xFF\\xFE0501xx"), std::string::npos) << f.LastMessage();
    EXPECT_EQ(f.LastMessage().find("\uFFFD"), std::string::npos);

    const std::string empty = f.Write("h301g.txt", CodeLine("301", "x"));
    EXPECT_FALSE(ConvertNowphasData(empty, f.sdf, f.ctx));
    EXPECT_NE(f.LastMessage().find(empty), std::string::npos) << f.LastMessage();

    const std::string large =
        f.Write("h301h.txt", CodeLine("301", "x") + Record("2020050100", "  0 40000 1 1 1 1 1 1 1 1 90"));
    EXPECT_FALSE(ConvertNowphasData(large, f.sdf, f.ctx));
    EXPECT_NE(f.LastMessage().find("2行目のNo of Wavesの値が16ビットの範囲を超えています。"),
              std::string::npos)
        << f.LastMessage();
    EXPECT_NE(f.LastMessage().find(large), std::string::npos) << f.LastMessage();
}

// A damaged year far ahead on a bad record passed over (No): the series
// would run two thousand years of hours of missing values; refused as a
// series of stored values that long is, before anything is allocated.
TEST(ConvertNowphasData, AFarDateOnASkippedRecordIsRefused) {
    ServiceFixture f;
    // The single No answers the far-dated record's question; the test checks it is asked exactly
    // once.
    f.lineAnswers = {{core::mrNo, ""}};
    const std::string file =
        f.Write("h301c.txt", CodeLine("301", "八戸") + Record("2020050100", kFields) +
                                 Record("2020050101", kFields) + Record("4040050100", "  x"));
    try {
        ConvertNowphasData(file, f.sdf, f.ctx);
        FAIL() << "converted";
    } catch (const core::RangeError& e) {
        EXPECT_STREQ(e.what(), "データ数が多すぎます。日時を確認して下さい。");
    }
    EXPECT_EQ(f.lineQuestions.size(), 1u);
}

TEST(ConvertNowphasData, MinutesByNameAndTenMinuteRecords) {
    ServiceFixture f;
    // Twelve-digit times carry minutes: 00:10 and 00:20 give DT 10 in unit 3.
    const std::string file = f.Write("h301e.txt", CodeLine("301", "八戸") + Record("202005010010", kFields) +
                                                      Record("202005010020", kFields));
    ASSERT_TRUE(ConvertNowphasData(file, f.sdf, f.ctx));
    EXPECT_NEAR(f.sdf.StartTime, At(2020, 5, 1, 0, 10), 1e-9);
    EXPECT_EQ(f.sdf.DT, 10);
    EXPECT_EQ(f.sdf.SampInterUnit, 3);
    EXPECT_EQ(f.sdf.NS, 2);
}

TEST(ConvertNowphasData, BadRecordsAreEditedSkippedOrEndTheFile) {
    const std::string text = CodeLine("301", "八戸") + Record("2020050100", kFields) +
                             Record("2020050101", "  0 120 abc 6.5 1.80 7.2 2.30 7.8 3.10 8.1 90") +
                             Record("2020050102", kFields);
    {
        ServiceFixture f; // Yes with the field mended
        // The Yes answer carries the replacement line, so 1.11 is read and stored as 111 in
        // channel 1.
        f.lineAnswers = {{core::mrYes, "2020050101  0 120 1.11 6.5 1.80 7.2 2.30 7.8 3.10 8.1 90"}};
        ASSERT_TRUE(ConvertNowphasData(f.Write("h301a.txt", text), f.sdf, f.ctx));
        ASSERT_EQ(f.lineQuestions.size(), 1u);
        EXPECT_NE(f.lineQuestions[0].find("3番目のデータ"), std::string::npos) << f.lineQuestions[0];
        EXPECT_EQ(f.sdf.DataInt[1][1], 111);
    }
    {
        ServiceFixture f; // No passes over the record
        f.lineAnswers = {{core::mrNo, ""}};
        ASSERT_TRUE(ConvertNowphasData(f.Write("h301a.txt", text), f.sdf, f.ctx));
        EXPECT_TRUE(f.Missing(1, 1));
        // Passing over leaves that sample missing, and the next record still lands at sample 2.
        EXPECT_EQ(f.sdf.DataInt[1][2], 123);
    }
    {
        ServiceFixture f; // Cancel ends the file
        f.lineAnswers = {{core::mrCancel, ""}};
        EXPECT_FALSE(ConvertNowphasData(f.Write("h301a.txt", text), f.sdf, f.ctx));
    }
    {
        ServiceFixture f; // records not later than the first
        // The second record is earlier than the first; counting the code line, it is the third
        // line, which the message names.
        EXPECT_FALSE(
            ConvertNowphasData(f.Write("h301a.txt", CodeLine("301", "x") + Record("2020050101", kFields) +
                                                        Record("2020050100", kFields)),
                               f.sdf, f.ctx));
        EXPECT_NE(f.LastMessage().find("3番目で変換エラーが発生"), std::string::npos) << f.LastMessage();
    }
}

// The header dialog double: confirms, or cancels; counts its showings.
struct CountingDialog : core::HeaderDialog {
    int shown = 0;
    int shownInAutoMode = 0;
    core::SDFdata* sdf = nullptr;
    bool LoadHeader(std::string&) override { return false; }
    // Names the save file after EditFileName and writes the header, as the real dialog does, so
    // the batch can go on to write the data. A failed header write stands for a cancel.
    int SaveHeader(core::TFileKind) override {
        ++shown;
        if (sdf->isAutoMode) ++shownInAutoMode;
        sdf->SaveFileName = sdf->EditFileName;
        sdf->BeginSave(sdf->SaveFileName); // as the real dialog: nothing under the name yet
        return sdf->SaveSDFHeader(sdf->SaveFileName) ? core::mrOk : core::mrCancel;
    }
};

TEST(RunNowphasBatch, AutomaticAfterTheFirstAndResetAfterwards) {
    ServiceFixture f;
    CountingDialog dialog;
    dialog.sdf = &f.sdf;
    f.sdf.SetHeaderDialog(&dialog);
    std::vector<std::string> files;
    for (const char* code : {"301", "302", "303"})
        files.push_back(
            f.Write(std::string("h") + code + "a.txt",
                    CodeLine(code, "x") + Record("2020050100", kFields) + Record("2020050101", kFields)));
    std::vector<std::string> status;
    std::vector<bool> continuous;
    TNowphasBatch batch;
    batch.SetStatus = [&](const std::string& s) { status.push_back(s); };
    batch.SetContinuous = [&](bool on) { continuous.push_back(on); };
    // This Yes answers the question after the first file, so files 2 and 3 run in auto mode and
    // still pass through the dialog.
    f.prompter.Answer(core::mrYes);
    EXPECT_EQ(RunNowphasBatch(files, batch, f.sdf, f.ctx), 3);
    // The first file's box asks; the files converted unattended are named
    // in one box when the batch ends.
    ASSERT_EQ(f.prompter.shown.size(), 2u);
    EXPECT_EQ(f.prompter.shown[1].text,
              "出力ファイルに1バーストを保存しました。\n" + f.dir.Path("h0302_2020.sdf") +
                  "\n出力ファイルに1バーストを保存しました。\n" + f.dir.Path("h0303_2020.sdf"));
    const std::string& done = f.prompter.shown[0].text;
    EXPECT_EQ(done.rfind("正常に変換を終了しました。\n出力ファイルに1バーストを保存しました。\n", 0), 0u)
        << done;
    EXPECT_NE(done.find("h0301"), std::string::npos) << done;
    EXPECT_TRUE(done.ends_with("\n以降のファイルを自動変換しますか。")) << done;
    EXPECT_EQ(dialog.shownInAutoMode, 2);
    // Status counts each file and is cleared at the end. The continuous flag goes false, then true
    // once auto mode is chosen, then false again.
    EXPECT_EQ(status, (std::vector<std::string>{"ファイルの変換中(1/3)", "ファイルの変換中(2/3)",
                                                "ファイルの変換中(3/3)", ""}));
    EXPECT_EQ(continuous, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(f.sdf.isAutoMode);
    for (const char* name : {"h0301_2020.sdf", "h0302_2020.sdf", "h0303_2020.sdf"}) {
        core::SDFdata back;
        const std::string out = f.dir.Path(name);
        // Each output is read back, header first, checking channel 3 at sample 1, 1.80 stored as
        // 180.
        ASSERT_TRUE(back.ExecLoadHeader(out)) << name;
        back.SDFfile = out;
        ASSERT_TRUE(back.LoadSDFData(0));
        EXPECT_EQ(back.DataInt[3][1], 180);
    }
}

// A last record without its line end that lacks fields, a blank after its
// last value: each value it holds is whole and kept, those it lacks are
// missing, and it is told as a record lacking values (no value of it is
// doubtful), before the header dialog and again with what the output holds.
TEST(RunNowphasBatch, ALastRecordLackingFieldsIsToldAsSuch) {
    ServiceFixture f;
    CountingDialog dialog;
    dialog.sdf = &f.sdf;
    f.sdf.SetHeaderDialog(&dialog);
    // The blank after 1.80 shows that value is whole; only 4 of the 10 channel values are there,
    // the leading 0 not counted.
    const std::string file = f.Write("h301a.txt", CodeLine("301", "八戸") + Record("2020050100", kFields) +
                                                      "2020050102  0 120 1.23 6.5 1.80 ");
    // An empty TNowphasBatch: the run has no status or continuous callbacks.
    EXPECT_EQ(RunNowphasBatch({file}, {}, f.sdf, f.ctx), 1);
    const std::string lacking = "3行目（ファイルの最後の行）は行末がなく、値が10個のうち4個しかありません。"
                                "ない値は欠測としました（ある値はそのまま読みました）。";
    ASSERT_EQ(f.prompter.shown.size(), 2u);
    // Told before the header dialog, then again as a warning in the end message with what the
    // output holds.
    EXPECT_EQ(f.prompter.shown[0].text, lacking + "\n" + file);
    const std::string& done = f.prompter.shown[1].text;
    EXPECT_EQ(done, lacking + "\n" + file + "\n出力ファイルに1バーストを保存しました。\n" +
                        f.dir.Path("h0301_2020.sdf"));
    EXPECT_EQ(f.prompter.shown[1].type, core::MsgType::Warning);
    core::SDFdata back;
    const std::string out = f.dir.Path("h0301_2020.sdf");
    ASSERT_TRUE(back.ExecLoadHeader(out));
    back.SDFfile = out;
    ASSERT_TRUE(back.LoadSDFData(0));
    EXPECT_EQ(back.DataInt[0][1], 120);
    EXPECT_EQ(back.DataInt[3][1], 180);
    for (int c = 4; c < 10; ++c)
        EXPECT_EQ(back.DataInt[static_cast<std::size_t>(c)][1], core::ErrCode) << c;
}

TEST(RunNowphasBatch, CancelEndsTheBatchAndAFailedFileStopsIt) {
    ServiceFixture f;
    CountingDialog dialog;
    dialog.sdf = &f.sdf;
    f.sdf.SetHeaderDialog(&dialog);
    const std::string good = f.Write("h301a.txt", CodeLine("301", "x") + Record("2020050100", kFields));
    // Cancel answers the auto-mode question after the first file, so the second is never converted
    // and the dialog shows once.
    f.prompter.Answer(core::mrCancel);
    EXPECT_EQ(RunNowphasBatch({good, good}, {}, f.sdf, f.ctx), 1);
    EXPECT_EQ(dialog.shown, 1);

    const std::string empty = f.Write("h999a.txt", "");
    // An empty first file fails and stops the batch before the good file; auto mode stays off.
    EXPECT_EQ(RunNowphasBatch({empty, good}, {}, f.sdf, f.ctx), 0);
    EXPECT_FALSE(f.sdf.isAutoMode);
}

} // namespace
