// The harmonic fit (normal equations, solve, prediction and RMS error) of
// an hourly record of 10^5 and 10^6 samples: all 60 constituents without
// pairs, and the 13 main ones with their close pairs tied (also placed in
// time, as the window places a record). The cost should grow linearly with
// the record. Each beside the plain least-squares fit of the same terms
// (solve, prediction, RMS error), without the checks of what the record
// determines or the note's shares: FitHarmonics / Plain is the price of
// those.
//
// Against earlier commits, bench/harmonic_fit_across_commits.sh builds this
// file against each commit's library and runs the builds interleaved in one
// run (ratios of CPU time per round; median and range over the rounds). On
// 2026-12-16, 9 rounds each, at a load of 3 to 7 from other builds:
// - Since 0a930cb every fit also forms the note's shares and checks the tie
//   the note offers: the 10^6-sample fit took 1.40 (1.29-1.68) times the
//   time of its parent 353e787 with all 60 constituents, 1.52 (1.43-1.57)
//   with the 13 tied, 1.58 (1.49-1.68) placed in time.
// - 5b3db1a (`-r 9 5b3db1a 9c30611 353e787`) took, of the time of 353e787,
//   0.40 (0.27-0.55), 0.17 (0.11-0.21) and 0.18 (0.12-0.25); of 9c30611's
//   (the parent of 98cdae8, where the refusal began to keep the member the
//   coast plausibly holds more of) 0.28 (0.23-0.41), 0.10 (0.07-0.11) and
//   0.09 (0.07-0.14). FitHarmonics / Plain: 1.43 with 60, 1.40 with 13
//   tied, 1.47 placed, against 2.22 and 4.46-4.47 at 353e787. Of that,
//   051fa1e (the sinusoids turned side by side) took 0.75-0.83 of its
//   parent's time, 00918aa (the fit's prediction in the check's pass)
//   0.89 (60) and 0.81 (13 tied, placed).
#include "analysis/methods/HarmonicAna/HarmonicFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace harmonic;

const std::vector<double>& Record(int n) {
    static std::vector<double> y;
    if (static_cast<int>(y.size()) != n) {
        y.resize(static_cast<std::size_t>(n));
        const double k = std::numbers::pi / 180;
        for (int t = 0; t < n; ++t)
            y[static_cast<std::size_t>(t)] =
                1.2 + 0.8 * std::cos(Speed(30) * k * t - 0.3) + 0.4 * std::cos(Speed(16) * k * t + 0.5) +
                0.3 * std::cos(Speed(35) * k * t) + 0.01 * static_cast<double>((t * 7919LL) % 97 - 48) / 48.0;
    }
    return y;
}

void BM_AllSixty(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    THarmonicSettings s;
    s.TideChecked.fill(true);
    s.dtDays = 1.0 / 24;
    const std::vector<double>& y = Record(n);
    for (auto _ : state) {
        THarmonicFit f = FitHarmonics(s, y, {});
        benchmark::DoNotOptimize(f.ax.data());
        if (!f.ok) state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AllSixty)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The least-squares fit of a choice's terms, its prediction and RMS error.
void PlainFit(const THarmonicSettings& s, const std::vector<double>& y, benchmark::State& state) {
    const int n = static_cast<int>(y.size());
    std::vector<double> omega;
    std::vector<TPairTide> pairs;
    for (const TPairTide& p : s.Pairs) {
        TPairTide q = p;
        q.w1 = Speed(p.TideID1) * std::numbers::pi / 180 * 24 * s.dtDays;
        q.w2 = Speed(p.TideID2) * std::numbers::pi / 180 * 24 * s.dtDays;
        if (s.isOdamakiUsed) pairs.push_back(q);
    }
    for (int row = 0; row < kNumTides; ++row) {
        if (!s.TideChecked[static_cast<std::size_t>(row)]) continue;
        bool isMain = false;
        if (FindPairTide(pairs, row, isMain) >= 0) continue;
        omega.push_back(Speed(row) * std::numbers::pi / 180 * 24 * s.dtDays);
    }
    std::vector<double> a, b, pred(y.size());
    for (auto _ : state) {
        if (!HarmonicLeastSquares(omega, pairs, n, y, a, b)) state.SkipWithError("fit failed");
        PredictHarmonics(omega, pairs, a, b, 0, n - 1, pred);
        benchmark::DoNotOptimize(CalRMSError(0, n - 1, y, pred));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AllSixtyPlain(benchmark::State& state) {
    THarmonicSettings s;
    s.TideChecked.fill(true);
    s.dtDays = 1.0 / 24;
    PlainFit(s, Record(static_cast<int>(state.range(0))), state);
}
BENCHMARK(BM_AllSixtyPlain)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The record with each main's subordinate as the tie gives it: the fit
// refuses a tie the record contradicts.
std::vector<double> TiedRecord(int n, const std::vector<TPairTide>& pairs) {
    std::vector<double> y = Record(n);
    const double k = std::numbers::pi / 180;
    const struct {
        int row;
        double amp, phase;
    } mains[] = {{30, 0.8, 0.3}, {16, 0.4, -0.5}, {35, 0.3, 0}};
    for (const auto& m : mains)
        for (const TPairTide& p : pairs) {
            if (p.TideID1 != m.row) continue;
            const double a = m.amp * std::cos(m.phase), b = m.amp * std::sin(m.phase);
            for (int t = 0; t < n; ++t) {
                const double w2 = Speed(p.TideID2) * k * t;
                y[static_cast<std::size_t>(t)] += a * (p.PC * std::cos(w2) - p.PS * std::sin(w2)) +
                                                  b * (p.PS * std::cos(w2) + p.PC * std::sin(w2));
            }
        }
    return y;
}

// The thirteen main constituents tied in pairs as a 15-day record sees
// them; the fit then runs on the long record. Placed in time (as the
// window places a record): the note's shares then follow the envelope
// the species' constituents make across the record.
THarmonicSettings ThirteenTied(bool placed = false) {
    const double T = 360;
    THarmonicSettings s;
    s.TideChecked = SelectByPreset(2, T, 0.5);
    const TAstroArguments astro = CalAstronomicalArguments(43000, 139.75);
    s.Pairs = SelectPairTides(s.TideChecked, T, 0.5, astro, -177).Pairs;
    s.isOdamakiUsed = true;
    s.dtDays = 1.0 / 24;
    if (placed) s.PairRule = TPairRule{0.5, astro, -177};
    return s;
}

void ThirteenFit(benchmark::State& state, bool placed) {
    const int n = static_cast<int>(state.range(0));
    const THarmonicSettings s = ThirteenTied(placed);
    const std::vector<double> y = TiedRecord(n, s.Pairs);
    for (auto _ : state) {
        THarmonicFit f = FitHarmonics(s, y, {});
        benchmark::DoNotOptimize(f.ax.data());
        if (!f.ok || f.NPair() != 4) state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ThirteenWithPairs(benchmark::State& state) {
    ThirteenFit(state, false);
}
BENCHMARK(BM_ThirteenWithPairs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ThirteenWithPairsPlaced(benchmark::State& state) {
    ThirteenFit(state, true);
}
BENCHMARK(BM_ThirteenWithPairsPlaced)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ThirteenWithPairsPlain(benchmark::State& state) {
    const THarmonicSettings s = ThirteenTied();
    PlainFit(s, TiedRecord(static_cast<int>(state.range(0)), s.Pairs), state);
}
BENCHMARK(BM_ThirteenWithPairsPlain)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
