/*
 * Answers the modules' read-only queries from the owner's state, reached through the FileState
 * pointers. A null pointer gives a fixed empty result. Channel indexes are range-checked before
 * the channel list is read.
 */
#include "analysis/main/ShownSeriesOf.h"

#include "core/Errors.h"

namespace velmora {

ShownSeriesOf::ShownSeriesOf(const core::SDFdata& sdf, const ChannelList& channels, FileState file)
    : sdf_(sdf), channels_(channels), file_(file) {}

const std::string& ShownSeriesOf::FileName() const {
    static const std::string none;
    return file_.Name ? *file_.Name : none;
}

const std::vector<std::string>& ShownSeriesOf::FileList() const {
    static const std::vector<std::string> none;
    // A Count of 0 hides List even while it still holds names; a null Count leaves List as it is.
    return file_.List && (!file_.Count || *file_.Count > 0) ? *file_.List : none;
}

int ShownSeriesOf::Burst() const {
    return file_.Burst ? *file_.Burst : -1;
}

const ShownChannel& ShownSeriesOf::Channel(int ich) const {
    if (ich < 0 || ich >= channels_.NumberOfChannel)
        throw core::RangeError("Range check error: channel index");
    return channels_.Channel[static_cast<std::size_t>(ich)];
}

bool ShownSeriesOf::Drawn(int ich) const {
    // Called only for its range check; its result is not used.
    Channel(ich);
    const TChannel& c = channels_.Channel[static_cast<std::size_t>(ich)];
    return c.LineNo >= 0 && c.Line.Active;
}

ShownSeries::Range ShownSeriesOf::ChosenRange() const {
    if (RangeOf) return RangeOf();
    const int n = channels_.SampleSize;
    // Without RangeOf, the range runs from the first sample's time to the last sample's time; with
    // no samples it is 0..0.
    return {n > 0 ? channels_.TimeOfSample(0) : 0, n > 0 ? channels_.TimeOfSample(n - 1) : 0};
}

} // namespace velmora
