#pragma once
// Text files of the Kyowa Shoko DL-2 data logger: current direction and
// speed, or one scalar such as water level, in bursts.
//
// Line 1: site (columns 1-15), station (16-25), layer (26-30), kind of data
// (31-40, "CURRENT" for current meters). Line 2: start year (1-5), start
// month, day, hour, minute and end month, day, hour, minute (5 columns
// each), sampling interval in seconds (46-50, may have decimals), data unit
// (51-55), samples per burst (56-60). Then per burst a time line (month, day,
// hour, minute) and its data lines: 6 direction/speed pairs of 5 + 5 columns
// or 12 values of 5 columns per line. Columns count CP932 bytes.
#include "core/DateTime.h"
#include "editor/importers/ImportProtocol.h"
#include "editor/importers/TextSource.h"

#include <functional>
#include <string>

namespace kyowas {

inline constexpr const char* kCurrentKind = "CURRENT";
// The logger's mark of a missing value (and of a missing speed).
constexpr int kMissingMark = 9999;
// Directions are in tenths of a degree; above a full circle they are missing.
constexpr int kMaxDirection = 3600;

struct DL2Header {
    std::string Site, Station, Layer, Kind; // UTF-8, trimmed
    int yr0 = 0;                            // year of the first measurement
    int StartMonth = 0;
    core::TDateTime StartTime = 0; // first burst (seconds 0)
    core::TDateTime FinalTime = 0; // last burst
    std::string IntervalText;      // sampling interval in seconds, as written
    long double SamplingSeconds = 0;
    std::string DataUnit;
    int NS = 0;            // samples per burst
    int NLperBlock = 0;    // data lines per burst
    int BurstInterval = 0; // minutes

    bool IsCurrent() const { return Kind == kCurrentKind; }
};

// Data lines per burst: 6 pairs or 12 values a line.
int LinesPerBurst(bool current, int ns);

// Reads the two header lines, skips the first burst and reads the second
// burst-time line for the burst interval. Raises core::ConversionError,
// core::RangeError or core::FormatError with the reason.
DL2Header ReadDL2Header(importers::TextSource& src);

// Header of the shared object from the file's header and the form's texts.
void FillSDFHeader(const DL2Header& h, const std::string& site, const std::string& station,
                   const std::string& layer, core::SDFdata& sdf);

// Converts the bursts of src (positioned after the header lines) into w.
// declination in degrees is subtracted from every direction.
void ConvertDL2Data(importers::TextSource& src, const DL2Header& h, double declination,
                    importers::BurstWriter& w, importers::ImportOutcome& out);

// The DL-2 importer: header loader, the form's values and the conversion.
class KyowaSImporter : public importers::Importer {
  public:
    using Importer::Importer;

    // Reads the header of FL; on success FL becomes the source.
    void LoadHeader(const std::string& FL);
    const DL2Header& Header() const { return header_; }

    // Values of the form, read at "次へ".
    std::string Site, Station, Layer;
    bool TransVel = true; // correct directions by the magnetic declination
    // Magnetic declination of the chosen site in degrees, read at
    // conversion time; none means 0.
    std::function<double()> Declination;

  protected:
    void SetSDFHeader() override;
    void Convert(importers::BurstWriter& w, importers::ImportOutcome& out) override;
    // The lines after the header counted in bursts of a time line and its
    // data lines.
    std::optional<importers::SourceScan> ScanSource() const override;

  private:
    // The source at its first burst, its last line judged as DL-2 writes it.
    importers::TextSource SourceText() const;
    DL2Header header_;
};

} // namespace kyowas
