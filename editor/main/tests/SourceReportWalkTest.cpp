// Every import and convert command of Quillon5, read from the program's
// command table, walked over four inputs (whole, cut at a burst boundary,
// cut inside a burst, cut inside the last line) with an older file of the
// output's name beside each: the run says what it wrote, keeps the older
// file when it writes nothing, and its output holds nothing the input does
// not. A command added to these menus without a family below fails here.
#include "core/Cp932.h"
#include "core/Prompt.h"
#include "core/SourceReport.h"
#include "core/tables/CsvTimeReaders.h"
#include "core/testing/SourceWalk.h"
#include "editor/importers/Alec/Alec.h"
#include "editor/importers/Alec/tests/AlecFixtures.h"
#include "editor/importers/JODC/Jodc.h"
#include "editor/importers/JODC/JodcBatch.h"
#include "editor/importers/JODC/tests/JodcFixture.h"
#include "editor/importers/KyowaS/KyowaS.h"
#include "editor/importers/KyowaS/tests/KyowaSFixtures.h"
#include "editor/main/ServiceData/ServiceData.h"
#include "editor/main/WholeSeries.h"
#include "editor/main/testing/ProgramCommands.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using sourcewalk::Cut;
using sourcewalk::Family;
using sourcewalk::Run;
using sourcewalk::Tool;

namespace {

// The menus whose commands read a source into an output.
const char* const kWalkedMenus[] = {"ファイル(&F)", "データ変換(&C)", "ツール(&T)"};
// Commands of those menus that write no series from a source.
const std::set<std::string> kNotConverters = {"Exit"};

// The text cut inside its last line: a few bytes of that line's end and
// its line end gone.
std::string CutLastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    text.resize(text.size() - 2);
    return text;
}

// Samples as lines: 3 bursts announced of `ns` samples; the data lines of
// the input cut as asked, and what it then holds.
struct Cutting {
    std::vector<std::string> lines;
    int held = 3, part = 0;
    bool cutLine = false;
};
Cutting CutLines(const std::vector<std::string>& all, int ns, Cut cut) {
    Cutting c;
    c.lines = all;
    switch (cut) {
    case Cut::Whole:
        break;
    case Cut::AtBurstBoundary:
        c.lines.resize(static_cast<std::size_t>(2 * ns));
        c.held = 2;
        break;
    case Cut::InsideBurst:
        c.lines.resize(static_cast<std::size_t>(2 * ns + 1));
        c.held = 2;
        c.part = 1;
        break;
    case Cut::InsideLastLine:
        c.held = 2;
        c.part = ns - 1;
        c.cutLine = true;
        break;
    }
    return c;
}

// ---- the JFE instruments, on the importer protocol

Run AlecRun(alec::TAlecReader reader, const std::string& text, bool cutLine, const std::string& dir) {
    Run r;
    const std::string src = (fs::path(dir) / "a.RAW").string();
    testfiles::WriteAll(src, cutLine ? CutLastLine(text) : text);
    r.output = (fs::path(dir) / "a.sdf").string();
    sourcewalk::PutOlder(r.output);
    Tool t;
    alec::AlecImporter imp(t.sdf, t.prompter);
    r.said = t.Said([&] {
        if (imp.LoadHeader(reader, src)) (void)imp.Run();
    });
    return r;
}

Run CompactEMRun(Cut cut, const std::string& dir) {
    std::vector<std::string> data;
    for (int k = 0; k < 6; ++k)
        data.push_back("t," + std::to_string(10 + k) + ",0,1,3,4,0");
    const Cutting c = CutLines(data, 2, cut);
    Run r = AlecRun(alec::TAlecReader::CompactEM, alectest::CompactEM("2", "6", c.lines), c.cutLine, dir);
    r.heldBursts = c.held;
    r.heldPart = c.part;
    return r;
}

Run MdsRun(Cut cut, const std::string& dir) {
    std::vector<std::string> data;
    for (int b = 0; b < 3; ++b)
        for (int j = 0; j < 3; ++j)
            data.push_back("2022/07/01 00:0" + std::to_string(b) + ":0" + std::to_string(j) + ",21.5");
    const Cutting c = CutLines(data, 3, cut);
    const std::string text = alectest::Mds(
        "T", {"StepTime=1", "MeasMode=Burst1", "Counters=3", "TotalCnt=9", "BurstTime=60"}, c.lines);
    // Cut inside its last line, "21.5" becomes "21": that line is left out.
    Run r = AlecRun(alec::TAlecReader::MDS5, text, c.cutLine, dir);
    r.heldBursts = c.held;
    r.heldPart = c.part;
    return r;
}

// ---- Kyowa DL-2, on the importer protocol

