// Every Velmora9 command that reads a source into an output, read from the
// program's command table and reached through its real menu, walked over
// four inputs (whole, cut at a burst boundary, cut inside a burst, cut
// inside the last value or line) with an older file of the output's name
// beside each: the run says what it wrote, keeps the older file when it
// writes nothing, and its output holds nothing the input does not. What
// each run says it wrote (bursts, samples, "replaced", or that nothing was
// saved) is held against its output read back from the disk. A command
// added to these menus without a family below fails here.
#include "analysis/main/SaveShownData/SaveShownCommands.h"
#include "analysis/main/batch/SummaryTable.h"
#include "analysis/main/batch/TFrmMultiFile.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/ContAna/TFrmContAna.h"
#include "analysis/methods/SaveAddItems/TFrmSaveAdd.h"
#include "core/Progress.h"
#include "core/testing/OutputOnDisk.h"
#include "core/testing/SourceWalk.h"
#include "core/ui/Controls.h"
#include "core/ui/TFrmCommaData.h"
#include "core/workbook/Workbook.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using sourcewalk::Cut;

namespace {

// The menus whose commands read a source into an output.
const std::vector<std::vector<std::string>> kWalkedMenus = {
    {"ファイル(&F)", "読み込み(&O)"}, {"ファイル(&F)", "表示データの保存(&S)"}, {"ツール(&T)"}};

// Commands of those menus that write no file from their source, and why.
const std::map<std::string, std::string> kNoOutput = {
    {"SDFload", "shows the file; a cut is told on opening (velmora_files_tests)"},
    {"WaveDataCmd", "shows the wave analysis of the shown burst"},
    {"ShowProfileCmd", "shows a vertical profile"},
    {"HarmonicAnaCmd", "shows the harmonic fit"},
};

struct Velmora : velmoratest::VelmoraInTempDir {
    // progress: the program's progress, through which a run is stopped.
    explicit Velmora(core::ProgressSink* progress = nullptr)
        : VelmoraInTempDir("velmora-walk", core::mrYes, progress) {}
    std::vector<std::string> Said() const {
        std::vector<std::string> s;
        for (const auto& m : prompter.shown)
            s.push_back(m.text);
        return s;
    }
};

// A series file of 3 bursts of 50 samples of 2 channels, cut as asked, and
// what it then holds: its whole bursts and the samples of a further one.
struct Input {
    std::string path;
    int held = 3, part = 0;
};
Input SdfInput(Cut cut, const std::string& path) {
    testfiles::Series s;
    s.NS = 50;
    s.Iteration = 3;
    s.Items = {"P", "T"};
    s.Units = {"kPa", "C"};
    s.A = {0.01f, 0.1f};
    s.B = {0.0f, 0.0f};
    s.Raw = [](int b, int c, int q) { return static_cast<int16_t>(c == 0 ? 1000 + 100 * b + q : 200 + q); };
    testfiles::WriteSeries(path, s);
    const auto full = fs::file_size(path);
    const std::uintmax_t block = 50 * 2 * 2, header = full - 3 * block;
    Input in{path};
    switch (cut) {
    case Cut::Whole:
    case Cut::WholeWithoutLineEnd: // no lines in a binary file
        break;
    case Cut::AtBurstBoundary:
        fs::resize_file(path, header + 2 * block);
        in.held = 2;
        break;
    case Cut::InsideBurst:
        fs::resize_file(path, header + 2 * block + block / 2);
        in.held = 2;
        in.part = 25;
        break;
    case Cut::InsideLastLine: // inside the last value of the file
        fs::resize_file(path, full - 1);
        in.held = 2;
        in.part = 49;
        break;
    default: // the endings of a text: none in a binary file
        break;
    }
    return in;
}

// Opens the input in the program, with nothing said yet about the run.
void Open(Velmora& v, const Input& in) {
    ASSERT_TRUE(v.f.OpenFile(in.path));
    v.prompter.shown.clear();
}

std::string Joined(const std::vector<std::string>& said) {
    std::string all;
    for (const auto& s : said)
        all += "[" + s + "]";
    return all;
}

bool SaidCut(const std::vector<std::string>& said) {
    return std::any_of(said.begin(), said.end(), [](const std::string& s) {
        return s.find("切れて") != std::string::npos || s.find("のうち初めの") != std::string::npos;
    });
}

// What the run said of `output` is what the file holds: its bursts, its
// padded samples, "replaced", or nothing saved and the older file intact.
void ExpectToldAsOnDisk(const std::vector<std::string>& said, const std::string& output,
                        const testfiles::OnDisk& disk, const std::string& older = sourcewalk::kOlder) {
    EXPECT_TRUE(testfiles::TellsWhatIsOnDisk(said, output, older, disk));
}

// A one-burst table written as text: its lines after `headerLines`.
testfiles::OnDisk TextTableOnDisk(const std::string& output, int headerLines) {
    testfiles::OnDisk d;
    const std::string text = testfiles::ReadAll(output);
    if (text == sourcewalk::kOlder) return d;
    d.placed = true;
    d.burstSamples = std::count(text.begin(), text.end(), '\n') - headerLines;
    d.bursts = d.burstSamples > 0 ? 1 : 0;
    return d;
}

// A whole run names its output and tells the bursts it holds, as the
// walk asks of every whole run.
void ExpectWholeTold(const std::vector<std::string>& said, const std::string& output) {
    const sourcewalk::Run r{output, said};
    EXPECT_TRUE(sourcewalk::SaidAny(r, {"バーストを保存しました"}))
        << "a whole output, not told what it holds";
    EXPECT_TRUE(sourcewalk::SaidAny(r, {output.c_str()})) << "a whole output, not named";
}

// ---- files with added items

// stop: polled at each burst as the abort button is (none: never stopped).
sourcewalk::Run SaveAddRun(Velmora& v, const Input& in, bool overwrite, core::NullProgress* stop = nullptr) {
    sourcewalk::Run r;
    r.output = overwrite ? in.path : v.tmp.Path("X-1.sdf");
    r.heldBursts = in.held;
    r.heldPart = in.part;
    bool ran = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmSaveAdd*>(w);
        if (!dlg) return;
        ran = true;
        if (stop) {
            dlg->Services = [stop, services = dlg->Services](saveadd::TSaveAddServices& x) {
                if (services) services(x);
                x.IsCancelled = [stop] {
                    stop->BarPosition(0);
                    return stop->IsCancelled();
                };
            };
        }
        dlg->RadioGroupFilename->Buttons[overwrite ? 0 : 1]->click();
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject(); // a run that ended early stays open
    });
    v.f.Command("SaveAddItemsCmd")->trigger();
    EXPECT_TRUE(ran);
    r.said = v.Said();
    return r;
}

