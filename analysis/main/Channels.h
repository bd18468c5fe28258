#pragma once
// The display channels of the main chart: the shown file's channels, then
// calculated items, then results added by analyses; the curves that draw
// them; and the services through which analyses read samples (StoreData)
// and give back result curves (AddCurve). Plain C++: the chart is reached
// through ChartSink.
#include "analysis/main/SeriesProperty.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownChannel.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {
class SDFdata;
}

namespace velmora {

// A display channel as the channel list keeps it: what modules read of it
// (ShownChannel) and the curve that draws it.
struct TChannel : ShownChannel {
    int LineNo = -1; // curve drawing the channel, -1 when not drawn
    TSeriesProperty Line;
};

// The samples a file channel's curve draws from: the burst's 16-bit raw
// samples of channel Channel of Sdf (not owned), sample i at time
// i × Dx + X0, value raw × A + B; missing samples give no point.
struct TSampleSource {
    const core::SDFdata* Sdf = nullptr;
    int Channel = 0;
    std::size_t Count = 0; // samples shown (the burst's length when drawn)
    long double A = 1, B = 0;
    double X0 = 0, Dx = 1;

    // The raw samples, at most Count (fewer if the burst has shrunk since).
    std::span<const int16_t> Raw() const;
    double Time(std::size_t i) const { return static_cast<double>(static_cast<int>(i)) * Dx + X0; }
    double Value(int16_t raw) const { return static_cast<double>(raw * A + B); }
};

// The smallest and largest present sample of raw, missing ones skipped;
// Any false when every sample is missing. One branch-free pass the
// compiler vectorizes: a burst step scans every shown sample of the burst.
struct TRawSpan {
    int16_t Min = 0, Max = 0;
    bool Any = false;
};
TRawSpan SpanOfPresent(std::span<const int16_t> raw);

// The points that draw src's samples with time in [lo, hi] on `columns`
// pixel columns. Few samples (up to kFullResolutionPoints or 4 per column):
// every present sample. More: per column the first and last present sample
// and, between them, the column's minimum and maximum, so the drawn curve
// spans in each column exactly what the samples span. Either way the
// nearest present sample outside each end is added, so lines leave the
// plot as before. Times x come out in order. Returns the visible samples'
// index range [First, End) and the span of the present ones among them
// (with no even columns, every sample is visible).
constexpr std::size_t kFullResolutionPoints = 16384;
struct TReduction {
    std::size_t First = 0, End = 0;
    TRawSpan Span;
};
TReduction ReduceSamples(const TSampleSource& src, double lo, double hi, int columns, std::vector<double>& x,
                         std::vector<double>& y);

// One curve of the main chart as the model keeps it. Added results and
// calculated items exist only as their points X and Y, so the model is
// their owner; a file channel's curve holds no points but its Samples,
// which the chart reduces to what its pixels can show.
struct TLineSeries {
    std::vector<double> X, Y;
    TSampleSource Samples; // Samples.Sdf set: the curve is these samples, X and Y empty
    bool FromSamples() const { return Samples.Sdf != nullptr; }
    // Points of the curve: X and Y, or a file channel's samples, missing
    // ones left out (whole copies, for small curves and tests).
    void Points(std::vector<double>& x, std::vector<double>& y) const;
    bool Active = false;
    std::string Title = " ";
    TSeriesProperty Look;       // pen, marker and axis of the curve
    TColor SeriesColor = clRed; // colour of the whole curve (legend)
    bool XDateTime = false;     // X are calendar times (days)
};

// The chart as the channel list drives it. Curves are numbered 0..n-1.
class ChartSink {
  public:
    virtual ~ChartSink() = default;
    // Creates or destroys curves at the end so that exactly n exist.
    virtual void SetCurveCount(int n) = 0;
    // Shows curve k as described (points given in bulk).
    virtual void UpdateCurve(int k, const TLineSeries& s) = 0;
    virtual void SetVerticalAxisTitles(const std::string& left, const std::string& right) = 0;
    virtual void Replot() = 0;
    // Lets pending window events run once (a pause click during replay).
    virtual void ProcessMessages() {}
};

// UTF-8 text cut to at most maxBytes CP932 bytes (no split character),
// surrounding blanks removed.
std::string CutTrimmed(const std::string& utf8, std::size_t maxBytes);
std::string Trim(const std::string& s);

class ChannelList : public ResultCurves {
  public:
    ChannelList(core::SDFdata& sdf, ChartSink& chart);

