/*
 * Reads and writes the ".apm" parameter file through core::IniFile. SaveApm writes every field as
 * it stands. LoadApm reads each field over the structure already held, mostly with the current
 * value as the default. Numeric choices and counts go through RangeReader, which uses ReadNumber
 * to tell a missing or non-numeric entry apart from a real number. It keeps list indices inside
 * their lists and counts inside their bounds, and records each number it had to change in the
 * caller's outOfRange list.
 */
#include "acquisition/ApmFile.h"

#include <algorithm>
#include <optional>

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

// The whole number written under the key; none when the key is missing or
// its text is no number (both keep their default without a word).
std::optional<int> ReadNumber(const core::IniFile& ini, const char* section, const char* key) {
    // A missing key gives no value, so the caller keeps its own default and reports nothing.
    if (!ini.ValueExists(section, key)) return std::nullopt;
    const int a = ini.ReadInteger(section, key, 0);
    // Reading twice with different defaults detects text that is not a number: a parsed number
    // comes back the same both times, while a fallback returns 0 once and 1 once.
    if (a != ini.ReadInteger(section, key, 1)) return std::nullopt;
    return a;
}

class RangeReader {
  public:
    RangeReader(const core::IniFile& ini, std::vector<TApmOutOfRange>* out) : ini_(ini), out_(out) {}

    // An index into a list of `count` entries; anything else keeps `current`.
    int Index(const char* section, const char* key, int current, int count, const char* label) const {
        const std::optional<int> v = ReadNumber(ini_, section, key);
        if (!v) return current;
        if (*v >= 0 && *v < count) return *v;
        Tell(label, *v, 0, count - 1, current);
        return current;
    }

    // A count within low .. high; a number outside is taken to the nearer end.
    int Count(const char* section, const char* key, int def, int low, int high, const char* label) const {
        const std::optional<int> v = ReadNumber(ini_, section, key);
        // Missing or non-numeric: the default is clamped too, so an out-of-bounds current value
        // never survives.
        if (!v) return std::clamp(def, low, high);
        const int used = std::clamp(*v, low, high);
        // For example, with low 1 and high 16, a read of 24 is used as 16 and reported as read 24,
        // allowed 1..16, used 16.
        if (used != *v) Tell(label, *v, low, high, used);
        return used;
    }

  private:
    void Tell(const char* label, int read, int low, int high, int used) const {
        // Nothing is collected when LoadApm was given no list.
        if (out_) out_->push_back({label, read, low, high, used});
    }
    const core::IniFile& ini_;
    std::vector<TApmOutOfRange>* out_;
};

} // namespace

