#include "Hooks.h"
#include "analysis/main/CommandIds.h"
#include "analysis/main/Vector/VectorCommandIds.h"
#include "analysis/methods/Spectrum/SpectrumPages.h"

// Its own command ids: kept; the main window's: refused.

// Through an alias of std::function: crosses.
void Register(Channels& c) {
    c.Redrawn = [] {};
}
