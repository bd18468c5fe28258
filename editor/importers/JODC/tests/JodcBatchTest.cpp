/*
 * Runs RunBatch over JODC current-meter text files and checks the SDF outputs, the optional index
 * workbook and the messages a run shows. The fixture writes small two-record input files into a
 * temporary directory of its own for each test. Each test queues the prompter's answers in the
 * order the questions come: whether to index, then whether to extend an index already there. It
 * then checks the returned BatchResult counts, the files on disk and the texts in prompter.shown.
 * The save-index dialog is a lambda that records the directory it was offered and answers with
 * indexName, or declines when indexName is empty.
 */
#include "editor/importers/JODC/JodcBatch.h"
#include "editor/importers/JODC/tests/JodcFixture.h"

#include "core/Errors.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace jodc;
using namespace jodctest;
namespace fs = std::filesystem;

namespace {

class JodcBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name holds the process id and the test name, so concurrent processes and separate
        // tests never share a directory; remove_all first clears whatever an interrupted earlier
        // run left there.
        dir = fs::temp_directory_path() / ("jodc_batch_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Conversion messages from sdf go to the same scripted prompter as the batch's own
        // questions, so prompter.shown holds every box of a run in the order shown.
        sdf.SetPrompter(&prompter);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file of two hourly records starting on the given day of April 2023;
    // levels in 0.1 m.
    std::string File(const std::string& name, int day, int level0 = 100, int level1 = 100) {
        Fixture f;
        char start[16], end[16];
        // Builds "202304DD0000" and "202304DD0100": twelve characters plus the terminator fit in
        // 16. The two times are one hour apart, matching the Fixture interval of 3600 s, so each
        // output has NS 2.
        std::snprintf(start, sizeof start, "202304%02d0000", day);
        std::snprintf(end, sizeof end, "202304%02d0100", day);
        f.start = start;
        f.end = end;
        const std::string path = (dir / name).string();
        // Binary mode keeps the \r\n record ends that Fixture writes exactly as written.
        std::ofstream(path, std::ios::binary)
            << f.HLine() << f.ILine() << f.DLine("DC", start, level0, "090", "0100")
            << f.DLine("DE", end, level1, "090", "0100");
        return path;
    }

    BatchResult Run(const std::vector<std::string>& files, bool autoMode = true) {
        BatchServices sv;
        sv.prompter = &prompter;
        // Returning nullopt means the user declined to save the index; otherwise the chosen path
        // is dir/indexName.
        sv.saveIndexDialog = [this](const std::string& d,
                                    const std::string& name) -> std::optional<std::string> {
            dialogDir = d;
            if (indexName.empty()) return std::nullopt;
            // The name the batch proposes for a new index.
            EXPECT_EQ(name, "JODC_CMIndex.xlsx");
            return (dir / indexName).string();
        };
        // autoMode true is the unattended run; Options stay at their defaults in every test.
        return RunBatch(files, Options{}, autoMode, tables, sdf, sv);
    }

    fs::path dir;
    core::ScriptedPrompter prompter;
    core::SDFdata sdf;
    CodeTables tables;
    // Empty means the save dialog declines; tests that want an index set it before Run.
    std::string indexName;
    std::string dialogDir;
};

// Row and column are 1-based sheet coordinates; At takes offsets from the sheet's first used row
// and column.
std::string Text(const workbook::SheetData& s, int row, int col) {
    return workbook::CellToText(s.At(row - s.firstRow, col - s.firstCol));
}

} // namespace

// The zero-based number is shown plus one and padded to at least four digits: 12 gives 0013, and
// 12345 gives 12346 with five digits, nothing cut.
TEST(JodcIndex, SerialNames) {
    EXPECT_EQ(SerialName(0), "JODC_CM0001");
    EXPECT_EQ(SerialName(12), "JODC_CM0013");
    EXPECT_EQ(SerialName(12345), "JODC_CM12346");
}

