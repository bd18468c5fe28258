#pragma once
// What Velmora9's modules provide to the main window and its dialogs. The
// module that provides one adds it to ModuleContext::Objects in its Register;
// the main window finds it there when it needs it, so no module sets a hook
// of the main window. None there: the main window goes without.
#include "analysis/main/Channels.h"
#include "analysis/main/SeriesProperty.h"

#include <string>

namespace velmora {

// The data editor, opened at a sample of a file channel (a double click on
// the chart).
class DataEditorService {
  public:
    virtual ~DataEditorService() = default;
    // The modal result.
    virtual int OpenDataEditor(int ch, int sample) = 0;
};

// Reads a time-stamped ".csv" path into the time-series object (the recent
// list, the command line).
class CsvFileReader {
  public:
    virtual ~CsvFileReader() = default;
    // False, after any message, when it cannot.
    virtual bool ReadCsvFile(const std::string& FL) = 0;
};

// An overlay drawn over the main chart's curves (the vectors).
class ChartOverlay {
  public:
    virtual ~ChartOverlay() = default;
    // The axis it uses while drawn: a redraw of the channel list counts that
    // axis as used and titles it by the overlay when no curve uses it.
    virtual ChannelList::VectorAxisUse AxisUse() const = 0;
    // What the item dialog titles an axis by when no curve uses it.
    struct Titling {
        bool shown = false;   // the overlay is on
        int northChannel = 0; // channel whose unit the title gives
        std::string name;
        TVertAxis axis = TVertAxis::Left;
    };
    virtual Titling ItemDialogTitling() const = 0;
    // Held back (false) while a dialog that redraws the chart is open;
    // holds nest, the last release lets it draw again.
    virtual void SetDrawingEnabled(bool on) = 0;
};

} // namespace velmora
