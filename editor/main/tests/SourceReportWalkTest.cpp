// Every import and convert command of Quillon5, read from the program's
// command table, walked over four inputs (whole, cut at a burst boundary,
// cut inside a burst, cut inside the last line) with an older file of the
// output's name beside each: the run says what it wrote, keeps the older
// file when it writes nothing, and its output holds nothing the input does
// not. A command added to these menus without a family below fails here.
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/SourceReport.h"
#include "core/tables/CsvTimeReaders.h"
#include "core/tables/TableImport.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/ReadBackFaults.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/SourceWalk.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"
#include "editor/importers/ADCP/Adcp.h"
#include "editor/importers/Alec/Alec.h"
#include "editor/importers/Alec/tests/AlecFixtures.h"
#include "editor/importers/JODC/Jodc.h"
#include "editor/importers/JODC/JodcBatch.h"
#include "editor/importers/JODC/tests/JodcFixture.h"
#include "editor/importers/KyowaS/KyowaS.h"
#include "editor/importers/KyowaS/TFrmKyowaS.h"
#include "editor/importers/KyowaS/tests/KyowaSFixtures.h"
#include "editor/importers/Nortek/NortekConvert.h"
#include "editor/importers/Nortek/TFrmNortek.h"
#include "editor/importers/Nortek/tests/NortekFixtures.h"
#include "editor/importers/WaveHunter/TFrmWaveHunter.h"
#include "editor/importers/WaveHunter/WaveHunter.h"
#include "editor/importers/WaveHunter/tests/WaveHunterFixtures.h"
#include "editor/main/BinaryFiles/BinaryFiles.h"
#include "editor/main/DateYearTable/DateTable.h"
#include "editor/main/ServiceData/ServiceData.h"
#include "editor/main/ServiceData/tests/ServiceTestSupport.h"
#include "editor/main/TranAndBooks/SdfToWorkbook.h"
#include "editor/main/TranAndBooks/TranFile.h"
#include "editor/main/WholeSeries.h"
#include "editor/main/testing/ProgramCommands.h"
#include "editor/main/testing/SdfToolRuns.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using sourcewalk::Cut;
using sourcewalk::CutLastLine;
using sourcewalk::CutLines;
using sourcewalk::Cutting;
using sourcewalk::Family;
using sourcewalk::Run;
using sourcewalk::Runner;
using sourcewalk::Tool;

namespace {

// The menus whose commands read a source into an output.
const char* const kWalkedMenus[] = {"ファイル(&F)", "データ変換(&C)", "ツール(&T)"};
// Commands of those menus that write no series from a source.
const std::set<std::string> kNotConverters = {"Exit"};

// ---- the JFE instruments, on the importer protocol: three bursts of
// `ns` samples, a data line each, in the file each page reads

struct JfePage {
    alec::TAlecReader reader;
    int ns;
    std::function<std::string(int burst, int sample)> line;
    std::function<std::string(const std::vector<std::string>& data)> file;
    // How its last line is cut inside (lines of whole numbers: inside the
    // value before the last, as a cut inside the last one cannot be seen).
    std::string (*cutText)(std::string) = sourcewalk::CutBeforeLastValue;
};

Run JfeRun(const JfePage& page, Cut cut, const std::string& dir) {
    std::vector<std::string> data;
    for (int b = 0; b < 3; ++b)
        for (int j = 0; j < page.ns; ++j)
            data.push_back(page.line(b, j));
    const Cutting c = CutLines(data, page.ns, cut);
    const std::string text = page.file(c.lines);
    Run r = sourcewalk::RunOn(dir + "/a.RAW", c.Text(text, page.cutText), dir + "/a.sdf", [&](Tool& t) {
        alec::AlecImporter imp(t.sdf, t.prompter);
        if (imp.LoadHeader(page.reader, dir + "/a.RAW")) (void)imp.Run();
    });
    r.heldBursts = c.held;
    r.heldPart = c.part;
    // The header dialog shows the bursts the file's header announced.
    r.dialogShowsSource = true;
    return r;
}

std::string TwoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// A data line: a time, then raw counts (with a decimal part where the
// instrument writes one).
std::string CountsLine(int b, int j, int fields, bool decimal = false) {
    std::string l = "2022/07/01 00:" + TwoDigits(b) + ":" + TwoDigits(j);
    for (int k = 0; k < fields; ++k)
        l += "," + std::to_string(10 + 10 * b + j + k) + (decimal ? ".5" : "");
    return l;
}

// The Infinity header keys of three bursts of two samples.
std::vector<std::string> InfinityKeys(const std::string& sonde, const std::string& sensors, int channels) {
    return {"SondeName=" + sonde,
            "SondeNo=1",
            "SensorType=" + sensors,
            "Channel=" + std::to_string(channels),
            "MeasMode=1",
            "BurstTime=60",
            "BurstCnt=2",
            "Interval=1000",
            "SampleCnt=6",
            "StartTime=2022/07/01 00:00:00"};
}

Runner JfePageRunner(JfePage page) {
    return [page](Cut cut, const std::string& dir) { return JfeRun(page, cut, dir); };
}

const JfePage kCompactEM{alec::TAlecReader::CompactEM, 2, [](int b, int j) { return CountsLine(b, j, 6); },
                         [](const std::vector<std::string>& d) { return alectest::CompactEM("2", "6", d); }};
// MDS-MkV and the other Compact instruments: one reader.
const JfePage kMds{alec::TAlecReader::MDS5, 3, [](int b, int j) { return CountsLine(b, j, 1, true); },
                   [](const std::vector<std::string>& d) {
                       return alectest::Mds(
                           "T", {"StepTime=1", "MeasMode=Burst1", "Counters=3", "TotalCnt=9", "BurstTime=60"},
                           d);
                   },
                   CutLastLine};
const JfePage kCompactWH{alec::TAlecReader::CompactWH, 3, [](int b, int j) { return CountsLine(b, j, 1); },
                         [](const std::vector<std::string>& d) { return alectest::CompactWH("3", "9", d); }};
const JfePage kInfinityWH{alec::TAlecReader::InfinityWH, 2, [](int b, int j) { return CountsLine(b, j, 3); },
                          [](const std::vector<std::string>& d) {
                              return alectest::Infinity("//Ver1.57", InfinityKeys("AWH-USB", "PPDDVV", 3), 3,
                                                        d, "//Infinity SDlogger",
                                                        {"0,0.001,0,0,0,0,0,0", "0,0.001,0,0,0,0,0,0"});
                          }};
const JfePage kInfinityEM{alec::TAlecReader::InfinityEM, 2, [](int b, int j) { return CountsLine(b, j, 6); },
                          [](const std::vector<std::string>& d) {
                              return alectest::Infinity("//Ver1.40", InfinityKeys("AEM-USB", "TTPPQQXXYY", 5),
                                                        5, d);
                          }};
const JfePage kInfinityInst{
    alec::TAlecReader::InfinityInst, 2, [](int b, int j) { return CountsLine(b, j, 1); },
    [](const std::vector<std::string>& d) {
        return alectest::Infinity("//Ver1.00", InfinityKeys("ACLW-USB", "T1", 1), 1, d);
    }};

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
    default:
        text = sourcewalk::EndAsCut(text + bursts[0] + bursts[1] + bursts[2], cut);
        r.heldBursts = sourcewalk::IsWhole(cut) ? 3 : 2;
        r.heldPart = sourcewalk::IsWhole(cut) ? 0 : 6;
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
        // The cut line's whole columns are kept, its last value missing.
        text = CutLastLine(text + bursts[0] + bursts[1] + bursts[2]);
        r.heldBursts = 2;
        r.heldPart = 11;
        break;
    }
    const std::string src = (fs::path(dir) / "dl2.txt").string();
    testfiles::WriteAll(src, text);
    r.output = (fs::path(dir) / "dl2.sdf").string();
    sourcewalk::PutOlder(r.output);
    // The form, driven as a user would: its "次へ" runs the importer and
    // tells the end.
    Tool t;
    TFrmKyowaS form(t.sdf, t.prompter);
    form.CheckBoxTransVel->setChecked(false);
    r.said = t.Said([&] {
        if (form.LoadHeader(src)) form.BitBtnOK->click();
    });
    t.NoteAsking(r);
    r.dialogShowsSource = true;
    return r;
}

