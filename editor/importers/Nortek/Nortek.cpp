/*
 * Reads Nortek Vector and Vectrino header exports into header records, and reads probe-check files
 * to find the distance to the bed. Each header reader loads all lines with ReadTextLines and
 * refuses early through RequireLines when a needed key is missing. Values are then taken from
 * column 39 with ReadHdrValue, and dates go through NortekDateText and DateOf. Vectrino column
 * items come from VectrinoItemsOf, and MergeVectrinoItems carries check marks over when they
 * change. ReadProfiles splits a .pck file into profiles for FindBedPeak, and the remaining helpers
 * turn rates, seconds and delimited lines into the forms the conversion uses.
 */
#include "editor/importers/Nortek/Nortek.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>

namespace nortek {

namespace {

// Header values start at this 0-based index; ReadHdrValue and VectrinoItemsOf both cut from here.
constexpr std::size_t kValuePos = 38; // position 39, 1-based

bool Has(const std::string& line, const char* text) {
    return line.find(text) != std::string::npos;
}

// A start at or past the end gives an empty string instead of the out_of_range that substr throws
// when pos exceeds the size.
std::string Sub(const std::string& s, std::size_t pos, std::size_t n = std::string::npos) {
    return pos < s.size() ? s.substr(pos, n) : std::string();
}

// On an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
// is erased.
std::string TrimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : TrimRight(s.substr(b));
}

// The first two characters as a column number, 0 when they are not one.
int LeadingNumber(const std::string& line) {
    // For example " 3 Velocity..." gives 3; a line not starting with a number gives 0, which ends
    // the item list in VectrinoItemsOf.
    return core::StrToIntDef(Trim(Sub(line, 0, 2)), 0);
}

// 1-based number of the last line holding key (the line ReadHdrValue reads), 0 without one.
int HdrLineNo(const std::vector<std::string>& lines, const char* key) {
    // Keeps overwriting with later matches, so the line named is the last one, the same line whose
    // value ReadHdrValue keeps.
    int found = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (Has(lines[i], key)) found = static_cast<int>(i) + 1;
    return found;
}

// The date-time of the header line of `key`, refused naming the file and the line.
core::TDateTime DateOf(const std::string& text, const std::vector<std::string>& lines, const char* key,
                       const std::string& FL) {
    // The refused text is passed through PrintableCp932, so odd bytes show escaped in the message.
    core::TDateTime t;
    if (!core::TryStrToDateTime(text, t))
        throw core::ConversionError("'" + core::PrintableCp932(text) + "' は日時ではありません（「" + key +
                                    "」、" + std::to_string(HdrLineNo(lines, key)) + "行目）。\n" + FL);
    return t;
}

// "h:mm:ss AM" or "hh:mm:ss PM" as "hh:mm:ss" of the 24-hour clock; empty
// when the text is no 12-hour time.
std::string TwentyFourHourTime(const std::string& text) {
    // At least one character must come before the two-letter mark.
    const std::string t = Trim(text);
    if (t.size() < 3) return {};
    const std::string mark = t.substr(t.size() - 2);
    const bool pm = mark == "PM" || mark == "pm";
    if (!pm && mark != "AM" && mark != "am") return {};
    const std::string clock = Trim(t.substr(0, t.size() - 2));
    const auto colon = clock.find(':');
    // A colon at the start or after more than two hour digits is no 12-hour time.
    if (colon == std::string::npos || colon == 0 || colon > 2) return {};
    const int h = core::StrToIntDef(clock.substr(0, colon), -1);
    if (h < 1 || h > 12) return {};
    // h % 12 turns 12 into 0, so "12:30:00 AM" gives 00 and "12:30:00 PM" gives 12; "1:05:00 PM"
    // gives h 1, h24 13, "13:05:00".
    const int h24 = h % 12 + (pm ? 12 : 0);
    return std::string(1, static_cast<char>('0' + h24 / 10)) + static_cast<char>('0' + h24 % 10) +
           clock.substr(colon);
}

// A header cut short or of another file lacks the lines the conversion is
// built on: said here, naming the first one missing, not later as a date or
// a data file that cannot be read.
void RequireLines(const std::vector<std::string>& lines, std::initializer_list<const char*> keys,
                  const char* instrument, const std::string& FL) {
    // Keys are checked in list order, so the message names the first missing one in that order.
    for (const char* key : keys) {
        const bool found =
            std::any_of(lines.begin(), lines.end(), [key](const std::string& l) { return Has(l, key); });
        if (!found)
            throw core::FormatError(std::string("ヘッダファイルに「") + key +
                                    "」の行がありません。ファイルが途中で切れているか、" + instrument +
                                    "のヘッダファイルではありません。\n" + FL);
    }
}

// A rate of zero or below is refused here; SamplingInterval divides by it and CorrThresholdFor
// takes its root.
int RateOf(const std::string& hz) {
    const int f = core::StrToInt(hz);
    if (f <= 0)
        throw core::FormatError("サンプリング周波数 '" + core::PrintableCp932(hz) +
                                "' Hz は 0 以下です。変換できません。");
    return f;
}

} // namespace

