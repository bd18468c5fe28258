#pragma once
// Text ("raw", ".RAW") files of the JFE Advantech (formerly Alec
// Electronics) instruments: the current meters Compact-EM and Infinity-EM,
// the wave gauges Compact-WH and Infinity-WH, the water-quality instruments
// MDS-MkV and Compact-CLW, the Infinity instruments with several sensors and
// the DEFI series.
//
// A file is a banner line, then lines "key=value", a calibration section
// ("[Coef]" in the Compact and MDS files, a line with "CoefDate" in the
// Infinity files) and the line with "[Item]"; the data lines follow, split at
// ",": the time text, then the sensor values.
#include "core/DateTime.h"
#include "editor/importers/ImportProtocol.h"
#include "editor/importers/TextSource.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace alec {

enum class TJFEModel { CEM, CWH, AEM, AWH, MDS, DEFI, Unknown };

// The page of the form that shows a family's header.
enum class TAlecPage { CompactEM, CompactWH, MDS5, Infinity };

// Calibration rows (channels) and powers; the polynomial uses powers 0..5.
constexpr int kCoefRows = 6;
constexpr int kCoefCols = 8;
using TCoef = std::array<std::array<double, kCoefCols>, kCoefRows>;

// Most fields a data line may hold.
constexpr int kMaxFields = 21;

// True when the line holds "=" and the text before the first "=" is key
// exactly (case-sensitive, untrimmed); value is then the trimmed rest.
bool GetKeyValue(std::string_view line, std::string_view key, std::string& value);

// The family of a file from its banner, or from its SondeName. Each file is
// judged on its own lines only.
TJFEModel IdentifyJFEInstrument(importers::TextSource& src);
TJFEModel IdentifyJFEInstrument(const std::string& FL);

// What a header reader shows on the form and keeps for the converters.
// Texts are UTF-8.
struct TAlecHeader {
    TAlecPage Page = TAlecPage::CompactEM;
    std::string PageCaption;
    std::string SeriesName; // "Compact-EM", "Compact-WH", "Infinity", "Infinity-WH", "MDS5", "DEFI"
    std::string SondeName;
    std::string SensorType; // two characters per channel
    core::TDateTime StartTime = 0;
    core::TDateTime EndTime = 0;
    int NumOfChannels = 0;
    int BurstInterval = 0; // seconds
    double AlphaData = 0, BetaData = 0;
    std::vector<std::string> ChName, ChUnit;
    TCoef Coef{}; // zero where the file gives no term

    // The record group of the page, as shown.
    std::string EdtStartTime, EdtFinalTime, EditDT, EditNS, EditBInt, EditIteration;
    std::string Memo;
    bool TransVel = false; // state of the declination check box
    bool TransVelEnabled = true;
    bool IsInfinityWH() const { return SeriesName == "Infinity-WH"; }
};

// The six readers. Each reads the header of src up to "[Item]"; prompter
// asks the version question. nullopt when the user stopped at a question.
// Errors (wrong banner, missing or damaged header, a count or interval out
// of range) raise core::FormatError or core::ConversionError with the text
// for the user.
std::optional<TAlecHeader> ReadCompactEMHeader(importers::TextSource& src, core::Prompter& prompter);
std::optional<TAlecHeader> ReadCompactWHHeader(importers::TextSource& src, core::Prompter& prompter);
std::optional<TAlecHeader> ReadInfinityEMHeader(importers::TextSource& src, core::Prompter& prompter);
std::optional<TAlecHeader> ReadInfinityWHHeader(importers::TextSource& src, core::Prompter& prompter);
std::optional<TAlecHeader> ReadMDS5Header(importers::TextSource& src, core::Prompter& prompter);
std::optional<TAlecHeader> ReadInfinityInstHeader(importers::TextSource& src, core::Prompter& prompter);

enum class TAlecReader { CompactEM, CompactWH, InfinityEM, InfinityWH, MDS5, InfinityInst };
std::optional<TAlecHeader> ReadAlecHeader(TAlecReader reader, importers::TextSource& src,
                                          core::Prompter& prompter);
// The reader of an identified family; none for Unknown.
std::optional<TAlecReader> ReaderOf(TJFEModel model);

