#pragma once
// Text exports of the Nortek Vector and Vectrino velocimeters. An export is
// a set of files with one base name: the header file ".hdr" (a text
// description of the deployment and of the other files' columns), the data
// file ".dat" (one line per sample), for the Vector also the sensor file
// ".sen" (one line per second) and, from firmware 1.28 on, the probe-check
// file ".pck" (amplitude profiles along the beam).
//
// Header value lines carry their value from character position 39
// (1-based), optionally followed by a unit. Dates are DD.MM.YYYY hh:mm:ss.
#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nortek {

// Lines of a text file without their line ends. Raises core::FileError.
std::vector<std::string> ReadTextLines(const std::string& FL);

// The value of the last line that holds key: from position 39 to the end,
// or up to suffix; a matching line without the suffix stops the reading
// and the value found so far stays. Trailing blanks are removed.
std::string ReadHdrValue(const std::vector<std::string>& lines, const std::string& key,
                         const std::string& suffix = {});

// "DD.MM.YYYY hh:mm:ss" as "YYYY/MM/DD hh:mm:ss"; a text without "." as it stands.
std::string NortekDateText(const std::string& s);

// Correlation threshold (percent) of a sampling rate: (0.3 + 0.4 sqrt(f / 25)) x 100.
double CorrThresholdFor(int sampFreq);

enum class TCoordSys { Beam, XYZ, ENU };

struct VectorHeader {
    std::string SoftwareVer, Firmware, SamplingVolume, VelRange;
    std::string FLpck; // probe-check file used, or empty
    std::string StartText, FinalText;
    core::TDateTime StartTime = 0, FinalTime = 0;
    std::string HzText;
    int SampFreq = 0;
    double CorrThreshold = 0;
    std::string BIntText;  // "-" for continuous recording
    int BurstInterval = 0; // seconds; 0 for continuous recording
    std::string NS;
    int Iteration = 1;
    std::string Memo;
    TCoordSys CoordSys = TCoordSys::Beam;
    bool TransVel = false; // rotation possible (ENU) and ticked
};

// Reads the Vector header file FL. coordSys: the value kept from before,
// left as it is when the file names no known system. Raises
// core::ConversionError for a rate, interval or date that is not one and
// core::FormatError for a sampling rate of 0 or less.
VectorHeader ReadVectorHeader(const std::string& FL, TCoordSys coordSys);

struct VectrinoItem {
    std::string Text; // name and unit, e.g. "Velx(m/s)"
    int Column = 0;   // 0-based data-file column
    bool Checked = false;
};

struct VectrinoHeader {
    std::string FLSource; // the data file
    std::string NS, StartText, FinalText, HzText, Memo;
    core::TDateTime StartTime = 0;
    int SampFreq = 0;
    std::vector<VectrinoItem> Items; // built from this header, unchecked
};

// Reads the Vectrino header file FL. Raises core::FileError with the
// user's message when the data file is missing, core::ConversionError for
// a date or rate that is not one, core::FormatError for a rate of 0 or less
// and for a header without one of the lines the conversion needs (named,
// with FL).
VectrinoHeader ReadVectrinoHeader(const std::string& FL);
std::vector<VectrinoItem> VectrinoItemsOf(const std::vector<std::string>& lines);

// The kept item list after a new header: unchanged (marks included) when
// the new header gives the same items and columns; otherwise the new list,
// with the marks of items of the same text carried over.
void MergeVectrinoItems(std::vector<VectrinoItem>& kept, const std::vector<VectrinoItem>& fresh);

// Bed detection on one profile (X distance in mm, Y mean amplitude): the
// distance at the top of the largest rise beyond minDist, the earlier of
// equal rises; 0 when there is none. peaks (optional) gets all tops, by rise.
double FindBedPeak(const std::vector<double>& X, const std::vector<double>& Y, double minDist,
                   std::vector<double>* peaks = nullptr);

// One profile of a probe-check file: its points in file order.
struct Profile {
    std::vector<double> X, Y;
};
// Profiles of the probe-check file; a line whose sample number is below the
// previous one starts a new profile. A line that cannot be read ends the
// file: the profiles so far are given.
std::vector<Profile> ReadProfiles(const std::string& FLpck);
// Bed distance (mm) per profile.
std::vector<double> ReadBedDistance(const std::string& FLpck, double minDist);

// Sampling interval of a rate: in s, ms or us (unit index 2, 1, 0).
struct TInterval {
    int32_t Value = 0;
    uint8_t Unit = 2;
};
TInterval SamplingInterval(int sampFreq);
// Vector burst interval in seconds as hours, seconds or minutes.
TInterval VectorBurstInterval(int seconds);

// Comma-text fields of a data or sensor line: blanks and commas separate,
// a double-quoted field may hold them.
std::vector<std::string> SplitFields(const std::string& line);

} // namespace nortek