TEST_F(JodcBatch, NoIndexKeepsTheFilesNames) {
    // The first box is the Yes/No/Cancel question about an index; No makes each output keep its
    // input's name with .sdf.
    prompter.Answer(core::mrNo);
    const auto r = Run({File("a.txt", 1), File("b.txt", 2)});
    EXPECT_EQ(r.converted, 2);
    EXPECT_EQ(r.failures, 0);
    EXPECT_TRUE(fs::exists(dir / "a.sdf"));
    EXPECT_TRUE(fs::exists(dir / "b.sdf"));
    EXPECT_FALSE(fs::exists(dir / "JODC_CMIndex.xlsx"));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNoCancel);
    // The run ends saying what it wrote.
    EXPECT_EQ(prompter.shown[1].type, core::MsgType::Information);
    EXPECT_EQ(prompter.shown[1].text, "出力ファイルに1バーストを保存しました。\n" + (dir / "a.sdf").string() +
                                          "\n出力ファイルに1バーストを保存しました。\n" +
                                          (dir / "b.sdf").string());
    // Run passed autoMode true, yet the flag returns to its value from before the run.
    EXPECT_FALSE(sdf.isAutoMode); // as before the run
    core::SDFdata back;
    ASSERT_TRUE(back.ReadSDFParameters((dir / "b.sdf").string()));
    // Two records an hour apart: two samples at 3600 s.
    EXPECT_EQ(back.NS, 2);
    EXPECT_EQ(back.DT, 3600);
}

// The box that ends a run names what was written: the older file an
// output replaced, the index saved with the outputs in one box, and a long
// run's outputs counted past the first eight.
TEST_F(JodcBatch, TheRunEndsSayingWhatItWrote) {
    // An a.sdf already in place, so the closing line for a.txt says it replaced an older file of
    // that name.
    const std::string older = (dir / "a.sdf").string();
    std::ofstream(older) << "an older file";
    // One input and no queued answer: only the closing box is shown, so a single file raises no
    // index question.
    Run({File("a.txt", 1)});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" + older);

    prompter.shown.clear();
    // Yes to the index question with a name from the dialog: outputs take serial names, and the
    // index notice leads the closing box.
    indexName = "JODC_CMIndex.xlsx";
    prompter.Answer(core::mrYes);
    Run({File("b.txt", 2), File("c.txt", 3)});
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(
        prompter.shown[1].text,
        "インデックスファイルJODC_CMIndex.xlsxを保存しました。\n出力ファイルに1バーストを保存しました。\n" +
            (dir / "JODC_CM0001.sdf").string() + "\n出力ファイルに1バーストを保存しました。\n" +
            (dir / "JODC_CM0002.sdf").string());

    prompter.shown.clear();
    prompter.Answer(core::mrNo);
    std::vector<std::string> files;
    // Ten outputs: the box names the first eight, m1 to m8, and then counts the remaining two.
    for (int day = 1; day <= 10; ++day)
        files.push_back(File("m" + std::to_string(day) + ".txt", day));
    EXPECT_EQ(Run(files).converted, 10);
    ASSERT_EQ(prompter.shown.size(), 2u);
    const std::string& text = prompter.shown[1].text;
    EXPECT_NE(text.find((dir / "m8.sdf").string()), std::string::npos) << text;
    EXPECT_EQ(text.find((dir / "m9.sdf").string()), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "ほか2個の出力ファイルを保存しました。");
}

