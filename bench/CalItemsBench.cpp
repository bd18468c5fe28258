// Calculated items as a redraw evaluates them: the last of `rows` items
// (each row naming the one above) at every sample of a burst of n samples,
// against the same arithmetic written in C++ with 80-bit floats, same run.
#include "analysis/services/CalItems/CalItems.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// Row r refers to the row above it as V(r), and X1 and X2 are the scaled channels. The native
// benchmark treats X0 as the sample index plus one, so at sample 0 the third row divides by 2.
const char* const kRows[] = {"X1*2+X2", "SQRT(V1*V1+X2*X2)", "V2/(X0+1)-V1"};

// Two channels, each scaled as raw * A + B; a raw 1000 on channel 1 gives 1000 * 0.02 + 1 = 21.
// The fixed seed 7 gives both benchmarks the same samples.
void Fill(core::SDFdata& d, int n) {
    d.Nch = 2;
    d.NS = n;
    d.A[0] = 0.01f;
    d.A[1] = 0.02f;
    d.B[1] = 1.0f;
    d.DataInt.assign(2, std::vector<int16_t>(static_cast<std::size_t>(n)));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> raw(-20000, 20000);
    for (auto& ch : d.DataInt)
        for (auto& v : ch)
            v = static_cast<int16_t>(raw(rng));
}

// range(0) is the burst length n and range(1) the number of rows, at most 3 since kRows holds
// three formulas.
void BM_CalItemValue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    core::SDFdata d;
    Fill(d, n);
    calitems::CalItems cal(d);
    calitems::Grid g = calitems::DefaultGrid();
    // Keeps only the default grid's first row, then appends one row per formula in order.
    g.resize(1);
    for (int r = 0; r < rows; ++r) {
        calitems::AppendRow(g);
        g.back()[calitems::colFormula] = kRows[r];
    }
    core::ScriptedPrompter prompter;
    if (cal.Set(g, prompter).kind != calitems::CalItems::SetResult::Set) state.SkipWithError("not set");
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += cal.CalItemValue(rows - 1, i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Repeats the rows' arithmetic inline with long double intermediates. Each row's result is rounded
// to double before the next row uses it, as a stored row value would be.
void BM_NativeSameArithmetic(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    core::SDFdata d;
    Fill(d, n);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const long double x0 = i + 1;
            const long double x1 =
                static_cast<long double>(d.DataInt[0][static_cast<std::size_t>(i)]) * d.A[0] + d.B[0];
            const long double x2 =
                static_cast<long double>(d.DataInt[1][static_cast<std::size_t>(i)]) * d.A[1] + d.B[1];
            const double v1 = static_cast<double>(x1 * 2 + x2);
            double v = v1;
            if (rows >= 2) {
                const double v2 = static_cast<double>(std::sqrt(static_cast<long double>(v1) * v1 + x2 * x2));
                v = v2;
                if (rows >= 3) v = static_cast<double>(v2 / (x0 + 1) - v1);
            }
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Each Args pair is (samples n, rows), the same four cases for both benchmarks.
BENCHMARK(BM_CalItemValue)
    ->Args({100000, 1})
    ->Args({100000, 3})
    ->Args({1000000, 1})
    ->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeSameArithmetic)
    ->Args({100000, 1})
    ->Args({100000, 3})
    ->Args({1000000, 1})
    ->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