// Opened in binary so that TextLineReader alone decides where lines end.
std::vector<std::string> ReadTextLines(const std::string& FL) {
    std::ifstream in(FL, std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません: " + FL);
    std::vector<std::string> lines;
    std::string line;
    core::TextLineReader text(in);
    while (text.Next(line))
        lines.push_back(line);
    return lines;
}

// Every line containing key is read and the last match wins. With a suffix the value is the text
// between column 39 and the suffix, e.g. "64 Hz" gives "64"; a suffix before column 39 gives
// empty. A matching line without the suffix stops the scan, keeping what earlier lines gave or
// empty.
std::string ReadHdrValue(const std::vector<std::string>& lines, const std::string& key,
                         const std::string& suffix) {
    std::string value;
    for (const auto& line : lines) {
        if (line.find(key) == std::string::npos) continue;
        if (!suffix.empty()) {
            const auto p = line.find(suffix);
            if (p == std::string::npos) break;
            value = p > kValuePos ? line.substr(kValuePos, p - kValuePos) : std::string();
        } else {
            value = Sub(line, kValuePos);
        }
        value = TrimRight(value);
    }
    return value;
}

// Text without a dot is returned as it stands. Otherwise positions 0, 3 and 6 hold day, month and
// year, so "01.07.2022 09:00:00" becomes "2022/07/01 09:00:00", the time copied from position 10
// with its leading blank.
std::string NortekDateText(const std::string& s) {
    if (s.find('.') == std::string::npos) return s;
    const std::string date = Sub(s, 6, 4) + "/" + Sub(s, 3, 2) + "/" + Sub(s, 0, 2);
    // Some exports write the time on the 12-hour clock ("12:00:00 AM" is midnight).
    const std::string time24 = TwentyFourHourTime(Sub(s, 10));
    // The 24-hour result lacks that leading blank, so one is put back.
    if (!time24.empty()) return date + " " + time24;
    return date + Sub(s, 10, 9);
}

// Result is in percent: 25 Hz gives (0.3 + 0.4) * 100 = 70, 64 Hz gives (0.3 + 0.4 * 1.6) * 100 =
// 94.
double CorrThresholdFor(int sampFreq) {
    return (0.3 + 0.4 * std::sqrt(sampFreq / 25.0)) * 100;
}

// coordSys is kept only when the header's coordinate system is not Beam, XYZ or ENU; velocities
// are marked for transformation only for ENU.
VectorHeader ReadVectorHeader(const std::string& FL, TCoordSys coordSys) {
    const auto lines = ReadTextLines(FL);
    RequireLines(
        lines,
        {"Time of first measurement", "Time of last measurement", "Sampling rate", "Samples per burst"},
        "Vector", FL);
    VectorHeader h;
    h.SoftwareVer = ReadHdrValue(lines, "Software version");
    h.Firmware = ReadHdrValue(lines, "Firmware version");
    h.SamplingVolume = ReadHdrValue(lines, "Sampling volume");
    h.VelRange = ReadHdrValue(lines, "Nominal velocity range");
    // Probe checks are exported from firmware 1.28 on (compared as text).
    if (h.Firmware.compare("1.28") >= 0) {
        // The probe-check file shares the header's name with the .pck extension and is kept only
        // if it exists.
        const std::string pck = core::ChangeFileExt(FL, ".pck");
        if (core::FileExists(pck)) h.FLpck = pck;
    }
    h.StartText = NortekDateText(ReadHdrValue(lines, "Time of first measurement"));
    h.StartTime = DateOf(h.StartText, lines, "Time of first measurement", FL);
    h.FinalText = NortekDateText(ReadHdrValue(lines, "Time of last measurement"));
    h.HzText = ReadHdrValue(lines, "Sampling rate", "Hz");
    h.SampFreq = RateOf(h.HzText);
    // As the form shows it ("0.0"), so that a correlation equal to the shown
    // threshold is kept.
    h.CorrThreshold = std::round(CorrThresholdFor(h.SampFreq) * 10) / 10;
    h.BIntText = ReadHdrValue(lines, "Burst interval", "sec");
    // An interval without "sec" is read again whole; CONTINUOUS is shown as "-", and interval 0
    // makes the burst count 1.
    if (!h.BIntText.empty()) {
        h.BurstInterval = core::StrToInt(h.BIntText);
    } else {
        if (ReadHdrValue(lines, "Burst interval") == "CONTINUOUS") h.BIntText = "-";
        h.BurstInterval = 0;
    }
    // Kept as text; "N/A" falls back to the total number of measurements.
    h.NS = ReadHdrValue(lines, "Samples per burst");
    if (h.NS == "N/A") h.NS = ReadHdrValue(lines, "Number of measurements");
    h.Memo = "Data measured with Vector, Nortek. " + ReadHdrValue(lines, "Comments");
    h.FinalTime = DateOf(h.FinalText, lines, "Time of last measurement", FL);
    // Seconds to days: 09:00 to 09:30 with 1800 s gives a difference of one interval, trunc(1 +
    // 1e-6) + 1 = 2 bursts.
    const double bi = h.BurstInterval / 86400.0;
    // Date-times are fractions of days: a whole number of intervals must not
    // come out a hair below itself.
    // Far-apart or damaged dates give a count no SDF file holds: it stays
    // above the limit (the conversion refuses it) instead of overflowing.
    const double bursts = bi > 0 ? std::trunc((h.FinalTime - h.StartTime) / bi + 1e-6) + 1 : 1;
    // Counts within a million either way are cast as they are; anything below becomes -1 and
    // anything above 1000000.
    h.Iteration = bursts >= -1e6 && bursts <= 1e6 ? static_cast<int>(bursts) : bursts < 0 ? -1 : 1000000;
    const std::string cs = ReadHdrValue(lines, "Coordinate system");
    if (cs == "Beam")
        coordSys = TCoordSys::Beam;
    else if (cs == "XYZ")
        coordSys = TCoordSys::XYZ;
    else if (cs == "ENU")
        coordSys = TCoordSys::ENU;
    h.CoordSys = coordSys;
    h.TransVel = coordSys == TCoordSys::ENU;
    return h;
}

// Item lines start three lines after "Data file format" and end at the first line without a
// leading column number; without that line no items are found. Velocity names take the beam digit
// as axis, beam 1 to 4 giving Velx, Vely, Velz, Velz2; other kinds add "_" and five characters
// from "Beam". Each name ends with up to eight trimmed characters from column 39.
std::vector<VectrinoItem> VectrinoItemsOf(const std::vector<std::string>& lines) {
    std::vector<VectrinoItem> items;
    std::size_t k = 0;
    while (k < lines.size() && !Has(lines[k], "Data file format"))
        ++k;
    k += 3; // the format line and the two after it
    int column = 0;
    for (; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        // A line of no known kind still moves the column on below, so later items keep their place
        // in the data file.
        if (LeadingNumber(line) == 0) break;
        const char* kind = Has(line, "Velocity")      ? "Vel"
                           : Has(line, "Amplitude")   ? "Amp"
                           : Has(line, "SNR")         ? "SNR"
                           : Has(line, "Correlation") ? "Corr"
                                                      : nullptr;
        if (kind) {
            const auto p = line.find("Beam");
            // Without "Beam" the digit and the name part are taken from the
            // line's start, as the exports were always read.
            const std::size_t at = p == std::string::npos ? 0 : p;
            const std::size_t digit = p == std::string::npos ? 3 : p + 4;
            const int beam =
                digit < line.size() && line[digit] >= '0' && line[digit] <= '9' ? line[digit] - '0' : 0;
            std::string name;
            if (std::string(kind) == "Vel") {
                static const char* const kAxis[] = {"", "x", "y", "z", "z2"};
                name = std::string("Vel") + (beam >= 1 && beam <= 4 ? kAxis[beam] : "");
            } else {
                name = std::string(kind) + "_" + Sub(line, at, 5);
            }
            items.push_back({name + Trim(Sub(line, kValuePos, 8)), column, false});
        }
        // An optional column shares its number with the next line's.
        if (!Has(line, "opt.")) ++column;
    }
    return items;
}

VectrinoHeader ReadVectrinoHeader(const std::string& FL) {
    VectrinoHeader h;
    // The data file is checked before the header is read, so its absence is reported first.
    h.FLSource = core::ChangeFileExt(FL, ".dat");
    if (!core::FileExists(h.FLSource))
        throw core::FileError("データファイル" + core::ExtractFileName(h.FLSource) + "が見つかりません。");
    const auto lines = ReadTextLines(FL);
    // The last measurement's time is only shown: its line may be absent.
    RequireLines(lines,
                 {"Number of measurements", "Time of first measurement", "Sampling rate", "Data file format"},
                 "Vectrino", FL);
    h.NS = ReadHdrValue(lines, "Number of measurements");
    h.StartText = NortekDateText(ReadHdrValue(lines, "Time of first measurement"));
    h.StartTime = DateOf(h.StartText, lines, "Time of first measurement", FL);
    h.FinalText = NortekDateText(ReadHdrValue(lines, "Time of last measurement"));
    h.HzText = ReadHdrValue(lines, "Sampling rate", "Hz");
    h.SampFreq = RateOf(h.HzText);
    // Every header line before the data format block goes into the memo, one per line.
    for (const auto& line : lines) {
        if (Has(line, "Data file format")) break;
        h.Memo += (h.Memo.empty() ? "" : "\n") + line;
    }
    h.Items = VectrinoItemsOf(lines);
    return h;
}

// When texts and columns match in the same order, kept is left as it is, check marks included.
// Otherwise the fresh list replaces it, each item taking the mark of a kept item with the same
// text; new texts keep the mark fresh gives them.
void MergeVectrinoItems(std::vector<VectrinoItem>& kept, const std::vector<VectrinoItem>& fresh) {
    bool same = kept.size() == fresh.size();
    for (std::size_t i = 0; same && i < kept.size(); ++i)
        same = kept[i].Text == fresh[i].Text && kept[i].Column == fresh[i].Column;
    if (same) return;
    std::vector<VectrinoItem> merged = fresh;
    for (auto& item : merged)
        for (const auto& old : kept)
            if (old.Text == item.Text) item.Checked = old.Checked;
    kept = std::move(merged);
}

// Only points beyond minDist count. Consecutive increases in Y are summed, and when a step stops
// rising the sum is stored with the x at the top: y 1, 3, 4, 2 records a rise of 3 at the third
// point. A climb still going at the last point is not recorded. Returns 0 when no peak is found.
double FindBedPeak(const std::vector<double>& X, const std::vector<double>& Y, double minDist,
                   std::vector<double>* peaksOut) {
    std::vector<double> x, y;
    for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i)
        if (X[i] > minDist) {
            x.push_back(X[i]);
            y.push_back(Y[i]);
        }
    std::vector<double> peaks, rises;
    double rise = 0;
    for (std::size_t k = 0; k + 1 < x.size(); ++k) {
        const double d = y[k + 1] - y[k];
        if (d > 0) {
            rise += d;
        } else if (rise > 0) {
            rises.push_back(rise);
            peaks.push_back(x[k]);
            rise = 0;
        }
    }
    // Largest rise first; of equal rises the earlier stays in front.
    for (std::size_t l = 0; l + 1 < peaks.size(); ++l)
        for (std::size_t j = l + 1; j < peaks.size(); ++j)
            if (rises[j] > rises[l]) {
                std::swap(rises[j], rises[l]);
                std::swap(peaks[j], peaks[l]);
            }
    if (peaksOut) *peaksOut = peaks;
    return peaks.empty() ? 0.0 : peaks[0];
}

