#include "analysis/main/Vector/VectorCommandIds.h"
#include "analysis/main/Window.h"

// Another module's command ids: refused.

// Reads the main window's state instead of the shown series: refused when
// the main window's header is named.
int Channels(const Window& w) {
    return w.Count;
}

// Reads the channel list behind the shown-series service: refused when the
// main window's state is named.
int Curves(const ChannelList& list);
