// A save's end message is composed from the output as it stands on disk
// after its commit: bursts and padded samples read back from the file,
// "replaced" from the rename itself, and nothing claimed where nothing was
// put in place.
#include "core/Committed.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/TSDWriter.h"
#include "core/testing/OutputOnDisk.h"
#include "core/testing/ReadBackFaults.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Books.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Three bursts of 10 samples of two channels written through a save
// session; the last burst padded from `paddedFrom` (-1: whole), `bursts`
// of them written, the session committed or not.
struct Save {
    int bursts = 3;
    int paddedFrom = -1;
    bool commit = true;
    int told = -2; // the padding the writer tells (-2: as it wrote)
    // Done to the output right after it is put in place (another hand).
    std::function<void(const std::string&)> afterCommit = {};
};

core::SourceReport RunSave(const std::string& output, const Save& s) {
    core::SDFdata d;
    d.isAutoMode = true;
    d.Comment = "read back";
    d.StartTime = 45100;
    d.Nch = 2;
    d.NS = 10;
    d.DT = 1;
    d.SampInterUnit = 2;
    // A TSD header is written once, before the bursts; an SDF one is
    // rewritten with the lowered count after them.
    d.Iteration = static_cast<int16_t>(testfiles::IsSdfPath(output) ? 3 : s.bursts);
    d.BurstInterval = 1;
    d.BurstInterUnit = 3;
    for (int c = 0; c < 2; ++c) {
        d.ChItem[c] = "c" + std::to_string(c);
        d.ChScale[c] = "m";
        d.A[c] = 0.01f;
        d.B[c] = 0;
    }
    d.EditFileName = output;
    core::SourceReport r;
    r.Output = output;
    r.Announced = r.Held = 3;
    core::SaveSession save(d);
    if (d.SaveHeader(testfiles::IsSdfPath(output) ? core::flkdSDF : core::flkdTSD) != core::mrOk) return r;
    d.ReserveMemArea();
    for (int b = 0; b < s.bursts; ++b) {
        for (int c = 0; c < 2; ++c)
            for (int q = 0; q < 10; ++q)
                d.DataInt[c][q] = b == s.bursts - 1 && s.paddedFrom >= 0 && q >= s.paddedFrom
                                      ? core::ErrCode
                                      : static_cast<int16_t>(100 * b + 10 * c + q);
        d.WriteBlockData(b);
    }
    if (s.bursts < d.Iteration) {
        d.Iteration = static_cast<int16_t>(s.bursts);
        EXPECT_TRUE(d.SavedKind == core::flkdSDF ? d.SaveSDFHeader(output) : d.SaveTSDHeader(output));
    }
    if (!s.commit) {
        // The work ends before its commit: what is read back is nothing.
        r.ReadBack(s.told == -2 ? s.paddedFrom : s.told);
        return r;
    }
    save.Commit();
    if (s.afterCommit) s.afterCommit(output);
    r.ReadBack(s.told == -2 ? s.paddedFrom : s.told);
    return r;
}

struct Case {
    const char* name;
    const char* ext;
    bool older;
    Save save;
    // What the report must hold afterwards.
    bool written;
    int64_t bursts, paddedFrom;
    bool replaced;
};

const Case kCases[] = {
    {"whole SDF over an older file", ".sdf", true, {}, true, 3, -1, true},
    {"whole SDF, a new name", ".sdf", false, {}, true, 3, -1, false},
    {"whole TSD over an older file", ".tsd", true, {}, true, 3, -1, true},
    {"SDF cut after two bursts, the second padded", ".sdf", true, {2, 4, true}, true, 2, 4, true},
    {"TSD cut after two bursts, the second padded", ".tsd", true, {2, 4, true}, true, 2, 4, true},
    {"SDF whose writer meant to pad but wrote values", ".sdf", true, {2, -1, true, 4}, true, 2, -1, true},
    {"nothing committed over an older file", ".sdf", true, {3, -1, false}, false, 0, -1, false},
    {"nothing committed, no older file", ".tsd", false, {3, -1, false}, false, 0, -1, false},
};

TEST(OutputReadBack, ReportHoldsWhatTheFileHolds) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir dir;
        const std::string output = (dir.dir / (std::string("out") + c.ext)).string();
        if (c.older) testfiles::PutOlderOutput(output);
        const core::SourceReport r = RunSave(output, c.save);
        EXPECT_EQ(r.OutputWritten, c.written);
        EXPECT_EQ(r.Written, c.bursts);
        EXPECT_EQ(r.PaddedFrom, c.paddedFrom);
        EXPECT_EQ(r.ReplacedOlder, c.replaced);
        EXPECT_EQ(r.Output, output);
        const std::string older = c.older ? testfiles::kOlderOutput : "";
        EXPECT_TRUE(testfiles::TellsWhatIsOnDisk({core::SourceReportText(r)}, output, older,
                                                 testfiles::SeriesOnDisk(output, older)));
    }
}

