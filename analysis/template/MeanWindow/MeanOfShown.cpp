/*
 * Computes, for each chosen display channel, the mean over samples First..Last and each sample's
 * departure from that mean. The range and the channel list are settled first, so a range error is
 * thrown before any progress is shown. One buffer is then refilled per channel by StoreData,
 * summed while missing samples are skipped, and turned into departures. Progress moves once per
 * channel, and a cancel seen after any channel returns nullopt, dropping the channels already
 * finished.
 */
#include "analysis/template/MeanWindow/MeanOfShown.h"

#include "analysis/services/model/ShownSeries.h"
#include "core/Errors.h"
#include "core/ProgressShown.h"
#include "core/TimeUnits.h"

namespace meanwindow {

std::optional<MeanResult> Run(const MeanSettings& settings, const velmora::ShownSeries& input,
                              core::ProgressSink& progress) {
    const int n = input.SampleCount();
    MeanResult r;
    r.First = settings.First.Value();
    // Last falls back to the burst's end only when it holds neither a value nor text, so text that
    // is no number still reaches Value(); for example, with n = 4 and an empty Last, Last becomes
    // 3.
    r.Last = settings.Last.HasValue() || !settings.Last.Text().empty() ? settings.Last.Value() : n - 1;
    if (r.First < 0 || r.Last >= n || r.First > r.Last)
        throw core::RangeError("平均する範囲 " + std::to_string(r.First) + "～" + std::to_string(r.Last) +
                               " がデータ数 " + std::to_string(n) + " の外です。");
    std::vector<int> channels = settings.Channels;
    if (channels.empty())
        for (int ich = 0; ich < input.ChannelCount(); ++ich)
            channels.push_back(ich);

    const core::ProgressShown shown(progress, "平均値");
    // One buffer the length of the range, reused for every channel because StoreData overwrites it
    // each time.
    std::vector<double> v(static_cast<std::size_t>(r.Last - r.First + 1));
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const int ich = channels[k];
        const velmora::ShownChannel& c = input.Channel(ich); // RangeError for a channel not shown
        ChannelMean m;
        m.Channel = ich;
        m.Item = c.Item;
        m.Unit = c.Scale;
        input.StoreData(ich, r.First, r.Last, v);
        double sum = 0;
        for (double x : v)
            if (!core::IsMissing(x)) {
                sum += x;
                ++m.Present;
            }
        // With no sample present, Mean stays 0.
        if (m.Present > 0) m.Mean = sum / m.Present;
        m.Departure.reserve(v.size());
        for (double x : v)
            m.Departure.push_back(core::IsMissing(x) || m.Present == 0 ? core::MissingValue : x - m.Mean);
        r.Means.push_back(std::move(m));
        // Uses k + 1 so the bar reaches 100 after the last channel; with two channels it shows 50,
        // then 100.
        progress.BarPosition(static_cast<int>(100 * (k + 1) / channels.size()));
        if (progress.IsCancelled()) return std::nullopt;
    }
    return r;
}

} // namespace meanwindow
