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
#include "editor/importers/JODC/Jodc.h"
#include "editor/importers/JODC/JodcBatch.h"
#include "editor/importers/JODC/tests/JodcFixture.h"
#include "editor/importers/KyowaS/KyowaS.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/ServiceData/ServiceData.h"
#include "editor/main/WholeSeries.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using sourcewalk::Cut;
using sourcewalk::Family;
using sourcewalk::Run;

namespace {

// The menus whose commands read a source into an output.
const char* const kWalkedMenus[] = {"ファイル(&F)", "データ変換(&C)", "ツール(&T)"};
// Commands of those menus that write no series from a source.
const std::set<std::string> kNotConverters = {"Exit1"};

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

// The text cut inside its last line: a few bytes of that line's end and
// its line end gone.
std::string CutLastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    text.resize(text.size() - 2);
    return text;
}

std::vector<std::string> Said(const core::ScriptedPrompter& p) {
    std::vector<std::string> s;
    for (const auto& m : p.shown)
        s.push_back(m.text);
    return s;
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
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.isAutoMode = true;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    alec::AlecImporter imp(sdf, prompter);
    try {
        if (imp.LoadHeader(reader, src)) (void)imp.Run();
    } catch (const core::Error& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    r.said = Said(prompter);
    return r;
}

Run CompactEMRun(Cut cut, const std::string& dir) {
    std::vector<std::string> data;
    for (int k = 0; k < 6; ++k)
        data.push_back("t," + std::to_string(10 + k) + ",0,1,3,4,0");
    const Cutting c = CutLines(data, 2, cut);
    std::vector<std::string> l = {"CEM Data Processing",
                                  "/  Version V2.10",
                                  "InstNo=77",
                                  "StartTime=2022/07/01 09:00:00",
                                  "EndTime=2022/07/01 10:00:00",
                                  "StepTime=0.5",
                                  "Counters=2",
                                  "MeasMode=Burst1",
                                  "BurstTime=1800",
                                  "Comment=",
                                  "TotalCnt=6",
                                  "AlphaData=0",
                                  "BetaData=0",
                                  "[Coef]"};
    for (int k = 0; k < 5; ++k)
        l.push_back("0,1,0,0");
    l.push_back("0,0,0,0");
    l.push_back("[Item]");
    l.insert(l.end(), c.lines.begin(), c.lines.end());
    Run r = AlecRun(alec::TAlecReader::CompactEM, Lines(l), c.cutLine, dir);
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
    std::vector<std::string> l = {"MDS5 Data Processing",
                                  "Version",
                                  "InstType=T",
                                  "InstNo=5",
                                  "StartTime=2022/07/01 00:00:00",
                                  "StepTime=1",
                                  "MeasMode=Burst1",
                                  "Counters=3",
                                  "TotalCnt=9",
                                  "BurstTime=60",
                                  "[Coef]",
                                  "0,1,0,0",
                                  "[Item]"};
    l.insert(l.end(), c.lines.begin(), c.lines.end());
    Run r = AlecRun(alec::TAlecReader::MDS5, Lines(l), c.cutLine, dir);
    r.heldBursts = c.held;
    // "21.5" cut to "21" by two bytes: the whole line is left out.
    r.heldPart = c.part;
    return r;
}

// ---- Kyowa DL-2, on the importer protocol

std::string N(long v, int width = 5) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}
std::string T(const std::string& bytes, int width) {
    return bytes + std::string(static_cast<std::size_t>(width) - bytes.size(), ' ');
}