TEST(OutputReadBack, NothingPlacedSaysTheOlderFileStays) {
    testfiles::TempDir dir;
    const std::string output = (dir.dir / "kept.sdf").string();
    testfiles::PutOlderOutput(output);
    core::SourceReport r;
    r.Output = output;
    r.Cancelled = true;
    // A writer that meant to write two bursts but put nothing in place.
    r.Written = 2;
    r.OutputWritten = true;
    r.ReadBack();
    EXPECT_EQ(
        core::SourceReportText(r),
        "変換を中止しました。\n出力ファイルは保存していません（同名の以前のファイルはそのままです）。\n" +
            output);
}

// The commit's own note: whether the rename replaced a file, taken once,
// and dropped when a later save of the target starts.
TEST(OutputReadBack, CommitTellsWhetherItReplaced) {
    testfiles::TempDir dir;
    const std::string target = (dir.dir / "t.txt").string();
    const auto write = [](std::ostream& os) { os << "new"; };
    core::ReplaceFileContents(target, write);
    const core::Committed first = core::TakeCommit(target);
    EXPECT_EQ(first.target, target);
    EXPECT_FALSE(first.replaced);
    EXPECT_TRUE(core::TakeCommit(target).target.empty()) << "taken twice";
    core::ReplaceFileContents(target, write);
    EXPECT_TRUE(core::TakeCommit(target).replaced);
    // A link is followed: the linked file is what was replaced.
    const std::string link = (dir.dir / "link.txt").string();
    std::filesystem::create_symlink(target, link);
    core::ReplaceFileContents(link, write);
    const core::Committed viaLink = core::TakeCommit(link);
    EXPECT_TRUE(viaLink.replaced);
    EXPECT_EQ(viaLink.target, target);
    // A save that starts and ends before its commit finds no note of an
    // earlier save of its target.
    core::ReplaceFileContents(target, write);
    EXPECT_THROW(core::ReplaceFileContents(target, [](std::ostream&) { throw core::FileError("stopped"); }),
                 core::FileError);
    EXPECT_TRUE(core::TakeCommit(target).target.empty());
}

} // namespace

namespace {

// A memo-and-data workbook read back: its sample rows, and the rows at the
// end whose values the writer left empty.
TEST(OutputReadBack, WorkbookRowsAsWritten) {
    struct WorkbookCase {
        const char* name;
        int samples, ns;
        int paddedFrom; // values from this sample on left empty (-1: none)
        int64_t bursts, told;
    };
    const WorkbookCase cases[] = {
        {"one whole burst", 8, 8, -1, 1, -1},
        {"one burst padded from sample 5", 8, 8, 5, 1, 5},
        {"three bursts of 4", 12, 4, -1, 3, -1},
    };
    for (const WorkbookCase& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir dir;
        const std::string output = (dir.dir / "book.xlsx").string();
        testfiles::PutOlderOutput(output);
        workbook::MemoDataBook d;
        d.items = {"a", "b"};
        d.units = {"m", "m"};
        d.startTime = 45100;
        d.stepDays = 1.0 / 86400;
        d.samples = c.samples;
        d.value = [&c](int32_t s, int ch) {
            return c.paddedFrom >= 0 && s >= c.paddedFrom ? core::MissingValue : s + 0.5 * ch;
        };
        auto book = workbook::NewWorkbook();
        ASSERT_TRUE(workbook::FillMemoDataBook(*book, d, nullptr));
        core::SourceReport r;
        r.Output = output;
        r.Announced = r.Held = c.bursts;
        book->SaveAs(output);
        workbook::ReadBackMemoData(r, false, c.ns, c.paddedFrom);
        EXPECT_TRUE(r.OutputWritten);
        EXPECT_TRUE(r.ReplacedOlder);
        EXPECT_EQ(r.Written, c.bursts);
        EXPECT_EQ(r.PaddedFrom, c.told);
        EXPECT_TRUE(testfiles::TellsWhatIsOnDisk(
            {core::SourceReportText(r)}, output, testfiles::kOlderOutput,
            testfiles::MemoDataOnDisk(output, testfiles::kOlderOutput, 3, c.ns)));
    }
}

} // namespace