// ---- JODC current meter: one burst closed by its end record

Run JodcRun(Cut cut, const std::string& dir) {
    jodctest::Fixture f;
    const std::string dc0 = f.DLine("DC", "202304010000", 100, "090", "0100");
    const std::string dc1 = f.DLine("DC", "202304010100", 100, "180", "0200");
    const std::string de = f.DLine("DE", "202304010300", 100, "090", "0300");
    std::string text = f.HLine() + f.ILine() + dc0 + dc1;
    if (sourcewalk::KeepsLastRow(cut)) text = sourcewalk::EndAsCut(text + de, cut);
    if (cut == Cut::InsideBurst) text += de.substr(0, 30);
    const std::string src = (fs::path(dir) / "cm.txt").string();
    testfiles::WriteAll(src, text);
    Run r;
    // Its end record cut inside its last value is there: the burst is kept,
    // that value missing.
    if (cut == Cut::InsideLastLine) r.heldBursts = 1;
    r.output = (fs::path(dir) / "cm.sdf").string();
    sourcewalk::PutOlder(r.output);
    Tool t;
    jodc::CodeTables tables;
    jodc::BatchServices services;
    services.prompter = &t.prompter;
    r.said = t.Said([&] { (void)jodc::RunBatch({src}, {}, true, tables, t.sdf, services); });
    t.NoteAsking(r);
    // Converted unattended: no header dialog is shown, the outputs are told
    // together at the end.
    r.dialogAfter = SIZE_MAX;
    return r;
}

// ---- whole-series converters of the data services: one burst of rows,
// no count of their own (a last line cut inside is refused)

struct ServiceTable {
    const char* file;   // the source's name
    const char* output; // the name the converter proposes
    std::string head;   // lines before the rows
    std::vector<std::string> rows;
    bool (*convert)(const std::string&, core::SDFdata&, servicedata::TServiceContext&);
    bool batch = false;         // the NOWPHAS batch, not the whole-series loop
    bool announcesRows = false; // its head says how many rows follow
    // How its last line is cut inside (CutLastLine unless given).
    std::string (*cutText)(std::string) = nullptr;
    // How it is cut inside its last value (CutInsideLastValue unless given).
    std::string (*cutValue)(std::string) = nullptr;
};

Run ServiceRun(const ServiceTable& table, Cut cut, const std::string& dir) {
    std::string text = table.head;
    const std::size_t keep = sourcewalk::KeepsLastRow(cut) ? table.rows.size() : table.rows.size() - 1;
    for (std::size_t k = 0; k < keep; ++k)
        text += table.rows[k];
    text = cut == Cut::InsideLastValue && table.cutValue ? table.cutValue(text)
                                                         : sourcewalk::EndAsCut(text, cut, table.cutText);
    // The names as the converters spell them (the folder, one separator,
    // the name): the message names the output so.
    const std::string src = (fs::path(dir) / table.file).string();
    Run r = sourcewalk::RunOn(
        src, core::Utf8ToCp932(text), (fs::path(dir) / table.output).string(), [&](Tool& t) {
            servicedata::TServiceContext ctx{t.prompter, t.progress, {}, {}};
            ctx.InputBox = [](const std::string&, const std::string&, const std::string&) {
                return std::string("0");
            };
            if (table.batch) {
                (void)servicedata::RunNowphasBatch({src}, {}, t.sdf, ctx);
                return;
            }
            quillon::TWholeSeries job;
            job.Convert = [&](const std::string& file) { return table.convert(file, t.sdf, ctx); };
            job.SourceLacked = [&ctx] { return ctx.Found; };
            quillon::ConvertWholeSeries({src}, job, t.sdf, t.prompter);
        });
    r.cutVisible = cut == Cut::InsideLastLine || table.announcesRows;
    // A cut last line is kept, its doubtful value missing: every sample held
    // (a row's place is its time's); a row lost at a line end, the rows before.
    r.heldPart = keep == table.rows.size() ? INT16_MAX : static_cast<int>(keep);
    return r;
}

Runner ServiceRunner(ServiceTable table) {
    return [table](Cut cut, const std::string& dir) { return ServiceRun(table, cut, dir); };
}

const ServiceTable kFishingPort{
    "port.csv",
    "Wave_銚子.sdf",
    "漁港名(銚子),年,月,日,時,1/3最大(有義)波高(m),有義波周期(s),波向(deg)\n",
    {",2020,1,1,23,1.23,8.5,90\n", ",2020,1,2,1,1.5,9.0,100\n", ",2020,1,2,2,1.6,9.1,110\n"},
    &servicedata::ConvertFishingPortWaveData,
    false,
    false,
    sourcewalk::CutBeforeLastValue};
const ServiceTable kJmaWeather{
    "w.csv",
    "w.sdf",
    "データ種別,地点名,期間区分,表示期間\n"
    "地上観測,東京,時別値,2020年 1月 1日 1時～2020年 1月 1日 3時\n"
    "年月日時,\"気温(℃)\",気圧(hPa)\n",
    {"2020/1/1 1:00,12.34,1013.2\n", "2020/1/1 2:00,5.6,1012.4\n", "2020/1/1 3:00,7.5,1011.5\n"},
    &servicedata::ConvertJMAWeatherData,
    false,
    true};
// A day's line cut inside its date: the day has no sure place, the line is
// left out. (Cut inside the station's symbol after it, every hour of the
// day is whole and read.)
std::string CutInsideTideDate(std::string text) {
    text = sourcewalk::DropLineEnd(std::move(text));
    text.resize(text.size() - 4);
    return text;
}
// The date and station of a day's line (its last eight columns) as its last
// value, cut after LastValueChars() of them.
std::string CutInsideTideDay(std::string text) {
    text = sourcewalk::DropLineEnd(std::move(text));
    constexpr int kDay = 8;
    sourcewalk::LastValueLength() = kDay;
    text.resize(text.size() - kDay + static_cast<std::size_t>(std::min(sourcewalk::LastValueChars(), kDay)));
    return text;
}
const ServiceTable kJmaTide{"tide.txt",
                            "tide.sdf",
                            "",
                            {servicedata::testing::TideLine(20, 5, 1, "TK", 10),
                             servicedata::testing::TideLine(20, 5, 2, "TK", 50),
                             servicedata::testing::TideLine(20, 5, 3, "TK", 90)},
                            &servicedata::ConvertJMATideData,
                            false,
                            false,
                            CutInsideTideDate,
                            CutInsideTideDay};