void SaveAddSeparate(Cut cut) {
    Velmora v;
    const Input in = SdfInput(cut, v.tmp.Path("X.sdf"));
    sourcewalk::PutOlder(v.tmp.Path("X-1.sdf"));
    Open(v, in);
    const sourcewalk::Run r = SaveAddRun(v, in, false);
    sourcewalk::CheckRun(cut, r);
    ExpectToldAsOnDisk(r.said, r.output, testfiles::SeriesOnDisk(r.output, sourcewalk::kOlder));
}

// Over the source itself: a cut file is never rewritten (it would then look
// whole), and the run says so; a whole one is rewritten whole.
void SaveAddOverSource(Cut cut) {
    Velmora v;
    const Input in = SdfInput(cut, v.tmp.Path("X.sdf"));
    const std::string before = testfiles::ReadAll(in.path);
    Open(v, in);
    const sourcewalk::Run r = SaveAddRun(v, in, true);
    SCOPED_TRACE(Joined(r.said));
    if (cut == Cut::Whole) {
        // The source is the older file the output replaced.
        ExpectToldAsOnDisk(r.said, in.path, testfiles::SeriesOnDisk(in.path, ""), before);
        EXPECT_FALSE(SaidCut(r.said));
        core::SDFdata out;
        ASSERT_TRUE(out.ExecLoadHeader(in.path));
        EXPECT_EQ(out.Iteration, 3);
        EXPECT_EQ(out.BurstsInFile(), 3);
        ExpectWholeTold(r.said, in.path);
        return;
    }
    EXPECT_EQ(testfiles::ReadAll(in.path), before) << "a cut source rewritten";
    EXPECT_TRUE(SaidCut(r.said));
    EXPECT_TRUE(sourcewalk::SaidAny(r, {"保存していません"}));
}

// ---- the shown data: the last burst the input holds any of, saved

// Shows the last burst the input holds something of; whether it is cut.
bool ShowLastHeld(Velmora& v, const Input& in) {
    const int last = in.held + (in.part > 0 ? 1 : 0) - 1;
    v.f.ScrollBar1->setValue(last);
    EXPECT_EQ(v.f.iRec_prev, last);
    v.prompter.shown.clear();
    return in.part > 0;
}

