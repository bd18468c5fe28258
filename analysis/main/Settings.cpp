/*
 * Saves program settings to an ini file through core::IniFile and loads them back: the window
 * place, the recent-file list, the calculated-item grid and its dialog folders, the graph format,
 * and the wave-processing and monthly analysis parameters. Each Read function mostly uses the
 * target's current values as defaults for absent or out-of-range keys, so the target should hold
 * its defaults first. Each Write function emits every key its Read counterpart looks up.
 */
#include "analysis/main/Settings.h"

#include "core/IniFile.h"

#include <algorithm>

namespace velmora {

// The index is also the index into TGraphFormat::Axes, so Axes[0] lives in the LeftAxis section;
// reordering the names would swap axes in files already written.
const std::array<const char*, 4> GftAxisSections = {"LeftAxis", "RightAxis", "TopAxis", "BottomAxis"};

// Wave[i] of TAnalysisParameters is stored in section i of this list, so the order decides where
// each dialog's settings land.
const std::array<const char*, 6> WaveProcessSections = {
    "FrmStatistics.WaveProcess", "FrmMultiFile.WaveProcess", "FrmContAna.WaveItemProcess",
    "FrmContAna.WaveVelProcess", "FrmWave.WaveMethod",       "FrmWave.WaveVelMethod"};

namespace {
const char* const kMain = "Main Form";
const char* const kFile = "File";
const char* const kEdit = "Edit";
const char* const kPath = "Path";
const char* const kCal = "Calculated Items";
// Column c + 1 of calculated-item row r is stored under kCalKeys[c] followed by r, so column 3 of
// row 2 uses the key A_2; column 0 is never stored.
const std::array<const char*, 5> kCalKeys = {"Name_", "Scale_", "A_", "B_", "Equation_"};

// A colour travels through the file as the int of its 0x00BBGGRR bits, and the cast back restores
// them.
TColor ReadColor(const core::IniFile& ini, const char* sec, const std::string& key, TColor def) {
    return static_cast<TColor>(ini.ReadInteger(sec, key, static_cast<int>(def)));
}
void WriteColor(core::IniFile& ini, const char* sec, const std::string& key, TColor c) {
    ini.WriteInteger(sec, key, static_cast<int>(c));
}
} // namespace

// Row 0 holds the column headings and row 1 one ready item, matching the two-row minimum
// ReadMainIni keeps.
CalItemsFields::CalItemsFields() {
    StringGrid1.resize(2);
    StringGrid1[0] = {"", "項目名", "単位", "A", "B", "計算式"};
    // The contents of a new row of the dialog's grid.
    StringGrid1[1] = {"V1", "名称 1", "", "1", "0", "ここに式を入力して下さい"};
}

// Window values and the edit count default to what s holds, the dialog folders to programDir; the
// recent-file list is rebuilt from scratch.
void ReadMainIni(const core::IniFile& ini, TMainIniSettings& s, CalItemsFields& cal,
                 const std::string& programDir) {
    s.Window.Left = ini.ReadInteger(kMain, "Left", s.Window.Left);
    s.Window.Top = ini.ReadInteger(kMain, "Top", s.Window.Top);
    s.Window.Width = ini.ReadInteger(kMain, "Widht", s.Window.Width); // spelled so in every file written
    s.Window.Height = ini.ReadInteger(kMain, "Height", s.Window.Height);

    int n = ini.ReadInteger(kFile, "Number of Listed Files", 0);
    // A negative count gives an empty list; a count above MaxListedFiles is cut to it.
    n = std::clamp(n, 0, MaxListedFiles);
    s.ListedFile.clear();
    for (int i = 0; i < n; ++i) {
        std::string f = ini.ReadString(kFile, "File " + std::to_string(i), "");
        // The list ends at the first empty entry: with a count of 5 and no File 2 key, only File 0
        // and File 1 are kept.
        if (f.empty()) break;
        s.ListedFile.push_back(std::move(f));
    }

    s.EditGraphCount = ini.ReadString(kEdit, "Number of data shown in the graph", s.EditGraphCount);
    cal.OpenDialog1Dir = ini.ReadString(kPath, "OpenDialog for Calculated Items", programDir);
    cal.SaveDialog1Dir = ini.ReadString(kPath, "SaveDialog for Calculated Items", programDir);

    // A missing count means one item. A count of 0 or less still yields 2 rows, 5 items yield 6
    // rows, and at most 999 item rows are made.
    const int items = ini.ReadInteger(kCal, "Number of Items", 1);
    // A corrupt count must not make a grid of millions of rows.
    const int rows = std::clamp(items + 1, 2, 1000);
    // Rows that survive the resize keep their cells, and each ReadString below falls back to the
    // current cell, so the constructor's default item fills row 1 when its keys are absent.
    cal.StringGrid1.resize(static_cast<std::size_t>(rows));
    for (int r = 1; r < rows; ++r) {
        auto& row = cal.StringGrid1[static_cast<std::size_t>(r)];
        // The first column is not stored but renumbered, so item r is always named V followed by
        // r.
        row[0] = "V" + std::to_string(r);
        for (std::size_t c = 0; c < kCalKeys.size(); ++c)
            row[c + 1] = ini.ReadString(kCal, kCalKeys[c] + std::to_string(r), row[c + 1]);
    }
}

void WriteMainIni(core::IniFile& ini, const TMainIniSettings& s, const CalItemsFields& cal) {
    ini.WriteInteger(kMain, "Left", s.Window.Left);
    ini.WriteInteger(kMain, "Top", s.Window.Top);
    ini.WriteInteger(kMain, "Widht", s.Window.Width);
    ini.WriteInteger(kMain, "Height", s.Window.Height);
    const int n = std::min<int>(static_cast<int>(s.ListedFile.size()), MaxListedFiles);
    ini.WriteInteger(kFile, "Number of Listed Files", n);
    for (int i = 0; i < n; ++i)
        ini.WriteString(kFile, "File " + std::to_string(i), s.ListedFile[static_cast<std::size_t>(i)]);
    ini.WriteString(kEdit, "Number of data shown in the graph", s.EditGraphCount);
    ini.WriteString(kPath, "OpenDialog for Calculated Items", cal.OpenDialog1Dir);
    ini.WriteString(kPath, "SaveDialog for Calculated Items", cal.SaveDialog1Dir);
    // Row 0 is the heading and is not written. With an empty grid the count is -1, no rows are
    // written, and ReadMainIni turns that into its two-row minimum.
    const int count = static_cast<int>(cal.StringGrid1.size()) - 1;
    ini.WriteInteger(kCal, "Number of Items", count);
    for (int r = 1; r <= count; ++r)
        for (std::size_t c = 0; c < kCalKeys.size(); ++c)
            ini.WriteString(kCal, kCalKeys[c] + std::to_string(r),
                            cal.StringGrid1[static_cast<std::size_t>(r)][c + 1]);
}

// The size is cut first so that d.Left + d.Width - w.Width never lies left of d.Left, which keeps
// the clamps below from conflicting. On a desktop at 0 of width 1920, a window of width 800 at
// Left 2500 moves to 1120, and one at Left -300 moves to 0.
TScreenRect FitIntoDesktop(TScreenRect w, const TScreenRect& d) {
    w.Width = std::min(w.Width, d.Width);
    w.Height = std::min(w.Height, d.Height);
    // A place beyond the right or bottom edge (a monitor that is gone) is
    // brought back as well as one beyond the left or top edge.
    w.Left = std::min(w.Left, d.Left + d.Width - w.Width);
    w.Top = std::min(w.Top, d.Top + d.Height - w.Height);
    w.Left = std::max(w.Left, d.Left);
    w.Top = std::max(w.Top, d.Top);
    return w;
}

// ---- graph format

namespace {
// A number of a format file within the range its dialog allows; any other
// (a damaged or hand-made file) leaves `current`: a count of two thousand
// million minor ticks would stop the program at its next repaint.
int ReadIntIn(const core::IniFile& ini, const char* sec, const std::string& key, int current, int lo,
              int hi) {
    const int v = ini.ReadInteger(sec, key, current);
    // Both bounds are inclusive: a MinorTickCount of 500 against a limit of 100 keeps the current
    // value.
    return v >= lo && v <= hi ? v : current;
}

constexpr int kMaxFontSize = 200;

void ReadFont(const core::IniFile& ini, const char* sec, const std::string& prefix, TFontSpec& f,
              int sizeDefault) {
    f.Name = ini.ReadString(sec, prefix + "Font Name", f.Name);
    // A missing or out-of-range size gives sizeDefault, not f's current size, so 14, 10 or 8
    // replace the sizes SetDefaultGraphFormat set.
    f.Size = ReadIntIn(ini, sec, prefix + "Font Size", sizeDefault, 1, kMaxFontSize);
    f.Color = ReadColor(ini, sec, prefix + "Font Color", f.Color);
}
void WriteFont(core::IniFile& ini, const char* sec, const std::string& prefix, const TFontSpec& f) {
    ini.WriteString(sec, prefix + "Font Name", f.Name);
    ini.WriteInteger(sec, prefix + "Font Size", f.Size);
    WriteColor(ini, sec, prefix + "Font Color", f.Color);
}
} // namespace

void ReadGraphFormat(const core::IniFile& ini, TGraphFormat& g) {
    ReadFont(ini, "Title", "", g.Title, 14);
    for (std::size_t i = 0; i < 4; ++i) {
        const char* sec = GftAxisSections[i];
        TAxisFormat& a = g.Axes[i];
        // The prefixes end in a blank, giving keys such as Title Font Name; the Title section uses
        // an empty prefix and plain Font Name.
        ReadFont(ini, sec, "Title ", a.TitleFont, 10);
        ReadFont(ini, sec, "Labels ", a.LabelsFont, 8);
        a.TickLength = ReadIntIn(ini, sec, "TickLength", a.TickLength, 0, 100);
        a.TickWidth = ReadIntIn(ini, sec, "TickWidth", a.TickWidth, 0, 100);
        a.TickColor = ReadColor(ini, sec, "TickColor", a.TickColor);
        a.TickInnerLength = ReadIntIn(ini, sec, "TickInnerLength", a.TickInnerLength, 0, 100);
        a.TickInnerWidth = ReadIntIn(ini, sec, "TickInnerWidth", a.TickInnerWidth, 0, 100);
        a.TickInnerColor = ReadColor(ini, sec, "TickInnerColor", a.TickInnerColor);
        a.MinorTickCount = ReadIntIn(ini, sec, "MinorTickCount", a.MinorTickCount, 0, 100);
        a.MinorTickLength = ReadIntIn(ini, sec, "MinorTickLength", a.MinorTickLength, 0, 100);
        a.MinorTickWidth = ReadIntIn(ini, sec, "MinorTickWidth", a.MinorTickWidth, 0, 100);
        a.MinorTickColor = ReadColor(ini, sec, "MinorTickColor", a.MinorTickColor);
    }
    const char* lg = "Legend";
    TLegendFormat& l = g.Legend;
    l.Visible = ini.ReadBool(lg, "Visible", l.Visible);
    // ResizeChart is neither read nor written; it is forced on each time.
    l.ResizeChart = true;
    l.CustomPosition = ini.ReadBool(lg, "CustomPosition", false);
    // Left, Top and MaxNumRows are read only for a custom position and otherwise keep their
    // values; a missing MaxNumRows reads as 0.
    if (l.CustomPosition) {
        l.Left = ReadIntIn(ini, lg, "Left", l.Left, 0, 100);
        l.Top = ReadIntIn(ini, lg, "Top", l.Top, 0, 100);
        l.MaxNumRows = ReadIntIn(ini, lg, "MaxNumRows", 0, 0, 999);
    }
    const int al = ini.ReadInteger(lg, "Alignment", laTop);
    // A missing key yields laTop; a value outside laLeft..laBottom keeps the current alignment.
    if (al >= laLeft && al <= laBottom) l.Alignment = al;
    l.FontColor = ReadColor(ini, lg, "Font Color", l.FontColor);
    l.FontSize = ReadIntIn(ini, lg, "Font Size", l.FontSize, 1, kMaxFontSize);
    l.FrameVisible = ini.ReadBool(lg, "Frame Visible", l.FrameVisible);
    l.FrameWidth = ReadIntIn(ini, lg, "Frame Width", l.FrameWidth, 0, 20);
    l.FrameColor = ReadColor(ini, lg, "Frame Color", l.FrameColor);
}

// Values are written unchecked, and Left, Top and MaxNumRows are written even when CustomPosition
// is off.
void WriteGraphFormat(core::IniFile& ini, const TGraphFormat& g) {
    WriteFont(ini, "Title", "", g.Title);
    for (std::size_t i = 0; i < 4; ++i) {
        const char* sec = GftAxisSections[i];
        const TAxisFormat& a = g.Axes[i];
        WriteFont(ini, sec, "Title ", a.TitleFont);
        WriteFont(ini, sec, "Labels ", a.LabelsFont);
        ini.WriteInteger(sec, "TickLength", a.TickLength);
        ini.WriteInteger(sec, "TickWidth", a.TickWidth);
        WriteColor(ini, sec, "TickColor", a.TickColor);
        ini.WriteInteger(sec, "TickInnerLength", a.TickInnerLength);
        ini.WriteInteger(sec, "TickInnerWidth", a.TickInnerWidth);
        WriteColor(ini, sec, "TickInnerColor", a.TickInnerColor);
        ini.WriteInteger(sec, "MinorTickCount", a.MinorTickCount);
        ini.WriteInteger(sec, "MinorTickLength", a.MinorTickLength);
        ini.WriteInteger(sec, "MinorTickWidth", a.MinorTickWidth);
        WriteColor(ini, sec, "MinorTickColor", a.MinorTickColor);
    }
    const char* lg = "Legend";
    const TLegendFormat& l = g.Legend;
    ini.WriteBool(lg, "Visible", l.Visible);
    ini.WriteBool(lg, "CustomPosition", l.CustomPosition);
    ini.WriteInteger(lg, "Left", l.Left);
    ini.WriteInteger(lg, "Top", l.Top);
    ini.WriteInteger(lg, "MaxNumRows", l.MaxNumRows);
    ini.WriteInteger(lg, "Alignment", l.Alignment);
    WriteColor(ini, lg, "Font Color", l.FontColor);
    ini.WriteInteger(lg, "Font Size", l.FontSize);
    ini.WriteBool(lg, "Frame Visible", l.FrameVisible);
    ini.WriteInteger(lg, "Frame Width", l.FrameWidth);
    WriteColor(ini, lg, "Frame Color", l.FrameColor);
}

// Only these fields change; colours, ticks, title font name, legend visibility and frame keep what
// g holds.
void SetDefaultGraphFormat(TGraphFormat& g) {
    g.Title.Size = 14;
    for (TAxisFormat& a : g.Axes) {
        a.TitleFont.Size = 12;
        a.LabelsFont.Size = 10;
        a.LabelsFont.Name = "Arial";
    }
    g.Legend.CustomPosition = false;
    g.Legend.Alignment = laTop;
    g.Legend.FontSize = 10;
    g.Legend.ResizeChart = true;
}

// ---- analysis parameters

void ReadAnalysisParameters(const core::IniFile& ini, TAnalysisParameters& p) {
    for (std::size_t i = 0; i < WaveProcessSections.size(); ++i) {
        const char* sec = WaveProcessSections[i];
        TWaveProcessing& w = p.Wave[i];
        w.ZeroUp = ini.ReadBool(sec, "ZeroUp", w.ZeroUp);
        const int sort = ini.ReadInteger(sec, "SortItem", w.SortItem);
        // The bound matches std::uint8_t, so a stored 300 keeps the current value instead of
        // wrapping to 44.
        if (sort >= 0 && sort <= 255) w.SortItem = static_cast<std::uint8_t>(sort);
        w.SetZeroLevel = ini.ReadBool(sec, "SetZeroLevel", w.SetZeroLevel);
        const int kind = ini.ReadInteger(sec, "PeakKind", w.PeakKind);
        if (kind >= 0 && kind <= 255) w.PeakKind = static_cast<std::uint8_t>(kind);
        w.ZeroLevel = ini.ReadFloat(sec, "ZeroLevel", w.ZeroLevel);
        w.HmaxOption = ini.ReadBool(sec, "HmaxOption", w.HmaxOption);
    }
    const char* m = "FrmMothlyAna"; // spelled so in every file written
    p.MonthlyTickFontSize = ReadIntIn(ini, m, "Tick Font Size", p.MonthlyTickFontSize, 1, kMaxFontSize);
    p.MonthlyTitleFontSize = ReadIntIn(ini, m, "Title Font Size", p.MonthlyTitleFontSize, 1, kMaxFontSize);
    p.MonthlyGrid = ini.ReadBool(m, "Grid", p.MonthlyGrid);
}

void WriteAnalysisParameters(core::IniFile& ini, const TAnalysisParameters& p) {
    for (std::size_t i = 0; i < WaveProcessSections.size(); ++i) {
        const char* sec = WaveProcessSections[i];
        const TWaveProcessing& w = p.Wave[i];
        ini.WriteBool(sec, "ZeroUp", w.ZeroUp);
        ini.WriteInteger(sec, "SortItem", w.SortItem);
        ini.WriteBool(sec, "SetZeroLevel", w.SetZeroLevel);
        ini.WriteInteger(sec, "PeakKind", w.PeakKind);
        ini.WriteFloat(sec, "ZeroLevel", w.ZeroLevel);
        ini.WriteBool(sec, "HmaxOption", w.HmaxOption);
    }
    const char* m = "FrmMothlyAna";
    ini.WriteInteger(m, "Tick Font Size", p.MonthlyTickFontSize);
    ini.WriteInteger(m, "Title Font Size", p.MonthlyTitleFontSize);
    ini.WriteBool(m, "Grid", p.MonthlyGrid);
}

} // namespace velmora
