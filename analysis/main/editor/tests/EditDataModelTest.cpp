/*
 * Exercises the burst editor model. A burst is loaded with Exec, samples are marked with 1-based
 * SelectRange calls, and values are changed through ModifySelectedData, smoothing, typed or pasted
 * cells and the value bar. Edits go into the model's DataTemp copy while the burst in SDFdata
 * stays as loaded until SaveToSource writes them to the file. NumChanged, isModified and the
 * prompter's last message show what each call did. Paging tests check which sample the table's
 * first row, IndexTable, shows, and export tests compare whole CSV texts.
 */
#include "analysis/main/editor/EditDataModel.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using editdata::EditDataModel;
using editdata::GridRect;

namespace {

// A burst of two channels in memory, values raw = 100 + s (channel 0) and
// 200 + s (channel 1).
struct Burst {
    core::SDFdata d;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    // d, prompter and progress are declared before m, so they are already built when m's
    // initializer takes them, since members are initialized in declaration order.
    EditDataModel m{d, prompter, progress};
    // Values are read as raw × a + b per channel, so with a = 0.5 and b = 10, raw 100 reads as 60.
    explicit Burst(int ns = 20, float a = 1.0f, float b = 0.0f) {
        d.Nch = 2;
        d.NS = ns;
        for (int c = 0; c < 2; ++c) {
            d.A[c] = a;
            d.B[c] = b;
            d.ChItem[c] = "item" + std::to_string(c);
        }
        // The data arrays are reserved after Nch and NS are set and before the samples are written
        // into them.
        d.ReserveMemArea();
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < ns; ++s)
                d.DataInt[c][s] = static_cast<int16_t>(100 * (c + 1) + s);
    }
    // Returns the text of the most recent prompter message, or empty text when none was shown, so
    // a test can check the last refusal or warning.
    std::string LastMessage() const { return prompter.shown.empty() ? "" : prompter.shown.back().text; }
};

// Both ends are included: Slice(v, 10, 12) gives v[10], v[11] and v[12].
std::vector<int16_t> Slice(const std::vector<int16_t>& v, int from, int to) {
    return {v.begin() + from, v.begin() + to + 1};
}

} // namespace

TEST(EditDataModifications, InterpolationAndMovingAverageOfMarkedRun) {
    struct Case {
        editdata::TModifyMethod method;
        std::vector<int16_t> expected; // samples 10..12
    };
    for (const Case& c :
         {Case{editdata::mdLinear, {125, 150, 175}}, Case{editdata::mdMovingAverage, {110, 123, 161}}}) {
        Burst b;
        const std::vector<int16_t> raw{100, 130, 100, 160, 200};
        for (int s = 9; s <= 13; ++s)
            b.d.DataInt[0][s] = raw[s - 9];
        b.m.Exec(0, 0, 10);
        // SelectRange takes 1-based numbers, so 11..13 marks zero-based samples 10..12.
        b.m.SelectRange(11, 13);
        EXPECT_EQ(b.m.NumSelected, 3);
        ASSERT_TRUE(b.m.ModifySelectedData(c.method, 0, false)) << c.method;
        EXPECT_EQ(Slice(b.m.DataTemp[0], 10, 12), c.expected) << c.method;
        EXPECT_EQ(b.m.DataTemp[0][9], 100);
        EXPECT_EQ(b.m.DataTemp[0][13], 200);
        EXPECT_EQ(b.m.NumChanged, 3);
        EXPECT_TRUE(b.m.isModified);
        EXPECT_TRUE(b.m.CanRestore());
        EXPECT_EQ(b.d.DataInt[0][11], 100) << "the burst is touched only by saving";
        // Restore(0) returns channel 0's edited samples to their loaded values and resets
        // NumChanged.
        b.m.Restore(0);
        EXPECT_EQ(Slice(b.m.DataTemp[0], 10, 12), (std::vector<int16_t>{130, 100, 160}));
        EXPECT_EQ(b.m.NumChanged, 0);
    }
}