TApmParameters::TApmParameters() {
    for (int n = 0; n < kMaxAcqChannels; ++n) {
        // Channel labels are numbered from 1 ("Ch.1" for index 0). Every channel starts in "mV",
        // so rows the file does not list still have a label and unit.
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
    // Column keys are numbered 1 to 5 and map to ColumnWidth indices 0 to 4.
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
    // The line count is written before the lines. The memo keys are numbered from 0 ("Memo
    // Line0"), unlike the channel sections, which start at 1.
    ini.WriteInteger(kCommon, "Number of Memo Lines", static_cast<int>(p.Memo.size()));
    for (std::size_t i = 0; i < p.Memo.size(); ++i)
        ini.WriteString(kCommon, "Memo Line" + std::to_string(i), p.Memo[i]);
    // Channel sections are written only for the clamped count, so a count of 0 still writes
    // "Channel 1", and 40 writes at most kMaxAcqChannels sections. The count key itself keeps the
    // raw value.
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

void LoadApm(const core::IniFile& ini, TApmParameters& p, int maxChannels,
             std::vector<TApmOutOfRange>* outOfRange) {
    const RangeReader range(ini, outOfRange);
    // Sizes in pixels within what a screen has: the window arithmetic on
    // them must not overflow.
    constexpr int kMaxPixels = 100000;
    // Window geometry is clamped silently to ±100000 (sizes to 0 .. 100000) and never reported as
    // out of range.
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
    // These list sizes are fixed here: 31 entries for the input range (the size of
    // InputRangeTable), 2 for the input method, and 3 for the trigger kind, both interval units
    // and the file type.
    p.RangeID = range.Index(kDevice, "Range ID", p.RangeID, 31, "入力レンジ");
    p.InputModeID = range.Index(kDevice, "Input Mode ID", p.InputModeID, 2, "入力モード");
    // A missing key gives an empty value here, not the current one, and the same holds for "Data
    // Path" below.
    p.EndingSound = ini.ReadString(kOptions, "Ending Sound", "");
    p.TriggerID = range.Index(kCommon, "Trigger ID", p.TriggerID, 3, "計測開始条件");
    p.TriggerChannel =
        range.Count(kCommon, "Trigger Channel", p.TriggerChannel, 1, kMaxAcqChannels, "トリガーチャンネル");
    p.TriggerLevel = ini.ReadString(kCommon, "Trigger Level", p.TriggerLevel);
    p.WaitTime = ini.ReadString(kCommon, "Wait Time", p.WaitTime);
    p.Iteration = ini.ReadString(kCommon, "Iteration", p.Iteration);
    p.BurstInterval = ini.ReadString(kCommon, "Burst Interval", p.BurstInterval);
    p.BurstIntervalUnit =
        range.Index(kCommon, "Burst Interval Unit", p.BurstIntervalUnit, 3, "バースト時間間隔の単位");
    p.SamplingInterval = ini.ReadString(kCommon, "Sampling Interval", p.SamplingInterval);
    p.SamplingIntervalUnit =
        range.Index(kCommon, "Sampling Interval Unit", p.SamplingIntervalUnit, 3, "サンプリング間隔の単位");
    p.SampleSize = ini.ReadString(kCommon, "Sample Size", p.SampleSize);
    // A device with fewer channels lowers the limit; with no device (maxChannels <= 0) the limit
    // is kMaxAcqChannels.
    const int limit = maxChannels > 0 ? std::min(kMaxAcqChannels, maxChannels) : kMaxAcqChannels;
    // The default is 1 rather than the current count, so a file without this key yields one
    // channel.
    p.NumberOfChannels = range.Count(kCommon, "Number Of Channels", 1, 1, limit, "計測チャンネル数");
    const int memoLines =
        std::max(0, ini.ReadInteger(kCommon, "Number of Memo Lines", static_cast<int>(p.Memo.size())));
    p.Memo.clear();
    for (int i = 0; i < memoLines && i < 10000; ++i)
        p.Memo.push_back(ini.ReadString(kCommon, "Memo Line" + std::to_string(i), ""));
    // Only rows 1 .. the new count are read; rows above it keep their current values.
    for (int n = 1; n <= p.NumberOfChannels; ++n) {
        auto& c = p.Channels[n - 1];
        const std::string s = ChannelSection(n);
        c.Item = ini.ReadString(s, "Item", c.Item);
        c.Scale = ini.ReadString(s, "Scale", c.Scale);
        c.A = ini.ReadString(s, "A", c.A);
        c.B = ini.ReadString(s, "B", c.B);
        c.ChartNo = ini.ReadString(s, "Chart_No", c.ChartNo);
    }
    p.NumberOfGraphs = range.Count(kCommon, "Number of Graphs", 1, 1, kMaxCharts, kGraphsLabel);
    p.ApplicationSoft = ini.ReadString(kFile, "Application Soft", p.ApplicationSoft);
    p.DataPath = ini.ReadString(kFile, "Data Path", "");
    p.FileName = ini.ReadString(kFile, "Filename", p.FileName);
    p.FileType = range.Index(kFile, "FileType", p.FileType, 3, "保存形式");
}

} // namespace dravelin
