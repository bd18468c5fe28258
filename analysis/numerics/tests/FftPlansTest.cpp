#include "analysis/numerics/FftPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "analysis/numerics/Spectrum.h"
#include "analysis/numerics/tests/TestSeries.h"
#include "core/Errors.h"

namespace numerics {
namespace {

TEST(FftPlanCache, SharesOneSetPerLengthAndKeepsRecentLengths) {
    const auto a = FftPlansFor(96);
    const auto b = FftPlansFor(96);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(CachedFftLengths().front(), 96);

    // Twenty other lengths push 96 out of the cache; the holder's set lives on
    // and a new request makes a new set.
    for (int n = 200; n < 220; ++n)
        FftPlansFor(n);
    const auto lengths = CachedFftLengths();
    EXPECT_LE(lengths.size(), 8u);
    EXPECT_EQ(lengths.front(), 219);
    EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 96), 0);
    EXPECT_EQ(a->Length(), 96);
    EXPECT_NE(FftPlansFor(96).get(), a.get());

    EXPECT_THROW(FftPlansFor(0), core::RangeError);
}

TEST(FftPlanCache, PreparedLengthSurvivesOtherWorkAndSettlementKeepsSetsInUse) {
    FftTables tables;
    tables.FFT_Preparation(640);
    const auto held = FftPlansFor(640);
    for (int n = 300; n < 320; ++n)
        FftPlansFor(n);
    tables.FFT_Settlement();
    // The caller still holding the set can transform with it.
    ComplexArray x(640, TComplex{1.0, 0.0});
    held->Complex(x.data(), false);
    EXPECT_DOUBLE_EQ(x[0].Re, 640.0);
    EXPECT_NEAR(x[1].Re, 0.0, 1e-12);
}

TEST(FftPlanCache, AlignedAndUnalignedArraysGiveTheSameTransform) {
    const int n = 1000;
    testing::Lcg rng(12);
    ComplexArray aligned(n);
    for (auto& v : aligned)
        v = {rng.Noise(), rng.Noise()};
    // One complex value past a 64-byte boundary: not SIMD-aligned for FFTW.
    ComplexArray storage(n + 1);
    std::copy(aligned.begin(), aligned.end(), storage.begin() + 1);
    FFT(n, false, aligned);
    FFT(n, false, std::span<TComplex>(storage.data() + 1, n));
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(storage[k + 1].Re, aligned[k].Re, 1e-12) << k;
        EXPECT_NEAR(storage[k + 1].Im, aligned[k].Im, 1e-12) << k;
    }
}

TEST(FftPlanCache, ThreadsPlanAndTransformAtTheSameTime) {
    // Each thread transforms lengths the others also use, and some of its own,
    // forward and back; every result must come back n times the input.
    std::vector<std::thread> threads;
    std::vector<double> worst(6, 0.0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &worst] {
            testing::Lcg rng(static_cast<std::uint64_t>(t) + 100);
            for (int round = 0; round < 20; ++round) {
                const int n = (round % 2 ? 1024 : 700) + (round % 5) * 3 + t;
                ComplexArray x(n);
                for (auto& v : x)
                    v = {rng.Noise(), rng.Noise()};
                ComplexArray y = x;
                FFT(n, false, y);
                FFT(n, true, y);
                for (int i = 0; i < n; ++i)
                    worst[t] =
                        std::max(worst[t], std::abs(y[i].Re / n - x[i].Re) + std::abs(y[i].Im / n - x[i].Im));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_LT(worst[t], 1e-12) << t;
}

} // namespace
} // namespace numerics
