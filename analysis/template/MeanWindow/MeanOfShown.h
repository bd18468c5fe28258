#pragma once
// The mean of each display channel over the shown burst, missing samples
// left out: the analysis of the template module, plain C++ on the shown
// series.
#include <string>
#include <vector>

namespace velmora {
class ShownSeries;
}

namespace meanwindow {

struct ChannelMean {
    std::string Item, Unit;
    double Mean = 0; // physical unit; 0 when no sample is present
    int Present = 0; // samples that went into it
};

std::vector<ChannelMean> MeanOfShown(const velmora::ShownSeries& shown);

} // namespace meanwindow
