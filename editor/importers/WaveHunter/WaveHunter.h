#pragma once
// Files of the Wave Hunter wave and current gauges (IO Technic): water
// pressure, two horizontal velocity components and an ultrasonic water
// level, recorded in bursts. Three generations, told apart by the name:
//
//   "WH98"  names ending "M.H00" or "R.H00": 1024-byte records, a 24-byte
//           header per burst, a burst address table at the end of the file.
//   "K"     extension ".K02" or ".K10": the same records; the first word
//           holds the channel codes 1, 2, 3, 4 (one nibble each).
//   "H10"   names ending "M.H10": 512-byte packets beginning with $5A; a
//           burst is a header packet followed by data packets.
//
// All numbers are little-endian; samples are signed 16-bit words. Velocity
// samples are in 0.1 cm/s. Every count and offset read from a file is
// checked against the file's size before it is used.
#include "core/DateTime.h"
#include "core/TimeUnits.h"
#include "editor/importers/ImportProtocol.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wavehunter {

enum class TModel { isOldType, isWH98Old, isWH98New, isWHk02, isWHk10, isWHh10 };

// One per-burst value: list text, item name, unit, scale and offset.
struct TCh {
    const char* jp;
    const char* eng;
    const char* scale;
    float a, b;
};

inline constexpr const char* kScanCaption = "ただ今、測定回数のチェック中．．．．";
inline constexpr const char* kConvertCaption = "ただ今、sdfファイルへの変換中！";
inline constexpr const char* kRestartQuestionTail = "で再起動されています。\nこの時刻から解析しますか。";
inline constexpr const char* kSkipQuestion = "スキップする時刻を設定しますか。";
inline constexpr const char* kSkipEarlier = "スキップ時刻は現在時刻よりも後でなければなりません。";

constexpr int kRecordSize = 1024;
constexpr int kPacketSize = 512;
constexpr int kBurstHeaderSize = 24;

// Two-digit years: 90 and above are 19yy, the rest 20yy.
int FullYear(int twoDigits);
// Sampling interval code (two bits) in hundredths of a second.
int SamplingCode(int code);
// Samples per burst for the measuring minutes and SInt (0.01 s).
int32_t SamplesPerBurst(int minutes, int sInt);
// Model text of the low four bits of the H10 model byte.
std::string H10ModelName(int code);
// H10 packets per burst: the header packet and the data packets.
int64_t H10PacketsPerBurst(int32_t ns, int nch);

// Rotates one pair of velocity samples (raw, 0.1 cm/s) by phi degrees when
// rotate is set and gives the stored raw samples (first east, second
// north): east = (c1 cos phi + c2 sin phi) / 0.1, north = (-c1 sin phi +
// c2 cos phi) / 0.1 with c in cm/s. missingAware: a component of -32768
// makes both results missing. A rotated value beyond 16 bits is missing.
std::array<int16_t, 2> RotateVelocity(int16_t c1, int16_t c2, double phiDeg, bool rotate, bool missingAware);

// The same with the angle's cosine and sine taken once per burst.
class Rotation {
  public:
    Rotation(double phiDeg, bool rotate);
    // Inline: it runs once per sample of a conversion.
    std::array<int16_t, 2> Apply(int16_t c1, int16_t c2, bool missingAware) const {
        if (!on_) return {c1, c2};
        if (missingAware && (c1 == core::ErrCode || c2 == core::ErrCode))
            return {core::ErrCode, core::ErrCode};
        // In raw units (0.1 cm/s), (c x 0.1 rotated) / 0.1 without the two
        // scalings; rounded half away from zero like RoundToInteger.
        return {Raw(c1 * cos_ + c2 * sin_), Raw(-c1 * sin_ + c2 * cos_)};
    }

  private:
    static int16_t Raw(double r) {
        if (!(r > -32768.5 && r < 32767.5)) return core::ErrCode;
        return static_cast<int16_t>(static_cast<int>(r < 0 ? r - 0.5 : r + 0.5));
    }

    bool on_;
    double cos_ = 1, sin_ = 0;
};