Run Dl2Run(Cut cut, const std::string& dir) {
    // Three bursts of 12 current samples, six a line: a time line and two
    // data lines each.
    using namespace kyowastest;
    std::vector<std::string> bursts;
    for (int b = 0; b < 3; ++b) {
        std::vector<std::vector<int>> items;
        for (int k = 0; k < 12; ++k)
            items.push_back({90, 100 + k});
        bursts.push_back(TimeLine({6, 1, b, 0}) + DataLines(items, 6));
    }
    std::string text =
        Line1("Site", "St", "B-1", "CURRENT") + Line2(2019, {6, 1, 0, 0}, {6, 1, 2, 0}, "0.5", "cm/s", 12);
    Run r;
    switch (cut) {
    case Cut::Whole:
        text += bursts[0] + bursts[1] + bursts[2];
        r.heldBursts = 3;
        break;
    case Cut::AtBurstBoundary:
        text += bursts[0] + bursts[1];
        r.heldBursts = 2;
        break;
    case Cut::InsideBurst:
        text += bursts[0] + bursts[1] + bursts[2].substr(0, bursts[2].find('\n', 22) + 1);
        r.heldBursts = 2;
        r.heldPart = 6;
        break;
    case Cut::InsideLastLine:
        text = CutLastLine(text + bursts[0] + bursts[1] + bursts[2]);
        r.heldBursts = 2;
        r.heldPart = 6;
        break;
    }
    const std::string src = (fs::path(dir) / "dl2.txt").string();
    testfiles::WriteAll(src, text);
    r.output = (fs::path(dir) / "dl2.sdf").string();
    sourcewalk::PutOlder(r.output);
    Tool t;
    kyowas::KyowaSImporter imp(t.sdf, t.prompter);
    imp.TransVel = false;
    r.said = t.Said([&] {
        imp.LoadHeader(src);
        const importers::ImportOutcome out = imp.Next();
        if (out.confirmed) core::TellSourceReport(t.prompter, out.report, {});
    });
    return r;
}

// ---- JODC current meter: one burst closed by its end record

Run JodcRun(Cut cut, const std::string& dir) {
    jodctest::Fixture f;
    const std::string dc0 = f.DLine("DC", "202304010000", 100, "090", "0100");
    const std::string dc1 = f.DLine("DC", "202304010100", 100, "180", "0200");
    const std::string de = f.DLine("DE", "202304010300", 100, "090", "0300");
    std::string text = f.HLine() + f.ILine() + dc0 + dc1;
    if (cut == Cut::Whole) text += de;
    if (cut == Cut::InsideBurst) text += de.substr(0, 30);
    if (cut == Cut::InsideLastLine) text = CutLastLine(text + de);
    const std::string src = (fs::path(dir) / "cm.txt").string();
    testfiles::WriteAll(src, text);
    Run r;
    r.output = (fs::path(dir) / "cm.sdf").string();
    sourcewalk::PutOlder(r.output);
    Tool t;
    jodc::CodeTables tables;
    jodc::BatchServices services;
    services.prompter = &t.prompter;
    r.said = t.Said([&] { (void)jodc::RunBatch({src}, {}, true, tables, t.sdf, services); });
    return r;
}

// ---- fishing-port table: one burst of hourly lines, no count of its own

Run FishingPortRun(Cut cut, const std::string& dir) {
    std::string text = "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m),有義波周期(s),波向(deg)\n"
                       ",2020,1,1,23,1.23,8.5,90\n"
                       ",2020,1,2,1,1.5,9.0,100\n";
    const std::string last = ",2020,1,2,2,1.6,9.1,110\n";
    if (cut == Cut::Whole) text += last;
    if (cut == Cut::InsideLastLine) text = CutLastLine(text + last);
    const std::string src = (fs::path(dir) / "port.csv").string();
    testfiles::WriteAll(src, core::Utf8ToCp932(text));
    Run r;
    r.cutVisible = cut == Cut::InsideLastLine;
    r.output = (fs::path(dir) / "Wave_銚子.sdf").string(); // the name the converter proposes
    sourcewalk::PutOlder(r.output);
    Tool t;
    servicedata::TServiceContext ctx{t.prompter, t.progress, {}, {}};
    quillon::TWholeSeries job;
    job.Convert = [&](const std::string& file) {
        return servicedata::ConvertFishingPortWaveData(file, t.sdf, ctx);
    };
    r.said = t.Said([&] { quillon::ConvertWholeSeries({src}, job, t.sdf, t.prompter); });
    return r;
}

// ---- time-stamped CSV: one burst, no count of its own

