// Water-quality conversion of a JFE Advantech raw file: 10^6 data lines of
// temperature, conductivity and turbidity with practical salinity (4
// channels) into one SDF burst, against reading and splitting the same lines
// alone as the reference.
#include "core/TimeUnits.h"
#include "editor/importers/Alec/Alec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

} // namespace

BENCHMARK_MAIN();