void ShownAsSeries(Cut cut, const char* id, const char* ext) {
    Velmora v;
    const Input in = SdfInput(cut, v.tmp.Path("X.sdf"));
    const std::string output = v.tmp.Path(std::string("X-1.") + ext);
    sourcewalk::PutOlder(output);
    Open(v, in);
    const bool cutShown = ShowLastHeld(v, in);
    v.f.Command(id)->trigger();
    const std::vector<std::string> said = v.Said();
    SCOPED_TRACE(Joined(said));
    ASSERT_NE(testfiles::ReadAll(output), sourcewalk::kOlder) << "nothing written";
    EXPECT_EQ(SaidCut(said), cutShown);
    EXPECT_TRUE(sourcewalk::SaidAny(sourcewalk::Run{output, said}, {"同名の以前のファイルを置き換えました"}));
    ExpectToldAsOnDisk(said, output, testfiles::SeriesOnDisk(output, sourcewalk::kOlder));
    core::SDFdata out;
    ASSERT_TRUE(testfiles::OpenSeries(out, output));
    EXPECT_EQ(out.Iteration, 1);
    if (!cutShown) {
        EXPECT_EQ(out.NS, 50);
        ExpectWholeTold(said, output);
        return;
    }
    // A sample row cut inside its bytes keeps the values wholly there: the
    // cut one is missing, never the shorter number.
    ASSERT_LE(out.NS, in.part + 1) << "samples the shown burst does not hold";
    out.ReserveMemArea();
    ASSERT_TRUE(out.LoadBlockData(0));
    for (int q = in.part; q < out.NS; ++q)
        EXPECT_EQ(out.DataInt[1][static_cast<std::size_t>(q)], core::ErrCode) << "sample " << q;
}

void ShownAsTable(Cut cut, const char* id, const char* ext) {
    Velmora v;
    const Input in = SdfInput(cut, v.tmp.Path("X.sdf"));
    const std::string output = v.tmp.Path(std::string("X.") + ext);
    sourcewalk::PutOlder(output);
    Open(v, in);
    const bool cutShown = ShowLastHeld(v, in);
    const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
    saveshown::SaveDialog() = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        return output;
    };
    v.f.Command(id)->trigger();
    saveshown::SaveDialog() = kept;
    const std::vector<std::string> said = v.Said();
    SCOPED_TRACE(Joined(said));
    ASSERT_NE(testfiles::ReadAll(output), sourcewalk::kOlder) << "nothing written";
    EXPECT_EQ(SaidCut(said), cutShown);
    if (!cutShown) ExpectWholeTold(said, output);
    // The workbook's units go into its item row (the question answered Yes).
    ExpectToldAsOnDisk(said, output,
                       std::string(ext) == "csv"
                           ? TextTableOnDisk(output, 2)
                           : testfiles::MemoDataOnDisk(output, sourcewalk::kOlder, 2, 1 << 30));
    if (std::string(ext) == "csv") {
        // Two heading lines, then a line per sample shown.
        const std::string text = testfiles::ReadAll(output);
        const auto lines = std::count(text.begin(), text.end(), '\n');
        if (!cutShown) {
            EXPECT_EQ(lines - 2, 50);
        } else {
            // As the series: a row cut inside its bytes shows its cut value as missing.
            EXPECT_LE(lines - 2, in.part + 1);
            if (lines - 2 > in.part) {
                EXPECT_EQ(text.substr(text.size() - 4), ",=\r\n");
            }
        }
    }
}

// ---- the text imports: one burst with no count of its own, so that only a
// cut last line shows where the text ends

// The source chosen in the import's open dialog and the run's output, an
// older file put at its name; `held` samples of the burst are whole.
sourcewalk::Run ChosenText(Velmora& v, Cut cut, const std::string& name, const std::string& text, int held,
                           const std::string& output) {
    const std::string src = v.tmp.Path(name);
    testfiles::WriteAll(src, text);
    sourcewalk::Run r;
    r.cutVisible = cut == Cut::InsideLastLine;
    r.heldBursts = 0;
    r.heldPart = held;
    r.output = v.tmp.Path(output);
    sourcewalk::PutOlder(r.output);
    v.app.Objects.Get<TFrmCommaData>().ChooseFiles = [src](const std::string&,
                                                           std::vector<std::string>& files) {
        files = {src};
        return true;
    };
    return r;
}

// The walk's rules, and a written file named with the older one it replaced.
// Gives the output's bytes.
std::string CheckImport(Velmora& v, Cut cut, sourcewalk::Run& r) {
    r.said = v.Said();
    sourcewalk::CheckRun(cut, r);
    const std::string bytes = testfiles::ReadAll(r.output);
    if (bytes != sourcewalk::kOlder) {
        EXPECT_TRUE(sourcewalk::SaidAny(r, {"同名の以前のファイルを置き換えました"})) << Joined(r.said);
    }
    return bytes;
}

// The time-stamped CSV import.

std::string TimeCsvImport(Cut cut) {
    Velmora v;
    // Its last value's decimals close it: whole without its line end.
    std::string text = "Time,V,W\r\n,m,m\r\n,0.1,1\r\n2021/03/01 00:00:00,1.5,100.5\r\n"
                       "2021/03/01 00:00:30,2.5,100.5\r\n";
    const std::string last = "2021/03/01 00:01:00,10.5,100.5\r\n";
    if (cut == Cut::Whole) text += last;
    if (cut == Cut::WholeWithoutLineEnd) text += sourcewalk::DropLineEnd(last);
    if (cut == Cut::InsideLastLine) text += last.substr(0, last.size() - 10); // "…,10" of "…,10.5,100.5"
    sourcewalk::Run r = ChosenText(v, cut, "t.csv", text, 2, "t.sdf");
    v.f.Command("CSVTimeLoad")->trigger();
    return CheckImport(v, cut, r);
}

