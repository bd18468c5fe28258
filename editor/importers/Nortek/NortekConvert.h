#pragma once
// Conversions of Nortek exports into SDF files through the importer
// protocol: the Vector (bursts, mean temperature from the sensor file,
// distance to the bed from the probe-check file) and the Vectrino (one
// burst of the checked columns).
#include "editor/importers/ImportProtocol.h"
#include "editor/importers/Nortek/Nortek.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nortek {

// 0-based columns of the Vector's data file; -1 where the header does not
// describe one.
struct DataColumns {
    int Burst = -1, Ensemble = -1, Pressure = -1;
    std::array<int, 3> Vel{-1, -1, -1}, Amp{-1, -1, -1}, SNR{-1, -1, -1}, Corr{-1, -1, -1};
};
struct SensorColumns {
    int Month = -1, Day = -1, Year = -1, Hour = -1, Minute = -1, Second = -1, Temperature = -1;
};
// The line opening the description of a file's columns: the one naming the
// file as it is called; for an export whose files were renamed (the header
// still naming the old ones), the first naming a file of the same
// extension. lines.size() when no line names one.
std::size_t DescriptionLine(const std::vector<std::string>& lines, const std::string& fileName);
// Columns described after the line naming the data (sensor) file. Raises
// core::RangeError for a column number outside 0..255.
DataColumns FindDataColumns(const std::vector<std::string>& lines, const std::string& datName);
SensorColumns FindSensorColumns(const std::vector<std::string>& lines, const std::string& senName);
// Units in parentheses of the velocity and pressure lines after the data file's line.
void ReadVectorUnits(const std::vector<std::string>& lines, const std::string& datName, std::string& velUnit,
                     std::string& presUnit);

// What the Vector page holds at "次へ".
struct VectorOptions {
    std::string Memo;
    bool TransVel = false;
    bool CorrThresholdOn = true;
    bool SignalStrength = false, SNR = false, Corr = true, BottomDist = false;
    double CorrThreshold = 0; // percent
    double MinDist = 160;     // mm
};

// What the conversion reads of the data and sensor files, from the header
// file's description of them.
struct VectorColumns {
    DataColumns Data;
    SensorColumns Sensor;
    std::string VelUnit, PresUnit;
};
// The columns of the header file hdr's data file dat and sensor file sen;
// the amplitude, SNR and correlation columns only where `o` keeps or tests
// them (none without options). Raises core::FormatError naming the header
// and the file it does not describe, and the first column missing.
VectorColumns FindVectorColumns(const std::vector<std::string>& lines, const std::string& hdr,
                                const std::string& dat, const std::string& sen, const VectorOptions* o);

class VectorImporter : public importers::Importer {
  public:
    using Importer::Importer;
    // Reads the header file FL; coordSys as kept from the previous file.
    void LoadHeader(const std::string& FL);
    const VectorHeader& Header() const { return header_; }
    VectorOptions Options;
    std::function<double()> Declination; // degrees, read at conversion time
    TCoordSys CoordSys = TCoordSys::Beam;

  protected:
    void SetSDFHeader() override;
    void Convert(importers::BurstWriter& w, importers::ImportOutcome& out) override;
    importers::EndRule EndOfSource() const override { return importers::EndRule::CompleteOnly; }
    // The samples are in the .dat file beside the header.
    std::string DataSource() const override;
    std::string SensorSource() const;
    std::vector<std::string> SourceFiles() const override;
    bool CaptionShowsSource() const override { return false; }
    // The data file's lines, a sample each, counted against the bursts
    // the header file announces.
    std::optional<importers::SourceScan> ScanSource() const override;

  private:
    // The data line's fields f as sample j of the burst: the velocity
    // turned by a (radians) when asked, missing where the correlation is
    // below the threshold.
    // Fields from `missingFrom` on (a doubtful last value and after) are
    // missing: gives whether one of them entered a sample.
    bool StoreSample(const std::vector<std::string>& f, int j, long double a, int missingFrom = INT32_MAX);

    VectorHeader header_;
    VectorColumns columns_; // found as the header is set
};

class VectrinoImporter : public importers::Importer {
  public:
    using Importer::Importer;
    // Reads the header file FL; the kept item list is merged with its items.
    void LoadHeader(const std::string& FL);
    const VectrinoHeader& Header() const { return header_; }
    std::vector<VectrinoItem> Items; // kept from file to file with their marks
    std::string Memo;

  protected:
    void SetSDFHeader() override;
    void Convert(importers::BurstWriter& w, importers::ImportOutcome& out) override;
    // The samples are in the .dat file beside the header.
    std::string DataSource() const override;
    bool CaptionShowsSource() const override { return false; }
    // The data file's lines, a sample each, counted against the samples
    // the header file announces.
    std::optional<importers::SourceScan> ScanSource() const override;

  private:
    VectrinoHeader header_;
    std::vector<int> columns_; // data-file column of each output channel
};

// Scale of a Vectrino item by its text: m/s 0.001, Amp 1, SNR 0.1, Corr 1, else 1.
float VectrinoScale(const std::string& text);

} // namespace nortek
