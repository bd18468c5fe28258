#include "acquisition/ApmFile.h"

#include <algorithm>

namespace dravelin {
namespace {

constexpr const char* kMain = "Main Form";
constexpr const char* kTable = "Channel Table";
constexpr const char* kDevice = "Device";
constexpr const char* kOptions = "Options";
constexpr const char* kCommon = "Common";
constexpr const char* kFile = "File";

std::string ChannelSection(int n) {
    return "Channel " + std::to_string(n);
}

// An index into a list of `count` entries; anything else keeps `current`.
int ReadIndex(const core::IniFile& ini, const char* section, const char* key, int current, int count) {
    int v = ini.ReadInteger(section, key, current);
    return v >= 0 && v < count ? v : current;
}

} // namespace

TApmParameters::TApmParameters() {
    for (int n = 0; n < kMaxAcqChannels; ++n) {
        Channels[n].Item = "Ch." + std::to_string(n + 1);
        Channels[n].Scale = "mV";
    }
}

void SaveApm(core::IniFile& ini, const TApmParameters& p) {
    ini.WriteInteger(kMain, "Left", p.Left);
    ini.WriteInteger(kMain, "Top", p.Top);
    ini.WriteInteger(kMain, "Width", p.Width);
    ini.WriteInteger(kMain, "Height", p.Height);
    ini.WriteInteger(kMain, "Panel Width", p.PanelWidth);
    for (int i = 1; i <= 5; ++i)
        ini.WriteInteger(kTable, "Width of Column " + std::to_string(i), p.ColumnWidth[i - 1]);
    ini.WriteString(kDevice, "Name", p.DeviceName);
    ini.WriteInteger(kDevice, "Range ID", p.RangeID);
    ini.WriteInteger(kDevice, "Input Mode ID", p.InputModeID);
    ini.WriteString(kOptions, "Ending Sound", p.EndingSound);
    ini.WriteInteger(kCommon, "Trigger ID", p.TriggerID);
    ini.WriteInteger(kCommon, "Trigger Channel", p.TriggerChannel);
    ini.WriteString(kCommon, "Trigger Level", p.TriggerLevel);
    ini.WriteString(kCommon, "Wait Time", p.WaitTime);
    ini.WriteString(kCommon, "Iteration", p.Iteration);
    ini.WriteString(kCommon, "Burst Interval", p.BurstInterval);
    ini.WriteInteger(kCommon, "Burst Interval Unit", p.BurstIntervalUnit);
    ini.WriteString(kCommon, "Sampling Interval", p.SamplingInterval);
    ini.WriteInteger(kCommon, "Sampling Interval Unit", p.SamplingIntervalUnit);
    ini.WriteString(kCommon, "Sample Size", p.SampleSize);
    ini.WriteInteger(kCommon, "Number Of Channels", p.NumberOfChannels);
    ini.WriteInteger(kCommon, "Number of Memo Lines", static_cast<int>(p.Memo.size()));
    for (std::size_t i = 0; i < p.Memo.size(); ++i)
        ini.WriteString(kCommon, "Memo Line" + std::to_string(i), p.Memo[i]);
    const int nch = std::clamp(p.NumberOfChannels, 1, kMaxAcqChannels);
    for (int n = 1; n <= nch; ++n) {
        const auto& c = p.Channels[n - 1];
        const std::string s = ChannelSection(n);
        ini.WriteString(s, "Item", c.Item);
        ini.WriteString(s, "Scale", c.Scale);
        ini.WriteString(s, "A", c.A);
        ini.WriteString(s, "B", c.B);
        ini.WriteString(s, "Chart_No", c.ChartNo);
    }
    ini.WriteInteger(kCommon, "Number of Graphs", p.NumberOfGraphs);
    ini.WriteString(kFile, "Application Soft", p.ApplicationSoft);
    ini.WriteString(kFile, "Data Path", p.DataPath);
    ini.WriteString(kFile, "Filename", p.FileName);
    ini.WriteInteger(kFile, "FileType", p.FileType);
}

void LoadApm(const core::IniFile& ini, TApmParameters& p, int maxChannels) {
    // Sizes in pixels within what a screen has: the window arithmetic on
    // them must not overflow.
    constexpr int kMaxPixels = 100000;
    p.Left = std::clamp(ini.ReadInteger(kMain, "Left", p.Left), -kMaxPixels, kMaxPixels);
    p.Top = std::clamp(ini.ReadInteger(kMain, "Top", p.Top), -kMaxPixels, kMaxPixels);
    p.Width = std::clamp(ini.ReadInteger(kMain, "Width", p.Width), 0, kMaxPixels);
    p.Height = std::clamp(ini.ReadInteger(kMain, "Height", p.Height), 0, kMaxPixels);
    p.PanelWidth = std::clamp(ini.ReadInteger(kMain, "Panel Width", p.PanelWidth), 0, kMaxPixels);
    for (int i = 1; i <= 5; ++i)
        p.ColumnWidth[i - 1] =
            std::clamp(ini.ReadInteger(kTable, "Width of Column " + std::to_string(i), p.ColumnWidth[i - 1]),
                       0, kMaxPixels);
    p.DeviceName = ini.ReadString(kDevice, "Name", p.DeviceName);
    p.RangeID = ReadIndex(ini, kDevice, "Range ID", p.RangeID, 31);
    p.InputModeID = ReadIndex(ini, kDevice, "Input Mode ID", p.InputModeID, 2);
    p.EndingSound = ini.ReadString(kOptions, "Ending Sound", "");
    p.TriggerID = ReadIndex(ini, kCommon, "Trigger ID", p.TriggerID, 3);
    p.TriggerChannel =
        std::clamp(ini.ReadInteger(kCommon, "Trigger Channel", p.TriggerChannel), 1, kMaxAcqChannels);
    p.TriggerLevel = ini.ReadString(kCommon, "Trigger Level", p.TriggerLevel);
    p.WaitTime = ini.ReadString(kCommon, "Wait Time", p.WaitTime);
    p.Iteration = ini.ReadString(kCommon, "Iteration", p.Iteration);
    p.BurstInterval = ini.ReadString(kCommon, "Burst Interval", p.BurstInterval);
    p.BurstIntervalUnit = ReadIndex(ini, kCommon, "Burst Interval Unit", p.BurstIntervalUnit, 3);
    p.SamplingInterval = ini.ReadString(kCommon, "Sampling Interval", p.SamplingInterval);
    p.SamplingIntervalUnit = ReadIndex(ini, kCommon, "Sampling Interval Unit", p.SamplingIntervalUnit, 3);
    p.SampleSize = ini.ReadString(kCommon, "Sample Size", p.SampleSize);
    const int limit = maxChannels > 0 ? std::min(kMaxAcqChannels, maxChannels) : kMaxAcqChannels;
    p.NumberOfChannels = std::clamp(ini.ReadInteger(kCommon, "Number Of Channels", 1), 1, limit);
    const int memoLines =
        std::max(0, ini.ReadInteger(kCommon, "Number of Memo Lines", static_cast<int>(p.Memo.size())));
    p.Memo.clear();
    for (int i = 0; i < memoLines && i < 10000; ++i)
        p.Memo.push_back(ini.ReadString(kCommon, "Memo Line" + std::to_string(i), ""));
    for (int n = 1; n <= p.NumberOfChannels; ++n) {
        auto& c = p.Channels[n - 1];
        const std::string s = ChannelSection(n);
        c.Item = ini.ReadString(s, "Item", c.Item);
        c.Scale = ini.ReadString(s, "Scale", c.Scale);
        c.A = ini.ReadString(s, "A", c.A);
        c.B = ini.ReadString(s, "B", c.B);
        c.ChartNo = ini.ReadString(s, "Chart_No", c.ChartNo);
    }
    p.NumberOfGraphs =
        std::clamp(ini.ReadInteger(kCommon, "Number of Graphs", 1), 1, 16); // the window's range
    p.ApplicationSoft = ini.ReadString(kFile, "Application Soft", p.ApplicationSoft);
    p.DataPath = ini.ReadString(kFile, "Data Path", "");
    p.FileName = ini.ReadString(kFile, "Filename", p.FileName);
    p.FileType = ReadIndex(ini, kFile, "FileType", p.FileType, 3);
}

} // namespace dravelin
