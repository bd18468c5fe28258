// Velmora9's main window on an 8-channel file of 10^6 samples per burst:
// the time from the open call to the first complete replot of burst 0, and
// the time to show the next burst (read, rebuild the curves, replot).
#include "DateTime.h"
#include "SDFdata.h"
#include "TForm1.h"
#include "Velmora9App.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using velmora::TForm1;

namespace {

constexpr int kChannels = 8;
constexpr int kSamples = 1'000'000;
constexpr int kBursts = 4;

struct Fixture {
    std::filesystem::path dir;
    std::string file;
    core::ScriptedPrompter prompter;
    std::unique_ptr<Velmora9App> app;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        file = (dir / "big.sdf").string();
        core::SDFdata d;
        d.StartTime = core::EncodeDateTime(2024, 1, 1, 0, 0, 0);
        d.Nch = kChannels;
        d.NS = kSamples;
        d.DT = 10;
        d.SampInterUnit = 1; // msec
        d.Iteration = kBursts;
        d.BurstInterval = 3;
        d.BurstInterUnit = 4; // hr
        for (int c = 0; c < kChannels; ++c) {
            d.ChItem[c] = "ch" + std::to_string(c);
            d.ChScale[c] = c < 4 ? "m" : "cm/s";
            d.A[c] = 0.001f;
        }
        d.EditFileName = file;
        d.ReserveMemArea();
        d.SaveHeader(core::flkdSDF);
        for (int b = 0; b < kBursts; ++b) {
            for (int c = 0; c < kChannels; ++c)
                for (int s = 0; s < kSamples; ++s)
                    d.DataInt[c][s] = static_cast<int16_t>(((s * (c + 3) + b * 977) % 20000) - 10000);
            d.WriteSDFData(b);
        }
        AppServices services;
        services.ProgramDir = dir.string();
        services.Prompter = &prompter;
        app = std::make_unique<Velmora9App>(services);
        app->FrmSDFdata.SetHeaderDialog(nullptr); // no modal dialog inside the timing
        TForm1& f = *app->Form1;
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.resize(1200, 800);
        f.show();
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        app->Form1->close();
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

void BM_OpenAndDrawBurst0(benchmark::State& state) {
    Fixture& fx = Shared();
    TForm1& f = *fx.app->Form1;
    for (auto _ : state) {
        if (!f.OpenFile(fx.file)) state.SkipWithError("open failed");
        WaitForReplot(f.Chart1);
    }
    state.counters["points"] =
        static_cast<double>(f.Chart1->graph(0)->data()->size()) * f.Chart1->graphCount();
}

void BM_BurstStep(benchmark::State& state) {
    Fixture& fx = Shared();
    TForm1& f = *fx.app->Form1;
    if (!f.isDataLoaded && !f.OpenFile(fx.file)) state.SkipWithError("open failed");
    int b = 0;
    for (auto _ : state) {
        b = (b + 1) % kBursts;
        if (!f.ShowBurstData(b)) state.SkipWithError("burst not shown");
        WaitForReplot(f.Chart1);
    }
}

BENCHMARK(BM_OpenAndDrawBurst0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BurstStep)->Unit(benchmark::kMillisecond)->Iterations(40);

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
