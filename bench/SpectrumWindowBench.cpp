// The spectrum window on one channel of 2^20 samples: the time from "計算"
// to the finished replot (DFT, and the autocovariance spectrum at the
// optimal lag) over 2^20 and 10^6 samples of it, beside the numerics alone
// on the same samples.
#include "SDFdata.h"
#include "Spectrum.h"
#include "SpectrumWindow.h"
#include "TForm1.h"
#include "TFrmSpectrum.h"
#include "Velmora9App.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "Controls.h"

using velmora::TForm1;

namespace {

constexpr int kSamples = 1 << 20;

struct Fixture {
    std::filesystem::path dir;
    std::string file;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    std::unique_ptr<Velmora9App> app;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("spectrum-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        file = (dir / "long.sdf").string();
        core::SDFdata d;
        d.Nch = 1;
        d.NS = kSamples;
        d.DT = 100;
        d.SampInterUnit = 1; // msec
        d.Iteration = 1;
        d.BurstInterval = 1;
        d.BurstInterUnit = 4;
        d.ChItem[0] = "eta";
        d.ChScale[0] = "m";
        d.A[0] = 0.001f;
        d.EditFileName = file;
        d.ReserveMemArea();
        d.SaveHeader(core::flkdSDF);
        for (int s = 0; s < kSamples; ++s)
            d.DataInt[0][static_cast<std::size_t>(s)] =
                static_cast<int16_t>(std::lround(2000 * std::sin(2 * M_PI * s / 80.0) +
                                                 500 * std::sin(0.0123 * s) + (s % 601 * 7919 % 601) - 300));
        d.WriteSDFData(0);
        AppServices services;
        services.ProgramDir = dir.string();
        services.Prompter = &prompter;
        services.Progress = &progress;
        app = std::make_unique<Velmora9App>(services);
        app->FrmSDFdata.SetHeaderDialog(nullptr);
        TForm1& f = *app->Form1;
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.resize(1200, 800);
        f.show();
        f.OpenFile(file);
        QCoreApplication::processEvents();
        // The window without its modal loop; showing runs its set-up.
        TFrmSpectrum& w = *app->FrmSpectrum;
        w.Mode = spectrum::mdSpectrum;
        w.show();
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        app->FrmSpectrum->close();
        app->Form1->close();
        app.reset();
        std::filesystem::remove_all(dir);
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& Shared() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

int OptimalLag(int n) {
    return spectrum::DefaultLag(n, true);
}

// The window set to samples 1..n with the method; the lag edit follows.
TFrmSpectrum& Prepared(int n, spectrum::TanaKindSpectrum method) {
    TFrmSpectrum& w = *Shared().app->FrmSpectrum;
    w.RadioGroupMethod->Buttons[method]->click();
    w.EdtLast->setText(QString::number(n));
    w.EditLag->setText(QString::number(OptimalLag(n)));
    return w;
}

void BM_WindowCalculate(benchmark::State& state, spectrum::TanaKindSpectrum method) {
    const int n = static_cast<int>(state.range(0));
    TFrmSpectrum& w = Prepared(n, method);
    for (auto _ : state) {
        w.BitBtnCalClick(); // computes, fills the curve and replots
        if (w.NSeries != 1) state.SkipWithError("no curve");
    }
    state.counters["points"] = static_cast<double>(w.Chart1->graph(0)->data()->size());
}

void BM_NumericsAlone(benchmark::State& state, spectrum::TanaKindSpectrum method) {
    const int n = static_cast<int>(state.range(0));
    Fixture& fx = Shared();
    std::vector<double> all(kSamples), dat;
    fx.app->Form1->StoreData(0, 0, kSamples - 1, all);
    for (auto _ : state) {
        dat.assign(all.begin(), all.begin() + n);
        if (method == spectrum::anaDFTSpectrum)
            benchmark::DoNotOptimize(numerics::CalDFTSpectrum(dat, 0, 0.1));
        else
            benchmark::DoNotOptimize(numerics::CalAVSpectrum(dat, n, OptimalLag(n), 0.1));
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(kSamples)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_WindowCalculate, DFT, spectrum::anaDFTSpectrum)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_NumericsAlone, DFT, spectrum::anaDFTSpectrum)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_WindowCalculate, Autocovariance, spectrum::anaAVSpectrum)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_NumericsAlone, Autocovariance, spectrum::anaAVSpectrum)->Apply(Sizes);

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
