#pragma once
// What Velmora9's main window tells the modules. A module subscribes in its
// Register and keeps its window in step; the main window publishes and knows
// no subscriber. Handlers run on the GUI thread, in subscription order.
#include "core/ProgramEvent.h"

#include <string>

namespace velmora {

using core::ProgramEvent;

// A file (or another file of the list) was taken into the display and its
// first burst drawn. SameLayout: the channels are those of the file shown
// before, so lists built from them stay valid.
struct FileShown {
    bool SameLayout = false;
};
// A file with another channel layout was taken in; published before its
// first burst is drawn, so lists built from the channels follow it first.
struct LayoutChanged {};
// The main window is up and the settings files are read.
struct ProgramStarted {};
// The calculated items were changed in their dialog.
struct CalcItemsChanged {};
// The main chart was drawn again from the display channels (every redraw;
// the time-axis window has followed it). Overlays draw themselves again.
struct ChartRedrawn {};
// The abnormal-data search gives the per-burst analysis the memo to write
// into its result files.
struct BatchMemoSet {
    std::string Text;
};
// The main window is closing; settings are still in memory.
struct ProgramClosing {};

struct ProgramEvents {
    ProgramEvent<ProgramStarted> StartedEvent;
    ProgramEvent<LayoutChanged> LayoutChangedEvent;
    ProgramEvent<FileShown> FileShownEvent;
    ProgramEvent<CalcItemsChanged> CalcItemsChangedEvent;
    ProgramEvent<ChartRedrawn> ChartRedrawnEvent;
    ProgramEvent<BatchMemoSet> BatchMemoEvent;
    ProgramEvent<ProgramClosing> ClosingEvent;
};

} // namespace velmora