TEST(EditDataModifications, RefusalsLeaveLaterRunsUntouched) {
    struct Case {
        editdata::TModifyMethod method;
        int markFirst, markLast; // 1-based
        int missingAt;           // -1 none
        std::string message;
    };
    // Each case breaks one rule. Runs 1..3 and 1..1 have no sample before them, and 18..20 has
    // none after in 20 samples. missingAt is zero-based, so 8 is just after marks 6..8 (zero-based
    // 5..7), 4 is just before them, and 6 lies inside. Smoothed replacement is refused while no
    // smoothing has run.
    const std::vector<Case> cases{
        {editdata::mdLinear, 1, 3, -1, "線形補間では修正領域の両外側に観測点がなければなりません。"},
        {editdata::mdLinear, 18, 20, -1, "線形補間では修正領域の両外側に観測点がなければなりません。"},
        {editdata::mdMovingAverage, 1, 1, -1, "移動平均では領域の両外側に観測点がなければなりません。"},
        {editdata::mdLinear, 6, 8, 8,
         "線形補間では修正領域の両外側の観測点は\n欠測データであってはなりません。"},
        {editdata::mdMovingAverage, 6, 8, 4,
         "移動平均では領域の両外側の観測点は\n欠測データであってはなりません。"},
        {editdata::mdMovingAverage, 6, 8, 6, "欠測値があるため，移動平均を行うことができません。"},
        {editdata::mdSmoothed, 6, 8, -1, "平滑化を行って下さい。"},
    };
    for (const Case& c : cases) {
        Burst b;
        // ErrCode in a raw sample is the missing-data value.
        if (c.missingAt >= 0) b.d.DataInt[0][c.missingAt] = core::ErrCode;
        b.m.Exec(0, 0, 10);
        b.m.SelectRange(c.markFirst, c.markLast);
        EXPECT_FALSE(b.m.ModifySelectedData(c.method, 0, false)) << c.message;
        EXPECT_EQ(b.LastMessage(), c.message);
        EXPECT_EQ(b.m.NumChanged, 0) << c.message;
        EXPECT_FALSE(b.m.isModified) << c.message;
    }
    // A refused run keeps the earlier runs' change.
    Burst b;
    // Zero-based 15 follows mark 15 (zero-based 14), so the second run is refused, while the first
    // run, 3..4, is already changed and counts 2.
    b.d.DataInt[0][15] = core::ErrCode;
    b.m.Exec(0, 0, 10);
    // Successive SelectRange calls add runs rather than replacing the mark.
    b.m.SelectRange(3, 4);
    b.m.SelectRange(15, 15);
    EXPECT_FALSE(b.m.ModifySelectedData(editdata::mdLinear, 0, false));
    EXPECT_EQ(b.m.NumChanged, 2);
}

TEST(EditDataModifications, ToMissingWithAbnormalOnlyHitsExactlyTheAbnormalSamples) {
    Burst b;
    // isExd flags abnormal samples per channel; it is filled before Exec, which counts the flags
    // into NumExd.
    b.m.isExd.assign(2, std::vector<uint8_t>(20, 0));
    b.m.isExd[0][4] = b.m.isExd[0][9] = 1;
    b.m.Exec(0, 0, 10);
    EXPECT_EQ(b.m.NumExd, 2);
    b.m.SelectRange(1, 3);
    // Only on the smoothed channel does the check box act.
    ASSERT_TRUE(b.m.RunSmoothing(0, [](int, std::span<double>) { return true; }));
    // With the third argument true, only flagged samples 4 and 9 become missing and marks 1..3
    // stay.
    ASSERT_TRUE(b.m.ModifySelectedData(editdata::mdToMissing, 0, true));
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(b.m.DataTemp[0][s] == core::ErrCode, s == 4 || s == 9) << s;
    // Without it the marks are converted.
    ASSERT_TRUE(b.m.ModifySelectedData(editdata::mdToMissing, 0, false));
    EXPECT_EQ(b.m.DataTemp[0][0], core::ErrCode);
    // The 2 abnormal samples plus the 3 marked ones give 5.
    EXPECT_EQ(b.m.NumChanged, 5);
}