// Each line is split into fields; blank lines are skipped, and a split error, fewer than five
// fields or an unreadable number ends the reading, keeping the profiles so far. A sample number
// below the previous one starts a new profile. Each point's Y is the mean of the three amplitudes.
std::vector<Profile> ReadProfiles(const std::string& FLpck) {
    std::vector<Profile> profiles;
    std::ifstream in(FLpck, std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません: " + FLpck);
    Profile cur;
    long long last = 0;
    std::string line;
    // Preset room for the field split; m tells how many fields the line held.
    std::vector<std::string> f(1000);
    core::TextLineReader text(in);
    while (text.Next(line)) {
        int m = 0;
        try {
            core::DataTransSp(line, m, f);
        } catch (const core::Error&) {
            break;
        }
        if (m == 0) continue;
        if (m < 5) break; // a line cut short ends the profiles
        long double s, x, a1, a2, a3;
        if (!core::TryStrToFloat(f[0], s) || !core::TryStrToFloat(f[1], x) ||
            !core::TryStrToFloat(f[2], a1) || !core::TryStrToFloat(f[3], a2) ||
            !core::TryStrToFloat(f[4], a3))
            break;
        // A sample number no counter reaches is a damaged line: it ends the profiles.
        if (!(s > -1e15L && s < 1e15L)) break;
        const auto sn = static_cast<long long>(s);
        if (sn < last) {
            profiles.push_back(std::move(cur));
            cur = {};
            last = 0;
        } else {
            last = sn;
        }
        cur.X.push_back(static_cast<double>(x));
        cur.Y.push_back(static_cast<double>((a1 + a2 + a3) / 3));
    }
    // The profile under way at the end is kept only if it has points.
    if (!cur.X.empty()) profiles.push_back(std::move(cur));
    return profiles;
}

// One distance per profile, 0 for a profile with no peak beyond minDist.
std::vector<double> ReadBedDistance(const std::string& FLpck, double minDist) {
    std::vector<double> dist;
    for (const auto& p : ReadProfiles(FLpck))
        dist.push_back(FindBedPeak(p.X, p.Y, minDist));
    return dist;
}

// The period is rounded to microseconds, then expressed in the largest unit that keeps it whole: 2
// seconds, 1 milliseconds, 0 microseconds. 1 Hz gives {1, 2}, 2 Hz gives {500, 1}, 64 Hz gives
// {15625, 0}.
TInterval SamplingInterval(int sampFreq) {
    if (sampFreq <= 0) throw core::RangeError("サンプリング周波数が 0 以下です。");
    const int32_t u = core::RoundToInteger(1000000.0L / sampFreq);
    if (u % 1000 == 0 && (u / 1000) % 1000 == 0) return {u / 1000000, 2};
    if (u % 1000 == 0) return {u / 1000, 1};
    return {u, 0};
}

// Units 4, 3 and 2 are hours, minutes and seconds: 1800 gives {30, 3}, 90 gives {90, 2}, and 0
// gives {0, 4}.
TInterval VectorBurstInterval(int seconds) {
    if (seconds % 3600 == 0) return {seconds / 3600, 4};
    if (seconds % 60 != 0) return {seconds, 2};
    return {seconds / 60, 3};
}

// Fields are split by runs of blanks (any byte up to space) or by one comma with blanks around it;
// "a,,b" gives "a", "" and "b". A quoted field takes "" as one quote and joins text after the
// closing quote up to the next separator, so "x ""y""" gives x "y". A comma at the end adds an
// empty last field, and a blank line gives no fields.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [&](std::size_t k) { return static_cast<unsigned char>(line[k]) <= ' '; };
    while (i < n && blank(i))
        ++i;
    while (i < n) {
        std::string field;
        if (line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && !blank(i) && line[i] != ',')
                field += line[i++];
        } else {
            while (i < n && !blank(i) && line[i] != ',')
                field += line[i++];
        }
        out.push_back(field);
        while (i < n && blank(i))
            ++i;
        if (i < n && line[i] == ',') {
            ++i;
            while (i < n && blank(i))
                ++i;
            if (i == n) out.emplace_back();
        }
    }
    return out;
}

} // namespace nortek
