#include "core/SampleOrder.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

// Whole samples to channel arrays and back, for channel counts below,
// at and past the eight moved at once through registers, and sample counts
// that are and are not whole eights: every value lands in its own channel
// at its own sample, and nothing beyond the samples asked for is written.
TEST(SampleOrder, ChannelsAndWholeSamplesTurnIntoEachOther) {
    constexpr int16_t kUntouched = -7;
    for (std::size_t nch = 1; nch <= 17; ++nch)
        for (const std::size_t n : {0, 1, 7, 8, 9, 16, 23, 64}) {
            SCOPED_TRACE(testing::Message() << nch << " channels, " << n << " samples");
            const auto value = [&](std::size_t s, std::size_t c) {
                return static_cast<int16_t>(s * 131 + c * 7 - 900);
            };
            std::vector<int16_t> whole(n * nch + 1, kUntouched);
            for (std::size_t s = 0; s < n; ++s)
                for (std::size_t c = 0; c < nch; ++c)
                    whole[s * nch + c] = value(s, c);
            std::vector<std::vector<int16_t>> channels(nch, std::vector<int16_t>(n + 3, kUntouched));
            std::vector<int16_t*> to(nch);
            for (std::size_t c = 0; c < nch; ++c)
                to[c] = channels[c].data() + 2;
            Deinterleave(whole.data(), nch, n, to.data());
            for (std::size_t c = 0; c < nch; ++c) {
                EXPECT_EQ(channels[c][0], kUntouched);
                EXPECT_EQ(channels[c][1], kUntouched);
                EXPECT_EQ(channels[c][n + 2], kUntouched);
                for (std::size_t s = 0; s < n; ++s)
                    ASSERT_EQ(channels[c][s + 2], value(s, c)) << "channel " << c << " sample " << s;
            }
            // Back again, from sample 2 of each channel's array on.
            std::vector<const int16_t*> from(nch);
            for (std::size_t c = 0; c < nch; ++c)
                from[c] = channels[c].data();
            std::vector<int16_t> again(n * nch + 1, kUntouched);
            Interleave(from.data(), nch, 2, n, again.data());
            EXPECT_EQ(again, whole);
        }
}

// The lowest and highest raw sample leave missing ones out, at the ends of
// the 16-bit range and wherever they lie in runs of eight and beyond.
TEST(SampleOrder, RangeOfRawLeavesMissingSamplesOut) {
    struct Case {
        std::vector<int16_t> raw;
        int16_t lo, hi; // lo > hi: none but missing ones
    };
    const std::vector<int16_t> seventeen{5, 9, -3, ErrCode, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, ErrCode, 12};
    const Case cases[] = {
        {{}, 32767, -32767},
        {{ErrCode}, 32767, -32767},
        {std::vector<int16_t>(19, ErrCode), 32767, -32767},
        {{ErrCode, -32767, 32767, ErrCode}, -32767, 32767},
        {seventeen, -3, 12},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 1},
        {{32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, ErrCode, 32766}, 32766, 32767},
        {{-32767, ErrCode, ErrCode, ErrCode, ErrCode, ErrCode, ErrCode, ErrCode}, -32767, -32767},
    };
    for (const Case& c : cases) {
        const RawRange r = RangeOfRaw(c.raw.data(), c.raw.size());
        EXPECT_EQ(r.lo, c.lo) << c.raw.size();
        EXPECT_EQ(r.hi, c.hi) << c.raw.size();
    }
}

} // namespace
} // namespace core
