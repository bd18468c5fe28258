// Fourier wrappers against bare FFTW on the same transform, plans made before
// timing and with the same planner flags (FFTW_ESTIMATE), at powers of two and
// a large prime; the autocovariance spectrum against one transform of its
// padded length; Burg at growing lengths.
//
// The complex transforms run in place pass after pass on the same array, as
// the wrappers do; the values overflow after some hundred passes, which costs
// nothing on x86-64 SIMD arithmetic (only subnormals are slow, and growth
// makes none). Both sides see the same sequence of values.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <vector>

#include "analysis/numerics/Spectrum.h"

namespace {

using numerics::ComplexArray;
using numerics::RealArray;

void Fill(ComplexArray& x) {
    unsigned s = 12345;
    for (auto& v : x) {
        s = s * 1103515245u + 12345u;
        v.Re = static_cast<double>(s >> 8) / (1u << 24) - 0.5;
        v.Im = static_cast<double>((s >> 4) & 0xffff) / 65536.0 - 0.5;
    }
}

void Fill(RealArray& x) {
    unsigned s = 777;
    for (auto& v : x) {
        s = s * 1103515245u + 12345u;
        v = static_cast<double>(s >> 8) / (1u << 24) - 0.5;
    }
}

void Lengths(benchmark::internal::Benchmark* b) {
    for (int n : {1 << 10, 1 << 16, 1 << 20, 999983})
        b->Arg(n);
}

void BM_WrapperFFT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ComplexArray x(n);
    Fill(x);
    numerics::FFT(n, false, x); // plan made before timing
    Fill(x);
    for (auto _ : state) {
        numerics::FFT(n, false, x);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WrapperFFT)->Apply(Lengths)->Unit(benchmark::kMicrosecond);

void BM_BareFftwComplex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ComplexArray x(n);
    auto* data = reinterpret_cast<fftw_complex*>(x.data());
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    Fill(x);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}
BENCHMARK(BM_BareFftwComplex)->Apply(Lengths)->Unit(benchmark::kMicrosecond);

void BM_WrapperDFT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RealArray x(n);
    Fill(x);
    ComplexArray X(n);
    numerics::DFT(n, x, X);
    for (auto _ : state) {
        numerics::DFT(n, x, X);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WrapperDFT)->Apply(Lengths)->Unit(benchmark::kMicrosecond);

// The bare real-input transform writes bins 0..n/2 only; the wrapper also
// fills the upper half by symmetry.
void BM_BareFftwReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RealArray x(n);
    ComplexArray X(n / 2 + 1);
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(n, x.data(), reinterpret_cast<fftw_complex*>(X.data()), FFTW_ESTIMATE);
    Fill(x);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}
BENCHMARK(BM_BareFftwReal)->Apply(Lengths)->Unit(benchmark::kMicrosecond);

// Autocovariance spectrum of n = 10^6 samples up to lag n/2.
constexpr int kAvN = 1000000;
constexpr int kAvLag = kAvN / 2;

void BM_AutoCovarianceSpectrum(benchmark::State& state) {
    RealArray x(kAvN);
    Fill(x);
    numerics::CalAVSpectrum(x, kAvN, kAvLag, 1.0); // plans made before timing
    for (auto _ : state)
        benchmark::DoNotOptimize(numerics::CalAVSpectrum(x, kAvN, kAvLag, 1.0));
    state.counters["padded"] = numerics::LagTransformLength(kAvN, kAvLag);
}
BENCHMARK(BM_AutoCovarianceSpectrum)->Unit(benchmark::kMillisecond);

// One complex transform of the padded length used above.
void BM_BareFftwPaddedLength(benchmark::State& state) {
    const int P = numerics::LagTransformLength(kAvN, kAvLag);
    ComplexArray x(P);
    auto* data = reinterpret_cast<fftw_complex*>(x.data());
    fftw_plan plan = fftw_plan_dft_1d(P, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    Fill(x);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    state.counters["padded"] = P;
}
BENCHMARK(BM_BareFftwPaddedLength)->Unit(benchmark::kMillisecond);

void BM_BurgAR(benchmark::State& state) {
    RealArray x(state.range(0));
    Fill(x);
    int order = 0;
    for (auto _ : state) {
        auto model = numerics::BurgAR(x);
        order = model ? model->M : -1;
        benchmark::DoNotOptimize(order);
    }
    state.counters["order"] = order;
}
BENCHMARK(BM_BurgAR)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
