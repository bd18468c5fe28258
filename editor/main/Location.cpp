/*
 * Keeps a list of named sites with latitude and longitude, stored in a site file of
 * comma-separated CP932 lines ending in CRLF, and converts angles between decimal degrees and
 * degree/minute/second text. LoadSiteData fills the arrays from the file, or seeds one default
 * site and writes it when the file is absent. Register and Delete change the arrays and then
 * rewrite the whole file through RegisterSite; Register restores the old entry if the write
 * throws. SiteID selects the shown entry, which ShownIndex clamps. MagneticDeclination evaluates a
 * fixed quadratic model about 37°, 138°, and ComputeDeclination keeps its result in Decli.
 */
#include "editor/main/Location.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/QuotedText.h"
#include "core/TimeUnits.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace quillon {

// Name given to the single site seeded when no site file exists.
const char* const kDefaultSiteName = "既定地点";
const char* const kNewSiteEntry = "新規";

namespace {

// Coefficients in minutes of arc; c2 enters with a minus sign.
struct TModel {
    // c0 to c5 weight 1, Δlat, Δlon, Δlat², Δlat·Δlon and Δlon², where the offsets are in degrees
    // from the reference point.
    long double c0, c1, c2, c3, c4, c5;
};
// Indexed by the model argument of MagneticDeclination, which throws for any index outside the
// table.
constexpr TModel kModels[kModelCount] = {
    {22.82L, 21.009L, 7.36L, -0.197L, 0.587L, -0.961L},
    {37.142L, 21.622L, 7.672L, 0.442L, -0.320L, -0.675L},
    {35.0L, 19.003L, 6.265L, 0.009L, 0.024L, -0.591L},
    {57.201L, 18.750L, 6.761L, -0.059L, -0.014L, -0.579L},
};

// The formulas' reference point; the default site sits on it.
constexpr float kDefaultLatitude = 37.0f;
constexpr float kDefaultLongitude = 138.0f;

// Pads only values below 10, so 5 gives "05" and 138 stays "138"; every caller passes a
// non-negative value.
std::string TwoDigits(long v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Locale-free number reading of the site file and the angle edits.
bool ParseNumber(std::string_view text, double& v) {
    std::string_view t = Trim(text);
    // from_chars does not accept a leading '+', so it is removed here; a lone "+" still fails as
    // empty.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text must be consumed and the value must be finite, so "12abc", "inf" and
    // "nan" all fail.
    return ec == std::errc() && p == t.data() + t.size() && std::isfinite(v);
}

// Lets DegreeToFloat report a bad edit as a ConversionError that quotes the offending text.
double NumberOrThrow(std::string_view text) {
    double v = 0;
    if (!ParseNumber(text, v))
        throw core::ConversionError("'" + core::PrintableUtf8(text) + "' は有効な数値ではありません。");
    return v;
}

} // namespace

float MagneticDeclination(int model, float lat, float lon) {
    if (model < 0 || model >= kModelCount) throw core::RangeError("Declination model out of range");
    const TModel& m = kModels[model];
    const double dphi = static_cast<double>(lat) - 37.0;
    const double dlam = static_cast<double>(lon) - 138.0;
    const long double p = dphi, l = dlam;
    // The result is 7 degrees plus the polynomial, in minutes of arc, divided by 60. At the
    // reference point, model 0 gives 7 + 22.82/60 = 7.3803, kept as 7.38 after rounding to
    // hundredths.
    long double d = 7.0L + (m.c0 + m.c1 * p - m.c2 * l + m.c3 * p * p + m.c4 * p * l + m.c5 * l * l) / 60.0L;
    return static_cast<float>(static_cast<long double>(core::RoundToInteger(d * 100.0L)) / 100.0L);
}

TDegree FloatToDegree(float d) {
    // -0.0 is not treated as negative, so it prints "00" with no sign.
    const bool negative = std::signbit(d) && d != 0.0f;
    const float a = std::fabs(d);
    long deg = static_cast<long>(std::trunc(a));
    const float m = (a - std::trunc(a)) * 60.0f;
    long min = static_cast<long>(std::trunc(m));
    // Seconds are rounded and can reach 60, which is why the carries follow. For example, 0.99999
    // gives 59.9994 minutes, which is 59 min and 60 s and carries to "01","00","00".
    long sec = static_cast<long>(std::nearbyint((m - std::trunc(m)) * 60.0f));
    if (sec >= 60) {
        sec -= 60;
        ++min;
    }
    if (min >= 60) {
        min -= 60;
        ++deg;
    }
    // A negative angle keeps its sign only on the degrees; -0.5 gives "-00","30","00".
    return {(negative ? "-" : "") + TwoDigits(deg), TwoDigits(min), TwoDigits(sec)};
}

float DegreeToFloat(const TDegree& d) {
    const double deg = NumberOrThrow(d.Deg);
    const double min = NumberOrThrow(d.Min);
    const double sec = NumberOrThrow(d.Sec);
    // The sign sits on the degrees only ("-00" keeps it for small angles).
    const bool negative = Trim(d.Deg).starts_with('-');
    // For example, "-00","30","00" gives 0 + 30/60 + 0 = 0.5, which is then negated to -0.5.
    const double v = std::fabs(deg) + min / 60.0 + sec / 3600.0;
    return static_cast<float>(negative ? -v : v);
}

std::string SiteNumberText(float v) {
    char buf[64];
    // Writes fifteen significant digits of the float widened to double, so 37.5f writes "37.5" but
    // 35.1f writes 35.0999984741211.
    auto [p, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 15);
    (void)ec;
    return std::string(buf, p);
}

void TLocation::LoadSiteData(core::Prompter& prompter) {
    std::ifstream in(SiteFile, std::ios::binary);
    // Failing to open a file that exists is an error, whereas a missing file seeds the default
    // site and writes it out.
    if (!in) {
        if (core::FileExists(SiteFile)) throw core::FileError("ファイルを読めません：" + SiteFile);
        Site[0] = kDefaultSiteName;
        Latitude[0] = kDefaultLatitude;
        Longitude[0] = kDefaultLongitude;
        NSite = 1;
        RegisterSite();
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    int skipped = 0;
    std::vector<std::string> s(5);
    std::size_t pos = 0;
    // Lines are split on LF and a trailing CR is dropped, so both CRLF and LF files load. Blank
    // lines are neither stored nor counted as skipped.
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line(text.data() + pos, (eol == std::string::npos ? text.size() : eol) - pos);
        pos = eol == std::string::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trim(line).empty()) continue;
        int m = 0;
        double lat = 0, lng = 0;
        bool ok = true;
        try {
            core::DataTrans(line, m, s);
        } catch (const core::RangeError&) {
            ok = false; // more than five fields
        }
        // A line is kept only when m reaches 3 and both s[1] and s[2] parse as numbers.
        ok = ok && m >= 3 && ParseNumber(s[1], lat) && ParseNumber(s[2], lng);
        // Lines beyond kMaxSites are counted together with the unreadable ones, so the list never
        // outgrows its arrays.
        if (!ok || n >= kMaxSites) {
            ++skipped;
            continue;
        }
        Site[n] = core::Cp932ToUtf8(s[0]);
        Latitude[n] = static_cast<float>(lat);
        Longitude[n] = static_cast<float>(lng);
        ++n;
    }
    // NSite can end at 0 when every line was skipped; the file is not rewritten here.
    NSite = static_cast<int16_t>(n);
    if (skipped > 0)
        prompter.MessageDlg(SiteFile + " の " + std::to_string(skipped) +
                                " 行は読めないか登録数の上限を超えるため、読み飛ばしました。",
                            core::MsgType::Warning, core::Buttons::Ok);
}

