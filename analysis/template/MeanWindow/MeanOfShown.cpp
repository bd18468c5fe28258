#include "analysis/template/MeanWindow/MeanOfShown.h"

#include "analysis/main/ShownSeries.h"
#include "core/SDFdata.h"

namespace meanwindow {

std::vector<ChannelMean> MeanOfShown(const velmora::ShownSeries& shown) {
    std::vector<ChannelMean> out;
    const int n = shown.SampleCount();
    std::vector<double> v(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int ich = 0; ich < shown.ChannelCount(); ++ich) {
        const velmora::TChannel& c = shown.Channel(ich);
        ChannelMean m{c.Item, c.Scale};
        if (n > 0) shown.StoreData(ich, 0, n - 1, v);
        double sum = 0;
        for (double x : v)
            if (x != core::MissingValue) {
                sum += x;
                ++m.Present;
            }
        if (m.Present > 0) m.Mean = sum / m.Present;
        out.push_back(m);
    }
    return out;
}

} // namespace meanwindow