TEST(EditDataSmoothing, FailedValuesAreGapsAndCounted) {
    Burst b(20, 0.5f, 10.0f);
    b.m.Exec(0, 1, 10);
    // Writing MissingValue into the callback's span marks a failed point. Each one is counted in
    // the message and stored as ErrCode.
    ASSERT_TRUE(b.m.RunSmoothing(1, [](int n, std::span<double> v) {
        EXPECT_EQ(n, 20);
        for (int k : {2, 5, 7})
            v[k] = core::MissingValue;
        return true;
    }));
    EXPECT_EQ(b.LastMessage(), "3個のデータの平滑化に失敗しました。");
    EXPECT_EQ(b.m.ich_smoothed, 1);
    ASSERT_EQ(b.m.SmoothedData.size(), 20u);
    EXPECT_EQ(b.m.SmoothedData[5], core::ErrCode);
    // Untouched values come back as raw: sample 6 keeps 200 + 6 = 206.
    EXPECT_EQ(b.m.SmoothedData[6], 206);
    // Replacement takes the smoothed value, a gap included.
    b.m.SelectRange(5, 7);
    ASSERT_TRUE(b.m.ModifySelectedData(editdata::mdSmoothed, 1, false));
    EXPECT_EQ(b.m.DataTemp[1][5], core::ErrCode);
}

TEST(EditDataSmoothing, FailureOrRangeErrorKeepsThePreviousSeries) {
    Burst b;
    b.m.Exec(0, 0, 10);
    ASSERT_TRUE(b.m.RunSmoothing(0, [](int, std::span<double>) { return true; }));
    EXPECT_FALSE(b.m.RunSmoothing(1, [](int, std::span<double>) { return false; }));
    EXPECT_EQ(b.LastMessage(), "選択した方法では平滑化できません。");
    // 1e6 with a = 1 and b = 0 does not fit a 16-bit raw sample. The message numbers points from
    // 1, so index 3 is No.4.
    EXPECT_FALSE(b.m.RunSmoothing(1, [](int, std::span<double> v) {
        v[3] = 1e6;
        return true;
    }));
    EXPECT_EQ(b.LastMessage(), "No.4で平滑化に失敗しました。");
    // Neither failure replaces channel 0's earlier smoothed series: sample 3 still holds 100 + 3.
    EXPECT_EQ(b.m.ich_smoothed, 0);
    EXPECT_EQ(b.m.SmoothedData[3], 103);
}