// A file whose end record, no line end after it, was cut inside its last
// value: that value is stored missing; an attended run tells it before the
// file's header dialog, where the user decides, and again with the outputs
// at the end; an unattended run at the end only.
TEST_F(JodcBatch, ADoubtfulLastValueIsToldBeforeTheHeaderDialog) {
    // The header dialog counts the messages shown before it is reached, then saves the header
    // under the edit file name without asking, so the conversion goes on. LoadHeader returning
    // false means nothing is loaded from it.
    struct NotingDialog : core::HeaderDialog {
        core::SDFdata* sdf = nullptr;
        const core::ScriptedPrompter* prompter = nullptr;
        // SIZE_MAX stays only if the dialog is never reached.
        std::size_t toldBefore = SIZE_MAX;
        bool LoadHeader(std::string&) override { return false; }
        int SaveHeader(core::TFileKind) override {
            toldBefore = prompter->shown.size();
            sdf->SaveFileName = sdf->EditFileName;
            sdf->BeginSave(sdf->SaveFileName);
            return sdf->SaveSDFHeader(sdf->SaveFileName) ? core::mrOk : core::mrCancel;
        }
    };
    // The same cut file is run attended and then unattended, with the message list cleared before
    // each pass.
    for (const bool autoMode : {false, true}) {
        SCOPED_TRACE(autoMode ? "unattended" : "attended");
        prompter.shown.clear();
        NotingDialog dialog;
        dialog.sdf = &sdf;
        dialog.prompter = &prompter;
        sdf.SetHeaderDialog(&dialog);
        const std::string file = File("a.txt", 1);
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // find_last_not_of returns the index of the last digit, and resizing to that index drops
        // the digit as well as the line end. For a record ending "0100\r\n" the text ends "010".
        text.resize(text.find_last_not_of("\r\n")); // the line end and the last digit gone
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(Run({file}, autoMode).converted, 1);
        // Detached before dialog leaves scope at the end of the pass.
        sdf.SetHeaderDialog(nullptr);
        ASSERT_FALSE(prompter.shown.empty());
        const std::string& end = prompter.shown.back().text;
        EXPECT_NE(end.find("欠測としました"), std::string::npos) << end;
        EXPECT_NE(end.find((dir / "a.sdf").string()), std::string::npos) << end;
        if (autoMode) {
            EXPECT_EQ(prompter.shown.size(), 1u);
            continue;
        }
        // Exactly one box came before the header dialog: the doubtful-value notice, ending with
        // the input path.
        ASSERT_EQ(dialog.toldBefore, 1u);
        EXPECT_NE(prompter.shown[0].text.find("欠測としました"), std::string::npos) << prompter.shown[0].text;
        EXPECT_TRUE(prompter.shown[0].text.ends_with("\n" + file)) << prompter.shown[0].text;
    }
}

TEST_F(JodcBatch, CancelEndsAtOnce) {
    // Cancel on the first question ends the run before any conversion: started is false and no
    // output exists.
    prompter.Answer(core::mrCancel);
    const auto r = Run({File("a.txt", 1), File("b.txt", 2)});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(fs::exists(dir / "a.sdf"));
}