void TLocation::RegisterSite() const {
    // Writes the whole list at once, converting each name back to CP932 and writing numbers with
    // SiteNumberText.
    core::ReplaceFileContents(SiteFile, [this](std::ostream& out) {
        for (int i = 0; i < NSite; ++i)
            out << core::Utf8ToCp932(Site[i]) << ',' << SiteNumberText(Latitude[i]) << ','
                << SiteNumberText(Longitude[i]) << "\r\n";
    });
}

bool TLocation::Register(int target, const std::string& name, float lat, float lng,
                         core::Prompter& prompter) {
    // A target equal to NSite appends a new entry; any lower target overwrites that entry.
    if (target < 0 || target > NSite) throw core::RangeError("Site index out of range");
    // A comma would split the line into other fields on every later load.
    if (name.find(',') != std::string::npos) {
        prompter.MessageDlg("地名に「,」(カンマ)は使えません。", core::MsgType::Warning, core::Buttons::Ok);
        return false;
    }
    if (target == NSite && NSite >= kMaxSites) {
        prompter.MessageDlg("登録できる地点は " + std::to_string(kMaxSites) + " までです。",
                            core::MsgType::Warning, core::Buttons::Ok);
        return false;
    }
    // Keep the previous entry so that a failed write changes nothing.
    const std::string oldName = Site[target];
    const float oldLat = Latitude[target], oldLng = Longitude[target];
    const int16_t oldN = NSite;
    Site[target] = name;
    Latitude[target] = lat;
    Longitude[target] = lng;
    if (target == NSite) ++NSite;
    try {
        RegisterSite();
    } catch (...) {
        Site[target] = oldName;
        Latitude[target] = oldLat;
        Longitude[target] = oldLng;
        NSite = oldN;
        throw;
    }
    return true;
}

bool TLocation::Delete(int i) {
    // An out-of-range index changes nothing and leaves the file as it is.
    if (i < 0 || i >= NSite) return false;
    for (int k = i; k < NSite; ++k) {
        // Entry NSite (beyond the list) moves down too, as the list keeps it.
        if (k + 1 >= kMaxSites) break;
        Site[k] = Site[k + 1];
        Latitude[k] = Latitude[k + 1];
        Longitude[k] = Longitude[k + 1];
    }
    // After the shift, the file is rewritten with one fewer line.
    --NSite;
    RegisterSite();
    return true;
}

int TLocation::ShownIndex() const {
    // An empty list returns 0, and a SiteID past the end shows the last entry.
    if (NSite <= 0) return 0;
    return SiteID < NSite ? SiteID : NSite - 1;
}

void TLocation::ChooseSite(int i, TDegree& lat, TDegree& lng) {
    // i may equal NSite, the slot just after the list, as long as it is below kMaxSites; the
    // returned angles are whatever that slot holds.
    if (i < 0 || i > NSite || i >= kMaxSites) throw core::RangeError("Site index out of range");
    SiteID = static_cast<uint16_t>(i);
    lat = FloatToDegree(Latitude[i]);
    lng = FloatToDegree(Longitude[i]);
}

// An out-of-range model throws before Decli is changed.
double TLocation::ComputeDeclination(int model, float lat, float lng) {
    Decli = MagneticDeclination(model, lat, lng);
    return Decli;
}

} // namespace quillon