// The file as the scan and the burst loader see it.
struct WHFile {
    TModel Model = TModel::isWHh10;
    std::string WHtype;
    int MachineNumber = 0;
    int Nch = 0;
    int32_t NS = 0;
    int BInt = 0;   // burst interval, minutes
    int SInt = 0;   // sampling interval, 0.01 s
    int Rpre = 0;   // pressure range, m (WH98)
    int64_t NR = 0; // records or packets per burst
    bool isVelNE = false;
    bool HasPres = false, HasVel = false, HasWL = false;
    int Ch_Pres = -1, Ch_Velx = -1, Ch_Vely = -1, Ch_WL = -1;
    core::TDateTime StartTime = 0;
    int iBst1 = 0, iBst2 = -1;
    int NBst() const { return iBst2 - iBst1 + 1; }
    // Record files: whole samples of the burst after iBst2, written in part
    // as the file ends (0: none).
    int32_t PartSamples = 0;
    // Record files: the file does not end with its burst address table (it
    // was cut short); its bursts were found one after the other.
    bool TableLost = false;
    // Bursts a conversion writes: the scanned ones and one written in part.
    int BurstsToWrite() const { return NBst() + (PartSamples > 0 ? 1 : 0); }
    // Bursts the file announces (its address table's count; for files
    // without one, the bursts found, one written in part included), counted
    // from the first one.
    int Announced = 0;
    // End of the bytes bursts may own: the address table at the end of the
    // file is none of theirs (-1: the whole file).
    int64_t DataEnd = -1;
    std::vector<int64_t> AddressOfRecord; // file offset of each burst
    // H10: the sample words the packets of each burst hold (its first NR
    // packets, up to the next header packet), as the burst loader reads them.
    std::vector<int64_t> WordsOfBurst;
    // Parameter texts of the record headers (label, value) for the form.
    std::vector<std::pair<std::string, std::string>> ParamTexts;
    const std::vector<TCh>& Rows() const; // per-burst value rows
    bool IsH10() const { return Model == TModel::isWHh10; }
    bool IsK() const { return Model == TModel::isWHk02 || Model == TModel::isWHk10; }
};

// Asks for the H10 skip time: the default is the restart time; gives the
// entered text (the default when the box is cancelled).
using SkipTimeAsker = std::function<std::string(core::TDateTime def)>;

enum class LoadResult { Ignored, Loaded, Cancelled };

// Reads the header of FL and scans its bursts; a name ending neither
// "M.H00"/"R.H00", ".K02"/".K10" nor "M.H10" is Ignored (every dropped
// file comes here), but one of the instrument's kinds (".H00", ".H10") is
// refused, saying which name to choose. Restarts are asked through
// prompter; progress and cancel through progress. Raises core::FormatError
// with the user's message for a file of the wrong kind or an unusable
// header; the scan itself ends quietly at a read error with the bursts
// found so far.
LoadResult LoadWaveHunterFile(const std::string& FL, WHFile& f, core::Prompter& prompter,
                              core::ProgressSink& progress, const SkipTimeAsker& askSkip);

// What the form hands over at "次へ".
struct WHSettings {
    std::string Memo;      // comment (first 160 characters are kept)
    std::string StartTime; // "yyyy/mm/dd hh:nn:ss"
    bool TransVel = true;  // rotate by the declination
    double Decli = 0;      // degrees, used when TransVel
    std::vector<bool> Ch2; // ticked per-burst rows
};

// Header of the shared object; raises core::ConversionError for a start
// time that is not one and core::RangeError for more bursts than SDF holds.
void FillSDFHeader(const WHFile& f, const WHSettings& s, core::SDFdata& sdf);

// Burst iBlk of the file into DataInt / DataInt2 of sdf (header already
// filled). False when the burst cannot be read.
bool LoadBurst(const std::string& FL, const WHFile& f, const WHSettings& s, int iBlk, core::SDFdata& sdf);

class WaveHunterImporter : public importers::Importer {
  public:
    using Importer::Importer;

    // The name is matched in upper case; an unknown name is Ignored, one
    // of the instrument's kinds but no master file refused.
    LoadResult LoadHeader(const std::string& FL, const SkipTimeAsker& askSkip = {});
    const WHFile& File() const { return file_; }

    WHSettings Settings;
    std::string OutputFile; // the output name the form proposes
    // Declination in degrees at conversion time; none means 0.
    std::function<double()> Declination;

  protected:
    void SetSDFHeader() override;
    void Convert(importers::BurstWriter& w, importers::ImportOutcome& out) override;
    std::string ProgressCaption() const override { return kConvertCaption; }
    int AnnouncedBursts() const override { return std::max(file_.Announced - file_.iBst1, file_.NBst()); }
    std::optional<importers::SourceScan> ScanSource() const override;
    std::string OutputName() const override { return OutputFile; }

  private:
    WHFile file_;
};

} // namespace wavehunter