TEST_F(JodcBatch, NewIndexAndItsExtension) {
    indexName = "JODC_CMIndex.xlsx";
    prompter.Answer(core::mrYes);
    // b.txt's second level, 150, differs from its first, so its level cell in the index stays
    // empty.
    auto r = Run({File("a.txt", 1), File("b.txt", 2, 100, 150)});
    // The save dialog opens in the inputs' directory.
    EXPECT_EQ(dialogDir, dir.string());
    EXPECT_EQ(r.converted, 2);
    EXPECT_TRUE(fs::exists(dir / "JODC_CM0001.sdf"));
    EXPECT_TRUE(fs::exists(dir / "JODC_CM0002.sdf"));
    const std::string idx = (dir / indexName).string();
    {
        auto book = workbook::OpenWorkbook(idx);
        EXPECT_EQ(book->SheetNames()[0], "data");
        const auto s = book->ReadSheet(0);
        EXPECT_EQ(Text(s, 1, 1), "JODC current meter data");
        EXPECT_EQ(Text(s, 2, 7), "Level");
        EXPECT_EQ(Text(s, 3, 1), "JODC_CM0001");
        EXPECT_EQ(Text(s, 4, 1), "JODC_CM0002");
        // 35 is the whole degrees of 352030N; level 10 is 100 in 0.1 m.
        EXPECT_EQ(Text(s, 3, 3), "35");
        EXPECT_EQ(Text(s, 3, 7), "10");
        EXPECT_EQ(Text(s, 4, 7), ""); // varying level
        EXPECT_EQ(Text(s, 3, 8), "2023/04/01 00:00");
    }
    const auto back = ReadIndexWorkbook(idx);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(core::IsMissing(back[1].level));
    // 35°20'30" is 35 + 20/60 + 30/3600 degrees.
    EXPECT_NEAR(back[0].latitude, 35 + 20 / 60.0 + 30 / 3600.0, 1e-9);

    // Extending: both old files and the varying one are found again; a new
    // file listed twice is converted once.
    prompter.Answer(core::mrYes);
    prompter.Answer(core::mrYes);
    const std::string c = File("c.txt", 3);
    // a.txt and b.txt are already in the index and are skipped. c.txt is converted once, as
    // JODC_CM0003, and its second listing is refused as now registered. That makes one conversion
    // and three failures.
    r = Run({File("a.txt", 1), c, File("b.txt", 2, 100, 150), c});
    EXPECT_EQ(r.converted, 1);
    EXPECT_EQ(r.failures, 3);
    EXPECT_TRUE(fs::exists(dir / "JODC_CM0003.sdf"));
    EXPECT_FALSE(fs::exists(dir / "JODC_CM0004.sdf"));
    EXPECT_EQ(ReadIndexWorkbook(idx).size(), 3u);
    // The question about the index there names it.
    int namedIndex = 0;
    for (const auto& m : prompter.shown)
        namedIndex +=
            m.text == "同名のインデックスファイルがすでに存在します。\n既存インデックスファイルに未登録の"
                      "データファイルのみを変換・登録しますか。\n" +
                          idx;
    EXPECT_EQ(namedIndex, 1);
    // Each skipped file in errors is followed by an empty reason, so its name is followed by two
    // line ends.
    EXPECT_NE(r.errors.find("a.txt\r\n\r\n"), std::string::npos); // skipped with an empty reason
    // The box lists the three, each with its reason.
    const std::string& box = prompter.shown.back().text;
    EXPECT_EQ(box.rfind("以下の3個のファイルは変換できませんでした。\n", 0), 0u) << box;
    // File rewrites the same content to the same path; here it only supplies the paths to look
    // for.
    for (const std::string& f : {File("a.txt", 1), File("b.txt", 2, 100, 150), c})
        EXPECT_NE(box.find("インデックスファイルに登録済みのデータのため、変換しませんでした。\n" + f),
                  std::string::npos)
            << box;
}

// Every file not converted is named in the one box at the end, with its own
// reason, the count and the list agreeing.
TEST_F(JodcBatch, TheBoxAtTheEndNamesEveryFileWithItsReason) {
    Fixture f;
    // Header records and one DC record; the cut file then adds only "DE", leaving its fourth
    // record unfinished.
    const std::string head = f.HLine() + f.ILine() + f.DLine("DC", f.start, 100, "090", "0100");
    const std::string good = File("good.txt", 1);
    const std::string cut = (dir / "cut.txt").string(), nohead = (dir / "nohead.txt").string(),
                      noinfo = (dir / "noinfo.txt").string();
    std::ofstream(cut, std::ios::binary) << head + "DE";
    std::ofstream(nohead, std::ios::binary) << "XX\r\n";
    // A first header record but no second one.
    std::ofstream(noinfo, std::ios::binary) << f.HLine() << "XX\r\n";
    prompter.Answer(core::mrNo); // no index
    const auto r = Run({cut, good, nohead, noinfo});
    EXPECT_EQ(r.converted, 1);
    EXPECT_EQ(r.failures, 3);
    ASSERT_EQ(r.refusals.size(), 3u);
    std::size_t boxes = 0;
    for (const auto& m : prompter.shown)
        if (m.text.find("変換できませんでした") != std::string::npos) ++boxes;
    EXPECT_EQ(boxes, 1u);
    const std::string& box = prompter.shown.back().text;
    EXPECT_EQ(box.rfind("以下の3個のファイルは変換できませんでした。\n", 0), 0u) << box;
    const std::pair<std::string, const char*> reasons[] = {
        {cut, "4行目のレコードが途中で切れているか"},
        {nohead, "ヘッダーレコード１が見つかりません。"},
        {noinfo, "ヘッダーレコード２が見つかりません。"},
    };
    // at moves past each named file, so the reasons must appear in input order, each followed by
    // its own file.
    std::size_t at = 0;
    for (const auto& [file, reason] : reasons) {
        SCOPED_TRACE(file);
        const std::size_t said = box.find(reason, at);
        ASSERT_NE(said, std::string::npos) << box;
        // Its own file after its reason, named once.
        const std::size_t named = box.find(file, said);
        ASSERT_NE(named, std::string::npos) << box;
        // The first and last occurrences agree only when the file is named once.
        EXPECT_EQ(box.find(file), box.rfind(file)) << box;
        at = named;
    }
    EXPECT_EQ(box.find(good), std::string::npos) << box;
}

