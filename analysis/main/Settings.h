#pragma once
// The three settings files of the main window: the program's ".ini"
// (window place, recent files, calculated-item table), the graph format
// ".gft" and the analysis parameters ".apf". Plain C++ over core::IniFile;
// every read takes the value in effect as its default unless a rule below
// names another.
#include "analysis/main/SeriesProperty.h"
#include "analysis/numerics/WaveProcessing.h"

#include <array>
#include <string>
#include <vector>

namespace core {
class IniFile;
}

namespace velmora {

using numerics::TWaveProcessing;

constexpr int MaxListedFiles = 20;

struct TScreenRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Fields of the calculated-item dialog that the settings file keeps. Row 0
// of StringGrid1 is the fixed header; every row has six cells (symbol, item,
// unit, A, B, formula).
struct CalItemsFields {
    std::vector<std::array<std::string, 6>> StringGrid1;
    int StringGrid2RowCount = 0; // rows of the variable grid: channels + header of the last layout
    std::string OpenDialog1Dir, SaveDialog1Dir;
    CalItemsFields();
};

struct TMainIniSettings {
    TScreenRect Window{0, 0, 900, 600};  // outer frame
    std::vector<std::string> ListedFile; // newest first, at most MaxListedFiles
    std::string EditGraphCount = "100";  // data editor's point count box
};

// Reads the ".ini" keys into the settings and the calculated-item fields;
// cal-item folders default to programDir.
void ReadMainIni(const core::IniFile& ini, TMainIniSettings& s, CalItemsFields& cal,
                 const std::string& programDir);
void WriteMainIni(core::IniFile& ini, const TMainIniSettings& s, const CalItemsFields& cal);
// Moves and shrinks a window so that it lies inside the desktop.
TScreenRect FitIntoDesktop(TScreenRect w, const TScreenRect& desktop);

// ---- graph format
struct TFontSpec {
    std::string Name = "Arial";
    int Size = 10;
    TColor Color = clBlack;
    bool operator==(const TFontSpec&) const = default;
};

struct TAxisFormat {
    TFontSpec TitleFont{"Arial", 12, clBlack};
    TFontSpec LabelsFont{"Arial", 10, clBlack};
    int TickLength = 4, TickWidth = 1; // pixels
    TColor TickColor = 0x808080;
    int TickInnerLength = 0, TickInnerWidth = 1;
    TColor TickInnerColor = 0x808080;
    int MinorTickCount = 3, MinorTickLength = 2, MinorTickWidth = 1;
    TColor MinorTickColor = 0x808080;
    bool operator==(const TAxisFormat&) const = default;
};

enum TLegendAlignment { laLeft = 0, laRight = 1, laTop = 2, laBottom = 3 };

struct TLegendFormat {
    bool Visible = true;
    bool CustomPosition = false;
    int Left = 0, Top = 0; // percent of the chart when CustomPosition
    int MaxNumRows = 0;
    int Alignment = laTop;
    TColor FontColor = clBlack;
    int FontSize = 10;
    bool FrameVisible = true;
    int FrameWidth = 1;
    TColor FrameColor = clBlack;
    bool ResizeChart = true;
    bool operator==(const TLegendFormat&) const = default;
};

// The chart's axis list order: bottom, top, left, right.
enum TAxisIndex { axBottom = 0, axTop = 1, axLeft = 2, axRight = 3 };

struct TGraphFormat {
    TFontSpec Title{"Arial", 14, clBlack};
    std::array<TAxisFormat, 4> Axes; // by TAxisIndex
    TLegendFormat Legend;
    bool operator==(const TGraphFormat&) const = default;
};

// Section names of the axes in axis-list order. Files already written pair
// them by position, so "LeftAxis" holds the bottom axis.
extern const std::array<const char*, 4> GftAxisSections;

void ReadGraphFormat(const core::IniFile& ini, TGraphFormat& g);
void WriteGraphFormat(core::IniFile& ini, const TGraphFormat& g);
void SetDefaultGraphFormat(TGraphFormat& g);

// ---- analysis parameters
enum TWaveRecord {
    wrStatistics = 0,   // statistics window
    wrMultiFile = 1,    // batch over files
    wrContAnaItem = 2,  // burst analysis, items
    wrContAnaVel = 3,   // burst analysis, velocity
    wrWaveMethod = 4,   // wave analysis, surface
    wrWaveVelMethod = 5 // wave analysis, velocity
};
extern const std::array<const char*, 6> WaveProcessSections;

struct TAnalysisParameters {
    std::array<TWaveProcessing, 6> Wave; // by TWaveRecord
    int MonthlyTickFontSize = 9;         // period statistics window's up-downs
    int MonthlyTitleFontSize = 12;
    bool MonthlyGrid = false;
    bool operator==(const TAnalysisParameters&) const = default;
};

void ReadAnalysisParameters(const core::IniFile& ini, TAnalysisParameters& p);
void WriteAnalysisParameters(core::IniFile& ini, const TAnalysisParameters& p);

} // namespace velmora
