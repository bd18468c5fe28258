// Saving the shown data and the vector overlay on large bursts: the window's
// SDF save of a shown burst of 160 MB against a plain write, the CSV
// export of 8 curves of 10^6 points beside the file core's CSV export of
// the same burst, and replots of the main chart with the overlay at 10^4,
// 10^5 and 10^6 vector samples: a slowly turning current (neighbouring
// samples often give the same arrow in pixels) and a noisy one (nearly
// every arrow differs).
#include "analysis/main/SaveShownData/ShownData.h"
#include "analysis/main/Vector/VectorGeometry.h"
#include "analysis/main/Vector/VectorOverlay.h"
#include "bench/PlainWrite.h"
#include "bench/ProcessMemory.h"
#include "bench/SideBySide.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kCurves = 8;
constexpr int kPoints = 1000000;

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string();
}

core::SDFdata& Burst() {
    static core::SDFdata d = [] {
        core::SDFdata b;
        b.Nch = kCurves;
        b.NS = kPoints;
        b.DT = 1;
        b.SampInterUnit = 2;
        b.Iteration = 1;
        b.StartTime = 45000;
        b.SamplingInterval = 1;
        for (int c = 0; c < kCurves; ++c) {
            b.ChItem[static_cast<std::size_t>(c)] = "Ch" + std::to_string(c);
            b.ChScale[static_cast<std::size_t>(c)] = "cm";
            b.A[static_cast<std::size_t>(c)] = 0.01f;
        }
        b.ReserveMemArea();
        for (int c = 0; c < kCurves; ++c)
            for (int s = 0; s < kPoints; ++s)
                b.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] =
                    static_cast<int16_t>((s * 37 + c * 1001) % 20000 - 10000);
        return b;
    }();
    return d;
}

void BM_CsvWithTimeOfTheBurst(benchmark::State& state) {
    core::SDFdata& d = Burst();
    const std::string path = TempPath("bench-core-csv-");
    for (auto _ : state)
        d.SaveDataInCSVWithTime(path);
    std::filesystem::remove(path);
}

void BM_ShownCsvOf8Curves(benchmark::State& state) {
    core::SDFdata& d = Burst();
    static std::vector<std::vector<double>> X(kCurves), Y(kCurves);
    std::vector<shown::ShownCurve> curves(kCurves);
    for (int c = 0; c < kCurves; ++c) {
        auto& x = X[static_cast<std::size_t>(c)];
        auto& y = Y[static_cast<std::size_t>(c)];
        if (x.empty()) {
            x.resize(kPoints);
            y.resize(kPoints);
            for (int s = 0; s < kPoints; ++s) {
                x[static_cast<std::size_t>(s)] = s;
                y[static_cast<std::size_t>(s)] = d.Value(c, s);
            }
        }
        curves[static_cast<std::size_t>(c)].X = &x;
        curves[static_cast<std::size_t>(c)].Y = &y;
        curves[static_cast<std::size_t>(c)].Title = d.ChItem[static_cast<std::size_t>(c)];
        curves[static_cast<std::size_t>(c)].Scale = "cm";
    }
    const std::string path = TempPath("bench-shown-csv-");
    shown::TimeColumn time;
    time.unitText = "sec";
    for (auto _ : state) {
        const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, kPoints, 1.0);
        shown::WriteShownCsv(path, curves, w, time);
    }
    std::filesystem::remove(path);
}