TEST(JodcBatchBox, MoreThanEightRefusalsAreCounted) {
    std::vector<std::string> refusals;
    for (int k = 1; k <= 10; ++k)
        refusals.push_back("理由" + std::to_string(k) + "\n/d/f" + std::to_string(k) + ".txt");
    // Each refusal is "reason\npath". The box joins them with blank lines, shows the first eight
    // and counts the rest; an empty list gives an empty text.
    const std::string box = RefusalsText(refusals);
    EXPECT_EQ(box.rfind("以下の10個のファイルは変換できませんでした。\n理由1\n/d/f1.txt\n\n理由2", 0), 0u)
        << box;
    EXPECT_NE(box.find("/d/f8.txt"), std::string::npos);
    EXPECT_EQ(box.find("/d/f9.txt"), std::string::npos);
    EXPECT_NE(box.find("ほか2個のファイルの理由は「変換エラー報告」のページにあります。"), std::string::npos);
    EXPECT_EQ(RefusalsText({}), "");
}

TEST_F(JodcBatch, ExtendingTwelveEntries) {
    // Twelve entries numbered 0001 to 0012, so the two new files continue at 0013 and 0014.
    std::vector<IndexEntry> old;
    for (int i = 0; i < 12; ++i) {
        IndexEntry e;
        e.index = SerialName(i);
        e.latitude = 10 + i;
        e.longitude = 130;
        e.level = 5;
        e.start = core::EncodeDateTime(2020, 1, 1 + i);
        old.push_back(e);
    }
    indexName = "idx.xlsx";
    WriteIndexWorkbook((dir / indexName).string(), old);
    prompter.Answer(core::mrYes);
    prompter.Answer(core::mrYes);
    const auto r = Run({File("a.txt", 1), File("b.txt", 2)});
    EXPECT_EQ(r.converted, 2);
    EXPECT_TRUE(fs::exists(dir / "JODC_CM0013.sdf"));
    EXPECT_TRUE(fs::exists(dir / "JODC_CM0014.sdf"));
    EXPECT_EQ(ReadIndexWorkbook((dir / indexName).string()).size(), 14u);
}

TEST_F(JodcBatch, ExistingIndexReplacedOnNo) {
    indexName = "idx.xlsx";
    // Yes to indexing, then No to extending: the existing index is replaced, numbering restarts at
    // 0001, and only the two new entries remain.
    WriteIndexWorkbook((dir / indexName).string(), {IndexEntry{"JODC_CM0001", "x", "", 1, 1, 1, 1}});
    prompter.Answer(core::mrYes);
    prompter.Answer(core::mrNo);
    const auto r = Run({File("a.txt", 1), File("b.txt", 2)});
    EXPECT_EQ(r.converted, 2);
    EXPECT_TRUE(fs::exists(dir / "JODC_CM0001.sdf"));
    EXPECT_EQ(ReadIndexWorkbook((dir / indexName).string()).size(), 2u);
}

