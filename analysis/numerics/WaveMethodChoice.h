#pragma once
// The wave settings dialog as other windows use it: the choice of the
// zero-crossing method for a caller's own record, and the pretreatment.
#include "analysis/numerics/WaveProcessing.h"

namespace numerics {

class WaveMethodChoice {
  public:
    virtual ~WaveMethodChoice() = default;
    // Shows the dialog modally, preset from method; true (method written
    // back) on OK.
    virtual bool ShowMethod(TWaveProcessing& method) = 0;
    // 0 none, 1 smoothing with the method dialog's settings.
    virtual int PretreatmentChoice() const = 0;
    // Hides the dialog when it is on screen.
    virtual void Close() = 0;
};

} // namespace numerics
