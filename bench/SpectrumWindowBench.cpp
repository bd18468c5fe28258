// The spectrum window on one channel of 2^20 samples: the time from "計算"
// to the finished replot (DFT, and the autocovariance spectrum at the
// optimal lag) over 2^20 and 10^6 samples of it, beside the numerics alone
// on the same samples.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/testing/ProgramParts.h"
#include "analysis/methods/Spectrum/SpectrumWindow.h"
#include "analysis/methods/Spectrum/TFrmSpectrum.h"
#include "analysis/numerics/Spectrum.h"
#include "bench/AppWithFile.h"
#include "core/SDFdata.h"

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

#include "core/ui/Controls.h"

using velmora::TForm1;

namespace {

// The full channel length, 2^20 samples; it is also the largest size benchmarked, and
// BM_NumericsAlone reads all of it once before slicing.
constexpr int kSamples = 1 << 20;

struct Fixture : benchapp::AppWithFile {
    // One application with the generated file long.sdf open, shared by every benchmark here; its
    // spectrum window is shown once and reused.
    Fixture() : AppWithFile("long.sdf", Series(), true) {
        // The window without its modal loop; showing runs its set-up.
        TFrmSpectrum& w = *app->Objects.Find<TFrmSpectrum>();
        // Mode is set before show() so the set-up that showing runs sees the spectrum mode.
        w.Mode = spectrum::mdSpectrum;
        w.show();
        // Lets the events queued by show() run, so the window is fully set up before the first
        // timed calculation.
        QCoreApplication::processEvents();
    }
    // Closes the spectrum window, then the main window; this runs from g_fixture.reset() in main
    // while the QApplication still exists.
    ~Fixture() {
        app->Objects.Find<TFrmSpectrum>()->close();
        velmoratest::MainWindowOf(*app).close();
    }
    static testfiles::Series Series() {
        testfiles::Series s;
        s.NS = kSamples;
        s.DT = 100;
        s.SampUnit = 1; // msec
        s.Items = {"eta"};
        s.Units = {"m"};
        s.A = {0.001f};
        // The sum of a sine of period 80 samples, a slow sine, and ((q % 601) * 7919) % 601 - 300,
        // which lies in -300..300. Its magnitude stays under 2000 + 500 + 300 = 2800, well inside
        // int16_t.
        s.Raw = [](int, int, int q) {
            return static_cast<int16_t>(std::lround(2000 * std::sin(2 * M_PI * q / 80.0) +
                                                    500 * std::sin(0.0123 * q) + (q % 601 * 7919 % 601) -
                                                    300));
        };
        return s;
    }
};

// Built lazily by Shared() on first use, after main has made the QApplication, and reset in main
// before it goes.
std::unique_ptr<Fixture> g_fixture;

Fixture& Shared() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

int OptimalLag(int n) {
    // The lag both the window's edit and BM_NumericsAlone use, so the two sides of each comparison
    // compute at the same lag.
    return spectrum::DefaultLag(n, true);
}

// The window set to samples 1..n with the method; the lag edit follows.
TFrmSpectrum& Prepared(int n, spectrum::TanaKindSpectrum method) {
    TFrmSpectrum& w = *Shared().app->Objects.Find<TFrmSpectrum>();
    // The method is clicked first, then the last sample and the lag are written, so the edits hold
    // n and OptimalLag(n) when the calculation runs.
    w.RadioGroupMethod->Buttons[method]->click();
    w.EdtLast->setText(QString::number(n));
    w.EditLag->setText(QString::number(OptimalLag(n)));
    return w;
}

void BM_WindowCalculate(benchmark::State& state, spectrum::TanaKindSpectrum method) {
    const int n = static_cast<int>(state.range(0));
    TFrmSpectrum& w = Prepared(n, method);
    for (auto _ : state) {
        // A run that leaves anything but one series marks the benchmark as failed, but the loop
        // still finishes its iterations.
        w.BitBtnCalClick(); // computes, fills the curve and replots
        if (w.NSeries != 1) state.SkipWithError("no curve");
    }
    // Read after the last iteration: the number of points the replot left in the first graph.
    state.counters["points"] = static_cast<double>(w.Chart1->graph(0)->data()->size());
}

void BM_NumericsAlone(benchmark::State& state, spectrum::TanaKindSpectrum method) {
    const int n = static_cast<int>(state.range(0));
    Fixture& fx = Shared();
    std::vector<double> all(kSamples), dat;
    // Reads the whole channel once, outside the timed loop; each iteration then times only copying
    // the first n values and the numerics.
    velmoratest::MainWindowOf(*fx.app).StoreData(0, 0, kSamples - 1, all);
    for (auto _ : state) {
        dat.assign(all.begin(), all.begin() + n);
        if (method == spectrum::anaDFTSpectrum)
            benchmark::DoNotOptimize(numerics::CalDFTSpectrum(dat, 0, 0.1));
        else
            benchmark::DoNotOptimize(numerics::CalAVSpectrum(dat, n, OptimalLag(n), 0.1));
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    // Both sizes for every benchmark: 2^20 = 1,048,576 and 1,000,000, the length of a short read
    // of the same file.
    b->Arg(kSamples)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

// Each method is registered twice, through the window and alone, so the two timings sit side by
// side in one run.
BENCHMARK_CAPTURE(BM_WindowCalculate, DFT, spectrum::anaDFTSpectrum)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_NumericsAlone, DFT, spectrum::anaDFTSpectrum)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_WindowCalculate, Autocovariance, spectrum::anaAVSpectrum)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_NumericsAlone, Autocovariance, spectrum::anaAVSpectrum)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is made, so the windows need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    // Closing the windows in the fixture's destructor then does not end the application.
    qapp.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the windows and the application object of the fixture while qapp is still alive.
    g_fixture.reset();
    return 0;
}