// The table imports: a row per sample.

std::string TableImport(Cut cut, const char* id, char sep) {
    Velmora v;
    std::string text;
    // Its last values' decimals close them: whole without the line end.
    for (int r = 1; r <= 4; ++r)
        text += std::to_string(r) + sep + std::to_string(1000 * r) + ".5\r\n";
    if (cut == Cut::WholeWithoutLineEnd) text = sourcewalk::DropLineEnd(text);
    // Inside the last value ("400" of "4000.5"): the row kept, that value
    // missing.
    if (cut == Cut::InsideLastLine) text.resize(text.size() - 5);
    sourcewalk::Run r =
        ChosenText(v, cut, "table.txt", text, cut == Cut::InsideLastLine ? 4 : 3, "table.sdf");
    TFrmCommaData& form = v.app.Objects.Get<TFrmCommaData>();
    // The table's form confirms the columns as read.
    ModalDriver driver({[&] {
        if (QApplication::activeModalWidget() != &form) return false;
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        if (form.isVisible()) {
            ADD_FAILURE() << "the table's form stayed open: " << Joined(v.Said());
            form.reject();
        }
        return true;
    }});
    v.f.Command(id)->trigger();
    return CheckImport(v, cut, r);
}

// ---- the per-burst analysis: a statistics file of a line per burst

// The per-burst dialog run over the shown file to `output`, the questions
// answered as queued; stop (if any) is its progress, through which the
// run is stopped.
std::vector<std::string> RunContAna(Velmora& v, const std::string& output, bool csv,
                                    core::NullProgress* stop = nullptr) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        if (csv) d->RadioGroupFileForm->Buttons[contana::ffCSV]->click(); // on a page not shown
        EXPECT_EQ(d->EditFileName->text().toStdString(), output);
        if (stop) d->Logic.Svc.Progress = stop;
        d->CheckListBoxItem->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        d->close();
    });
    v.f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
    return v.Said();
}

void PerBurstRun(Cut cut, bool csv) {
    Velmora v;
    const Input in = SdfInput(cut, v.tmp.Path("obs.sdf"));
    const std::string output = v.tmp.Path(csv ? "obs-sts.csv" : "obs-sts.sdf");
    sourcewalk::PutOlder(output);
    Open(v, in);
    v.prompter.Answer(core::mrYes);          // the older file of the output's name is replaced
    if (csv) v.prompter.Answer(core::mrYes); // a CSV table keeps no memo
    if (!csv) v.prompter.Answer(core::mrNo); // the statistics file is not shown
    const std::vector<std::string> said = RunContAna(v, output, csv);
    SCOPED_TRACE(Joined(said));
    // The question before the older file is replaced names it.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], core::NamingFile("同名のファイルが存在します。\n上書きしてよろしいですか。", output));
    ASSERT_NE(testfiles::ReadAll(output), sourcewalk::kOlder) << "nothing written";
    EXPECT_EQ(SaidCut(said), cut != Cut::Whole);
    // One message says what was saved, naming the output, and tells the
    // cut with it.
    std::vector<std::string> saved;
    for (const std::string& s : said)
        if (s.find("保存しました") != std::string::npos) saved.push_back(s);
    ASSERT_EQ(saved.size(), 1u) << "what was saved, not told once";
    EXPECT_NE(saved[0].find("バーストを保存しました"), std::string::npos);
    EXPECT_NE(saved[0].find(output), std::string::npos);
    EXPECT_EQ(saved[0].find("切れて") != std::string::npos, cut != Cut::Whole) << "the cut, not told with it";
    // One burst of a sample per whole burst of the input, as the file holds.
    const testfiles::OnDisk disk =
        csv ? TextTableOnDisk(output, 3) : testfiles::SeriesOnDisk(output, sourcewalk::kOlder);
    ExpectToldAsOnDisk(said, output, disk);
    EXPECT_EQ(disk.bursts, 1);
    EXPECT_EQ(disk.burstSamples, in.held) << "a line for a burst the input does not hold whole";
    EXPECT_NE(saved[0].find("解析結果は" + std::to_string(in.held) + "サンプル"), std::string::npos)
        << "the samples saved, not told";
}

// ---- several files in turn: a summary table of a line per burst

// The summary table as it stands: its lines (a workbook's rows) after the
// heading, a burst each; nothing placed while the older file is there.
testfiles::OnDisk SummaryOnDisk(const std::string& output, bool excel) {
    testfiles::OnDisk d;
    if (!fs::exists(output) || testfiles::ReadAll(output) == sourcewalk::kOlder) return d;
    d.placed = true;
    int64_t rows = 0;
    if (excel) {
        // Without a memo the table is the first sheet.
        const workbook::SheetData sheet = workbook::OpenWorkbook(output)->ReadSheet(0);
        for (const auto& cell : sheet.present)
            rows = std::max<int64_t>(rows, sheet.firstRow + cell.r);
    } else {
        rows = static_cast<int64_t>(batch::ReadTableLines(output).size());
    }
    d.bursts = std::max<int64_t>(rows - 1, 0);
    return d;
}

