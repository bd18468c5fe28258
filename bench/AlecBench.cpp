// Water-quality conversion of a JFE Advantech raw file: 10^6 data lines of
// temperature, conductivity and turbidity with practical salinity (4
// channels) into one SDF burst, against reading and splitting the same lines
// alone as the reference.
// The count of a raw file before the header dialog (an MDS-MkV record of
// 1000 bursts of 1000 samples, cut inside its last burst), timed in the same
// iteration as a plain read of the file and as the whole conversion: the
// counters give the medians of scan / read and scan / conversion.
// A file with a field of 100 MB: its refusal against a plain read of the
// file, and what it holds meanwhile.
#include "bench/ProcessMemory.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/TimeUnits.h"
#include "editor/importers/Alec/Alec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 1'000'000;

const std::string& Text() {
    static const std::string text = [] {
        std::string t;
        t.reserve(static_cast<std::size_t>(kLines) * 48);
        const core::TDateTime start = core::EncodeDateTime(2022, 7, 1);
        for (int i = 0; i < kLines; ++i) {
            char line[96];
            const auto p = core::DecodeDateTime(start + i / 86400.0);
            std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d,%.3f,%.3f,%.2f\r\n", p.year,
                          p.month, p.day, p.hour, p.minute, p.second, 15 + (i % 100) * 0.01,
                          40 + (i % 50) * 0.05, (i % 30) * 0.5);
            t += line;
        }
        return t;
    }();
    return text;
}

alec::TAlecHeader Header() {
    alec::TAlecHeader h;
    h.Page = alec::TAlecPage::MDS5;
    h.StartTime = core::EncodeDateTime(2022, 7, 1);
    h.ChName = {"Temperature", "Conductivity", "Salinity", "Turbidity"};
    h.ChUnit = {"℃", "mS/cm", "", "FTU"};
    h.NumOfChannels = 4;
    h.EditDT = "1";
    h.EditNS = std::to_string(kLines);
    h.EditBInt = "0";
    h.EditIteration = "1";
    for (int r = 0; r < 3; ++r)
        h.Coef[static_cast<std::size_t>(r)][1] = 1;
    return h;
}