TEST(EditDataCells, TypingPastingAndTheValueBar) {
    Burst b(20, 0.5f, 10.0f);
    b.m.Exec(0, 0, 10);
    EXPECT_EQ(b.m.PageCell(0, 0), "60"); // 100 × 0.5 + 10
    // Cells are addressed by row, then column, and "=" stands for missing, as in the CSV export.
    b.m.EditPageCell(1, 0, "=");
    b.m.EditPageCell(2, 1, "abc");
    // CommitTable applies the "=" cell before throwing on the unreadable one, and the failed cell
    // shows its old value, 202 × 0.5 + 10 = 111.
    EXPECT_THROW(b.m.CommitTable(), core::ConversionError);
    EXPECT_EQ(b.m.DataTemp[0][1], core::ErrCode);
    EXPECT_EQ(b.m.DataTemp[1][2], 202) << "an unreadable cell keeps its value";
    EXPECT_EQ(b.m.PageCell(2, 1), "111");
    b.m.EditPageCell(2, 1, "1e9");
    EXPECT_THROW(b.m.CommitTable(), core::RangeError);
    // Neither rejected cell counts; 1e9 gives a RangeError.
    EXPECT_EQ(b.m.NumChanged, 1);

    // One value over 3 × 2 cells fills six.
    b.m.Paste("7\r\n", GridRect{0, 4, 1, 6});
    // The rect covers columns 0–1 and rows 4–6, and 7 converts back as (7 − 10) / 0.5 = −6, so
    // NumChanged grows by 6 to 7.
    for (int s = 4; s <= 6; ++s)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(b.m.DataTemp[c][s], -6) << c << "," << s; // (7 - 10) / 0.5
    EXPECT_EQ(b.m.PageCell(5, 1), "7");
    EXPECT_EQ(b.m.NumChanged, 7);
    // Columns are taken in turn across the rows of the range.
    b.m.Paste("10\t11\t12", GridRect{0, 10, 1, 11});
    // When the range has more cells than the text, the values repeat: 10, 11, 12, then 10 again,
    // each stored as (v − 10) / 0.5.
    EXPECT_EQ(b.m.DataTemp[0][10], 0);
    EXPECT_EQ(b.m.DataTemp[1][10], 2);
    EXPECT_EQ(b.m.DataTemp[0][11], 4);
    EXPECT_EQ(b.m.DataTemp[1][11], 0);
    // CopyText joins columns with tabs and rows with CRLF, with no line end after the last row.
    EXPECT_EQ(b.m.CopyText(GridRect{0, 10, 1, 11}), "10\t11\r\n12\t10");

    // The value bar: its maximum is "missing", each step one raw step.
    const auto vs = b.m.ScaleValueAxis(0, 20, 1, false, nullptr, nullptr);
    EXPECT_EQ(b.m.SetFromValueBar(1, 15, vs.BarMax, vs), "=");
    EXPECT_EQ(b.m.DataTemp[1][15], core::ErrCode);
    EXPECT_EQ(b.m.KindOf(1, 15), editdata::PointKind::JustSet);
    EXPECT_EQ(b.m.ValueBarPosition(1, 15, vs), vs.BarMax);
    // Raw 219 is the largest value on channel 1.
    EXPECT_EQ(b.m.SetFromValueBar(1, 16, vs.BarMin + 1, vs), "119.5"); // top value 119.5 = 219 × 0.5 + 10
    EXPECT_EQ(b.m.DataTemp[1][16], 219);
    // DErr, the axis level of missing data, sits one raw step (0.5 here) below ymin.
    EXPECT_DOUBLE_EQ(vs.DErr, vs.ymin - 0.5);

    // The raw form writes the raw value shown.
    b.m.DataForm = editdata::raw;
    const auto vr = b.m.ScaleValueAxis(0, 20, 0, false, nullptr, nullptr);
    // In raw form, position 0 writes the raw value dbase and returns it as text.
    EXPECT_EQ(b.m.SetFromValueBar(0, 17, 0, vr), core::FormatGeneral(vr.dbase, 7));
    EXPECT_EQ(b.m.DataTemp[0][17], static_cast<int16_t>(vr.dbase));
}

TEST(EditDataPaging, PagesKeepTheCursorRowAndStayInsideTheBurst) {
    Burst b(100);
    // Exec centres the requested sample: on a 10-row page, sample 50 sits on row 5 of a page
    // starting at 45.
    b.m.Exec(50, 0, 10);
    EXPECT_EQ(b.m.IndexTable, 45);
    // Sample 54 is already on page 45..54, so nothing moves. Sample 99 moves the page to 90..99,
    // the last full page.
    EXPECT_FALSE(b.m.ShowTablePage(54));
    EXPECT_TRUE(b.m.ShowTablePage(99));
    EXPECT_EQ(b.m.IndexTable, 90);
    b.m.DataIndex = 92;
    // Pages step by 9 rows and keep the cursor's row: cursor 92 is row 2 of 90, so the page goes
    // to 90 − 9 = 81 and the cursor to 83.
    EXPECT_EQ(b.m.PrevPage(), 83);
    EXPECT_EQ(b.m.IndexTable, 81);
    b.m.IndexTable = 85;
    b.m.FillTable();
    b.m.DataIndex = 86;
    // From 85, 85 + 9 = 94 would run past sample 99, so the page stops at 90 and cursor row 1
    // becomes 91.
    EXPECT_EQ(b.m.NextPage(), 91);
    EXPECT_EQ(b.m.IndexTable, 90);
    // A burst shorter than a page shows all 4 samples from sample 0.
    Burst small(4);
    small.m.Exec(3, 1, 10);
    EXPECT_EQ(small.m.TableCount, 4);
    EXPECT_EQ(small.m.IndexTable, 0);
}