// The batch over the open file to `output`, the mean of the first item a
// line per burst; its dialog left open (a stopped run) is closed.
std::vector<std::string> RunMultiFile(Velmora& v, const std::string& output, bool excel) {
    bool ran = false;
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmMultiFile*>(w);
        if (!dlg) return;
        ran = true;
        dlg->ListItems->item(0)->setCheckState(Qt::Checked);
        dlg->CheckBasic[3]->setChecked(true); // mean
        dlg->CheckFileName->setChecked(true);
        (excel ? dlg->RadioExcel : dlg->RadioCSV)->setChecked(true);
        dlg->EditOutput->setText(QString::fromStdString(output));
        dlg->OpenDocument = [](const std::string&) {}; // the workbook is not opened
        dlg->ButtonRun->click();
        if (dlg->isVisible()) dlg->reject();
    });
    v.f.Command("MultiFileCmd")->trigger();
    EXPECT_TRUE(ran);
    return v.Said();
}

void MultiFileRun(Cut cut, bool excel) {
    Velmora v;
    const Input in = SdfInput(cut, v.tmp.Path("F0.sdf"));
    const std::string output = v.tmp.Path(excel ? "summary.xlsx" : "summary.csv");
    sourcewalk::PutOlder(output);
    Open(v, in);
    const std::vector<std::string> said = RunMultiFile(v, output, excel);
    SCOPED_TRACE(Joined(said));
    ASSERT_NE(testfiles::ReadAll(output), sourcewalk::kOlder) << "nothing written";
    EXPECT_EQ(SaidCut(said), cut != Cut::Whole);
    if (cut == Cut::Whole) ExpectWholeTold(said, output);
    const testfiles::OnDisk disk = SummaryOnDisk(output, excel);
    ExpectToldAsOnDisk(said, output, disk);
    EXPECT_EQ(disk.bursts, in.held) << "a line for a burst the input does not hold whole";
}

// One kind of command: its ids and its runs over the four inputs, or where
// it is walked instead.
struct Family {
    std::string name;
    std::vector<std::string> commands;
    std::vector<std::function<void(Cut)>> runs;
    std::string pending;
};

std::vector<Family> Families() {
    return {
        {"files with added items", {"SaveAddItemsCmd"}, {SaveAddSeparate, SaveAddOverSource}, {}},
        {"shown data as a series file",
         {"SaveSDF", "SaveTSD"},
         {[](Cut c) { ShownAsSeries(c, "SaveSDF", "sdf"); },
          [](Cut c) { ShownAsSeries(c, "SaveTSD", "tsd"); }},
         {}},
        {"shown data as a table",
         {"SaveCSV", "SaveExcel"},
         {[](Cut c) { ShownAsTable(c, "SaveCSV", "csv"); },
          [](Cut c) { ShownAsTable(c, "SaveExcel", "xlsx"); }},
         {}},
        {"time-stamped CSV", {"CSVTimeLoad"}, {[](Cut c) { (void)TimeCsvImport(c); }}, {}},
        {"per-burst analysis",
         {"ContAnaCmd"},
         {[](Cut c) { PerBurstRun(c, false); }, [](Cut c) { PerBurstRun(c, true); }},
         {}},
        {"several files in turn",
         {"MultiFileCmd"},
         {[](Cut c) { MultiFileRun(c, false); }, [](Cut c) { MultiFileRun(c, true); }},
         {}},
        {"table import (CSV, space, TAB)",
         {"TableLoadComma", "TableLoadSpace", "TableLoadTab"},
         {[](Cut c) { (void)TableImport(c, "TableLoadComma", ','); },
          [](Cut c) { (void)TableImport(c, "TableLoadSpace", ' '); },
          [](Cut c) { (void)TableImport(c, "TableLoadTab", '\t'); }},
         {}},
        {"periods",
         {"MonthlyAnaCmd"},
         {},
         "not walked: statistics of the one shown burst of a record of a day or more (monthlyana_tests)"},
    };
}

TEST(VelmoraSourceReportWalk, EveryCommandReadingASourceHasAFamily) {
    velmoratest::VelmoraInTempDir v("velmora-walk-table");
    std::set<std::string> listed;
    for (const auto& f : Families())
        for (const auto& id : f.commands)
            EXPECT_TRUE(listed.insert(id).second) << id << " is in two families";
    int walked = 0;
    for (const auto& c : v.app.Commands.Commands()) {
        if (c.Menu.empty() || !c.Handler) continue;
        const bool inWalkedMenu = std::any_of(kWalkedMenus.begin(), kWalkedMenus.end(), [&](const auto& m) {
            return c.Menu.size() >= m.size() && std::equal(m.begin(), m.end(), c.Menu.begin());
        });
        if (!inWalkedMenu || kNoOutput.count(c.Id)) continue;
        ++walked;
        EXPECT_TRUE(listed.count(c.Id)) << c.Id << " (" << c.Caption << ") has no family in the walk";
        // Reached through the real menu.
        EXPECT_NE(v.f.Command(c.Id), nullptr) << c.Id;
    }
    EXPECT_GE(walked, 12);
}