const ServiceTable kJodcCoastal{"c.txt",
                                "c.sdf",
                                "",
                                {"LTF001,2020/05/01,00:00,B,1013,10,N,5.2,3,1.5,2\n",
                                 "LTF001,2020/05/01,03:00,RS,1012,10,C,5.0,3,1.5,2\n",
                                 "LTF001,2020/05/01,06:00,C,1011,10,NE,4.0,3,1.5,2\n"},
                                &servicedata::ConvertJODCCoastalWeather,
                                false,
                                false,
                                sourcewalk::CutBeforeLastValue};
const ServiceTable kNowphas{"h301a.txt",
                            "h0301_2020.sdf",
                            servicedata::testing::CodeLine("301", "八戸"),
                            {servicedata::testing::Record("2020050100", servicedata::testing::kFields),
                             servicedata::testing::Record("2020050102", servicedata::testing::kFields),
                             servicedata::testing::Record("2020050104", servicedata::testing::kFields)},
                            nullptr,
                            true};

// ---- Wave Hunter: three bursts of 60 samples of four channels; the
// record files hold the bursts, then their address table

// The Wave Hunter importer over `bytes` saved as `name`, into `output`;
// what it wrote and said goes into `r`.
Run WaveHunterImport(const std::string& dir, const std::string& name, const std::string& bytes,
                     const std::string& output, Run r) {
    // The form, driven as a user would: its "次へ" runs the importer and
    // tells the end.
    const Run run = sourcewalk::RunOn(dir + "/" + name, bytes, dir + "/" + output, [&](Tool& t) {
        TFrmWaveHunter form(t.sdf, t.prompter);
        if (!form.LoadHeader(dir + "/" + name)) return;
        form.CheckBoxTransVel->setChecked(false);
        form.BitBtnOK->click();
    });
    r.output = run.output;
    r.said = run.said;
    r.askedAt = run.askedAt;
    r.dialogAfter = run.dialogAfter;
    r.dialogBursts = run.dialogBursts;
    // The header dialog shows the bursts the scan of the file counted: a
    // cut is told before it.
    r.dialogShowsSource = true;
    return r;
}

Run WaveHunterRecordRun(Cut cut, const std::string& dir) {
    whfix::RecordFile k;
    k.k = true;
    k.prmB = 0x0F; // pressure, both velocity components, water level
    k.nch = 4;
    k.bursts = whfix::Series(3, 30);
    k.sample = [](int b, int j, int c) -> int16_t { return static_cast<int16_t>(1000 * b + 10 * j + c); };
    const std::string whole = k.Build();
    const std::size_t table = 65536, burst = (whole.size() - table) / 3;
    const std::size_t samples = 24 + 60 * 4 * 2; // the burst's header and samples, before its padding
    std::size_t data = 3 * burst;
    Run r;
    r.heldBursts = 3;
    if (cut == Cut::AtBurstBoundary) data = 2 * burst, r.heldBursts = 2;
    if (cut == Cut::InsideBurst) data = 2 * burst + 200, r.heldBursts = 2, r.heldPart = (200 - 24) / 8;
    if (cut == Cut::InsideLastLine) data = 2 * burst + samples - 1, r.heldBursts = 2, r.heldPart = 59;
    const std::string bytes = whole.substr(0, data) + whole.substr(whole.size() - table);
    return WaveHunterImport(dir, "a.K02", bytes, "a.sdf", r);
}

// H10: a header packet and a data packet a burst, no count of bursts.
Run WaveHunterH10Run(Cut cut, const std::string& dir) {
    whfix::H10File h;
    h.bursts = whfix::Series(cut == Cut::AtBurstBoundary ? 2 : 3, 30);
    h.sample = [](int b, int j, int c) -> int16_t { return static_cast<int16_t>(1000 * b + 10 * j + c); };
    h.dropLastPacket = cut == Cut::InsideBurst;
    std::string bytes = h.Build();
    Run r;
    r.heldBursts = cut == Cut::Whole ? 3 : 2;
    r.cutVisible = cut != Cut::AtBurstBoundary;
    if (cut == Cut::InsideBurst) r.heldPart = 128 / 4; // the header packet's words
    if (cut == Cut::InsideLastLine) {
        bytes.resize(bytes.size() - 512 + 8 + 2 * 62); // 128 + 62 words of the burst's 240
        r.heldPart = 190 / 4;
    }
    return WaveHunterImport(dir, "aM.H10", bytes, "aM.sdf", r);
}

// ---- Nortek: a Vector record of three bursts of four samples announced by
// its header; a Vectrino record of one burst of three

Run VectorRun(Cut cut, const std::string& dir) {
    std::vector<std::string> data;
    for (int e = 0; e < 12; ++e) {
        std::string l = nortektest::DataLine(e % 4 + 1, 0.1, 0.2, 0.3);
        l.resize(l.size() - 2); // its CR LF
        data.push_back(l);
    }
    const Cutting c = CutLines(data, 4, cut);
    const std::string text = alectest::Lines(c.lines);
    testfiles::WriteAll(dir + "/V01.hdr", nortektest::VectorHdr());
    testfiles::WriteAll(dir + "/V01.sen", "7 1 2022 9 0 0 20.0\n7 1 2022 9 1 0 20.0\n7 1 2022 9 2 0 20.0\n");
    Run r = sourcewalk::RunOn(dir + "/V01.dat", c.Text(text), dir + "/V01.sdf", [&](Tool& t) {
        // The form, driven as a user would: its OK runs the importer and
        // tells the end.
        TFrmNortek form(t.sdf, t.prompter);
        QTimer::singleShot(0, &form, [&form] {
            form.CheckBoxTransVel->setChecked(false);
            form.BitBtn1->click();
        });
        form.VectorLoadHeader(dir + "/V01.hdr");
    });
    // The header dialog shows the bursts the header file announces.
    r.dialogShowsSource = true;
    r.heldBursts = c.held;
    r.heldPart = c.part;
    return r;
}

