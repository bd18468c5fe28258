#pragma once
// The parameter file (".apm"): every setting of the window in ini format.
// Reading takes each value with the window's current one as the default,
// so a missing or malformed entry keeps what the window shows.
#include "acquisition/AcqRecord.h"
#include "core/IniFile.h"

#include <array>
#include <string>
#include <vector>

namespace dravelin {

struct TApmParameters {
    int Left = 0, Top = 0, Width = 1000, Height = 700;
    int PanelWidth = 400;
    std::array<int, 5> ColumnWidth{100, 50, 70, 70, 70}; // grid columns 1 to 5
    std::string DeviceName;
    int RangeID = 0;
    int InputModeID = 0;
    std::string EndingSound;
    int TriggerID = 0;
    int TriggerChannel = 1;
    std::string TriggerLevel = "1";
    std::string WaitTime = "0";
    std::string Iteration = "1";
    std::string BurstInterval = "1";
    int BurstIntervalUnit = 2;
    std::string SamplingInterval = "100";
    int SamplingIntervalUnit = 1;
    std::string SampleSize = "512";
    int NumberOfChannels = 1;
    std::vector<std::string> Memo;
    struct Channel {
        std::string Item, Scale, A = "1", B = "0", ChartNo = "1";
    };
    std::array<Channel, kMaxAcqChannels> Channels;
    int NumberOfGraphs = 1;
    std::string ApplicationSoft;
    std::string DataPath;
    std::string FileName = "ADdata.sdf";
    int FileType = 0;

    TApmParameters();
};

// Writes every value into the ini contents (keys already there keep their place).
void SaveApm(core::IniFile& ini, const TApmParameters& p);

// A number of the file outside what its setting allows, and what was used
// instead (the nearest allowed count, or the current value of a choice).
constexpr int kMaxCharts = 16;
constexpr const char* kGraphsLabel = "グラフ数";

struct TApmOutOfRange {
    std::string Label; // the setting as the window names it
    int Read = 0;
    int Low = 0, High = 0; // allowed, inclusive
    int Used = 0;
};

// Reads over p. The channel count is clamped to 1 .. min(32, maxChannels)
// (maxChannels <= 0: no device, 32) and the chart count to 1 .. 16 (the
// window allows no more charts than channels); only channel rows 1 to that count are read; indices outside
// their lists keep the current value. Each number so changed is added to
// outOfRange (when given); window sizes are only held to the screen.
void LoadApm(const core::IniFile& ini, TApmParameters& p, int maxChannels,
             std::vector<TApmOutOfRange>* outOfRange = nullptr);

} // namespace dravelin
