#pragma once
// The program's zero-crossing engine as the batch run calls it.
#include "analysis/main/batch/BatchEngine.h"
#include "analysis/numerics/PeakStat.h"

namespace batch {

// Runs the engine on all of d; the engine must outlive the function.
ZeroCrossFn ZeroCrossWith(numerics::PeakStat& engine);

// The engine's 40 output symbols in wave-list order.
std::array<std::string, 40> WaveSymbols(const numerics::PeakStat& engine);

} // namespace batch
