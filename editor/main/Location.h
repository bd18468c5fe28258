#pragma once
// The site registry of Quillon5: measurement sites with latitude and
// longitude kept in "Location.dat", and the magnetic declination of a
// position from one of four approximate formulas for Japan.
//
// "Location.dat": one line per site, "name,latitude,longitude", CP932 with
// CR LF, decimal degrees (north and east positive) with "." as the decimal
// point whatever the locale.
#include "core/Prompt.h"

#include <array>
#include <cstdint>
#include <string>

namespace quillon {

constexpr int kMaxSites = 1001;  // indices 0 to 1000
constexpr int kDefaultModel = 3; // "2015年近似式"
constexpr int kModelCount = 4;
extern const char* const kDefaultSiteName; // "既定地点"
extern const char* const kNewSiteEntry;    // "新規", the last entry of the site list

// Whole degrees, minutes and seconds of an angle as texts ("35", "05", "00").
struct TDegree {
    std::string Deg, Min, Sec;
};

// Declination in degrees, positive when magnetic north lies west of true
// north, rounded to hundredths. A model outside 0..3 raises RangeError.
float MagneticDeclination(int model, float lat, float lon);

// Degrees, minutes and rounded seconds (ties to even) of d. A rounded 60
// seconds carries into the minutes and 60 minutes into the degrees; a
// negative angle keeps its sign on the degrees ("-00" for -0.5).
TDegree FloatToDegree(float d);

// Degrees + minutes / 60 + seconds / 3600; a minus sign on the degrees
// makes the whole angle negative. A text that is no number raises
// ConversionError.
float DegreeToFloat(const TDegree& d);

// Number text of the site file: up to 15 significant digits of the stored
// single-precision value, "." as decimal point.
std::string SiteNumberText(float v);

// The registry and the window logic that needs no widget. Entries at and
// beyond NSite are not cleared when the list shrinks.
class TLocation {
  public:
    double Decli = 0.0; // degrees; importers take true = magnetic - Decli
    int16_t NSite = 0;
    std::array<std::string, kMaxSites> Site;  // UTF-8 names
    std::array<float, kMaxSites> Latitude{};  // decimal degrees, north positive
    std::array<float, kMaxSites> Longitude{}; // decimal degrees, east positive
    std::string SiteFile;                     // full name of Location.dat
    uint16_t SiteID = 0;                      // index of the last chosen entry

    // Reads SiteFile. A missing file gives the one default site, written at
    // once. Malformed lines and lines beyond the capacity are skipped with
    // one warning through the prompter. Raises FileError when the default
    // file cannot be written.
    void LoadSiteData(core::Prompter& prompter);
    // Rewrites SiteFile whole (through a temporary file). Raises FileError.
    void RegisterSite() const;

    // Stores a site at target (0..NSite; NSite appends) and rewrites the
    // file. A name with a comma or a new site beyond the capacity is refused
    // with a message: the result is then false and nothing changes.
    bool Register(int target, const std::string& name, float lat, float lng, core::Prompter& prompter);
    // Removes registered site i (i < NSite) and rewrites the file; false
    // (nothing done) for any other index.
    bool Delete(int i);

    // The entry chosen when the window is shown: min(SiteID, NSite - 1).
    int ShownIndex() const;
    // Choosing entry i (0..NSite, NSite being "新規"): SiteID := i; gives the
    // coordinates to show.
    void ChooseSite(int i, TDegree& lat, TDegree& lng);
    // Computes the declination of the position, sets Decli and returns it.
    double ComputeDeclination(int model, float lat, float lng);
};

} // namespace quillon