Run Dl2Run(Cut cut, const std::string& dir) {
    // Three bursts of 12 current samples, six a line: a time line and two
    // data lines each.
    std::vector<std::string> bursts;
    for (int b = 0; b < 3; ++b) {
        std::string lines = N(6) + N(1) + N(b) + N(0) + "\r\n";
        for (int l = 0; l < 2; ++l) {
            for (int k = 0; k < 6; ++k)
                lines += N(90) + N(100 + k);
            lines += "\r\n";
        }
        bursts.push_back(lines);
    }
    std::string text = T("Site", 15) + T("St", 10) + T("B-1", 5) + T("CURRENT", 10) + "\r\n" + N(2019) +
                       N(6) + N(1) + N(0) + N(0) + N(6) + N(1) + N(2) + N(0) + "  0.5" + T("cm/s", 5) +
                       N(12) + "\r\n";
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
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.isAutoMode = true;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    kyowas::KyowaSImporter imp(sdf, prompter);
    imp.TransVel = false;
    try {
        imp.LoadHeader(src);
        const importers::ImportOutcome out = imp.Next();
        if (out.confirmed) core::TellSourceReport(prompter, out.report, {});
    } catch (const core::Error& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    r.said = Said(prompter);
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
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    jodc::CodeTables tables;
    jodc::BatchServices services;
    services.prompter = &prompter;
    (void)jodc::RunBatch({src}, {}, true, tables, sdf, services);
    r.said = Said(prompter);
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
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.isAutoMode = true;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    servicedata::TServiceContext ctx{prompter, progress, {}, {}};
    quillon::TWholeSeries job;
    job.Convert = [&](const std::string& file) {
        return servicedata::ConvertFishingPortWaveData(file, sdf, ctx);
    };
    quillon::ConvertWholeSeries({src}, job, sdf, prompter);
    r.said = Said(prompter);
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
    core::ScriptedPrompter prompter(core::mrYes);
    core::SDFdata sdf;
    sdf.isAutoMode = true;
    sdf.SetPrompter(&prompter);
    uint8_t err = 0;
    try {
        (void)tables::ReadCSVWithTime(src, err, sdf, prompter);
    } catch (const core::Error& e) {
        prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    r.said = Said(prompter);
    return r;
}

// Every walked command and the family that walks it. Families without a
// runner say where they are walked; the SDF tools take their runners from
// the joining, update, SDF to TSD and merging work.
std::vector<Family> Families() {
    return {
        {"Compact-EM", {"CompactEMC1"}, CompactEMRun, {}},
        {"MDS-MkV", {"MDSMkV1"}, MdsRun, {}},
        {"DL-2", {"DL2"}, Dl2Run, {}},
        {"JODC current meter", {"C4"}, JodcRun, {}},
        {"fishing-port table", {"FishingPort1"}, FishingPortRun, {}},
        {"time-stamped CSV", {"T2"}, TimeCsvRun, {}},
        {"the other JFE pages on the same converters and protocol",
         {"CompactWH", "CompactCLWL1", "InfinityWHK1", "InfinityI1", "InfinityCLWJ1"},
         {},
         "the importer protocol's report (importers_tests) and alec_tests"},
        {"Wave Hunter", {"WavehunterW1"}, {}, "wavehunter_tests (address table, H10 packets)"},
        {"Nortek", {"VectorV2", "VectrinoL1"}, {}, "nortek_tests"},
        {"ADCP", {"ADCP"}, {}, "adcp_tests"},
        {"table import (CSV, space, TAB)",
         {"C3", "S1", "tsvtxtdatT1"},
         {},
         "tables_tests (cut last line asked)"},
        {"year and month tables",
         {"Y1", "T1", "TableinDateYear"},
         {},
         "dateyeartable_tests (cut last value)"},
        {"JMA, JODC coastal, NOWPHAS", {"MeteoroData", "MATide", "C2", "PortData"}, {}, "servicedata_tests"},
        {"CADMAS-SURF", {"CADMASSURFC1"}, {}, "its module's tests"},
        {"SDF tools",
         {"SDFH1", "SDFE2", "CombineSDF", "Link", "ADDCDRF1", "SDFTSDT1", "sdfExcelX1", "N11"},
         {},
         "the SDF tools' walk (joining, old-format update, SDF to TSD, merging, header, pairing)"},
    };
}

TEST(SourceReportWalk, EveryImportAndConvertCommandHasAFamily) {
    const fs::path root = fs::temp_directory_path() / ("quillon_walk_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    core::ScriptedPrompter prompter;
    AppServices services;
    services.ProgramDir = root.string();
    services.SettingsDir = root.string();
    services.Prompter = &prompter;
    std::set<std::string> listed;
    for (const auto& f : Families())
        for (const auto& id : f.commands)
            EXPECT_TRUE(listed.insert(id).second) << id << " is in two families";
    {
        Quillon5App app(services);
        int walked = 0;
        for (const auto& c : app.Commands.Commands()) {
            if (c.Menu.empty() || !c.Handler || c.Enabling == quillon::TEditorEnabling::Never) continue;
            if (std::find(std::begin(kWalkedMenus), std::end(kWalkedMenus), c.Menu[0]) ==
                std::end(kWalkedMenus))
                continue;
            if (kNotConverters.count(c.Id)) continue;
            ++walked;
            EXPECT_TRUE(listed.count(c.Id)) << c.Id << " (" << c.Caption << ") has no family in the walk";
        }
        EXPECT_GT(walked, 20);
    }
    fs::remove_all(root);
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