TEST(VelmoraSourceReportWalk, FourInputsWithAnOlderOutputBeside) {
    for (const auto& f : Families())
        for (std::size_t k = 0; k < f.runs.size(); ++k)
            for (const Cut cut : sourcewalk::kCuts) {
                SCOPED_TRACE(f.name + " (" + std::to_string(k + 1) + "), " + sourcewalk::CutName(cut));
                f.runs[k](cut);
            }
}

// ---- stopped midway: each writer's run over a whole input of 3 bursts
// stopped during its second (through its progress or its abort button's
// poll), with an older file of the output's name beside it

// What a stopped run left and said; what it should have left.
struct Stopped {
    std::string output;
    std::string older; // the bytes at the output's name before the run
    std::vector<std::string> said;
    testfiles::OnDisk disk;        // the output read back
    bool kept = false;             // the part done is to be in place
    int64_t keptBursts = 0;        // ... holding these bursts
    int64_t keptBurstSamples = -1; // ... of these samples (-1: not checked)
};

// The answer given to "keep the part done?" where it is asked, as queued.
bool AnsweredKeep(const Velmora& v, bool keep) {
    for (const auto& m : v.prompter.shown)
        if (m.text.find("保存しますか") != std::string::npos) {
            EXPECT_EQ(m.answer, keep ? core::mrYes : core::mrNo) << "answered otherwise: " << m.text;
            return true;
        }
    return false;
}

// What the stopped run said of its output is what it holds, read back; the
// part done is there as it should be, or nothing is, the older file whole
// and the run saying so, naming the output. Checked while the run's folder
// stands.
void CheckStopped(const Stopped& st) {
    SCOPED_TRACE(Joined(st.said));
    ExpectToldAsOnDisk(st.said, st.output, st.disk, st.older);
    EXPECT_EQ(st.disk.placed, st.kept);
    if (st.kept) {
        EXPECT_EQ(st.disk.bursts, st.keptBursts);
        if (st.keptBurstSamples >= 0) {
            EXPECT_EQ(st.disk.burstSamples, st.keptBurstSamples);
        }
        return;
    }
    EXPECT_EQ(testfiles::ReadAll(st.output), st.older);
    EXPECT_TRUE(std::any_of(st.said.begin(), st.said.end(), [&](const std::string& m) {
        return m.find("保存していません") != std::string::npos && m.find(st.output) != std::string::npos;
    })) << "nothing saved, not told naming the output";
}

void SaveAddStopped(bool keep, bool overSource) {
    core::NullProgress stop;
    Velmora v;
    const Input in = SdfInput(Cut::Whole, v.tmp.Path("X.sdf"));
    Stopped st;
    st.older = overSource ? testfiles::ReadAll(in.path) : sourcewalk::kOlder;
    if (!overSource) sourcewalk::PutOlder(v.tmp.Path("X-1.sdf"));
    Open(v, in);
    if (!overSource) v.prompter.Answer(core::mrYes); // the older file is to be replaced
    v.prompter.Answer(keep ? core::mrYes : core::mrNo);
    stop.cancelAtStep = 1; // polled once a burst
    const sourcewalk::Run r = SaveAddRun(v, in, overSource, &stop);
    st.output = r.output;
    st.said = r.said;
    // Over the source no part is kept, nor asked about: the source stays whole.
    EXPECT_EQ(AnsweredKeep(v, keep), !overSource);
    st.disk = testfiles::SeriesOnDisk(st.output, st.older);
    st.kept = keep && !overSource;
    st.keptBursts = 1;
    st.keptBurstSamples = 50;
    CheckStopped(st);
}

void PerBurstStopped(bool keep, bool csv) {
    core::NullProgress stop;
    Velmora v;
    const Input in = SdfInput(Cut::Whole, v.tmp.Path("obs.sdf"));
    Stopped st;
    st.output = v.tmp.Path(csv ? "obs-sts.csv" : "obs-sts.sdf");
    st.older = sourcewalk::kOlder;
    sourcewalk::PutOlder(st.output);
    Open(v, in);
    v.prompter.Answer(core::mrYes);          // the older file of the output's name is replaced
    if (csv) v.prompter.Answer(core::mrYes); // a CSV table keeps no memo
    v.prompter.Answer(keep ? core::mrYes : core::mrNo);
    if (!csv) v.prompter.Answer(core::mrNo); // the statistics file is not shown
    stop.cancelAtStep = 1;                   // a step a burst
    st.said = RunContAna(v, st.output, csv, &stop);
    EXPECT_TRUE(AnsweredKeep(v, keep));
    st.disk = csv ? TextTableOnDisk(st.output, 3) : testfiles::SeriesOnDisk(st.output, st.older);
    st.kept = keep;
    st.keptBursts = 1;       // one burst of a sample per burst analysed
    st.keptBurstSamples = 1; // the first burst's
    CheckStopped(st);
}