Run VectrinoRun(Cut cut, const std::string& dir) {
    const std::vector<std::string> lines = {"0.00 0.012 80 15.5\n", "0.04 -0.020 81 16.0\n",
                                            "0.08 0.100 82 17.5\n"};
    std::string text;
    Run r;
    const bool whole = sourcewalk::IsWhole(cut);
    r.heldPart = whole || cut == Cut::AtBurstBoundary ? 0 : cut == Cut::InsideBurst ? 2 : 3;
    r.heldBursts = whole ? 1 : 0;
    for (std::size_t k = 0; k < (cut == Cut::AtBurstBoundary ? 0 : cut == Cut::InsideBurst ? 2 : 3); ++k)
        text += lines[k];
    text = sourcewalk::EndAsCut(text, cut);
    testfiles::WriteAll(dir + "/T.hdr", nortektest::VectrinoHdr());
    const Run run = sourcewalk::RunOn(dir + "/T.dat", text, dir + "/T.sdf", [&](Tool& t) {
        TFrmNortek form(t.sdf, t.prompter);
        QTimer::singleShot(0, &form, [&form] {
            form.ButtonSelectAll->click();
            form.BitBtn3->click();
        });
        form.VectrinoLoadHeader(dir + "/T.hdr");
    });
    r.output = run.output;
    r.said = run.said;
    r.askedAt = run.askedAt;
    r.dialogAfter = run.dialogAfter;
    // The header dialog shows the samples the header file announces.
    r.dialogShowsSource = true;
    return r;
}

// ---- the table import (CSV, TAB, space): rows of a sample each, no count

Runner TableImportRunner(tables::TFileType kind, char separator) {
    return [kind, separator](Cut cut, const std::string& dir) {
        std::string text;
        for (int l = 1; l <= 3; ++l)
            if (sourcewalk::KeepsLastRow(cut) || l < 3)
                text += std::to_string(l) + separator + std::to_string(l * 10) + ".25\r\n";
        text = sourcewalk::EndAsCut(text, cut);
        Run r = sourcewalk::RunOn(dir + "/s.txt", text, dir + "/s.sdf", [&](Tool& t) {
            tables::TTableImporter importer(t.sdf, t.prompter);
            importer.PresentFile = dir + "/s.txt";
            importer.FileType = kind;
            const tables::TPreview preview = importer.LoadFileToGrid(false, "-32768");
            tables::TTableDialog d;
            d.startTime = "2020/01/01 00:00:00";
            importer.FillParamColumns(d.columns, preview.widest);
            for (auto& c : d.columns)
                c.a = "0.01";
            if (importer.Convert(d) != tables::TConvertOutcome::Converted) return;
            (void)importer.WriteOutput(importer.DefaultFileName, "saving", t.progress);
        });
        r.cutVisible = cut == Cut::InsideLastLine;
        r.heldPart = cut == Cut::InsideLastLine ? 3 : 2; // a cut last line is kept, its last value missing
        return r;
    };
}

// ---- the day and month tables of 2001: one column, every row its kind
// holds (31 days of January, 36 ten-day parts, 366 month-days); a table
// short of rows shows its end, save the month-day table, which may lack 29
// February

// The rows and the first sample (day) the last row fills.
struct DateRows {
    std::vector<std::string> rows;
    int lastRowFrom = 0;
};

DateRows FullTableRows(quillon::TPeriod p) {
    DateRows t;
    const auto value = [&] { return std::to_string(10 + t.rows.size()) + ".5\n"; };
    if (p == quillon::TPeriod::OneDay) {
        for (int d = 1; d <= 31; ++d)
            t.rows.push_back(std::to_string(d) + "," + value());
        t.lastRowFrom = 30;
    } else if (p == quillon::TPeriod::TenDay) {
        const char* parts[] = {"上旬", "中旬", "下旬"};
        for (int i = 0; i < 36; ++i)
            t.rows.push_back((i % 3 == 0 ? std::to_string(i / 3 + 1) : std::string()) + "," + parts[i % 3] +
                             "," + value());
        t.lastRowFrom = 365 - 11; // 21 to 31 December
    } else {
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= core::DaysInMonth(2000, m); ++d)
                t.rows.push_back(std::to_string(m) + "," + std::to_string(d) + "," + value());
        t.lastRowFrom = 364;
    }
    return t;
}

Runner DateTableRunner(quillon::TPeriod period, std::string head) {
    return [period, head](Cut cut, const std::string& dir) {
        const DateRows table = FullTableRows(period);
        std::string text = head;
        for (std::size_t k = 0; k < table.rows.size(); ++k)
            if (sourcewalk::KeepsLastRow(cut) || k + 1 < table.rows.size()) text += table.rows[k];
        text = sourcewalk::EndAsCut(text, cut);
        Run r = sourcewalk::RunOn(dir + "/d.csv", core::Utf8ToCp932(text), dir + "/d.sdf", [&](Tool& t) {
            quillon::TDateTable read;
            if (!quillon::ReadCSVTable(dir + "/d.csv", period, read, t.progress)) return;
            if (!quillon::ConfirmTableRead(read, dir + "/d.csv", t.prompter)) return;
            quillon::TTableSeries s;
            s.StartTime = core::EncodeDateTime(2001, 1, 1, 10, 0);
            s.LastTime = period == quillon::TPeriod::OneDay ? core::EncodeDateTime(2001, 1, 31, 10, 0)
                                                            : core::EncodeDateTime(2001, 12, 31, 10, 0);
            s.A = 0.1;
            if (!quillon::BuildSeries(read, s, t.sdf, t.prompter)) return;
            (void)quillon::SaveTableSeries(read, dir + "/d.csv", t.sdf, t.prompter);
        });
        r.cutVisible = cut == Cut::InsideLastLine ||
                       (!sourcewalk::KeepsLastRow(cut) && period != quillon::TPeriod::YearDay);
        r.heldPart = table.lastRowFrom;
        // The cut is told before the table is used, so before the save's
        // header dialog too.
        r.dialogShowsSource = true;
        return r;
    };
}

// ---- CADMAS-SURF: a .tran time series, rows of a sample each, no count

Run TranRun(Cut cut, const std::string& dir) {
    std::string text = "  1  W-LEVEL  1  12\n    TIME   VALUE1\n";
    const char* rows[] = {"  0.0000  0.5125\n", "  0.0500  0.6250\n", "  0.1000  0.7375\n"};
    for (int k = 0; k < 3; ++k)
        if (sourcewalk::KeepsLastRow(cut) || k < 2) text += rows[k];
    text = sourcewalk::EndAsCut(text, cut);
    Run r = sourcewalk::RunOn(dir + "/data.tran", text, dir + "/trandata.sdf",
                              [&](Tool& t) { (void)tranbooks::ConvertTranFile(t.sdf, dir + "/data.tran"); });
    r.cutVisible = cut == Cut::InsideLastLine;
    r.heldPart = 2;
    return r;
}

// ---- ADCP: profiles in the rows of a worksheet, no count; a workbook cut
// short is no workbook

