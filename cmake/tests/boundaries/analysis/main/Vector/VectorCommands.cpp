#include "Hooks.h"
#include "analysis/main/CommandIds.h"
#include "analysis/main/Vector/VectorCommandIds.h"
#include "analysis/methods/Spectrum/SpectrumPages.h"

// Its own command ids: kept; the main window's: refused.

// Through an alias of std::function: crosses.
void Register(Channels& c) {
    c.Redrawn = [] {};
}

// An id made from another module's text: refused with command ids kept to
// their folders (it would plug over the Spectrum module's handler).
void PlugOver(Channels& c) {
    c.Plug(core::CommandId{"SpectrumCmd"}, [] {});
}