namespace {

// The output removed, emptied or made unreadable between the commit and the
// read-back: the report says so with the reason and the file, never a
// count, and no words of success (SDF, TSD, a workbook, a CSV table).
TEST(OutputReadBack, AnOutputThatCannotBeReadBackIsToldSo) {
    for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults()) {
        for (const char* ext : {".sdf", ".tsd", ".xlsx", ".csv"}) {
            SCOPED_TRACE(std::string(fault.name) + " " + ext);
            testfiles::TempDir dir;
            const std::string output = (dir.dir / (std::string("out") + ext)).string();
            testfiles::PutOlderOutput(output);
            core::SourceReport r;
            {
                testfiles::FaultBeforeReadBack injected(fault);
                const std::string e = ext;
                if (e == ".sdf" || e == ".tsd") {
                    r = RunSave(output, Save{});
                } else if (e == ".xlsx") {
                    workbook::MemoDataBook d;
                    d.items = {"a"};
                    d.units = {"m"};
                    d.startTime = 45100;
                    d.stepDays = 1.0 / 86400;
                    d.samples = 5;
                    d.value = [](int32_t s, int) { return s + 0.5; };
                    auto book = workbook::NewWorkbook();
                    ASSERT_TRUE(workbook::FillMemoDataBook(*book, d, nullptr));
                    r.Output = output;
                    r.Announced = r.Held = 1;
                    book->SaveAs(output);
                    workbook::ReadBackMemoData(r, false, 5);
                } else {
                    core::ReplaceFileContents(output,
                                              [](std::ostream& os) { os << "t,v\r\ns,m\r\n1,2\r\n"; });
                    r.Output = output;
                    r.ReadBackTable(2);
                }
            }
            EXPECT_TRUE(r.OutputWritten);
            EXPECT_TRUE(r.ReplacedOlder);
            EXPECT_EQ(r.Unread, fault.reason);
            EXPECT_FALSE(r.Whole());
            EXPECT_FALSE(r.ReadBackWhole());
            EXPECT_EQ(core::SourceOutputText(r),
                      "保存した出力ファイルを読み直せませんでした（同名の以前のファイルを置き換えました）。" +
                          fault.reason + "\n" + output);
            // The command's own words of success go; the box is a warning.
            EXPECT_EQ(core::WholeOutputText("変換を正常に終了しました。", r), core::SourceOutputText(r));
            core::ScriptedPrompter prompter;
            core::TellSourceReport(prompter, r, core::WholeOutputText("変換を正常に終了しました。", r));
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
            EXPECT_TRUE(testfiles::TellsItCouldNotReadBack({prompter.shown[0].text}, output, fault.reason));
            testfiles::ClearFault(output);
        }
    }
}

// Another hand at the output at once after it is put in place, before
// the program looks for what it placed: a name made a link to itself still
// finds what was placed there and is told as unreadable, never as an
// output not saved; a name made a link to another file is read as what the
// name now holds.
TEST(OutputReadBack, AnOutputChangedAtOnceAfterItsPlacementIsToldAsItStands) {
    for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults())
        for (const char* ext : {".sdf", ".tsd"}) {
            SCOPED_TRACE(std::string(fault.name) + " " + ext);
            testfiles::TempDir dir;
            const std::string output = (dir.dir / (std::string("out") + ext)).string();
            testfiles::PutOlderOutput(output);
            Save s;
            s.afterCommit = fault.apply;
            const core::SourceReport r = RunSave(output, s);
            EXPECT_TRUE(r.OutputWritten);
            EXPECT_EQ(r.Unread, fault.reason);
            EXPECT_EQ(core::SourceOutputText(r),
                      "保存した出力ファイルを読み直せませんでした（同名の以前のファイルを置き換えました）。" +
                          fault.reason + "\n" + output);
            testfiles::ClearFault(output);
        }
    testfiles::TempDir dir;
    const std::string output = (dir.dir / "out.sdf").string(), elsewhere = (dir.dir / "two.sdf").string();
    ASSERT_EQ(RunSave(elsewhere, Save{2, -1, true}).Written, 2);
    Save s;
    s.afterCommit = [&](const std::string& placed) {
        std::filesystem::remove(placed);
        std::filesystem::create_symlink(elsewhere, placed);
    };
    const core::SourceReport r = RunSave(output, s);
    EXPECT_TRUE(r.OutputWritten);
    EXPECT_TRUE(r.Unread.empty());
    EXPECT_EQ(r.Written, 2);
}