Run AdcpRun(Cut cut, const std::string& dir) {
    std::vector<std::vector<std::string>> rows{{"station A"}, {"time", "temp", "dir", "speed", "w"}};
    for (int k = 0; k < (sourcewalk::KeepsLastRow(cut) ? 3 : 2); ++k)
        rows.push_back({"2023/04/01 00:" + TwoDigits(10 * k) + ":00", "15.2", "90", "10", "1.5"});
    const std::string book = dir + "/p.xlsx";
    {
        auto w = workbook::NewWorkbook();
        const int sheet = w->AddSheet();
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows[i].size(); ++j) {
                long double v = 0;
                const std::string& text = rows[i][j];
                w->SetCell(sheet, static_cast<int>(i) + 1, static_cast<int>(j) + 1,
                           core::TryStrToFloat(text, v) ? workbook::CellValue::Float(static_cast<double>(v))
                                                        : workbook::CellValue::Text(text));
            }
        w->SaveAs(book);
    }
    std::string bytes = testfiles::ReadAll(book);
    if (cut == Cut::InsideLastLine) bytes.resize(bytes.size() - 40);
    Run r = sourcewalk::RunOn(book, bytes, dir + "/p.sdf", [&](Tool& t) {
        const workbook::SheetData sheet = workbook::OpenWorkbook(book)->ReadSheet(0);
        workbook::GridTable g;
        g.fixedCols = g.fixedRows = 1;
        g.rowCount = sheet.rowCount + 1;
        g.colCount = sheet.colCount + 1;
        for (const auto& c : sheet.present)
            g.SetCell(c.c + 1, c.r + 1, workbook::CellToText(c.value));
        adcp::Settings s;
        s.layout = adcp::kDirSpeedVertical;
        s.NL = 1;
        if (adcp::ConvertToSDF(g, s, t.prompter, t.sdf))
            (void)adcp::SaveConverted(t.sdf, book, dir + "/p.sdf", t.prompter);
    });
    r.cutVisible = cut == Cut::InsideLastLine;
    return r;
}

// ---- SDF to Excel: a workbook of the source's samples

Run SdfToExcelRun(Cut cut, const std::string& dir) {
    Run r = sdftoolruns::SdfRun(
        cut, dir, "x.sdf", "x.xlsx", [](Tool& t, const std::string& src, const std::string& out) {
            tranbooks::TBookChoices choices;
            choices.chooseSave = [out](std::string& path) {
                path = out;
                return true;
            };
            workbook::XlsNotice notice;
            (void)tranbooks::ConvertSdfFilesToWorkbooks(t.sdf, {src}, false, choices, notice);
        });
    // Every sample the workbook holds is one the source holds.
    r.checkOutput = [](const std::string& output, int most, int heldPart) {
        const auto book = workbook::OpenWorkbook(output);
        ASSERT_TRUE(book);
        if (most < 0) return;
        int samples = 0;
        for (std::size_t k = 0; k < book->SheetNames().size(); ++k)
            samples += std::max(0, book->ReadSheet(static_cast<int>(k)).rowCount - 1);
        EXPECT_LE(samples, (heldPart > 0 ? most - 1 : most) * sdftoolruns::kNS + heldPart)
            << "samples the input does not hold";
    };
    return r;
}

// ---- time-stamped CSV: one burst, no count of its own

Run TimeCsvRun(Cut cut, const std::string& dir) {
    std::string text = "Time,V,W\r\n,m,m\r\n,0.1,1\r\n2021/03/01 00:00:00,1.5,100\r\n"
                       "2021/03/01 00:00:30,2.5,100\r\n";
    const std::string last = "2021/03/01 00:01:00,10.5,100\r\n";
    // Its last value is a whole number: cut inside the one before it.
    if (sourcewalk::KeepsLastRow(cut))
        text = sourcewalk::EndAsCut(text + last, cut, sourcewalk::CutBeforeLastValue);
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
    t.NoteAsking(r);
    return r;
}

// ---- the header tool: shows a file's header, which the user may save
// back in place; the source is its own output, with no older file beside

// The header dialog as a user edits the comment and answers Yes to saving
// it: the header is rewritten in place, as the dialog's OK does.
struct HeaderEditingDialog : core::HeaderDialog {
    core::SDFdata& sdf;
    explicit HeaderEditingDialog(core::SDFdata& s) : sdf(s) {}
    bool LoadHeader(std::string& FL) override {
        sdf.SetHeaderDialog(nullptr);
        const bool ok = sdf.LoadHeader(FL);
        sdf.SetHeaderDialog(this);
        if (!ok) return false;
        sdf.Comment = "edited";
        sdf.isChanged = sdf.ReplaceSDFHeader(sdf.SDFfile);
        return true;
    }
    int SaveHeader(core::TFileKind) override { return core::mrCancel; }
};

Run HeaderInfoRun(Cut cut, const std::string& dir) {
    Run r;
    r.output = sdftoolruns::CutSdf(dir + "/h.sdf", cut, r);
    const auto size = fs::file_size(r.output);
    Tool t;
    HeaderEditingDialog editing(t.sdf);
    t.sdf.SetHeaderDialog(&editing);
    r.said = t.Said([&] { binfiles::ShowHeaders({r.output}, t.sdf, {}); });
    t.NoteAsking(r);
    // The file rewritten is told, named, with the bursts it holds.
    // The file keeps what it held: no burst padded, none added.
    r.checkOutput = [size](const std::string& output, int, int) {
        EXPECT_EQ(fs::file_size(output), size) << "the header tool changed what the file holds";
    };
    return r;
}

// Every walked command and the family that walks it: each family runs the
// command's own code over the four inputs.
std::vector<Family> Families() {
    return {
        {"Compact-EM", {"ConvertCompactEM"}, JfePageRunner(kCompactEM)},
        {"MDS-MkV and the other Compact instruments",
         {"ConvertMdsMkV", "ConvertOtherCompact"},
         JfePageRunner(kMds)},
        {"Compact-WH", {"ConvertCompactWH"}, JfePageRunner(kCompactWH)},
        {"Infinity-WH", {"ConvertInfinityWH"}, JfePageRunner(kInfinityWH)},
        {"Infinity-EM", {"ConvertInfinityEM"}, JfePageRunner(kInfinityEM)},
        {"the other Infinity and DEFI instruments", {"ConvertOtherInfinity"}, JfePageRunner(kInfinityInst)},
        {"DL-2", {"ConvertKyowaDL2"}, Dl2Run},
        {"Wave Hunter record file", {"ConvertWaveHunter"}, WaveHunterRecordRun},
        {"Wave Hunter H10", {"ConvertWaveHunter"}, WaveHunterH10Run},
        {"Vector", {"ConvertNortekVector"}, VectorRun},
        {"Vectrino", {"ConvertNortekVectrino"}, VectrinoRun},
        {"ADCP", {"ConvertAdcpTable"}, AdcpRun},
        {"JODC current meter", {"ConvertJodcCurrentMeter"}, JodcRun},
        {"fishing-port table", {"ConvertFishingPort"}, ServiceRunner(kFishingPort)},
        {"JMA weather", {"ConvertJmaWeather"}, ServiceRunner(kJmaWeather)},
        {"JMA tide", {"ConvertJmaTide"}, ServiceRunner(kJmaTide)},
        {"JODC coastal weather", {"ConvertJodcCoastalWeather"}, ServiceRunner(kJodcCoastal)},
        {"NOWPHAS", {"ConvertNowphas"}, ServiceRunner(kNowphas)},
        {"time-stamped CSV", {"ConvertTimedCsv"}, TimeCsvRun},
        {"CSV table", {"ConvertExcelOrCsvTable"}, TableImportRunner(tables::ftCSV, ',')},
        {"space table", {"ConvertSpaceDelimited"}, TableImportRunner(tables::ftSPSV, ' ')},
        {"TAB table", {"ConvertTabDelimited"}, TableImportRunner(tables::ftTSV, '\t')},
        {"year and day table",
         {"ConvertYearDayTable"},
         DateTableRunner(quillon::TPeriod::YearDay, "月,日,2001\n")},
        {"year and ten-day table",
         {"ConvertYearTenDayTable"},
         DateTableRunner(quillon::TPeriod::TenDay, "月,旬,2001\n")},
        {"month and day table",
         {"ConvertMonthDayTable"},
         DateTableRunner(quillon::TPeriod::OneDay, "2001年\n日,1月\n")},
        {"CADMAS-SURF", {"ConvertCadmasSurf"}, TranRun},
        {"SDF to Excel", {"ConvertSdfToExcel"}, SdfToExcelRun},
        {"header information", {"SdfHeaderInfo"}, HeaderInfoRun},
        {"joining", {"JoinFiles"}, sdftoolruns::LinkRun},
        {"SDF to TSD", {"ConvertSdfToTsd"}, sdftoolruns::SdfToTsdRun},
        {"ADDC, DRF and TSD to SDF", {"ConvertAddcDrf"}, sdftoolruns::TsdToSdfRun},
        {"SDF editor", {"EditSdf"}, sdftoolruns::EditRun},
        {"merging", {"MergeChannels"}, sdftoolruns::CombineRun},
        {"pairing", {"PairRepeated"}, sdftoolruns::PairRun},
    };
}