// The window's save of a shown burst of 160 MB (one channel) as an SDF
// file: the curve reads the shown burst in place and the file is written a
// slice at a time, then read back; against a plain write of the same bytes,
// and the memory the save takes beyond the shown burst (no copy of it).
// other_scale:0 saves the channel under its own coefficients (each raw
// value saved as itself: the slices are copies of the samples); 1 under
// twice its scale (each slice through the table of saved values).
void BM_SaveShownBurstOf160MB(benchmark::State& state) {
    constexpr int kSamples = 80'000'000;
    static core::SDFdata shownBurst = [] {
        core::SDFdata b;
        b.Nch = 1;
        b.NS = kSamples;
        b.DT = 1;
        b.SampInterUnit = 2;
        b.Iteration = 1;
        b.StartTime = 45000;
        b.A[0] = 0.01f;
        b.ReserveMemArea();
        for (int s = 0; s < kSamples; ++s)
            b.DataInt[0][static_cast<std::size_t>(s)] =
                static_cast<int16_t>((int64_t{s} * 37) % 20000 - 10000);
        return b;
    }();
    shown::ShownCurve c;
    c.Samples.Sdf = &shownBurst;
    c.Samples.Count = kSamples;
    c.Samples.A = 0.01L;
    c.Raw = std::span<const int16_t>(shownBurst.DataInt[0]);
    c.First = 0;
    c.End = kSamples;
    c.Item = "Pressure";
    c.Scale = "kPa";
    c.A = state.range(0) ? 0.02f : 0.01f;
    // Held at the scale's decimals through the table of held values, as
    // the window's curves are.
    c.Decimals = shown::WrittenDecimals(c.Samples.A);
    c.Held = std::make_shared<std::vector<double>>(65536, std::numeric_limits<double>::quiet_NaN());
    const std::vector<shown::ShownCurve> curves{c};
    const std::string path = TempPath("bench-shown-save-") + ".sdf";
    const std::string plain = TempPath("bench-shown-plain-") + ".sdf";
    core::ScriptedPrompter prompter;
    sidebyside::Laps save, write;
    double addedMB = 0;
    bool told = true;
    std::string header;
    benchplain::InTurn turns;
    for (auto _ : state) {
        const auto timeSave = [&](sidebyside::Laps& laps) {
            const long before = benchmem::ResidentKiB();
            benchmem::ResetPeak();
            laps.Time([&] {
                const shown::ShownWindow w = shown::ExtractShownWindow(curves, 0, kSamples, 1.0);
                core::SDFdata out;
                out.isAutoMode = true;
                out.StartTime = 45000;
                out.DT = 1;
                out.SampInterUnit = 2;
                out.BurstInterval = 1;
                out.BurstInterUnit = 3;
                shown::BuildShownHeader(out, curves, w, false, 0);
                out.EditFileName = path;
                core::SaveSession session(out);
                core::SourceReport r;
                if (out.SaveHeader(core::flkdSDF) != core::mrOk ||
                    !shown::WriteShownBurst(out, curves, w, prompter)) {
                    told = false;
                    return;
                }
                r.Output = out.SaveFileName;
                session.Commit();
                r.ReadBack();
                told = told && r.Written == 1 && r.Unread.empty();
            });
            addedMB = std::max(addedMB, (benchmem::PeakKiB() - before) / 1024.0);
            if (header.empty()) header = benchplain::FileBytes(path, 512);
        };
        const auto timeWrite = [&](sidebyside::Laps& laps) {
            laps.Time([&] {
                benchplain::PlainWrite(plain, header,
                                       reinterpret_cast<const char*>(shownBurst.DataInt[0].data()),
                                       kSamples * 2u);
            });
        };
        turns.Lap(timeSave, timeWrite, save, write);
    }
    if (!told) state.SkipWithError("the save did not tell what it saved");
    state.counters["save_s"] = save.Median();
    state.counters["plain_write_s"] = write.Median();
    state.counters["save_over_plain"] = save.Median() / write.Median();
    // The quickest of each: the disk's noise on a shared machine is mostly upward.
    state.counters["fastest_save_over_fastest_plain"] = save.Min() / write.Min();
    state.counters["save_added_MB"] = addedMB;
    state.counters["added_over_burst"] = addedMB / (kSamples * 2.0 / (1 << 20));
    std::filesystem::remove(path);
    std::filesystem::remove(plain);
}

// A repeatable noise in [-50, 50) for sample i.
double Noise(int i, unsigned salt) {
    unsigned x = static_cast<unsigned>(i) * 2654435761u ^ salt;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (x % 10000) / 100.0 - 50;
}

void BM_ReplotWithVectors(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool noisy = state.range(1) != 0;
    vectordisp::VectorSettings set;
    QCustomPlot plot;
    plot.resize(1000, 600);
    plot.xAxis->setRange(0, n - 1);
    plot.yAxis->setRange(-60, 60);
    auto* overlay = new VectorOverlay(&plot, set);
    std::function<double(int)> east = [n](int i) { return 50 * std::sin(6.283 * i / n); };
    std::function<double(int)> north = [n](int i) { return 50 * std::cos(6.283 * i / n); };
    if (noisy) {
        east = [](int i) { return Noise(i, 0x1234u); };
        north = [](int i) { return Noise(i, 0xabcdu); };
    }
    overlay->SetSamples(vectordisp::RotateComponents(n, east, north, 0), 0, 1);
    overlay->setVisible(true);
    plot.replot();
    for (auto _ : state)
        plot.replot(QCustomPlot::rpImmediateRefresh);
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_CsvWithTimeOfTheBurst)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ShownCsvOf8Curves)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveShownBurstOf160MB)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("other_scale")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_ReplotWithVectors)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"samples", "noisy"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