void MultiFileStopped(bool excel) {
    core::NullProgress stop;
    Velmora v(&stop);
    const Input in = SdfInput(Cut::Whole, v.tmp.Path("F0.sdf"));
    Stopped st;
    st.output = v.tmp.Path(excel ? "summary.xlsx" : "summary.csv");
    st.older = sourcewalk::kOlder;
    sourcewalk::PutOlder(st.output);
    Open(v, in);
    stop.steps = 0;
    stop.cancelAtStep = 0; // the stop asked at the first step, seen after the first burst
    st.said = RunMultiFile(v, st.output, excel);
    EXPECT_FALSE(AnsweredKeep(v, true)) << "the lines done are kept unasked";
    st.disk = SummaryOnDisk(st.output, excel);
    st.kept = true;
    st.keptBursts = 1; // a line a burst done
    CheckStopped(st);
}

TEST(VelmoraSourceReportWalk, StoppedMidwayWithAnOlderOutputBeside) {
    const std::vector<std::pair<std::string, std::function<void(bool keep)>>> rows = {
        {"files with added items, a separate file", [](bool k) { SaveAddStopped(k, false); }},
        {"files with added items, over the source", [](bool k) { SaveAddStopped(k, true); }},
        {"per-burst analysis, SDF", [](bool k) { PerBurstStopped(k, false); }},
        {"per-burst analysis, CSV", [](bool k) { PerBurstStopped(k, true); }},
        {"summary table, CSV", [](bool) { MultiFileStopped(false); }},
        {"summary table, workbook", [](bool) { MultiFileStopped(true); }},
    };
    for (const auto& [name, run] : rows)
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(name + (keep ? ", the part kept" : ", the part not kept"));
            run(keep);
        }
}

// ---- nothing written: the summary table's runs that put no line in it
// keep the older file of the output's name byte for byte, and what they
// say of the output is so
TEST(VelmoraSourceReportWalk, SummaryTableWithNothingWrittenKeepsTheOlderOutput) {
    for (const bool excel : {false, true})
        for (const bool declined : {true, false}) {
            SCOPED_TRACE(std::string(excel ? "workbook" : "CSV") +
                         (declined ? ", replacing the older file declined"
                                   : ", the input cut inside its first burst once open"));
            Velmora v;
            const Input in = SdfInput(Cut::Whole, v.tmp.Path("F0.sdf"));
            const std::string output = v.tmp.Path(excel ? "summary.xlsx" : "summary.csv");
            sourcewalk::PutOlder(output);
            Open(v, in);
            if (declined) {
                v.prompter.Answer(core::mrNo);
            } else {
                // Its header and a half of its first burst: no whole burst to sum up.
                const std::uintmax_t block = 50 * 2 * 2;
                fs::resize_file(in.path, fs::file_size(in.path) - 3 * block + block / 2);
            }
            const std::vector<std::string> said = RunMultiFile(v, output, excel);
            SCOPED_TRACE(Joined(said));
            ExpectToldAsOnDisk(said, output, SummaryOnDisk(output, excel));
            EXPECT_EQ(testfiles::ReadAll(output), sourcewalk::kOlder);
            if (declined) {
                ASSERT_FALSE(said.empty());
                EXPECT_EQ(said[0], "同名のファイルが存在します。\n上書き保存してよろしいですか。\n" + output);
            } else {
                EXPECT_TRUE(sourcewalk::SaidAny(sourcewalk::Run{output, said}, {"保存していません"}))
                    << "nothing saved, not told";
            }
        }
}

