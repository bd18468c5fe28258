#pragma once
// The main window's shown series: the read-only view the modules get
// (ModuleContext::Shown()) over its channel list and time-series object.
#include "analysis/main/Channels.h"
#include "analysis/services/model/ShownSeries.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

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
    const ShownChannel& Channel(int ich) const override;
    bool Drawn(int ich) const override;
    const CalItemSource& CalItems() const override { return channels_.CalItems(); }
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