// Interval rules of the set-ups (unit codes of the time-unit table).
struct TInterval {
    int32_t value = 0;
    uint8_t unit = 2;
};
TInterval SamplingRuleA(long double seconds);
TInterval BurstRuleA(int seconds);
TInterval SamplingRuleB(long double seconds);
// Whole minutes in "min", anything else in seconds.
TInterval BurstRuleInst(int seconds);

// What the form gives the set-ups beside the header.
struct TAlecOptions {
    std::string Memo;         // the comment as the user left it
    bool TransVel = true;     // subtract the site's declination from directions
    bool TempPerBurst = true; // current meters: mean temperature once a burst
};

void SetEMHeader(const TAlecHeader& h, const TAlecOptions& o, core::SDFdata& sdf);
// kind 0: Compact-WH, 1: Infinity-WH.
void SetWHHeader(const TAlecHeader& h, const TAlecOptions& o, int kind, core::SDFdata& sdf);
void SetInstHeader(const TAlecHeader& h, const TAlecOptions& o, core::SDFdata& sdf);

// Coef[ch][0] + sum Coef[ch][i] x^i (i = 1..5); the missing marker when the
// result is not finite or ch is not 0..5.
double CalibratedValue(const TCoef& coef, int ch, double x);

// Practical salinity (PSS-78) of conductivity C (mS/cm) at temperature T
// (deg C) and pressure P (dbar); the missing marker when C or T is missing
// or the result is not finite.
double PracticalSalinity(double C, double T, double P);

// Services of the conversions.
struct TAlecServices {
    // Magnetic declination in degrees (none: 0).
    std::function<double()> Declination;
    // Asks one value: caption, label, default; value out (kept on cancel).
    std::function<void(const std::string&, const std::string&, const std::string&, std::string&)> InputValue;
};

// What the instrument conversions report at the end.
struct TInstResult {
    int abnormal = 0; // abnormal values stored as missing
};

// The converters read src from the line after "[Item]" and fill w. They
// stop at the end of the source (out.sourceEnded), on cancel or a "No" to
// the abnormal-value question (out.cancelled), or after Iteration bursts.
// declination in degrees is subtracted from every direction; sdf takes the
// per-burst temperature.
void ConvertEMData(importers::TextSource& src, const TAlecHeader& h, const TAlecOptions& o,
                   double declination, core::SDFdata& sdf, importers::BurstWriter& w,
                   importers::ImportOutcome& out);
void ConvertWHData(importers::TextSource& src, const TAlecHeader& h, int kind, importers::BurstWriter& w,
                   importers::ImportOutcome& out);
// pressureDbar: the pressure for the salinity channels.
TInstResult ConvertInstrumentData(importers::TextSource& src, const TAlecHeader& h, double pressureDbar,
                                  core::Prompter& prompter, core::SDFdata& sdf, importers::BurstWriter& w,
                                  importers::ImportOutcome& out);
TInstResult ConvertInfinityInstData(importers::TextSource& src, const TAlecHeader& h, double pressureDbar,
                                    core::Prompter& prompter, core::SDFdata& sdf, importers::BurstWriter& w,
                                    importers::ImportOutcome& out);

// Moves src past the "[Item]" line; FormatError when there is none.
void SkipToData(importers::TextSource& src);

// The importer: a reader fills the header, "次へ" converts.
class AlecImporter : public importers::Importer {
  public:
    AlecImporter(core::SDFdata& sdf, core::Prompter& prompter) : Importer(sdf, prompter) {}

    // Reads the header of FL with the reader; false when the user stopped at
    // a question. On success FL becomes the source; errors raise.
    bool LoadHeader(TAlecReader reader, const std::string& FL);
    const TAlecHeader& Header() const { return header_; }

    // "次へ" of the shown page: Next() and, for the water-quality pages, the
    // closing message.
    importers::ImportOutcome Run();

    TAlecOptions Options;
    TAlecServices Services;

  protected:
    void SetSDFHeader() override;
    void Convert(importers::BurstWriter& w, importers::ImportOutcome& out) override;
    // The data lines counted against the header (an instrument's record by
    // the time of its last line, its gaps being filled).
    std::optional<importers::SourceScan> ScanSource() const override;

  private:
    bool IsCTW() const { return header_.SondeName == "ACTW-USB"; }
    bool IsInstrument() const {
        return header_.Page == TAlecPage::MDS5 || header_.Page == TAlecPage::Infinity;
    }
    TAlecHeader header_;
    TInstResult inst_;
};

} // namespace alec