TEST_F(JodcBatch, IndexWithoutAHeading) {
    // This workbook lacks the heading the index reader needs, so the run stops before any
    // conversion with a message saying so.
    indexName = "idx.xlsx";
    {
        auto w = workbook::NewWorkbook();
        const int s = w->AddSheet();
        w->SetCell(s, 1, 1, workbook::CellValue::Text("JODC current meter data"));
        w->SetCell(s, 2, 1, workbook::CellValue::Text("Index"));
        w->SaveAs((dir / indexName).string());
    }
    prompter.Answer(core::mrYes);
    prompter.Answer(core::mrYes);
    const auto r = Run({File("a.txt", 1), File("b.txt", 2)});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(prompter.shown.back().text, "インデックスファイルに必要な情報がありません。");
    EXPECT_FALSE(fs::exists(dir / "JODC_CM0001.sdf"));
    std::ofstream((dir / "bad.xlsx").string()) << "not a workbook";
    // A file that is not a workbook makes ReadIndexWorkbook throw FileError.
    EXPECT_THROW(ReadIndexWorkbook((dir / "bad.xlsx").string()), core::FileError);
}

TEST_F(JodcBatch, FailuresAreListedAndAutoModeRestored) {
    // An attended run while the flag is true; afterwards the flag is true again.
    sdf.isAutoMode = true;
    const std::string bad = (dir / "bad.txt").string();
    std::ofstream(bad) << "XX\r\n";
    const auto r = Run({bad}, false);
    EXPECT_EQ(r.failures, 1);
    EXPECT_NE(r.errors.find("ヘッダーレコード１が見つかりません。"), std::string::npos);
    EXPECT_TRUE(sdf.isAutoMode);
    EXPECT_EQ(prompter.shown.back().text,
              "以下の1個のファイルは変換できませんでした。\nヘッダーレコード１が見つかりません。\n" + bad);
}

// The box at the end of a run names the file it speaks of, and the line
// where the record is cut or unreadable, as the window does when it shows
// the file; an older output of that name stays.
TEST_F(JodcBatch, FailureBoxNamesTheFileAndTheLine) {
    Fixture f;
    const std::string head = f.HLine() + f.ILine() + f.DLine("DC", f.start, 100, "090", "0100");
    // Each case gives the text that must follow the count line. The cut DE record's message ends
    // with what is left of it; cutdate is a DE record whose time stops after the year.
    const struct {
        const char* name;
        std::string text;
        const char* said; // in the box, before the file
    } cases[] = {
        {"cut.txt", head + "DE",
         "データ変換エラー: 4行目のレコードが途中で切れているか、読めない欄があります。\nDE"},
        {"cutdate.txt", head + "DE" + std::string(16, ' ') + "2023",
         "データ変換エラー: 4行目のレコードが途中で切れているか、読めない欄があります。"},
        {"nohead.txt", "XX\r\n", "ヘッダーレコード１が見つかりません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        const std::string out = (dir / fs::path(c.name).replace_extension(".sdf")).string();
        std::ofstream(path, std::ios::binary) << c.text;
        // An older output under the name this conversion would write; the failure must leave it
        // unchanged and the box must mention it.
        std::ofstream(out, std::ios::binary) << "older output";
        prompter.shown.clear();
        const auto r = Run({path});
        EXPECT_EQ(r.failures, 1);
        EXPECT_EQ(r.converted, 0);
        ASSERT_FALSE(prompter.shown.empty());
        const std::string& m = prompter.shown.back().text;
        EXPECT_EQ(m.rfind(std::string("以下の1個のファイルは変換できませんでした。\n") + c.said, 0), 0u) << m;
        EXPECT_EQ(m.find(path), m.rfind(path)) << m;
        // The file named once, then the older output that stays, on the
        // next line.
        const std::string kept = core::OlderOutputKept(out);
        ASSERT_FALSE(kept.empty());
        // The box ends with the input path followed directly by the notice that the older output
        // was kept.
        EXPECT_EQ(m.substr(m.size() - kept.size() - path.size()), path + kept) << m;
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older output");
    }
}
