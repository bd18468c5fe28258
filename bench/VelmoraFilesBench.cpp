// Velmora9's main window on an 8-channel file of 10^6 samples per burst:
// the time from the open call to the first complete replot of burst 0, and
// the time to show the next burst (read, rebuild the curves, replot),
// against reading that burst alone in the same iteration, at 10^6 and
// 10^7 samples per curve; and the memory the shown file holds per sample
// (resident size with the file shown minus before it was opened).
// A step's counters: show_ms (the burst read and the curves rebuilt),
// draw_ms (until the chart has drawn them), replot_ms (the chart's own
// replot inside it); and the floor under a step: redraw_ms, the chart
// drawing the same curves again with nothing changed, and
// empty_replot_ms, with every curve hidden.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/testing/ProgramParts.h"
#include "bench/ProcessMemory.h"
#include "core/DateTime.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using velmora::TForm1;

namespace {

constexpr int kChannels = 8;
constexpr int kSamples = 1'000'000;
constexpr int kBursts = 4;

using benchmem::ResidentKiB;

// An 8-channel file of `bursts` bursts of ns samples in dir.
std::string WriteFile(const std::filesystem::path& dir, int32_t ns, int bursts) {
    const std::string file = (dir / ("big" + std::to_string(ns) + ".sdf")).string();
    testfiles::Series s;
    s.Start = core::EncodeDateTime(2024, 1, 1, 0, 0, 0);
    s.NS = ns;
    s.DT = 10;
    s.SampUnit = 1; // msec
    s.Iteration = bursts;
    s.BurstInterval = 3;
    s.BurstUnit = 4; // hr
    s.Items.clear();
    s.Units.clear();
    for (int c = 0; c < kChannels; ++c) {
        s.Items.push_back("ch" + std::to_string(c));
        s.Units.push_back(c < 4 ? "m" : "cm/s");
    }
    s.A.assign(kChannels, 0.001f);
    s.B.assign(kChannels, 0.0f);
    s.Raw = [](int b, int c, int q) {
        return static_cast<int16_t>(((q * (c + 3) + b * 977) % 20000) - 10000);
    };
    testfiles::WriteSeries(file, s);
    return file;
}

struct Fixture {
    std::filesystem::path dir;
    std::string file;
    core::ScriptedPrompter prompter;
    std::unique_ptr<Velmora9App> app;
    std::map<int32_t, std::string> files; // by samples per burst
    long residentBeforeOpen = 0;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        file = WriteFile(dir, kSamples, kBursts);
        files[kSamples] = file;
        AppServices services;
        services.ProgramDir = dir.string();
        services.Prompter = &prompter;
        app = std::make_unique<Velmora9App>(services);
        velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr); // no modal dialog inside the timing
        TForm1& f = velmoratest::MainWindowOf(*app);
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.resize(1200, 800);
        f.show();
        QCoreApplication::processEvents();
        residentBeforeOpen = ResidentKiB();
    }
    const std::string& File(int32_t ns) {
        auto& f = files[ns];
        if (f.empty()) f = WriteFile(dir, ns, 2);
        return f;
    }
    ~Fixture() {
        velmoratest::MainWindowOf(*app).close();
        app.reset();
        std::filesystem::remove_all(dir);
    }
};

// Made on first use and dropped before the application object goes.
std::unique_ptr<Fixture> g_fixture;

