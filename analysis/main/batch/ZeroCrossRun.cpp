/*
 * Wraps the zero-crossing engine for the batch run. The returned function runs the engine over a
 * whole series and copies its wave count, St_Hmax and 40 wave fields. Every field stays missing
 * when the series is empty or the engine throws.
 */
#include "analysis/main/batch/ZeroCrossRun.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"

namespace batch {

ZeroCrossFn ZeroCrossWith(numerics::PeakStat& engine) {
    return [&engine](std::span<const double> d, double DTsec, const numerics::TWaveProcessing& method) {
        ZeroCrossResult r;
        r.fields.fill(core::MissingValue);
        const int n = static_cast<int>(d.size());
        if (n < 1) return r;
        try {
            const numerics::ZeroCrossing z = engine.ZeroCrossOnce(d, n, DTsec, method);
            r.NW = z.NW;
            r.stHmax = z.st_Hmax;
            // Field w is statistic w % 10 of the engine's group w / 10, so w = 23 reads statistic
            // 3 of group 2.
            for (int w = 0; w < 40; ++w)
                r.fields[w] = numerics::WaveField(z.Stat[w / 10], w % 10);
        } catch (const core::Error&) {
            r.failed = true;
        }
        return r;
    };
}

std::array<std::string, 40> WaveSymbols(const numerics::PeakStat& engine) {
    std::array<std::string, 40> s;
    for (int w = 0; w < 40; ++w)
        s[w] = engine.Symbol_waves[w];
    return s;
}

} // namespace batch
