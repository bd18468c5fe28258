#pragma once
// Window logic of the main chart without widgets: the time-axis window that
// scrolls a fixed width along the shown record, the mouse read-out's search
// for the nearest curve point, the calendar increment of the time axis, the
// enabling of the main window's commands from the loaded file.
#include "analysis/main/Channels.h"

#include <string>
#include <vector>

namespace velmora {

// Nearest whole number, a tie going to the even one.
long RoundHalfEven(double v);

// ---------------------------------------------------------------- time-axis window

// Widths and times are in the display time unit (days on a calendar axis).
struct TimeScroll {
    double X0 = 0;     // time origin: the shown data's start on a calendar axis, else 0
    double Xmin = 0;   // window start relative to X0
    double Xwidth = 0; // window width
    double Xinc = 0;   // scroll step; 0 while the record has no length
    double TL = 0;     // length of the shown record, (SampleSize - 1) × sampling interval
    // The scroll bar.
    int Min = 0, Max = 0, Position = 0;

    // A record without length cannot be scrolled (the step would be 0).
    bool Scrollable() const { return TL > 0; }
    // Resets the window after a redraw: origin, step = width / 10, start 0,
    // scroll bar at 0. With the window off the width is the whole record.
    void Reset(bool calendar, double displayedStart, bool windowOn);
    // The scroll bar moved to p (limited to Max): new window start.
    void ScrollTo(int p);
    double Lower() const { return X0 + Xmin; }
    double Upper() const { return X0 + Xmin + Xwidth; }

    enum class WidthResult { Applied, TooLong, NotPositive, NoRecord };
    // A typed width: applied (step = w / 5, scroll bar at 0) unless it is
    // longer than the record, not positive, or the record has no length;
    // then nothing changes.
    WidthResult ApplyWidth(double w);

  private:
    void SetBar();
};

// The message for a width longer than the record (lengthText: the record
// length as the width box shows it).
std::string WidthTooLongMessage(const std::string& lengthText);
extern const char* const WidthNotPositiveMessage;

// ---------------------------------------------------------------- read-out

// Linear or logarithmic mapping of one chart axis onto pixels.
struct PixelAxis {
    double Lower = 0, Upper = 1; // axis range
    double Origin = 0;           // pixel of Lower (left edge, or bottom edge when vertical)
    double Length = 1;           // pixels from Lower to Upper
    bool Vertical = false;       // pixels grow downwards
    bool Logarithmic = false;
    double ToPixel(double v) const;
    double FromPixel(double px) const;
};

struct PickResult {
    int Curve = -1;        // index into the curve list, -1 for none
    std::size_t Point = 0; // index of the point in the curve (a file channel's: its sample)
    int Px = 0, Py = 0;    // its pixel position
    double X = 0, Y = 0;   // its time and value
    bool Found() const { return Curve >= 0; }
};

// The first point, in curve order and then point order, of an active curve
// that lies within `tolerance` pixels of (mx, my) in both directions.
PickResult FindNearestPoint(const std::vector<TLineSeries>& curves, int count, const PixelAxis& x,
                            const PixelAxis& left, const PixelAxis& right, int mx, int my, int tolerance = 3);

// Sample index of a picked time: nearest whole number, halves away from zero.
int PickedSampleIndex(double x, bool calendar, double displayedStart, double samplingInterval);

// Status-bar text of a pick: "t=" x unit ", " title "=" y scale.
std::string ReadOutText(const std::string& xText, const std::string& timeUnit, const std::string& title,
                        const std::string& yText, const std::string& scale);

// Whether a picked channel opens the data editor: a channel of the file
// (0 <= ch < nch) and a sample index >= 0.
bool PickOpensDataEditor(int preCh, int preDataId, int nch);

// ---------------------------------------------------------------- calendar axis

enum class CalendarStep { None, Second, Minute, Hour, Day, Month, Year };
// The first of the letters s, n, h, d, m, y (in this order) found in the
// time format chooses the step.
CalendarStep CalendarStepOfFormat(const std::string& format);
// The step in days (a month 30, a year 365); 0 for None.
double CalendarStepDays(CalendarStep s);

// ---------------------------------------------------------------- commands

// What the enabling of the commands depends on.
struct LoadedFileState {
    bool Loaded = false;   // a file is shown
    int Iteration = 0;     // bursts
    bool FromFile = false; // the data came from a file (SDFfile set)
    int NumFile = 0;       // files opened together
    int NS = 0;            // samples per burst
    double DT = 0;         // sampling interval in SampInterUnit
    int SampInterUnit = 2;
};

// Enabled state of the file-dependent commands. Everything not listed here
// (the Open submenu, graph-format reading, exit, help) is always enabled.
struct CommandEnabling {
    bool CloseFile = false, SaveData = false, SaveTSD = false, Print = false, PrintPreview = false,
         SaveGraph = false, SaveGraphFormat = false, HeaderInfo = false;
    bool GraphMenu = false, DataMenu = false, AnalysisMenu = false, ToolMenu = false;
    bool ContAna = false, MultiFile = false, MonthlyAna = false;
    // Tool buttons print, save, search, header view, data editor, statistics,
    // spectrum, smoothing, item dialog, calculated items and vectors.
    bool FileButtons = false;
    bool ChartVisible = false;
};

// Length of one burst in days (NS × DT × days of the sampling unit).
long double BurstLengthDays(int NS, double DT, int SampInterUnit);
CommandEnabling EnablingFor(const LoadedFileState& s);

// ---------------------------------------------------------------- chart output

enum class ChartImageKind { Svg = 0, Bmp = 1, Png = 2 };
// The image file's name: `base` with the kind's extension in place of its own.
std::string ChartImageFileName(const std::string& base, ChartImageKind kind);
// The file a typed name asks for: a name ending in an image kind's
// extension (any case) is that kind under that very name; any other name
// takes the chosen filter's kind and its extension, and Renamed says the
// name written is not the one typed.
struct ChartImageTarget {
    std::string Path;
    ChartImageKind Kind = ChartImageKind::Svg;
    bool Renamed = false;
};
ChartImageTarget ChartImageTargetOf(const std::string& typed, ChartImageKind filterKind);
// The shown file's path without its extension (the proposed image name).
std::string PathWithoutExtension(const std::string& path);
// A graph-format file name with the extension ".gft".
std::string GraphFormatFileName(const std::string& chosen);

} // namespace velmora
