#pragma once
// What a module reads of the series the main window shows. Modules hold
// this (ModuleContext::Shown()) instead of the main window or its channel
// list, and give result curves back through ResultCurves (ResultCurves.h,
// ModuleContext::Results()). The main window's implementation over its
// channel list is velmora::ShownSeriesOf (analysis/main/ShownSeriesOf.h).
//
// Channels are numbered as the main chart lists them: the shown file's
// channels first, then the calculated items, then results added by
// analyses. Values are physical (raw × A + B); missing samples come out as
// core::MissingValue.
#include "analysis/services/model/ShownChannel.h"

#include <cstddef>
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
    virtual const ShownChannel& Channel(int ich) const = 0;
    // Whether channel ich is drawn on the main chart now (a channel list
    // picks it first).
    virtual bool Drawn(int ich) const = 0;
    // Names of every channel, in order.
    std::vector<std::string> ChannelNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < ChannelCount(); ++i)
            names.push_back(Channel(i).Item);
        return names;
    }
    virtual const CalItemSource& CalItems() const = 0;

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

} // namespace velmora
