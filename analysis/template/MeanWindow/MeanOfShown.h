#pragma once
// The analysis of the template module: the mean of chosen display channels
// over a part of the shown burst, and each channel's departure from its
// mean as a series the window gives back to the main chart. Plain C++ (no
// Qt): typed settings in, a result out, progress and cancel through
// core::ProgressSink, errors as core::Error kinds (core/Errors.h) that the
// window's GuardedCall shows. Batch work builds the same settings and
// calls the same Run.
#include "analysis/services/model/MethodSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace core {
class ProgressSink;
}
namespace velmora {
class ShownSeries;
}

namespace meanwindow {

// What the window edits (its controls' names in the comments).
struct MeanSettings {
    // Display channels to average, numbered as velmora::ShownSeries numbers
    // them; empty: every channel.
    std::vector<int> Channels;
    // Samples First..Last of the burst, from 0 (EditFirst, EditLast: kept as
    // typed; an empty Last means the burst's end).
    methods::IntSetting First = 0;
    methods::IntSetting Last;
};

struct ChannelMean {
    int Channel = 0;
    std::string Item, Unit;
    double Mean = 0; // physical unit; only where Present > 0
    int Present = 0; // samples that went into it (missing ones are left out)
    // Value − Mean of samples First..Last, core::MissingValue where the
    // sample is missing (all of them when none is present).
    std::vector<double> Departure;
};

struct MeanResult {
    int First = 0, Last = -1; // the samples used
    std::vector<ChannelMean> Means;
};

// The means of settings' channels over the shown burst. Raises
// core::ConversionError for First or Last typed as no number,
// core::RangeError for a channel that is not shown or samples outside the
// burst (or First after Last). Shows its progress per channel; nullopt
// when the user cancelled (nothing to show then).
std::optional<MeanResult> Run(const MeanSettings& settings, const velmora::ShownSeries& input,
                              core::ProgressSink& progress);

} // namespace meanwindow
