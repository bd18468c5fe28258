#pragma once
// The wave dialog as the batch windows (per-burst analysis, files with added
// items) use it: settings only, for the program's unitwave::WaveAnalysis.
#include "analysis/services/UnitWave/UnitWave.h"

#include <functional>
#include <string>

namespace unitwave {

class WaveDialog {
  public:
    virtual ~WaveDialog() = default;
    // Lists and defaults for the shown file.
    virtual void Initialize() = 0;
    // Settings only; true on OK.
    virtual bool ShowFromOtherForm() = 0;
    // While shown() is true a batch window is on screen: the item list then
    // holds the file's channels and the calculated items.
    virtual void ListFileItemsWhile(std::function<bool()> shown) = 0;
    // Presets the dialog with a batch window's choices.
    virtual void TakeBatchInput(const BatchWaveInput& in) = 0;
    // Settings only, with the elevation and orbital-velocity outputs preset
    // and read back.
    virtual void ShowOutputChoice(bool& elevation, bool& orbitalVelocity) = 0;
};

} // namespace unitwave