TEST(SourceReportWalk, EveryImportAndConvertCommandHasAFamily) {
    std::set<std::string> listed;
    for (const auto& f : Families()) {
        EXPECT_TRUE(f.run) << f.name << " has no runner";
        listed.insert(f.commands.begin(), f.commands.end());
    }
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
        for (const Cut cut : sourcewalk::kCuts) {
            SCOPED_TRACE(f.name + ", " + sourcewalk::CutName(cut));
            testfiles::TempDir dir("walk");
            const sourcewalk::Run r = f.run(cut, dir.Path(""));
            sourcewalk::CheckRun(cut, r);
            sourcewalk::CheckToldAgainstDisk(r);
        }
    }
}

// The output removed, emptied or made unreadable between its rename and
// its read-back: every command says it could not read the output back,
// with the reason, naming it; never a count of bursts, words of success or
// an offer to open it. A first run finds the output's name in its folder
// (a runner may write its own input through the program's writers).
TEST(SourceReportWalk, OutputsThatCannotBeReadBackAreToldSo) {
    for (const testfiles::ReadBackFault& fault : testfiles::ReadBackFaults())
        for (const auto& f : Families()) {
            SCOPED_TRACE(f.name + ", " + fault.name);
            std::string name;
            {
                testfiles::TempDir first("walk");
                name =
                    std::filesystem::relative(f.run(Cut::Whole, first.Path("")).output, first.dir).string();
            }
            testfiles::TempDir dir("walk");
            sourcewalk::Run r;
            {
                testfiles::FaultBeforeReadBack injected(fault, (dir.dir / name).string());
                r = f.run(Cut::Whole, dir.Path(""));
            }
            EXPECT_TRUE(testfiles::TellsItCouldNotReadBack(r.said, r.output, fault.reason));
            testfiles::ClearFault(r.output);
        }
}

// Declined: each tool that asks before an older file of its output's name
// is replaced names that file in its question, and No leaves the file byte
// for byte, nothing said saved. (Joining, merging and the SDF editor ask in
// their windows: their own tests.)
TEST(SourceReportWalk, ReplacingDeclinedNamesTheOlderFileAndKeepsIt) {
    using Work =
        std::function<void(Tool&, const std::string& dir, const std::string& src, const std::string& out)>;
    struct Row {
        std::string name;
        std::string output;   // in the run's folder
        std::string question; // its wording, the file then on a line of its own
        Work work;
    };
    const std::string exists = "同名のファイルが存在します。上書きしてよろしいですか。";
    const Row rows[] = {
        {"SDF to TSD", "s.tsd", exists,
         [](Tool& t, const std::string&, const std::string& src, const std::string& out) {
             (void)binfiles::ConvertSDFToTSD(src, out, t.sdf);
         }},
        {"SDF to Excel", "s.xlsx", exists,
         [](Tool& t, const std::string&, const std::string& src, const std::string& out) {
             tranbooks::TBookChoices choices;
             choices.chooseSave = [out](std::string& path) {
                 path = out;
                 return true;
             };
             workbook::XlsNotice notice;
             (void)tranbooks::ConvertSdfFilesToWorkbooks(t.sdf, {src}, false, choices, notice);
         }},
        {"pairing", "paired.sdf", "同名のファイルが存在します。\n上書き保存してよろしいですか。",
         [](Tool& t, const std::string& dir, const std::string& src, const std::string&) {
             sourcewalk::Run whole;
             const std::string second = sdftoolruns::CutSdf(dir + "/p2.sdf", Cut::Whole, whole);
             (void)unify::MergeRepeatedFiles(t.sdf, sdftoolruns::PairJob(src, second, dir));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testfiles::TempDir dir("walk-declined");
        sourcewalk::Run r;
        const std::string src = sdftoolruns::CutSdf(dir.Path("s.sdf"), Cut::Whole, r);
        const std::string out = dir.Path(row.output);
        sourcewalk::PutOlder(out);
        Tool t;
        t.prompter.Answer(core::mrNo);
        const std::vector<std::string> said = t.Said([&] { row.work(t, dir.Path(""), src, out); });
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], row.question + "\n" + out);
        EXPECT_EQ(t.prompter.shown[0].answer, core::mrNo);
        EXPECT_EQ(testfiles::ReadAll(out), sourcewalk::kOlder);
        for (const std::string& s : said)
            EXPECT_EQ(s.find("保存しました"), std::string::npos) << s;
    }
}

// The text families: their last line without its line end is judged by one
// rule, so a whole file converts byte for byte as it does with its line
// end, and a file cut inside its last line or at a burst boundary is told.
const std::set<std::string> kTextFamilies = {"Compact-EM",
                                             "MDS-MkV and the other Compact instruments",
                                             "Compact-WH",
                                             "Infinity-WH",
                                             "Infinity-EM",
                                             "the other Infinity and DEFI instruments",
                                             "DL-2",
                                             "Vector",
                                             "Vectrino",
                                             "JODC current meter",
                                             "fishing-port table",
                                             "JMA weather",
                                             "JMA tide",
                                             "JODC coastal weather",
                                             "NOWPHAS",
                                             "time-stamped CSV",
                                             "CSV table",
                                             "space table",
                                             "TAB table",
                                             "year and day table",
                                             "year and ten-day table",
                                             "month and day table",
                                             "CADMAS-SURF",
                                             "ADDC, DRF and TSD to SDF"};