Fixture& Shared() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Lets the queued replot of the chart run and waits until it is done.
void WaitForReplot(QCustomPlot* chart) {
    bool done = false;
    auto c = QObject::connect(chart, &QCustomPlot::afterReplot, [&] { done = true; });
    while (!done)
        QCoreApplication::processEvents();
    QObject::disconnect(c);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// First of all: what the first shown file adds to the program's memory.
void BM_BytesHeldPerShownSample(benchmark::State& state) {
    Fixture& fx = Shared();
    TForm1& f = velmoratest::MainWindowOf(*fx.app);
    double perSample = 0;
    for (auto _ : state) {
        if (!f.OpenFile(fx.file)) state.SkipWithError("open failed");
        WaitForReplot(f.Chart1);
        perSample = (ResidentKiB() - fx.residentBeforeOpen) * 1024.0 / (double(kChannels) * kSamples);
    }
    state.counters["bytes_per_sample"] = perSample;
}

void BM_OpenAndDrawBurst0(benchmark::State& state) {
    Fixture& fx = Shared();
    TForm1& f = velmoratest::MainWindowOf(*fx.app);
    for (auto _ : state) {
        if (!f.OpenFile(fx.file)) state.SkipWithError("open failed");
        WaitForReplot(f.Chart1);
    }
    state.counters["points"] =
        static_cast<double>(f.Chart1->graph(0)->data()->size()) * f.Chart1->graphCount();
}

// A burst step paired with reading the same burst alone.
void BM_BurstStep(benchmark::State& state) {
    Fixture& fx = Shared();
    TForm1& f = velmoratest::MainWindowOf(*fx.app);
    const auto ns = static_cast<int32_t>(state.range(0));
    const std::string& file = fx.File(ns);
    if (!f.OpenFile(file)) state.SkipWithError("open failed");
    WaitForReplot(f.Chart1);
    const int bursts = velmoratest::SeriesOf(*fx.app).Iteration;
    core::SDFdata reader;
    reader.ExecLoadHeader(file);
    reader.SDFfile = file;
    reader.LoadSDFData(0);
    std::vector<double> ratios, readMs, showMs, drawMs, replotMs;
    std::chrono::steady_clock::time_point replotStart;
    double replotSum = 0;
    int replots = 0;
    const auto before = QObject::connect(f.Chart1, &QCustomPlot::beforeReplot,
                                         [&] { replotStart = std::chrono::steady_clock::now(); });
    const auto after = QObject::connect(f.Chart1, &QCustomPlot::afterReplot, [&] {
        replotSum += std::chrono::duration<double>(std::chrono::steady_clock::now() - replotStart).count();
        ++replots;
    });
    int b = 0;
    for (auto _ : state) {
        b = (b + 1) % bursts;
        const auto t0 = std::chrono::steady_clock::now();
        reader.LoadSDFData(b);
        const auto t1 = std::chrono::steady_clock::now();
        replotSum = 0;
        replots = 0;
        if (!f.ShowBurstData(b)) state.SkipWithError("burst not shown");
        const auto t1b = std::chrono::steady_clock::now();
        WaitForReplot(f.Chart1);
        const auto t2 = std::chrono::steady_clock::now();
        showMs.push_back(std::chrono::duration<double>(t1b - t1).count() * 1e3);
        drawMs.push_back(std::chrono::duration<double>(t2 - t1b).count() * 1e3);
        replotMs.push_back(replotSum * 1e3);
        if (replots != 1) state.counters["extra_replots"] = replots - 1;
        const double read = std::chrono::duration<double>(t1 - t0).count();
        const double step = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(step);
        ratios.push_back(step / read);
        readMs.push_back(read * 1e3);
    }
    // The floor under a step: the chart drawing the same curves again with
    // nothing changed, and with the curves hidden.
    QCustomPlot& chart = *f.Chart1;
    const auto replotMedian = [&] {
        std::vector<double> ms;
        for (int i = 0; i < 9; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            chart.replot(QCustomPlot::rpImmediateRefresh);
            ms.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3);
        }
        return Median(ms);
    };
    const double redraw = replotMedian();
    state.counters["redraw_ms"] = redraw;
    state.counters["redraw_x_read"] = redraw / Median(readMs);
    for (int g = 0; g < chart.graphCount(); ++g)
        chart.graph(g)->setVisible(false);
    state.counters["empty_replot_ms"] = replotMedian();
    for (int g = 0; g < chart.graphCount(); ++g)
        chart.graph(g)->setVisible(true);
    state.counters["read_ms"] = Median(readMs);
    state.counters["x_read"] = Median(ratios);
    state.counters["show_ms"] = Median(showMs);
    state.counters["draw_ms"] = Median(drawMs);
    state.counters["replot_ms"] = Median(replotMs);
    QObject::disconnect(before);
    QObject::disconnect(after);
}

BENCHMARK(BM_BytesHeldPerShownSample)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenAndDrawBurst0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BurstStep)
    ->Arg(kSamples)
    ->Arg(10 * kSamples)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