TEST(EditDataPaging, OneRowScrollsCommitTypedCellsAndStopAtTheEnds) {
    Burst b(100);
    b.m.Exec(0, 0, 10);
    ASSERT_EQ(b.m.IndexTable, 0);
    EXPECT_FALSE(b.m.ScrollTable(-1)) << "already at the first sample";
    // With a = 1 and b = 0, the typed 7 is stored as raw 7.
    b.m.EditPageCell(9, 1, "7"); // sample 9 of channel 1
    ASSERT_TRUE(b.m.ScrollTable(1));
    EXPECT_EQ(b.m.IndexTable, 1);
    EXPECT_EQ(b.m.DataTemp[1][9], 7) << "committed before the page moved";
    // After scrolling one row, row 8 shows sample 9, and row 9 shows sample 10 of channel 0, raw
    // 110.
    EXPECT_EQ(b.m.PageCell(8, 1), "7");
    EXPECT_EQ(b.m.PageCell(9, 0), "110");
    // Page 90 is the last page of 100 samples, so scrolling down stops there, and scrolling up
    // moves one row to 89.
    b.m.IndexTable = 90;
    b.m.FillTable();
    EXPECT_FALSE(b.m.ScrollTable(1)) << "the last page shows the last sample";
    EXPECT_TRUE(b.m.ScrollTable(-1));
    EXPECT_EQ(b.m.IndexTable, 89);
}

TEST(EditDataProgress, LoadingSavingAndExportMoveTheBarEveryHundredSamples) {
    testfiles::TempDir dir;
    Burst b(1000);
    b.d.SDFfile = dir.Path("none.sdf");
    b.m.Exec(0, 0, 10);
    // 1000 samples give 10 progress steps, one per hundred, ending at 100.
    EXPECT_EQ(b.progress.steps, 10);
    EXPECT_EQ(b.progress.last, 100);
    // The count is reset so that the export's steps are measured alone.
    b.progress.steps = 0;
    b.m.ExportCSV(dir.Path("out.csv"));
    EXPECT_EQ(b.progress.steps, 10);
    EXPECT_EQ(b.progress.last, 100);
}

TEST(EditDataSave, PagingAndSavingLeavesUntouchedSamplesByteIdentical) {
    testfiles::TempDir dir;
    const std::string fl = dir.Path("fine.sdf");
    testfiles::Series s;
    s.NS = 50;
    s.Items = {"a", "b"};
    s.Units = {"m", "m"};
    s.A = {0.001f, 0.001f};
    s.B = {1000.0f, 1000.0f};
    s.Iteration = 3;
    // Every sample is raw 12345, read as 12345 × 0.001 + 1000.
    s.Raw = [](int, int, int) { return int16_t{12345}; };
    testfiles::WriteSeries(fl, s);
    const std::string before = testfiles::ReadAll(fl);

    core::SDFdata d;
    ASSERT_TRUE(testfiles::OpenSeries(d, fl));
    d.ReserveMemArea();
    ASSERT_TRUE(d.LoadBlockData(1));
    core::ScriptedPrompter p;
    core::NullProgress progress;
    EditDataModel m(d, p, progress);
    m.Exec(0, 0, 10);
    EXPECT_EQ(m.PageCell(0, 0), "1012.35"); // six digits would read back as 12350
    m.NextPage();
    m.NextPage();
    m.PrevPage();
    m.ShowTablePage(49);
    // The second argument names the burst written back. Paging alone changes nothing, so the file
    // stays the same byte for byte.
    ASSERT_TRUE(m.SaveToSource(fl, 1));
    EXPECT_EQ(testfiles::ReadAll(fl), before);

    // A typed value reaches the file, in its burst only.
    m.ShowTablePage(0);
    // The typed cell is saved without an explicit commit. 1012 becomes (1012 − 1000) / 0.001 =
    // 12000 raw, and only sample 0 of channel 1 in burst 1 changes.
    m.EditPageCell(0, 1, "1012");
    ASSERT_TRUE(m.SaveToSource(fl, 1));
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, fl));
    r.ReserveMemArea();
    ASSERT_TRUE(r.LoadBlockData(1));
    EXPECT_EQ(r.DataInt[1][0], 12000);
    EXPECT_EQ(r.DataInt[1][1], 12345);
    ASSERT_TRUE(r.LoadBlockData(0));
    EXPECT_EQ(r.DataInt[1][0], 12345);
}