void BM_ReadAndSplit(benchmark::State& state) {
    const std::string& text = Text();
    std::vector<std::string> f(alec::kMaxFields);
    for (auto _ : state) {
        importers::TextSource src(text);
        int m = 0;
        long fields = 0;
        while (src.ReadLine()) {
            core::DataTrans(src.Line(), m, f);
            fields += m;
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMillisecond);

void BM_ConvertInstrumentData(benchmark::State& state) {
    const std::string& text = Text();
    const alec::TAlecHeader h = Header();
    const std::string out = "/tmp/alec_bench_" + std::to_string(::getpid()) + ".sdf";
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    for (auto _ : state) {
        core::SDFdata sdf;
        sdf.isAutoMode = true;
        sdf.SetProgress(&progress);
        alec::SetInstHeader(h, alec::TAlecOptions{}, sdf);
        sdf.SaveFileName = sdf.EditFileName = out;
        sdf.SaveHeader(core::flkdSDF);
        importers::TextSource src(text);
        importers::BurstWriter w(sdf, progress);
        w.Begin();
        importers::ImportOutcome o;
        alec::ConvertInstrumentData(src, h, 10, prompter, sdf, w, o);
        w.Finish(importers::EndRule::PadAndRecount, o);
        sdf.CommitSave();
        benchmark::DoNotOptimize(o.burstsWritten);
    }
    std::remove(out.c_str());
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ConvertInstrumentData)->Unit(benchmark::kMillisecond);

// The importer with its count before the dialog in reach.
class CountingImporter : public alec::AlecImporter {
  public:
    using AlecImporter::AlecImporter;
    using AlecImporter::ScanSource;
    using AlecImporter::SetSDFHeader;
};

// An MDS-MkV record of 1000 bursts of 1000 samples a second apart, its
// last burst cut after 500 samples.
std::string CutRecordFile() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("alec_scan_bench_" + std::to_string(::getpid()) + ".RAW"))
            .string();
    std::string t = "MDS5 Data Processing\r\nVersion\r\nInstType=T\r\nInstNo=5\r\n"
                    "StartTime=2022/07/01 00:00:00\r\nStepTime=1\r\nMeasMode=Burst1\r\nCounters=1000\r\n"
                    "TotalCnt=1000000\r\nBurstTime=1000\r\n[Coef]\r\n0,1,0,0\r\n[Item]\r\n";
    const core::TDateTime start = core::EncodeDateTime(2022, 7, 1);
    for (int k = 0; k < 999'500; ++k) {
        char line[64];
        const auto p = core::DecodeDateTime(start + k / 86400.0);
        std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d,%.3f\r\n", p.year, p.month, p.day,
                      p.hour, p.minute, p.second, 15 + (k % 100) * 0.01);
        t += line;
    }
    std::ofstream(path, std::ios::binary) << t;
    return path;
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ScanBeforeTheDialog(benchmark::State& state) {
    const std::string file = CutRecordFile();
    const std::string out = core::ChangeFileExt(file, ".sdf");
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    std::vector<double> perRead, perConversion, scans;
    int64_t whole = 0;
    for (auto _ : state) {
        core::SDFdata sdf;
        sdf.isAutoMode = true;
        sdf.SetProgress(&progress);
        CountingImporter imp(sdf, prompter);
        imp.LoadHeader(alec::TAlecReader::MDS5, file);
        const double read = Seconds([&] {
            std::ifstream in(file, std::ios::binary);
            std::string bytes(std::filesystem::file_size(file), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        });
        const double scan = Seconds([&] {
            imp.SetSDFHeader();
            whole = imp.ScanSource()->whole;
        });
        const double conversion = Seconds([&] { (void)imp.Run(); });
        scans.push_back(scan * 1000);
        perRead.push_back(scan / read);
        perConversion.push_back(scan / conversion);
    }
    state.counters["whole_bursts"] = static_cast<double>(whole);
    state.counters["scan_ms"] = Median(scans);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["x_scan_per_read"] = Median(perRead);
    state.counters["x_scan_per_conversion"] = Median(perConversion);
    std::remove(file.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_ScanBeforeTheDialog)->Unit(benchmark::kMillisecond)->Iterations(3);

// A Compact-EM file with a field of 100 MB in a data line: what its import
// costs (time from the header to the refusal, the highest resident size
// above the one before) against a plain read of the same file, and the
// length of what the user is told.
void BM_LineOfHundredMegabytes(benchmark::State& state) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("alec_huge_bench_" + std::to_string(::getpid()) + ".RAW"))
            .string();
    {
        std::string t = "CEM Data Processing\r\n/  Version V2.10\r\nInstNo=77\r\n"
                        "StartTime=2022/07/01 09:00:00\r\nEndTime=2022/07/01 10:00:00\r\nStepTime=0.5\r\n"
                        "Counters=2\r\nMeasMode=Burst1\r\nBurstTime=1800\r\nComment=\r\nTotalCnt=4\r\n"
                        "AlphaData=0\r\nBetaData=0\r\n[Coef]\r\n";
        for (int r = 0; r < 6; ++r)
            t += "0,1,0,0\r\n";
        t += "[Item]\r\nt,1,0,1,3,4,0\r\nt,1,0,1,3,4,0\r\nt,1";
        t.append(std::size_t{100} << 20, '7');
        t += ",0,1,3,4,0\r\nt,1,0,1,3,4,0\r\n";
        std::ofstream(file, std::ios::binary) << t;
    }
    const std::string out = core::ChangeFileExt(file, ".sdf");
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    std::vector<double> perRead, ms, held;
    std::size_t told = 0;
    for (auto _ : state) {
        const double read = Seconds([&] {
            std::ifstream in(file, std::ios::binary);
            std::string bytes(std::filesystem::file_size(file), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        });
        benchmem::ResetPeak();
        const long before = benchmem::ResidentKiB();
        const double import = Seconds([&] {
            core::SDFdata sdf;
            sdf.isAutoMode = true;
            sdf.SetProgress(&progress);
            alec::AlecImporter imp(sdf, prompter);
            try {
                if (imp.LoadHeader(alec::TAlecReader::CompactEM, file)) (void)imp.Run();
            } catch (const core::Error& e) {
                told = std::string(e.what()).size();
            }
        });
        held.push_back(static_cast<double>(benchmem::PeakKiB() - before) / 1024);
        ms.push_back(import * 1000);
        perRead.push_back(import / read);
    }
    state.counters["import_ms"] = Median(ms);
    state.counters["x_import_per_read"] = Median(perRead);
    state.counters["held_MiB"] = Median(held);
    state.counters["told_bytes"] = static_cast<double>(told);
    std::remove(file.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_LineOfHundredMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
