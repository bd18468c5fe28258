#pragma once
// What a module reads of the series the main window shows. Modules hold
// this (ModuleContext::Shown()) instead of the main window or its channel
// list, and give result curves back through ResultCurves (Channels.h,
// ModuleContext::Results()).
//
// Channels are numbered as the main chart lists them: the shown file's
// channels first, then the calculated items, then results added by
// analyses. Values are physical (raw × A + B); missing samples come out as
// core::MissingValue.
#include "analysis/main/Channels.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace core {
class SDFdata;
}

namespace velmora {

class ShownSeries {
  public:
    virtual ~ShownSeries() = default;

    // The shown file's header and the current burst's raw samples; also set
    // for table data (no file name then). Read-only: a module that writes
    // files works on its own copy.
    virtual const core::SDFdata& Header() const = 0;
    // The shown file's path; empty while nothing is shown.
    virtual const std::string& FileName() const = 0;
    // The files opened together, in their order (one when a single file is
    // shown, none before the first).
    virtual const std::vector<std::string>& FileList() const = 0;
    // The shown burst, from 0; -1 before the first is drawn.
    virtual int Burst() const = 0;

    // ---- the display channels
    virtual int ChannelCount() const = 0;
    // The file channels (before the calculated items).
    virtual int FileChannelCount() const = 0;
    virtual int AddedResultCount() const = 0;
    // Name, unit, scale A and offset B of channel ich; RangeError outside
    // 0..ChannelCount()-1.
    virtual const TChannel& Channel(int ich) const = 0;
    // Names of every channel, in order.
    std::vector<std::string> ChannelNames() const;
    virtual const CalItemSource& CalItems() const = 0;
    // The curves as drawn (look, points), for writers of what is shown.
    virtual const std::vector<TLineSeries>& Curves() const = 0;
    virtual int CurveCount() const = 0;

    // ---- the current burst's samples and the time axis
    virtual int SampleCount() const = 0;
    // Physical values of samples i1..i2 of channel ich into dat[0..i2-i1];
    // returns how many are present. RangeError outside the limits.
    virtual unsigned StoreData(int ich, int i1, int i2, double* dat, std::size_t datSize) const = 0;
    unsigned StoreData(int ich, int i1, int i2, std::vector<double>& dat) const {
        return StoreData(ich, i1, i2, dat.data(), dat.size());
    }
    // The shown burst's start, days since 1899-12-30.
    virtual double StartTime() const = 0;
    // Whether the time axis shows calendar times (days) instead of elapsed time.
    virtual bool Calendar() const = 0;
    // Time of sample s on the time axis.
    virtual double TimeOfSample(int s) const = 0;
    // The part of the time axis the main chart shows (the chosen range), in
    // the axis' own values.
    struct Range {
        double Lower = 0, Upper = 0;
    };
    virtual Range ChosenRange() const = 0;
};

// The service over a channel list and its time-series object; the file
// name, the file list, the burst and the chosen range come from the
// owner's state (the main window's).
class ShownSeriesOf : public ShownSeries {
  public:
    struct FileState {
        const std::string* Name = nullptr;
        const std::vector<std::string>* List = nullptr;
        const int* Count = nullptr; // files in List that are open (0: none, whatever List holds)
        const int* Burst = nullptr;
    };
    ShownSeriesOf(const core::SDFdata& sdf, const ChannelList& channels, FileState file);
    // The chosen range; unset: the whole burst.
    std::function<Range()> RangeOf;

    const core::SDFdata& Header() const override { return sdf_; }
    const std::string& FileName() const override;
    const std::vector<std::string>& FileList() const override;
    int Burst() const override;
    int ChannelCount() const override { return channels_.NumberOfChannel; }
    int FileChannelCount() const override { return channels_.Nch(); }
    int AddedResultCount() const override { return channels_.NumberOfAddedChannels; }
    const TChannel& Channel(int ich) const override;
    const CalItemSource& CalItems() const override { return channels_.CalItems(); }
    const std::vector<TLineSeries>& Curves() const override { return channels_.LineSeries; }
    int CurveCount() const override { return channels_.NSeries; }
    int SampleCount() const override { return channels_.SampleSize; }
    unsigned StoreData(int ich, int i1, int i2, double* dat, std::size_t datSize) const override {
        return channels_.StoreData(ich, i1, i2, dat, datSize);
    }
    using ShownSeries::StoreData;
    double StartTime() const override { return channels_.DisplayedStartTime; }
    bool Calendar() const override { return channels_.isDateTime; }
    double TimeOfSample(int s) const override { return channels_.TimeOfSample(s); }
    Range ChosenRange() const override;

  private:
    const core::SDFdata& sdf_;
    const ChannelList& channels_;
    FileState file_;
};

} // namespace velmora