// A file is read back as the format its bytes hold: an SDF file under a
// ".tsd" name, a TSD file under an ".sdf" name.
TEST(OutputReadBack, ReadAsTheFormatWrittenWhateverTheName) {
    testfiles::TempDir dir;
    for (const auto& [written, named] : {std::pair{".sdf", ".tsd"}, std::pair{".tsd", ".sdf"}}) {
        SCOPED_TRACE(std::string(written) + " named " + named);
        const std::string made = (dir.dir / (std::string("made") + written)).string();
        const std::string output = (dir.dir / (std::string("named") + named)).string();
        (void)RunSave(made, Save{3, 4});
        const std::string bytes = testfiles::ReadAll(made);
        core::ReplaceFileContents(output, [&](std::ostream& os) { os << bytes; });
        core::SourceReport r;
        r.Output = output;
        r.Announced = r.Held = 3;
        r.ReadBack(4);
        EXPECT_EQ(r.Unread, "");
        EXPECT_EQ(r.Written, 3);
        EXPECT_EQ(r.PaddedFrom, 4);
    }
}

// The missing samples at the end of the last burst, read from its end
// backwards in bounded blocks, are those of the whole burst read: long
// bursts padded across the blocks' edges, missing values written as "=" or
// as the number the missing sample scales to, lines ended by CR LF.
TEST(OutputReadBack, TrailingMissingSamplesAsTheWholeBurstReads) {
    testfiles::TempDir dir;
    constexpr int kNS = 300000; // bursts longer than the 1 MiB blocks read
    struct Padding {
        const char* name;
        int from; // samples from here on missing (kNS: none)
        int gap;  // a stretch of missing samples before it, ending here (0: none)
    };
    const Padding paddings[] = {
        {"none", kNS, 0},
        {"all", 0, 0},
        {"the last sample", kNS - 1, 0},
        {"half", kNS / 2, 0},
        {"one sample", 1, 0},
        {"after a gap", kNS - 10, 1000},
        {"at a block edge", kNS - 262144, 0},
    };
    for (const Padding& p : paddings)
        for (const char* ext : {".sdf", ".tsd"}) {
            SCOPED_TRACE(std::string(p.name) + ext);
            const std::string file = (dir.dir / (std::string("long") + ext)).string();
            testfiles::Series s;
            s.NS = kNS;
            s.Iteration = 2;
            s.Items = {"a", "b"};
            s.Units = {"m", "m"};
            s.A = {0.01f, 0.5f};
            s.B = {0.0f, 1.0f};
            s.Raw = [&p](int b, int c, int q) -> int16_t {
                if (b == 1 && (q >= p.from || (p.gap > 0 && q >= p.from - p.gap - 5 && q < p.from - 5)))
                    return core::ErrCode;
                if (b == 1 && c == 1 && q % 7 == 0) return core::ErrCode; // one channel alone missing
                return static_cast<int16_t>(q % 20000);
            };
            testfiles::WriteSeries(file, s);
            const core::SourceReport::OnDisk held = core::ReadBackSeries(file);
            const testfiles::OnDisk whole = testfiles::SeriesOnDisk(file, "");
            EXPECT_EQ(held.unread, "");
            EXPECT_EQ(held.bursts, 2);
            EXPECT_EQ(held.burstSamples, kNS);
            EXPECT_EQ(held.trailingMissing, whole.trailingMissing);
            EXPECT_EQ(held.trailingMissing, kNS - p.from);
        }
}

// A TSD file of the acquisition program's form writes a missing sample as
// the number -32768 scales to; a line that is no number is a value.
TEST(OutputReadBack, TsdMissingWrittenAsNumbers) {
    testfiles::TempDir dir;
    const std::string file = (dir.dir / "acq.tsd").string();
    core::SDFHeaderFields h;
    const std::string items[] = {"a", "b"}, units[] = {"V", "V"};
    const float a[] = {0.001f, 0.25f}, b[] = {0.0f, -3.0f};
    h.Comment = "acq";
    h.Nch = 2;
    h.NS = 6;
    h.DT = 1;
    h.Iteration = 1;
    h.BurstInterval = 1;
    h.StartTime = 45100;
    h.ChItem = items;
    h.ChScale = units;
    h.A = a;
    h.B = b;
    core::WriteTSDHeader(file, h, core::AcquisitionTSDText());
    {
        core::TSDBlockAppender out(file, 0, {6, 2, 0, a, b}, core::AcquisitionTSDText());
        const int16_t rows[6][2] = {{1, 2},
                                    {3, core::ErrCode},
                                    {5, 6},
                                    {core::ErrCode, 7},
                                    {core::ErrCode, core::ErrCode},
                                    {core::ErrCode, core::ErrCode}};
        for (const auto& row : rows)
            out.AddLine(0, row, 2);
        out.Close();
    }
    EXPECT_EQ(core::ReadBackSeries(file).trailingMissing, 2);
    EXPECT_EQ(testfiles::SeriesOnDisk(file, "").trailingMissing, 2);
}

} // namespace