// Of those, the families whose last value in the walk's files has a form
// that closes it (digits after the point as in the line above, fixed
// columns, an end record, a range no longer number fits: a direction of
// 110 degrees, a class of one digit) or enters no sample: whole without
// their last line end. The others end in a whole number (a count), which a
// cut while written leaves a whole number too: without the line end it is
// doubtful, stored missing and told.
const std::set<std::string> kLastValueClosed = {"Compact-EM",
                                                "Infinity-EM",
                                                "fishing-port table",
                                                "JODC coastal weather",
                                                "MDS-MkV and the other Compact instruments",
                                                "DL-2",
                                                "Vector",
                                                "Vectrino",
                                                "JODC current meter",
                                                "JMA weather",
                                                "JMA tide",
                                                "NOWPHAS",
                                                "CSV table",
                                                "space table",
                                                "TAB table",
                                                "year and day table",
                                                "year and ten-day table",
                                                "month and day table",
                                                "CADMAS-SURF",
                                                "ADDC, DRF and TSD to SDF"};

// The raw samples of a series file, burst by burst, channel by channel;
// none for anything else (the older file left in place).
using SeriesSamples = std::vector<std::vector<std::vector<int16_t>>>;
SeriesSamples ReadSamples(const std::string& path) {
    SeriesSamples bursts;
    if (testfiles::ReadAll(path) == sourcewalk::kOlder) return bursts;
    core::SDFdata d;
    core::ScriptedPrompter quiet;
    d.SetPrompter(&quiet);
    d.isAutoMode = true;
    if (!d.ExecLoadHeader(path)) return bursts;
    d.SDFfile = path;
    d.ReserveMemArea();
    for (int b = 0; b < d.Iteration; ++b) {
        if (!d.LoadSDFData(b)) break;
        bursts.emplace_back();
        for (int c = 0; c < d.Nch; ++c)
            bursts.back().push_back(d.DataInt[static_cast<std::size_t>(c)]);
    }
    return bursts;
}

// Every sample `cut` stores is the one `whole` stores at its place (a
// sample left missing differs from none).
void ExpectNoSampleDiffers(const SeriesSamples& cut, const SeriesSamples& whole) {
    ASSERT_LE(cut.size(), whole.size()) << "bursts the whole file does not give";
    for (std::size_t b = 0; b < cut.size(); ++b) {
        ASSERT_LE(cut[b].size(), whole[b].size()) << "channels the whole file does not give";
        for (std::size_t c = 0; c < cut[b].size(); ++c)
            for (std::size_t s = 0; s < cut[b][c].size(); ++s)
                if (cut[b][c][s] != core::ErrCode) {
                    ASSERT_LT(s, whole[b][c].size()) << "a sample the whole file does not give";
                    ASSERT_EQ(cut[b][c][s], whole[b][c][s])
                        << "a stored sample differs: burst " << b << ", channel " << c << ", sample " << s;
                }
    }
}

// The samples one value of a family's last line enters at most: a
// current's two components; a ten-day part's days; a tide day's hours (a
// day whose date was cut has no place).
int SamplesOfAValue(const std::string& family) {
    return family == "JMA tide" ? 24 : family == "year and ten-day table" ? 11 : 2;
}