    void SetCalItemSource(const CalItemSource* src) { cal_ = src ? src : &noCal_; }
    // Seeds the look of every slot (the item-assignment dialog's defaults).
    void SeedLooks(const TSeriesPropTable& looks);

    // ---- state read and written by other windows
    std::vector<TChannel> Channel; // MaxChannels slots
    int NumberOfChannel = 0;
    int NumberOfAddedChannels = 0;
    std::vector<TLineSeries> LineSeries;
    int NSeries = 0;
    int NumShownSeries = 0;
    int SampleSize = 0;
    double DisplayedStartTime = 0; // days since 1899-12-30
    bool isDateTime = false;
    std::string LeftUnit, RightUnit;
    std::string LeftTitle, RightTitle; // titles of the two vertical axes

    // Hooks to the windows: the item dialog opened on a channel (returns
    // the modal result; OpenItemDialogOn, new calculated items) and the
    // enabling of the remove-results command.
    std::function<int(int ich)> OpenItemDialog;
    std::function<void(bool anyAdded)> ResultsChanged;
    // Called at the end of every redraw (the time-axis window follows it).
    std::function<void()> Redrawn;
    // The vector overlay's axis while it is on: a redraw counts that axis
    // as used (its title and unit stay) and titles it when no curve does.
    struct VectorAxisUse {
        bool on = false;
        TVertAxis axis = TVertAxis::Left;
        std::string title;
    };
    std::function<VectorAxisUse()> VectorAxis;

    int Nch() const;
    int NumberOfCalItems() const { return cal_->NumberOfCalItems(); }
    const CalItemSource& CalItems() const { return *cal_; }

    // Physical values of samples i1..i2 of channel ich into dat[0..i2-i1];
    // returns how many are present. Raises RangeError outside the limits.
    unsigned StoreData(int ich, int i1, int i2, double* dat, std::size_t datSize) const;
    unsigned StoreData(int ich, int i1, int i2, std::vector<double>& dat) const {
        return StoreData(ich, i1, i2, dat.data(), dat.size());
    }

    int AddCurve(int n, const std::vector<double>& x, const std::vector<double>& y, float C0, float C1,
                 const std::string& Itm, const std::string& Scl) override;
    void OpenItemDialogOn(int ich) override;
    // AddCurve, then the item dialog on the new channel.
    void AddGraph(int n, const std::vector<double>& x, const std::vector<double>& y, float C0, float C1,
                  const std::string& Itm, const std::string& Scl);

    // Rebuilds every curve from the list; drops hidden added results.
    void ResetGraph();
    // Hides every added result and redraws (the remove-results command).
    void RemoveAddedResults();
    // Drops every added result (another burst is shown) and redraws.
    void DropAddedResults();
    // The time axis changed: factor = new / old sampling interval in the
    // display unit; calendar = the new calendar mode.
    void TimeAxisChanged(double factor, bool calendar);
    // The number of calculated items changed from oldCount to the source's
    // count; added results move with it.
    void CalItemCountChanged(int oldCount);

    // Copies the file channels of the time-series object into the list;
    // true when the layout equals the previous one (names, titles, units,
    // and varGridRows == Nch + Nch2 + 1).
    bool TakeFileChannels(int varGridRows);
    // Places the file channels on the two vertical axes by unit; returns
    // how many went to the left axis.
    int AssignDefaultAxes();
    // Empties the list and destroys every curve.
    void Clear();

    double TimeOfSample(int s) const;
    double x0_AddGraph() const { return x0AddGraph_; }

  private:
    void SetUpCurve(int k, TChannel& ch, int ich);

    core::SDFdata& sdf_;
    ChartSink& chart_;
    NoCalItems noCal_;
    const CalItemSource* cal_ = &noCal_;
    double x0AddGraph_ = 0;
    double timeFactAddGraph_ = 1;
};

} // namespace velmora
