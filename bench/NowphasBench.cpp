// A year of 20-minute NOWPHAS statistics (26,280 records, the size of a
// station's yearly file) converted with the progress window shown, against
// the same conversion without a window: the counter x_window is the ratio
// of the two in one run. The window shows every record's time; what it
// costs is its redrawing.
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/ui/TFrmProgress.h"
#include "editor/main/ServiceData/ServiceData.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int kRecords = 26280;

const std::string& YearFile() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("h306e" + std::to_string(::getpid()) + ".txt"))
                .string();
        std::ofstream out(p, std::ios::binary);
        out << "306  Station                  " << std::string(15, 'Z') << "\r\n";
        for (int k = 0; k < kRecords; ++k) {
            // Half a second in, so that the text never rounds down a minute.
            const core::TDateTime t = core::EncodeDateTime(2019, 1, 1) + (k * 20 * 60 + 0.5) / 86400.0;
            char fields[96];
            std::snprintf(fields, sizeof fields, "  0 150 0.52 5.1 0.81 6.3 1.02 6.8 1.50 7.1 %d\r\n",
                          k % 7 == 0 ? 9999 : 193);
            out << core::FormatDateTime("yyyymmddhhnn", t) << fields;
        }
        return p;
    }();
    return path;
}

double Convert(core::ProgressSink& progress) {
    core::ScriptedPrompter prompter;
    servicedata::TServiceContext ctx{prompter, progress, {}, {}, true};
    core::SDFdata sdf;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(servicedata::ConvertNowphasData(YearFile(), sdf, ctx));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_NowphasYearWithProgressWindow(benchmark::State& state) {
    YearFile();
    TFrmProgress window;
    core::NullProgress none;
    double shown = 0, bare = 0;
    for (auto _ : state) {
        shown += Convert(window);
        bare += Convert(none);
    }
    state.counters["x_window"] = bare > 0 ? shown / bare : 0;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NowphasYearWithProgressWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(YearFile());
    return 0;
}
