#pragma once
// Where analyses give their results back to the main chart
// (ModuleContext::Results()); the main window's channel list implements it.
#include <string>
#include <vector>

namespace velmora {

// Adding a curve opens nothing: an analysis that lets the user set a new curve's
// look at once asks for the item dialog itself (OpenItemDialogOn).
class ResultCurves {
  public:
    virtual ~ResultCurves() = default;
    // Adds a result of n points as a new display channel, draws it and
    // returns its channel index. x[k]: the time of point k from the shown
    // burst's start in the time axis' unit (days on a calendar axis), as
    // ShownSeries::TimeOfSample counts it without the burst's start;
    // y[k]: its physical value, no point where it is core::MissingValue or
    // above. C1 and C0 become the channel's scale A and offset B (what a
    // writer of the shown data turns the values back into raw samples
    // with: give the source channel's to keep its steps). Itm, Scl: item
    // name (16 CP932 bytes kept in the channel, whole as the curve's title)
    // and unit (8 bytes), which chooses the vertical axis. RangeError,
    // nothing changed, when the list is full or x or y hold fewer than n.
    virtual int AddCurve(int n, const std::vector<double>& x, const std::vector<double>& y, float C0,
                         float C1, const std::string& Itm, const std::string& Scl) = 0;
    // The item dialog opened (modal) on channel ich, as the analyses do on
    // the result they just added; its OK redraws the chart. Nothing where
    // the program has no such dialog.
    virtual void OpenItemDialogOn(int ich) = 0;
};

} // namespace velmora
