// Conversion of a comma-separated table of 10^6 rows × 8 columns into the
// time series (one record, and bursts of 3600 samples through the temporary
// file) against reading the same file line by line and splitting each line
// with DataTrans, in the same run. The file is written once per run beside
// the system's temporary files and removed at exit.
#include "core/TimeUnits.h"
#include "core/tables/TableImport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 8;

struct CsvSource {
    std::string dir, file;
    CsvSource() {
        dir = (std::filesystem::temp_directory_path() / ("table_import_bench_" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        file = dir + "/table.csv";
        std::ofstream out(file, std::ios::binary);
        std::string line;
        for (int r = 0; r < kRows; ++r) {
            line.clear();
            for (int c = 0; c < kCols; ++c) {
                if (c) line += ',';
                line += std::to_string((r * 7 + c * 13) % 20000 - 10000);
                line += ".5";
            }
            line += "\r\n";
            out << line;
        }
    }
    ~CsvSource() { std::filesystem::remove_all(dir); }
};

const CsvSource& Source() {
    static CsvSource s;
    return s;
}

void BM_ReadAndSplit(benchmark::State& state) {
    const auto& src = Source();
    std::vector<std::string> cells(999);
    for (auto _ : state) {
        std::ifstream in(src.file, std::ios::binary);
        std::string line;
        int m = 0;
        int64_t fields = 0;
        while (std::getline(in, line)) {
            core::DataTrans(line, m, cells);
            fields += m;
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(src.file)));
}

void Convert(benchmark::State& state, bool burst) {
    const auto& src = Source();
    core::ScriptedPrompter prompter(core::mrNo);
    core::SDFdata sdf;
    sdf.SetPrompter(&prompter);
    tables::TTableImporter importer(sdf, prompter);
    importer.PresentFile = src.file;
    tables::TTableDialog d;
    d.startTime = "2020/01/01 00:00:00";
    d.autoMode = true; // no resolution questions
    d.burst = burst;
    d.samplesPerBurst = "3600";
    importer.FillParamColumns(d.columns, kCols);
    for (auto _ : state) {
        if (importer.Convert(d) != tables::TConvertOutcome::Converted) state.SkipWithError("not converted");
        importer.DiscardTempFile();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(src.file)));
}

void BM_ConvertSingleRecord(benchmark::State& state) {
    Convert(state, false);
}
void BM_ConvertBursts3600(benchmark::State& state) {
    Convert(state, true);
}

BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertSingleRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertBursts3600)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