// ---- declined: each writer that asks before an older file of its output's
// name is replaced names that file in its question, and No leaves the file
// byte for byte, nothing said saved
TEST(VelmoraSourceReportWalk, ReplacingDeclinedNamesTheOlderFileAndKeepsIt) {
    // A table through the save dialog, which does not ask itself.
    const auto shownTable = [](const char* id) {
        return [id](Velmora& v, const Input& in, const std::string& output) {
            (void)ShowLastHeld(v, in);
            const saveshown::SaveDialogFn kept = saveshown::SaveDialog();
            saveshown::SaveDialog() =
                [&](const std::string&, const std::string&) -> std::optional<std::string> { return output; };
            v.f.Command(id)->trigger();
            saveshown::SaveDialog() = kept;
            return v.Said();
        };
    };
    using RunFn = std::function<std::vector<std::string>(Velmora&, const Input&, const std::string&)>;
    struct Row {
        std::string name;
        std::string input, output; // in the run's folder
        int yesBefore;             // questions answered Yes before the one about the older file
        std::string question;      // its wording, the file then on a line of its own
        RunFn run;
    };
    const std::string exists = "同名のファイルが存在します。上書きしてよろしいですか。";
    const Row rows[] = {
        {"files with added items", "X.sdf", "X-1.sdf", 0, exists,
         [](Velmora& v, const Input& in, const std::string&) { return SaveAddRun(v, in, false).said; }},
        {"shown data as CSV", "X.sdf", "X.csv", 0, exists, shownTable("SaveCSV")},
        {"shown data as a workbook", "X.sdf", "X.xlsx", 0, exists,
         shownTable("SaveExcel")}, // the units are asked about once the file may be written
        {"per-burst analysis, SDF", "obs.sdf", "obs-sts.sdf", 0,
         "同名のファイルが存在します。\n上書きしてよろしいですか。",
         [](Velmora& v, const Input&, const std::string& out) { return RunContAna(v, out, false); }},
        {"per-burst analysis, CSV", "obs.sdf", "obs-sts.csv", 0,
         "同名のファイルが存在します。\n上書きしてよろしいですか。",
         [](Velmora& v, const Input&, const std::string& out) { return RunContAna(v, out, true); }},
        {"summary table, CSV", "F0.sdf", "summary.csv", 0,
         "同名のファイルが存在します。\n上書き保存してよろしいですか。",
         [](Velmora& v, const Input&, const std::string& out) { return RunMultiFile(v, out, false); }},
        {"summary table, workbook", "F0.sdf", "summary.xlsx", 0,
         "同名のファイルが存在します。\n上書き保存してよろしいですか。",
         [](Velmora& v, const Input&, const std::string& out) { return RunMultiFile(v, out, true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Velmora v;
        const Input in = SdfInput(Cut::Whole, v.tmp.Path(row.input));
        const std::string output = v.tmp.Path(row.output);
        sourcewalk::PutOlder(output);
        Open(v, in);
        for (int k = 0; k < row.yesBefore; ++k)
            v.prompter.Answer(core::mrYes);
        v.prompter.Answer(core::mrNo);
        const std::vector<std::string> said = row.run(v, in, output);
        SCOPED_TRACE(Joined(said));
        ASSERT_GT(said.size(), static_cast<std::size_t>(row.yesBefore));
        EXPECT_EQ(said[static_cast<std::size_t>(row.yesBefore)], row.question + "\n" + output);
        EXPECT_EQ(v.prompter.shown[static_cast<std::size_t>(row.yesBefore)].answer, core::mrNo);
        EXPECT_EQ(testfiles::ReadAll(output), sourcewalk::kOlder);
        for (const std::string& s : said)
            EXPECT_EQ(s.find("保存しました"), std::string::npos) << s;
    }
}

// The samples of the first burst of a series file of these bytes (its
// header names the folder of its run, which differs between runs).
std::vector<std::vector<int16_t>> FirstBurst(const std::string& bytes) {
    testfiles::TempDir dir("walk-ends");
    const std::string path = dir.Path("x.sdf");
    testfiles::WriteAll(path, bytes);
    core::SDFdata d;
    if (!d.ExecLoadHeader(path)) return {};
    d.SDFfile = path;
    d.ReserveMemArea();
    if (!d.LoadSDFData(0)) return {};
    std::vector<std::vector<int16_t>> samples;
    for (int c = 0; c < d.Nch; ++c)
        samples.emplace_back(d.DataInt[static_cast<std::size_t>(c)].begin(),
                             d.DataInt[static_cast<std::size_t>(c)].begin() + d.NS);
    return samples;
}

// The text imports judge a last line without its line end by one rule: a
// whole one converts as it does with its line end, sample for sample; one
// cut inside it or at the end of a row is told.
TEST(VelmoraSourceReportWalk, TextImportsAlikeWithAndWithoutTheirLastLineEnd) {
    const std::vector<std::pair<std::string, std::function<std::string(Cut)>>> imports = {
        {"time-stamped CSV", TimeCsvImport},
        {"CSV table", [](Cut c) { return TableImport(c, "TableLoadComma", ','); }},
        {"space table", [](Cut c) { return TableImport(c, "TableLoadSpace", ' '); }},
        {"TAB table", [](Cut c) { return TableImport(c, "TableLoadTab", '\t'); }},
    };
    for (const auto& [name, run] : imports) {
        std::string whole;
        for (const Cut cut : sourcewalk::kLineEndCuts) {
            SCOPED_TRACE(name + ", " + sourcewalk::CutName(cut));
            const std::string bytes = run(cut);
            if (cut == Cut::Whole) whole = bytes;
            if (cut == Cut::WholeWithoutLineEnd) {
                EXPECT_EQ(FirstBurst(bytes), FirstBurst(whole))
                    << "the output differs from the one with the line end";
                EXPECT_FALSE(FirstBurst(bytes).empty());
            }
        }
    }
}

} // namespace