TEST(EditDataSave, RefusedInputsAndTheSingleBurstTextFile) {
    testfiles::TempDir dir;
    testfiles::Series s;
    s.Iteration = 2;
    const std::string bursts = dir.Path("bursts.tsd");
    testfiles::WriteSeries(bursts, s);
    s.Iteration = 1;
    const std::string single = dir.Path("single.tsd");
    testfiles::WriteSeries(single, s);

    core::SDFdata d;
    core::ScriptedPrompter p;
    core::NullProgress progress;
    EditDataModel m(d, p, progress);
    ASSERT_TRUE(testfiles::OpenSeries(d, bursts));
    d.ReserveMemArea();
    ASSERT_TRUE(d.LoadBlockData(0));
    // m holds d, so after d is opened on a file Exec runs again before editing.
    m.Exec(0, 0, 5);
    const std::string before = testfiles::ReadAll(bursts);
    m.EditPageCell(0, 0, "=");
    // A TSD file with 2 bursts and a name ending in .CSV are both refused before anything is
    // written.
    EXPECT_FALSE(m.SaveToSource(bursts, 0));
    EXPECT_EQ(p.shown.back().text, "バースト記録TSD形式ファイルは部分修正できません。");
    EXPECT_FALSE(m.SaveToSource(dir.Path("table.CSV"), 0));
    EXPECT_EQ(p.shown.back().text, "CSV形式ファイルは修正できません。");
    EXPECT_EQ(testfiles::ReadAll(bursts), before);

    ASSERT_TRUE(testfiles::OpenSeries(d, single));
    d.ReserveMemArea();
    ASSERT_TRUE(d.LoadBlockData(0));
    m.Exec(0, 0, 5);
    m.EditPageCell(2, 0, "=");
    // A TSD file with a single burst accepts the save, which clears isModified.
    ASSERT_TRUE(m.SaveToSource(single, 0));
    EXPECT_FALSE(m.isModified);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, single));
    r.ReserveMemArea();
    ASSERT_TRUE(r.LoadBlockData(0));
    EXPECT_EQ(r.DataInt[0][2], core::ErrCode);
    EXPECT_EQ(r.DataInt[0][3], 3);
}

TEST(EditDataExport, CsvLinesByTimeColumnAndForm) {
    Burst b(3, 0.5f, 10.0f);
    b.d.DT = 1;
    b.d.SampInterUnit = 2;
    b.d.SamplingInterval = 1;
    b.d.DataInt[1][1] = core::ErrCode;
    // With a = 0.5 and b = 10, channel 0's raws 100, 101 and 102 read as 60, 60.5 and 61. Channel
    // 1's missing sample is written as "=".
    b.m.Exec(0, 0, 3);
    testfiles::TempDir dir;
    b.m.TimeCode = editdata::elapsed_time;
    // Each line ends in CRLF, and the header names the time column and then each ChItem.
    b.m.ExportCSV(dir.Path("out.csv"));
    EXPECT_EQ(testfiles::ReadAll(dir.dir / "out.csv"),
              "Elapsed time,item0,item1\r\n0,60,110\r\n1,60.5,=\r\n2,61,111\r\n");
    b.m.DataForm = editdata::raw;
    // Raw form writes the stored integers, and date_time starts at DisplayedStartTime and adds one
    // second per sample.
    b.m.TimeCode = editdata::date_time;
    b.m.DisplayedStartTime = core::EncodeDateTime(2024, 1, 2, 3, 4, 5);
    b.m.ExportCSV(dir.Path("raw.csv"));
    EXPECT_EQ(testfiles::ReadAll(dir.dir / "raw.csv"),
              "Time,item0,item1\r\n2024/01/02 03:04:05,100,200\r\n"
              "2024/01/02 03:04:06,101,=\r\n2024/01/02 03:04:07,102,202\r\n");
}
