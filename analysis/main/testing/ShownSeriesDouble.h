/*
 * Implements the shown-series interface over in-memory vectors. The constructor turns each series
 * into a channel carrying its item and unit, and the sample queries read straight from the stored
 * vectors. Bad channel or sample indices throw core::RangeError. The header, file name and file
 * list are default-constructed and never filled.
 */
#pragma once
// A shown series made of plain vectors, for tests of a module's plain Run
// without the main window: channels with their physical samples (missing
// ones as core::MissingValue), sample s at s × dt, no calendar axis, no
// calculated items.
#include "analysis/services/model/ShownSeries.h"
#include "core/Errors.h"
#include "core/SDFdata.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmoratest {

class ShownSeriesDouble : public velmora::ShownSeries {
  public:
    struct Series {
        std::string Item, Unit;
        std::vector<double> Values; // one burst; every series as long as the first
    };
    // dt is the time step between samples; with the default of 1, sample s sits at time s.
    explicit ShownSeriesDouble(std::vector<Series> series, double dt = 1)
        : series_(std::move(series)), dt_(dt) {
        for (const Series& s : series_) {
            velmora::ShownChannel c;
            c.Item = s.Item;
            c.Scale = s.Unit;
            channels_.push_back(c);
        }
    }

    const core::SDFdata& Header() const override { return sdf_; }
    const std::string& FileName() const override { return name_; }
    const std::vector<std::string>& FileList() const override { return files_; }
    int Burst() const override { return 0; }
    int ChannelCount() const override { return static_cast<int>(channels_.size()); }
    int FileChannelCount() const override { return ChannelCount(); }
    int AddedResultCount() const override { return 0; }
    const velmora::ShownChannel& Channel(int ich) const override {
        if (ich < 0 || ich >= ChannelCount()) throw core::RangeError("Range check error: channel index");
        return channels_[static_cast<std::size_t>(ich)];
    }
    // Channel() is called only for its range check, so a bad index throws here too.
    bool Drawn(int ich) const override {
        Channel(ich);
        return false;
    }
    const velmora::CalItemSource& CalItems() const override { return noCal_; }
    // The first series' length stands for all of them; an empty list gives zero samples.
    int SampleCount() const override {
        return series_.empty() ? 0 : static_cast<int>(series_[0].Values.size());
    }
    // An empty request (i2 < i1) returns 0 before any check and leaves dat untouched. Otherwise it
    // copies the samples and counts the ones not missing. For example, values {1, missing, 3} with
    // i1=0 and i2=2 fill dat with all three and return 2.
    unsigned StoreData(int ich, int i1, int i2, double* dat, std::size_t datSize) const override {
        if (i2 < i1) return 0;
        if (ich < 0 || ich >= ChannelCount() || i1 < 0 || i2 >= SampleCount() ||
            datSize < static_cast<std::size_t>(i2 - i1 + 1))
            throw core::RangeError("Range check error: samples outside the shown burst");
        const std::vector<double>& v = series_[static_cast<std::size_t>(ich)].Values;
        unsigned present = 0;
        for (int i = i1; i <= i2; ++i) {
            dat[i - i1] = v[static_cast<std::size_t>(i)];
            if (!core::IsMissing(dat[i - i1])) ++present;
        }
        return present;
    }
    using ShownSeries::StoreData;
    double StartTime() const override { return 0; }
    bool Calendar() const override { return false; }
    double TimeOfSample(int s) const override { return s * dt_; }
    // With 5 samples and dt 0.5 the range is {0, 2}. With no samples the max() keeps the end at 0
    // rather than -dt.
    Range ChosenRange() const override { return {0, std::max(0, SampleCount() - 1) * dt_}; }

  private:
    std::vector<Series> series_;
    double dt_;
    std::vector<velmora::ShownChannel> channels_;
    core::SDFdata sdf_;
    std::string name_;
    std::vector<std::string> files_;
    velmora::NoCalItems noCal_;
};

} // namespace velmoratest
