/*
 * Turns the header, data and sensor text files of two velocimeter exports into SDF bursts. For
 * VectorImporter, LoadHeader reads the header and refuses one that does not describe the .dat and
 * .sen files. SetSDFHeader rechecks the columns the chosen options need, lays out the channels and
 * reserves memory. Convert stores each data line at its sample number and, when a burst's last
 * sample arrives, averages the sensor temperatures over that burst's time window, then writes the
 * burst. VectrinoImporter follows the same LoadHeader, SetSDFHeader, Convert order for one burst
 * of checked items. Column numbers come from the header block that DescriptionLine finds.
 */
#include "editor/importers/Nortek/NortekConvert.h"

#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/TimeUnits.h"
#include "editor/importers/TextSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <utility>

namespace nortek {

namespace {

bool Has(const std::string& line, const char* text) {
    return line.find(text) != std::string::npos;
}

// The column is the first two characters of a description line, counted from 1, so "12 Velocity"
// gives 11. A start that is not a number reads as 0, and that, like any number below 1, raises
// RangeError.
int ColumnOf(const std::string& line) {
    const int c = core::StrToIntDef(line.substr(0, std::min<std::size_t>(2, line.size())), 0) - 1;
    if (c < 0 || c > 255) throw core::RangeError("列番号 " + std::to_string(c + 1) + " は範囲外です。");
    return c;
}

// Returns lines.size() when no line holds text; an empty text matches the first line.
std::size_t FirstLineWith(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t k = 0;
    while (k < lines.size() && lines[k].find(text) == std::string::npos)
        ++k;
    return k;
}

// Bounds-checked, so a line with too few fields raises RangeError, which Convert catches per line,
// instead of reading past the fields.
const std::string& Field(const std::vector<std::string>& f, int col) {
    if (col < 0 || static_cast<std::size_t>(col) >= f.size())
        throw core::RangeError("列 " + std::to_string(col + 1) + " がありません。");
    return f[static_cast<std::size_t>(col)];
}

// Resets only the Nch per-sample channels to ErrCode, so samples a burst never receives stay
// missing; the per-burst values in DataInt2 are set explicitly before each write.
void FillMissing(core::SDFdata& sdf) {
    for (int c = 0; c < sdf.Nch; ++c)
        std::fill(sdf.DataInt[static_cast<std::size_t>(c)].begin(),
                  sdf.DataInt[static_cast<std::size_t>(c)].end(), core::ErrCode);
}

// Every channel here has offset B of 0, so a value is stored through its scale A alone.
void SetChannel(core::SDFdata& sdf, int c, const std::string& item, const std::string& unit, float a) {
    sdf.ChItem[static_cast<std::size_t>(c)] = item;
    sdf.ChScale[static_cast<std::size_t>(c)] = unit;
    sdf.A[static_cast<std::size_t>(c)] = a;
    sdf.B[static_cast<std::size_t>(c)] = 0;
}

int16_t Raw(core::SDFdata& sdf, int c, long double v) {
    return core::ToRawSample(v, sdf.A[static_cast<std::size_t>(c)], sdf.B[static_cast<std::size_t>(c)]);
}

// More complete bursts than the header's estimate: the header says so.
void AnnounceCompleteBursts(int bursts, core::SDFdata& sdf) {
    // Only ever raises the count: fewer bursts than the header announced leave the header as
    // written.
    if (bursts <= sdf.Iteration) return;
    // Iteration is a 16-bit field of the SDF header, hence the limit.
    if (bursts > INT16_MAX) throw core::RangeError("バースト数がSDFファイルの上限を超えました。");
    sdf.Iteration = static_cast<int16_t>(bursts);
    // The header file is rewritten so that it announces the bursts already written to the output.
    if (!sdf.SaveSDFHeader(sdf.SaveFileName)) throw core::FileError(sdf.HeaderWriteFailure(sdf.SaveFileName));
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

// The line names a file with the extension ext (".dat"), in any case.
bool NamesFileWithExt(const std::string& line, const std::string& ext) {
    const std::string l = core::UpperCase(line), e = core::UpperCase(ext);
    // An occurrence counts only when a name character precedes it and none follows. In "ABC.DAT,"
    // the ".DAT" matches, but ".DATA" or a ".DAT" at the start of the line do not.
    for (std::size_t p = l.find(e); p != std::string::npos; p = l.find(e, p + 1)) {
        const std::size_t end = p + e.size();
        if (p > 0 && IsNameChar(l[p - 1]) && (end == l.size() || !IsNameChar(l[end]))) return true;
    }
    return false;
}

} // namespace

// First tries the exact file name. Failing that, it takes the first line naming any file with the
// same extension, so a header still matches a data file whose base name differs. An empty fileName
// yields 0. An extension shorter than two characters yields lines.size(), which callers treat as
// not found.
std::size_t DescriptionLine(const std::vector<std::string>& lines, const std::string& fileName) {
    const std::size_t named = FirstLineWith(lines, fileName);
    if (named < lines.size() || fileName.empty()) return named;
    const std::string ext = core::ExtractFileExt(fileName);
    if (ext.size() < 2) return lines.size();
    std::size_t k = 0;
    while (k < lines.size() && !NamesFileWithExt(lines[k], ext))
        ++k;
    return k;
}

DataColumns FindDataColumns(const std::vector<std::string>& lines, const std::string& datName) {
    DataColumns d;
    // Scans from the line after the description up to the first "Pressure" line. A later line with
    // the same label overrides an earlier one, and labels never seen keep DataColumns' initial
    // values.
    for (std::size_t k = DescriptionLine(lines, datName) + 1; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        static const char* const kBeams[] = {"Beam1", "Beam2", "Beam3"};
        if (Has(l, "Burst counter")) d.Burst = ColumnOf(l);
        if (Has(l, "Ensemble counter")) d.Ensemble = ColumnOf(l);
        for (int b = 0; b < 3; ++b) {
            const std::string beam = std::string("(") + kBeams[b] + ")";
            // Velocity lines match on "Velocity" plus the beam name anywhere in the line, while
            // amplitude, SNR and correlation need the exact "Name (BeamN)" text.
            if (Has(l, "Velocity") && Has(l, kBeams[b])) d.Vel[static_cast<std::size_t>(b)] = ColumnOf(l);
            if (Has(l, ("Amplitude " + beam).c_str())) d.Amp[static_cast<std::size_t>(b)] = ColumnOf(l);
            if (Has(l, ("SNR " + beam).c_str())) d.SNR[static_cast<std::size_t>(b)] = ColumnOf(l);
            if (Has(l, ("Correlation " + beam).c_str())) d.Corr[static_cast<std::size_t>(b)] = ColumnOf(l);
        }
        // Pressure ends the scan, so lines after it are never examined for columns.
        if (Has(l, "Pressure")) {
            d.Pressure = ColumnOf(l);
            break;
        }
    }
    return d;
}

SensorColumns FindSensorColumns(const std::vector<std::string>& lines, const std::string& senName) {
    SensorColumns s;
    // Labels are matched as substrings, so one line may set several fields; the Temperature line
    // ends the scan.
    for (std::size_t k = DescriptionLine(lines, senName) + 1; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        if (Has(l, "Month")) s.Month = ColumnOf(l);
        if (Has(l, "Day")) s.Day = ColumnOf(l);
        if (Has(l, "Year")) s.Year = ColumnOf(l);
        if (Has(l, "Hour")) s.Hour = ColumnOf(l);
        if (Has(l, "Minute")) s.Minute = ColumnOf(l);
        if (Has(l, "Second")) s.Second = ColumnOf(l);
        if (Has(l, "Temperature")) {
            s.Temperature = ColumnOf(l);
            break;
        }
    }
    return s;
}

void ReadVectorUnits(const std::vector<std::string>& lines, const std::string& datName, std::string& velUnit,
                     std::string& presUnit) {
    auto unit = [](std::string l) {
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
        // From position 40 to the character before the closing parenthesis.
        return l.size() > 40 ? l.substr(39, l.size() - 40) : std::string();
    };
    // Unlike the column finders, this starts at the description line itself and runs to the end of
    // the header, so the last Velocity or Pressure line found sets the unit.
    for (std::size_t k = DescriptionLine(lines, datName); k < lines.size(); ++k) {
        if (Has(lines[k], "Velocity")) velUnit = unit(lines[k]);
        if (Has(lines[k], "Pressure")) presUnit = unit(lines[k]);
    }
}

namespace {

// The refusal of a header that does not describe `file`: what it lacks
// ("列の説明", "列「Pressure」の説明"), naming the header and the file.
[[noreturn]] void NotDescribed(const std::string& what, const std::string& hdr, const std::string& file) {
    // The file kind in the message is chosen by extension, case-insensitively: ".sen" counts as
    // the sensor file and anything else as the data file.
    const std::string kind =
        core::UpperCase(core::ExtractFileExt(file)) == ".SEN" ? "センサーファイル" : "データファイル";
    throw core::FormatError("ヘッダファイルに" + kind + "の" + what +
                            "がありません。変換できません。\nヘッダファイル: " + hdr + "\n" + kind + ": " +
                            file);
}

void Require(int column, const char* name, const std::string& hdr, const std::string& file) {
    // A negative column means its label was never found in the description.
    if (column < 0) NotDescribed(std::string("列「") + name + "」の説明", hdr, file);
}

} // namespace

// With o null, only the columns every conversion uses are required: the ensemble counter, three
// velocities, pressure and all seven sensor columns. Options add amplitude, SNR and correlation.
// Correlation is also required when only the threshold is on, because StoreSample reads it to
// judge velocities.
VectorColumns FindVectorColumns(const std::vector<std::string>& lines, const std::string& hdr,
                                const std::string& dat, const std::string& sen, const VectorOptions* o) {
    // The header is searched for the bare file names, not the full paths.
    const std::string datName = core::ExtractFileName(dat), senName = core::ExtractFileName(sen);
    // Without the description every column would read the first field.
    if (DescriptionLine(lines, datName) >= lines.size()) NotDescribed("列の説明", hdr, dat);
    if (DescriptionLine(lines, senName) >= lines.size()) NotDescribed("列の説明", hdr, sen);
    VectorColumns c;
    c.Data = FindDataColumns(lines, datName);
    c.Sensor = FindSensorColumns(lines, senName);
    ReadVectorUnits(lines, datName, c.VelUnit, c.PresUnit);
    const DataColumns& d = c.Data;
    Require(d.Ensemble, "Ensemble counter", hdr, dat);
    static const char* const kVel[3] = {"Velocity (Beam1)", "Velocity (Beam2)", "Velocity (Beam3)"};
    static const char* const kAmp[3] = {"Amplitude (Beam1)", "Amplitude (Beam2)", "Amplitude (Beam3)"};
    static const char* const kSNR[3] = {"SNR (Beam1)", "SNR (Beam2)", "SNR (Beam3)"};
    static const char* const kCorr[3] = {"Correlation (Beam1)", "Correlation (Beam2)", "Correlation (Beam3)"};
    for (std::size_t k = 0; k < 3; ++k)
        Require(d.Vel[k], kVel[k], hdr, dat);
    Require(d.Pressure, "Pressure", hdr, dat);
    // Without options the loop does not run at all.
    for (std::size_t k = 0; o && k < 3; ++k) {
        if (o->SignalStrength) Require(d.Amp[k], kAmp[k], hdr, dat);
        if (o->SNR) Require(d.SNR[k], kSNR[k], hdr, dat);
        if (o->Corr || o->CorrThresholdOn) Require(d.Corr[k], kCorr[k], hdr, dat);
    }
    const SensorColumns& t = c.Sensor;
    const std::pair<int, const char*> sensor[] = {{t.Month, "Month"},
                                                  {t.Day, "Day"},
                                                  {t.Year, "Year"},
                                                  {t.Hour, "Hour"},
                                                  {t.Minute, "Minute"},
                                                  {t.Second, "Second"},
                                                  {t.Temperature, "Temperature"}};
    for (const auto& [column, name] : sensor)
        Require(column, name, hdr, sen);
    return c;
}

void VectorImporter::LoadHeader(const std::string& FL) {
    // The CoordSys passed in is kept when the header names no known system.
    header_ = ReadVectorHeader(FL, CoordSys);
    // A header that does not describe the files beside it is refused before
    // the form is filled in; the columns the options add are checked at "次へ".
    columns_ = FindVectorColumns(ReadTextLines(FL), FL, core::ChangeFileExt(FL, ".dat"),
                                 core::ChangeFileExt(FL, ".sen"), nullptr);
    CoordSys = header_.CoordSys;
    // Options are reset on every header before memo, rotation and threshold are taken from it, so
    // choices made for an earlier file do not carry over.
    Options = {};
    Options.Memo = header_.Memo;
    Options.TransVel = header_.TransVel;
    Options.CorrThreshold = header_.CorrThreshold;
    SetFLSource(FL);
}

// The channel order must match StoreSample: three velocities, pressure, then the amplitude, SNR
// and correlation groups, each only when chosen. Temperature and the optional bed distance follow
// as per-burst values at indexes Nch and Nch+1, where Convert stores them.
void VectorImporter::SetSDFHeader() {
    const VectorHeader& h = header_;
    const int ns = core::StrToInt(h.NS);
    if (ns <= 0)
        throw core::FormatError("1バーストのサンプル数 '" + core::PrintableCp932(h.NS) +
                                "' は 0 以下です。変換できません。");
    // Iteration is stored as a 16-bit value, so counts outside 1 to INT16_MAX are refused.
    if (h.Iteration < 1 || h.Iteration > INT16_MAX)
        throw core::RangeError("バースト数 " + std::to_string(h.Iteration) +
                               " はSDFファイルに記録できません。");
    // Each sample of a burst is a line of the data file: a burst longer
    // than the file could hold is a damaged header, not a reason to set
    // aside its memory.
    const std::string dat = DataSource();
    std::error_code ec;
    const auto datBytes = std::filesystem::file_size(dat, ec);
    // When the size cannot be read, the check is skipped and the file is left to be opened in
    // Convert.
    if (!ec) importers::CheckSamplesAgainstSource(ns, static_cast<long long>(datBytes), dat);
    // This check is repeated with the options, so a column an option needs but the header lacks is
    // refused before memory is reserved.
    columns_ = FindVectorColumns(ReadTextLines(FLSource()), FLSource(), dat, SensorSource(), &Options);
    const std::string& velUnit = columns_.VelUnit;
    const std::string& presUnit = columns_.PresUnit;

    sdf_.Comment = Options.Memo;
    sdf_.StartTime = h.StartTime;
    sdf_.NS = ns;
    sdf_.Iteration = static_cast<int16_t>(h.Iteration);
    const TInterval dt = SamplingInterval(h.SampFreq);
    sdf_.DT = dt.Value;
    sdf_.SampInterUnit = dt.Unit;
    const TInterval bi = VectorBurstInterval(h.BurstInterval);
    sdf_.BurstInterval = bi.Value;
    sdf_.BurstInterUnit = bi.Unit;
    // The row is picked by CoordSys in enum order (Beam, XYZ, ENU) and names the three velocity
    // channels.
    static const char* const kVel[3][3] = {
        {"Vel_Beam1", "Vel_Beam2", "Vel_Beam3"}, {"Vel_x", "Vel_y", "Vel_z"}, {"Veast", "Vnorth", "Vup"}};
    const int cs = static_cast<int>(CoordSys);
    int c = 0;
    for (int k = 0; k < 3; ++k)
        SetChannel(sdf_, c++, kVel[cs][k], velUnit, 0.001f);
    SetChannel(sdf_, c++, "Pressure", presUnit, 0.002f);
    for (int k = 1; Options.SignalStrength && k <= 3; ++k)
        SetChannel(sdf_, c++, "Amp_Beam" + std::to_string(k), "counts", 1);
    for (int k = 1; Options.SNR && k <= 3; ++k)
        SetChannel(sdf_, c++, "SNR_Beam" + std::to_string(k), "dB", 0.1f);
    for (int k = 1; Options.Corr && k <= 3; ++k)
        SetChannel(sdf_, c++, "Corr_Beam" + std::to_string(k), "%", 1);
    // Nch is set before Temp so that it counts only per-sample channels, while c keeps running
    // into the per-burst ones.
    sdf_.Nch = static_cast<int16_t>(c);
    SetChannel(sdf_, c++, "Temp", "deg C", 0.01f);
    // Bed distance needs both the option and a probe-check file named by the header.
    const bool bed = Options.BottomDist && !h.FLpck.empty();
    if (bed) SetChannel(sdf_, c++, "Distance to bed", "mm", 0.1f);
    sdf_.Nch2 = static_cast<int16_t>(bed ? 2 : 1);
    // Raises before anything is written when a burst exceeds the block size.
    sdf_.ReserveMemArea();
}

// Fills sample j of every per-sample channel from one data line; a is the declination in radians.
// It returns true when a field at or past missingFrom was needed, so the caller keeps the line as
// doubtful.
bool VectorImporter::StoreSample(const std::vector<std::string>& f, int j, long double a, int missingFrom) {
    const DataColumns& dc = columns_.Data;
    const long double missing = core::MissingValue;
    // A field that may have been cut is NaN, and so is every sample it enters.
    bool doubtful = false;
    const auto number = [&](int col, bool integer) -> long double {
        // A field that may have been cut is not parsed; NaN marks it as unknown for the rest of
        // the method.
        if (col >= missingFrom) {
            doubtful = true;
            return std::numeric_limits<long double>::quiet_NaN();
        }
        return integer ? core::StrToInt(Field(f, col)) : core::StrToFloat(Field(f, col));
    };
    long double v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = number(dc.Vel[static_cast<std::size_t>(k)], false);
    const long double p = number(dc.Pressure, false);
    long double amp[3] = {}, snr[3] = {}, corr[3] = {};
    for (int k = 0; k < 3; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (Options.SignalStrength) amp[k] = number(dc.Amp[kk], true);
        if (Options.SNR) snr[k] = number(dc.SNR[kk], false);
        if (Options.Corr || Options.CorrThresholdOn) corr[k] = number(dc.Corr[kk], true);
    }
    if (Options.CorrThresholdOn) {
        // An unknown correlation passes no velocity.
        const auto low = [&](int k) { return !(corr[k] >= Options.CorrThreshold); };
        // In ENU one low beam sets all three velocities missing; otherwise only the velocity with
        // the same index is cleared.
        if (CoordSys == TCoordSys::ENU) {
            if (low(0) || low(1) || low(2)) v[0] = v[1] = v[2] = missing;
        } else {
            for (int k = 0; k < 3; ++k)
                if (low(k)) v[k] = missing;
        }
    }
    // A turn needs both components.
    if (Options.TransVel && (std::isnan(v[0]) || std::isnan(v[1]))) v[0] = v[1] = missing;
    // Rotates by angle a: e = x cos a − y sin a, n = y cos a + x sin a, so an angle of 90° turns
    // (1, 0) into (0, 1). Missing values are at or above MissingValueLimit and skip the turn, and
    // v[2] is never rotated.
    if (Options.TransVel && v[0] < core::MissingValueLimit && v[1] < core::MissingValueLimit) {
        const long double e = v[0] * std::cos(a) - v[1] * std::sin(a);
        const long double n = v[1] * std::cos(a) + v[0] * std::sin(a);
        v[0] = e;
        v[1] = n;
    }
    const auto raw = [&](int c, long double x) { return std::isnan(x) ? core::ErrCode : Raw(sdf_, c, x); };
    // At most 3 + 1 + 3 + 3 + 3 = 13 channels.
    int16_t s[13];
    int c = 0;
    for (int k = 0; k < 3; ++k, ++c)
        s[c] = v[k] >= core::MissingValueLimit ? core::ErrCode : raw(c, v[k]);
    s[c] = raw(c, p);
    ++c;
    for (int k = 0; Options.SignalStrength && k < 3; ++k, ++c)
        s[c] = raw(c, amp[k]);
    for (int k = 0; Options.SNR && k < 3; ++k, ++c)
        s[c] = raw(c, snr[k]);
    for (int k = 0; Options.Corr && k < 3; ++k, ++c)
        s[c] = raw(c, corr[k]);
    // Values are written only after every field has parsed, so a parse error leaves sample j as
    // FillMissing left it.
    for (int k = 0; k < c; ++k)
        sdf_.DataInt[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = s[k];
    return doubtful;
}

// Data lines are placed by their sample number, not by their order. The burst buffer is written
// and reset only when sample number ns is read, so lines are gathered into the current burst until
// that happens.
void VectorImporter::Convert(importers::BurstWriter& w, importers::ImportOutcome& out) {
    const std::string dat = DataSource();
    const std::string sen = SensorSource();
    const DataColumns& dc = columns_.Data;
    const SensorColumns& sc = columns_.Sensor;
    std::ifstream datIn(dat, std::ios::binary), senIn(sen, std::ios::binary);
    if (!datIn) throw core::FileError("ファイルを開けません: " + dat);
    if (!senIn) throw core::FileError("ファイルを開けません: " + sen);
    core::TextLineReader senLines(senIn);
    const bool bed = sdf_.Nch2 > 1;
    const std::vector<double> dist =
        bed ? ReadBedDistance(header_.FLpck, Options.MinDist) : std::vector<double>{};
    // Declination is used only with rotation; without a source the angle is 0.
    const double decli = Options.TransVel && Declination ? Declination() : 0.0;
    const long double a = decli * std::numbers::pi_v<long double> / 180;
    const int ns = sdf_.NS;
    FillMissing(sdf_);

    // Lines are counted in the file they belong to; an error is told at the
    // line being read (a sensor line while a burst's window is read).
    int datLine = 0, senLine = 0;
    const std::string* errorFile = &dat;
    int errorLine = 0;
    // The sensor line that ended a burst's window belongs to the next ones.
    std::string senPending;
    bool senHeld = false;
    // Hands back a held line first, so a sensor line beyond one burst's window is reconsidered for
    // the next burst. Errors are then located in the sensor file.
    const auto nextSensorLine = [&](std::string& sl) {
        errorFile = &sen;
        if (senHeld) {
            senHeld = false;
            sl = senPending;
            errorLine = senLine;
            return true;
        }
        if (!senLines.Next(sl)) return false;
        errorLine = ++senLine;
        return true;
    };
    std::string line;
    core::TextLineReader datLines(datIn);
    while (datLines.Next(line)) {
        errorFile = &dat;
        errorLine = ++datLine;
        try {
            if (datLines.TooLong()) throw core::FormatError(core::TooLongLineText(datLine));
            const auto f = SplitFields(line);
            if (f.empty()) continue;
            // A last value that may have been cut is stored missing; a line
            // cut inside its sample number is left out.
            const int missingFrom = datLines.LastDoubtful() ? static_cast<int>(f.size()) - 1 : INT32_MAX;
            // A cut sample number cannot place the line, so reading stops and the cut is reported
            // instead of raising an error.
            if (dc.Ensemble >= missingFrom) {
                out.cutValue = importers::LastValueText(line);
                out.cutLine = datLine;
                break;
            }
            // Sample numbers in the file start at 1.
            const int j = core::StrToInt(Field(f, dc.Ensemble)) - 1;
            if (j < 0 || j >= ns) throw core::RangeError("サンプル番号が範囲外です。");
            w.ShowProgress(importers::BurstPercent(w.Burst() + 1, sdf_.Iteration));
            if (StoreSample(f, j, a, missingFrom)) importers::KeepDoubtfulValue(line, datLine, out);
            if (j != ns - 1) continue;

            // The burst is complete: its mean temperature over the window.
            const int burst = w.Burst();
            // The window starts at StartTime plus burst × interval, converted to days. With an
            // interval of 600 s, burst 2 starts 1200 s after the start; t1 adds the ns sampling
            // intervals of the burst.
            const long double t0 = sdf_.StartTime + static_cast<long double>(sdf_.BurstInterval) *
                                                        core::TimeUnitAt(sdf_.BurstInterUnit).days * burst;
            const long double t1 =
                t0 + static_cast<long double>(sdf_.DT) * core::TimeUnitAt(sdf_.SampInterUnit).days * ns;
            long double sum = 0;
            int count = 0;
            std::string sl;
            while (nextSensorLine(sl)) {
                const auto g = SplitFields(sl);
                if (g.empty()) continue;
                // Fractional seconds are parsed, then cut to whole seconds for the timestamp.
                const long double sec = core::StrToFloat(Field(g, sc.Second));
                const core::TDateTime t = core::EncodeDateTime(
                    core::StrToInt(Field(g, sc.Year)), core::StrToInt(Field(g, sc.Month)),
                    core::StrToInt(Field(g, sc.Day)), core::StrToInt(Field(g, sc.Hour)),
                    core::StrToInt(Field(g, sc.Minute)), static_cast<int>(sec));
                // Times are in days, so the 1e-9 tolerance is about 86 µs. A line after the window
                // is held and ends the search, while lines before it are passed over for good.
                if (t > t1 + 1e-9) {
                    senPending = sl;
                    senHeld = true;
                    break;
                }
                if (t >= t0 - 1e-9) {
                    sum += core::StrToFloat(Field(g, sc.Temperature));
                    ++count;
                }
            }
            errorFile = &dat;
            errorLine = datLine;
            // The error is located at the data line that closed the burst, not at a sensor line.
            if (count == 0) throw core::RangeError("この時間帯のセンサー記録がありません。");
            const int nch = sdf_.Nch;
            sdf_.DataInt2[0] = Raw(sdf_, nch, sum / count);
            if (bed) {
                // Burst b takes probe-check profile 2b, so burst 3 uses entry 6.
                const auto at = static_cast<std::size_t>(2 * burst);
                if (at >= dist.size()) throw core::RangeError("このバーストのプローブチェックがありません。");
                // A distance of 0 is FindBedPeak's "no bed found" and is stored as missing.
                sdf_.DataInt2[1] = dist[at] == 0 ? core::ErrCode : Raw(sdf_, nch + 1, dist[at]);
            }
            w.WriteBurst();
            // Cleared only after the write, so the next burst starts with every sample missing.
            FillMissing(sdf_);
            if (w.Cancelled()) {
                out.cancelled = true;
                break;
            }
        } catch (const core::FileError&) {
            throw; // the output could not be written: none of it is kept
        } catch (const core::Error&) {
            // The bursts completed before this line are kept, and the header
            // announces them (more than the estimate too); the error, raised
            // to the importer, is told once with what was written.
            AnnounceCompleteBursts(w.Burst(), sdf_);
            throw core::FormatError(*errorFile + "の" + std::to_string(errorLine) +
                                    "行\nのデータ変換でエラーが発生しました。\n変換を中止します。");
        }
    }
    // Also reached when a cut sample number or a cancel breaks the loop.
    out.sourceEnded = true;
    AnnounceCompleteBursts(w.Burst(), sdf_);
}

namespace {

// The lines of a data file of a sample each, as bursts of `ns` samples.
importers::SourceScan ScanSampleLines(const std::string& dat, int ns) {
    // Long lines are left out, and the remaining lines are counted as bursts of ns samples.
    const importers::TextSource::Rest rest = importers::TextSource::LeavingOutLongLines(dat).RestOfText();
    return importers::ScanOfSamples(rest.whole, ns, rest.cutValue, rest.cutLine, true);
}

} // namespace

std::optional<importers::SourceScan> VectorImporter::ScanSource() const {
    return ScanSampleLines(DataSource(), sdf_.NS);
}

float VectrinoScale(const std::string& text) {
    // The text is tested in this order, so "Velx(m/s)" gives 0.001 and an item whose text holds
    // "SNR" gives 0.1.
    if (Has(text, "m/s")) return 0.001f;
    if (Has(text, "SNR")) return 0.1f;
    return 1; // amplitudes, correlations and anything else
}

void VectrinoImporter::LoadHeader(const std::string& FL) {
    header_ = ReadVectrinoHeader(FL);
    // Merging keeps the user's marks when a new header lists the same items.
    MergeVectrinoItems(Items, header_.Items);
    Memo = header_.Memo;
    // FLSource of this importer becomes the data file named by the header, not the header itself.
    SetFLSource(header_.FLSource);
}

void VectrinoImporter::SetSDFHeader() {
    const int ns = core::StrToInt(header_.NS);
    if (ns <= 0)
        throw core::FormatError("サンプル数 '" + core::PrintableCp932(header_.NS) +
                                "' は 0 以下です。変換できません。");
    sdf_.Comment = Memo;
    sdf_.StartTime = header_.StartTime;
    sdf_.NS = ns;
    columns_.clear();
    int c = 0;
    for (const auto& item : Items) {
        if (!item.Checked) continue;
        // "Velx(m/s)" splits into the name "Velx" and the unit "m/s". Without "(" the whole text
        // is the name and the unit is empty; without ")" the unit runs to the end.
        const auto open = item.Text.find('(');
        const auto close = item.Text.find(')', open == std::string::npos ? 0 : open);
        const std::string name = item.Text.substr(0, open);
        const std::string unit =
            open == std::string::npos
                ? std::string()
                : item.Text.substr(open + 1,
                                   close == std::string::npos ? std::string::npos : close - open - 1);
        SetChannel(sdf_, c++, name, unit, VectrinoScale(item.Text));
        // columns_ runs parallel to the channels: entry j is the file column of channel j.
        columns_.push_back(item.Column);
    }
    if (c == 0) throw core::FormatError("保存項目が選択されていません。");
    sdf_.Nch = static_cast<int16_t>(c);
    sdf_.Nch2 = 0;
    const TInterval dt = SamplingInterval(header_.SampFreq);
    sdf_.DT = dt.Value;
    sdf_.SampInterUnit = dt.Unit;
    // The whole file is a single burst, so there is no burst interval.
    sdf_.BurstInterval = 0;
    sdf_.BurstInterUnit = 2;
    sdf_.Iteration = 1;
    sdf_.ReserveMemArea();
}

// Lines are taken in order, with line i filling sample i; there is no sample-number column.
void VectrinoImporter::Convert(importers::BurstWriter& w, importers::ImportOutcome& out) {
    std::ifstream in(FLSource(), std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません: " + FLSource());
    FillMissing(sdf_);
    const int ns = sdf_.NS;
    int i = 0, lineNo = 0;
    std::string line;
    // f is restored to 1000 entries after each split, and only the first m of them are used.
    std::vector<std::string> f(1000);
    core::TextLineReader lines(in);
    while (lines.Next(line)) {
        ++lineNo;
        // Lines beyond ns get one warning and are ignored.
        if (i >= ns) {
            prompter_.MessageDlg("データファイルの " + std::to_string(lineNo) + " 行目以降はサンプル数 " +
                                     std::to_string(ns) + " を超えるため読み込みません。\n" + FLSource(),
                                 core::MsgType::Warning, core::Buttons::Ok);
            break;
        }
        try {
            if (lines.TooLong()) throw core::FormatError(core::TooLongLineText(lineNo));
            int m = 0;
            core::DataTransSp(line, m, f);
            f.resize(1000);
            const std::vector<std::string> fields(f.begin(), f.begin() + m);
            w.ShowProgress(importers::BurstPercent(i + 1, ns));
            // A last value that may have been cut (and the fields a cut
            // line lacks) is stored missing.
            const int missingFrom = lines.LastDoubtful() ? m - 1 : INT32_MAX;
            for (std::size_t j = 0; j < columns_.size(); ++j) {
                if (columns_[j] >= missingFrom) {
                    sdf_.DataInt[j][static_cast<std::size_t>(i)] = core::ErrCode;
                    importers::KeepDoubtfulValue(line, lineNo, out);
                    continue;
                }
                sdf_.DataInt[j][static_cast<std::size_t>(i)] =
                    Raw(sdf_, static_cast<int>(j), core::StrToFloat(Field(fields, columns_[j])));
            }
        } catch (const core::Error& e) {
            // The samples before this line are kept and the rest stay
            // missing; without any, nothing replaces an older output. The
            // error, raised to the importer, is told once with what was
            // written.
            for (std::size_t j = 0; j < columns_.size(); ++j)
                sdf_.DataInt[j][static_cast<std::size_t>(i)] = core::ErrCode;
            out.keptSamples = i;
            // Written only when at least one sample was read, so an earlier output is not replaced
            // by an empty one.
            if (i > 0) w.WriteBurst();
            throw core::FormatError(FLSource() + "の" + std::to_string(lineNo) +
                                    "行目のデータ変換でエラーが発生しました。\n" + e.what() +
                                    "\n変換を中止します。");
        }
        ++i;
        if (w.Cancelled()) {
            out.cancelled = true;
            break;
        }
    }
    // Three endings: a short file without cancel sets sourceEnded and the count, a cancel before
    // ns sets only the count, and reaching ns, or a longer file, sets neither.
    if (i < ns && !out.cancelled) {
        // The data file ended before the samples its header announced: the
        // rest stay missing and the report says so; without a sample
        // nothing is written.
        out.sourceEnded = true;
        out.keptSamples = i;
        if (i == 0) return;
    } else if (i < ns) {
        out.keptSamples = i;
    }
    w.WriteBurst();
}

std::optional<importers::SourceScan> VectrinoImporter::ScanSource() const {
    return ScanSampleLines(FLSource(), sdf_.NS);
}

std::string VectorImporter::DataSource() const {
    // The data and sensor files share the header's path and base name.
    return core::ChangeFileExt(FLSource(), ".dat");
}

std::string VectorImporter::SensorSource() const {
    return core::ChangeFileExt(FLSource(), ".sen");
}

std::vector<std::string> VectorImporter::SourceFiles() const {
    return {FLSource(), DataSource(), SensorSource()};
}

std::string VectrinoImporter::DataSource() const {
    // FLSource is already the data file named by the header, so this gives that path with the
    // extension .dat.
    return core::ChangeFileExt(FLSource(), ".dat");
}

} // namespace nortek