Run TimeCsvRun(Cut cut, const std::string& dir) {
    std::string text = "Time,V,W\r\n,m,m\r\n,0.1,1\r\n2021/03/01 00:00:00,1.5,100\r\n"
                       "2021/03/01 00:00:30,2.5,100\r\n";
    const std::string last = "2021/03/01 00:01:00,10.5,100\r\n";
    if (cut == Cut::Whole) text += last;
    if (cut == Cut::InsideLastLine) text = CutLastLine(text + last);
    const std::string src = (fs::path(dir) / "t.csv").string();
    testfiles::WriteAll(src, text);
    Run r;
    r.cutVisible = cut == Cut::InsideLastLine;
    r.heldBursts = 0;
    r.heldPart = 2;
    r.output = (fs::path(dir) / "t.sdf").string();
    sourcewalk::PutOlder(r.output);
    Tool t;
    uint8_t err = 0;
    r.said = t.Said([&] { (void)tables::ReadCSVWithTime(src, err, t.sdf, t.prompter); });
    return r;
}

// Every walked command and the family that walks it. Families without a
// runner say where they are walked; the SDF tools take their runners from
// the joining, update, SDF to TSD and merging work.
std::vector<Family> Families() {
    return {
        {"Compact-EM", {"ConvertCompactEM"}, CompactEMRun, {}},
        {"MDS-MkV", {"ConvertMdsMkV"}, MdsRun, {}},
        {"DL-2", {"ConvertKyowaDL2"}, Dl2Run, {}},
        {"JODC current meter", {"ConvertJodcCurrentMeter"}, JodcRun, {}},
        {"fishing-port table", {"ConvertFishingPort"}, FishingPortRun, {}},
        {"time-stamped CSV", {"ConvertTimedCsv"}, TimeCsvRun, {}},
        {"the other JFE pages on the same converters and protocol",
         {"ConvertCompactWH", "ConvertOtherCompact", "ConvertInfinityWH", "ConvertInfinityEM",
          "ConvertOtherInfinity"},
         {},
         "the importer protocol's report (importers_tests) and alec_tests"},
        {"Wave Hunter", {"ConvertWaveHunter"}, {}, "wavehunter_tests (address table, H10 packets)"},
        {"Nortek", {"ConvertNortekVector", "ConvertNortekVectrino"}, {}, "nortek_tests"},
        {"ADCP", {"ConvertAdcpTable"}, {}, "adcp_tests"},
        {"table import (CSV, space, TAB)",
         {"ConvertExcelOrCsvTable", "ConvertSpaceDelimited", "ConvertTabDelimited"},
         {},
         "tables_tests (cut last line asked)"},
        {"year and month tables",
         {"ConvertYearDayTable", "ConvertYearTenDayTable", "ConvertMonthDayTable"},
         {},
         "dateyeartable_tests (cut last value)"},
        {"JMA, JODC coastal, NOWPHAS",
         {"ConvertJmaWeather", "ConvertJmaTide", "ConvertJodcCoastalWeather", "ConvertNowphas"},
         {},
         "servicedata_tests"},
        {"CADMAS-SURF", {"ConvertCadmasSurf"}, {}, "its module's tests"},
        {"SDF tools",
         {"SdfHeaderInfo", "EditSdf", "MergeChannels", "JoinFiles", "ConvertAddcDrf", "ConvertSdfToTsd",
          "ConvertSdfToExcel", "PairRepeated"},
         {},
         "the SDF tools' walk (joining, old-format update, SDF to TSD, merging, header, pairing)"},
    };
}

TEST(SourceReportWalk, EveryImportAndConvertCommandHasAFamily) {
    std::set<std::string> listed;
    for (const auto& f : Families())
        for (const auto& id : f.commands)
            EXPECT_TRUE(listed.insert(id).second) << id << " is in two families";
    int walked = 0;
    for (const auto& c : quillontest::ProgramCommands().Commands()) {
        if (c.Menu.empty() || c.Enabling == quillon::TEditorEnabling::Never) continue;
        if (std::find(std::begin(kWalkedMenus), std::end(kWalkedMenus), c.Menu[0]) == std::end(kWalkedMenus))
            continue;
        if (kNotConverters.count(c.Id)) continue;
        ++walked;
        EXPECT_TRUE(listed.count(c.Id)) << c.Id << " (" << c.Caption << ") has no family in the walk";
    }
    EXPECT_GT(walked, 20);
}

TEST(SourceReportWalk, FourInputsWithAnOlderOutputBeside) {
    for (const auto& f : Families()) {
        if (!f.run) continue;
        for (const Cut cut : sourcewalk::kCuts) {
            SCOPED_TRACE(f.name + ", " + sourcewalk::CutName(cut));
            testfiles::TempDir dir("walk");
            const sourcewalk::Run r = f.run(cut, dir.Path(""));
            sourcewalk::CheckRun(cut, r);
        }
    }
}

} // namespace