// A run whose last value could not be vouched for, against the whole
// file's samples: no stored sample differs, the doubtful line is kept (as
// many bursts) but for the samples its last value enters (`most`), and a
// lost sample is told.
void ExpectDoubtfulValueMissingAndTold(const sourcewalk::Run& r, const SeriesSamples& whole, int most) {
    std::string said;
    for (const auto& s : r.said)
        said += "[" + s + "]";
    SCOPED_TRACE(said);
    const SeriesSamples cut = ReadSamples(r.output);
    ExpectNoSampleDiffers(cut, whole);
    ASSERT_EQ(cut.size(), whole.size()) << "bursts lost: the doubtful line left out";
    int lost = 0;
    for (std::size_t b = 0; b < whole.size(); ++b)
        for (std::size_t c = 0; c < whole[b].size(); ++c)
            for (std::size_t s = 0; s < whole[b][c].size(); ++s)
                if (whole[b][c][s] != core::ErrCode &&
                    (c >= cut[b].size() || s >= cut[b][c].size() || cut[b][c][s] == core::ErrCode))
                    ++lost;
    EXPECT_LE(lost, most) << "more than the doubtful value lost";
    if (lost > 0) {
        const auto tells = [](const std::string& s) {
            for (const char* loss : {"欠測としました", "保存していません", "保存しません"})
                if (s.find(loss) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(sourcewalk::SaidAny(r, {"欠測としました", "保存していません"}))
            << "a doubtful last value not told";
        EXPECT_TRUE(sourcewalk::SaidAny(r, {core::kWholeOnceLineEndAdded}))
            << "the way to a whole file not told";
        // Told where the user decides, before the header dialog, and again
        // in the end message: never a plain success over it.
        const auto first = std::find_if(r.said.begin(), r.said.end(), tells);
        if (r.dialogAfter != SIZE_MAX) {
            EXPECT_LT(static_cast<std::size_t>(first - r.said.begin()), r.dialogAfter)
                << "the doubtful value told only after the header dialog";
        }
        ASSERT_FALSE(r.said.empty());
        EXPECT_TRUE(tells(r.said.back())) << "the end message does not tell the doubtful value";
        EXPECT_EQ(r.said.back().find("正常に"), std::string::npos) << "a success over a value stored missing";
    }
}

TEST(SourceReportWalk, TextFamiliesConvertAlikeWithAndWithoutTheirLastLineEnd) {
    std::set<std::string> walked;
    for (const auto& f : Families()) {
        if (!kTextFamilies.count(f.name)) continue;
        walked.insert(f.name);
        // One folder for the two whole forms: the output names the source.
        testfiles::TempDir dir("walk-ends");
        std::string wholeOutput;
        SeriesSamples wholeSamples;
        for (const Cut cut : sourcewalk::kLineEndCuts) {
            SCOPED_TRACE(f.name + ", " + sourcewalk::CutName(cut));
            testfiles::TempDir own("walk-ends");
            const bool whole = cut == Cut::Whole || cut == Cut::WholeWithoutLineEnd;
            const sourcewalk::Run r = f.run(cut, (whole ? dir : own).Path(""));
            if (cut == Cut::WholeWithoutLineEnd && !kLastValueClosed.count(f.name)) {
                ExpectDoubtfulValueMissingAndTold(r, wholeSamples, SamplesOfAValue(f.name));
                continue;
            }
            sourcewalk::CheckRun(cut, r);
            const std::string bytes = testfiles::ReadAll(r.output);
            if (cut == Cut::Whole) wholeOutput = bytes, wholeSamples = ReadSamples(r.output);
            if (cut == Cut::WholeWithoutLineEnd) {
                EXPECT_TRUE(bytes == wholeOutput) << "the output differs from the one with the line end";
            }
        }
    }
    EXPECT_EQ(walked.size(), kTextFamilies.size()) << "a text family not in the walk";
}

// Every text family (one channel and several) read one way to its end:
// whole with its line ends all CR LF, LF or CR alone, without its last line
// end, with blank lines, blanks or an end-of-file mark after its last line
// or right after its last value, it converts byte for byte as with its
// line end and says the same; cut after each character of its last value,
// or at a line boundary, no sample it stores differs from the whole file's,
// and a doubtful last value is told.
TEST(SourceReportWalk, EveryTextEndingReadOneWay) {
    int runs = 0;
    for (const auto& f : Families()) {
        // TSD files have an end rule of their own, walked by their reader's tests.
        if (!kTextFamilies.count(f.name) || f.name == "ADDC, DRF and TSD to SDF") continue;
        testfiles::TempDir dir("walk-endings");
        const sourcewalk::Run whole = f.run(Cut::Whole, dir.Path(""));
        const std::string wholeBytes = testfiles::ReadAll(whole.output);
        const SeriesSamples wholeSamples = ReadSamples(whole.output);
        ASSERT_FALSE(wholeSamples.empty()) << f.name << ": no whole output";
        for (const Cut ending : sourcewalk::kTextEndings) {
            SCOPED_TRACE(f.name + ", " + sourcewalk::CutName(ending));
            const sourcewalk::Run r = f.run(ending, dir.Path(""));
            ++runs;
            if (ending == Cut::WholeWithoutLineEnd && !kLastValueClosed.count(f.name)) {
                ExpectDoubtfulValueMissingAndTold(r, wholeSamples, SamplesOfAValue(f.name));
                continue;
            }
            EXPECT_TRUE(testfiles::ReadAll(r.output) == wholeBytes)
                << "the output differs from the whole one";
            EXPECT_EQ(r.said, whole.said);
        }
        for (int k = 1;; ++k) {
            sourcewalk::LastValueChars() = k;
            SCOPED_TRACE(f.name + ", cut after character " + std::to_string(k) + " of its last value");
            const sourcewalk::Run r = f.run(Cut::InsideLastValue, dir.Path(""));
            ++runs;
            const int length = sourcewalk::LastValueLength();
            if (k >= length) break;
            ExpectDoubtfulValueMissingAndTold(r, wholeSamples, SamplesOfAValue(f.name));
        }
        SCOPED_TRACE(f.name + ", cut at a line boundary");
        const sourcewalk::Run r = f.run(Cut::AtBurstBoundary, dir.Path(""));
        ++runs;
        ExpectNoSampleDiffers(ReadSamples(r.output), wholeSamples);
    }
    std::cout << "text endings walked: " << runs << " runs\n";
}

// Characters of a UTF-8 text.
std::size_t Chars(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A field of megabytes in the last line of every text family: what the run
// says comes in messages of a few lines, each naming a file at most once
// and quoting a few dozen characters of the field at most, and what the
// run holds follows what it keeps, not the field (the line is refused
// without being held).
TEST(SourceReportWalk, AFieldOfMegabytesIsToldShortAtACostThatIsNotTheField) {
    const std::size_t field = sourcewalk::HugeFieldBytes();
    ASSERT_GT(field, 8 * core::kLongestTextLine);
    std::size_t peak = 0;
    sourcewalk::AroundWork() = [&peak, field](const std::function<void()>& work) {
        testfiles::MemoryBudget budget(field / 2);
        struct Noted {
            testfiles::MemoryBudget& budget;
            std::size_t& peak;
            ~Noted() { peak = budget.Peak(); }
        } noted{budget, peak};
        work();
    };
    struct Back {
        ~Back() { sourcewalk::AroundWork() = nullptr; }
    } back;
    for (const auto& f : Families()) {
        if (!kTextFamilies.count(f.name)) continue;
        SCOPED_TRACE(f.name);
        testfiles::TempDir dir("walk-huge");
        const std::string folder = dir.Path("");
        peak = 0;
        const sourcewalk::Run r = f.run(Cut::HugeField, folder);
        std::cout << f.name << ": " << peak / 1024 << " KiB held at most\n";
        EXPECT_LT(peak, 4 * core::kLongestTextLine) << "the field held";
        ASSERT_FALSE(r.said.empty()) << "nothing said";
        bool named = false;
        for (const std::string& s : r.said) {
            // The files it names, each once; the rest of it short.
            std::set<std::string> files;
            std::size_t pathChars = 0;
            for (std::size_t at = s.find(folder); at != std::string::npos; at = s.find(folder, at + 1)) {
                const std::size_t end = s.find_first_of("\n」", at);
                const std::string file =
                    s.substr(at, end == std::string::npos ? std::string::npos : end - at);
                EXPECT_TRUE(files.insert(file).second) << file << " named twice in: " << s.substr(0, 400);
                pathChars += Chars(file);
            }
            named = named || !files.empty();
            EXPECT_LT(Chars(s) - std::min(pathChars, Chars(s)), 200u) << s.substr(0, 400);
        }
        EXPECT_TRUE(named) << "no file named";
    }
}

// The walk's rule for series sources, on a command with its refusal turned
// off: it writes the whole bursts a cut SDF file holds into a series of its
// own and tells the cut, as work for a result of another kind tells it.
// Whole, it passes the walk; cut, each input fails it on that rule.
Run HeldBurstsCopiedRun(Cut cut, const std::string& dir) {
    return sdftoolruns::SdfRun(
        cut, dir, "m.sdf", "m-copy.sdf", [&dir](Tool& t, const std::string& src, const std::string& out) {
            if (!t.sdf.ExecLoadHeader(src)) return;
            t.sdf.SDFfile = src;
            core::SourceReport report;
            report.Source = src;
            report.Output = out;
            report.Announced = t.sdf.Iteration;
            report.Held = t.sdf.BurstsInFile();
            testfiles::Series copy = sdftoolruns::ThreeBursts(45000);
            copy.Iteration = static_cast<int>(report.Held);
            const std::string scratch = dir + "/scratch.sdf";
            testfiles::WriteSeries(scratch, copy);
            const std::string bytes = testfiles::ReadAll(scratch);
            core::ReplaceFileContents(out, [&bytes](std::ostream& os) { os << bytes; });
            report.ReadBack();
            core::TellSourceReport(t.prompter, report, core::WholeOutputText("複写しました。", report));
        });
}

TEST(SourceReportWalk, ACutSeriesWrittenOutAgainAsASeriesFailsTheWalk) {
    for (const Cut cut : sourcewalk::kCuts) {
        SCOPED_TRACE(sourcewalk::CutName(cut));
        testfiles::TempDir dir("walk-mutant");
        const sourcewalk::Run r = HeldBurstsCopiedRun(cut, dir.Path(""));
        ::testing::TestPartResultArray failures;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            sourcewalk::CheckRun(cut, r);
        }
        std::string all;
        bool refused = false;
        for (int k = 0; k < failures.size(); ++k) {
            const std::string message = failures.GetTestPartResult(k).message();
            all += "[" + message + "]";
            refused = refused || message.find("written out again as a series") != std::string::npos;
        }
        if (cut == Cut::Whole) {
            EXPECT_EQ(failures.size(), 0) << all;
        } else {
            EXPECT_TRUE(refused) << "the walk let the copy of a cut series pass: " << all;
        }
    }
}

} // namespace
