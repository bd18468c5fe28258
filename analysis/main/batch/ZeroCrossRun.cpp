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
        numerics::TWaveStat ws{};
        double Hrms = 0;
        try {
            engine.PrepZeroCross(n);
            engine.ZeroCross(d, 0, n - 1, DTsec, DTsec, method, r.NW, ws, Hrms, r.stHmax);
            for (int w = 0; w < 40; ++w)
                r.fields[w] = numerics::WaveField(ws[w / 10], w % 10);
        } catch (const core::Error&) {
            r.failed = true;
        }
        engine.CeaseZeroCross();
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
