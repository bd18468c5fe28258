// TSD data lines read by both quick readings: the whole-line vector one
// (where the processor has it) must take the same lines, with the same
// lengths and values, as the byte-by-byte one, read line by line alone
// and as one thread's sequence of lines. The first byte picks the
// channels and their scales; the rest is the text.
#include "core/TsdQuickLines.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const float kA[] = {0.01f, 1.0f, 1e-05f, 0.25f, 0.9775171f};
    static const float kB[] = {-3.5f, 0.0f, -0.5f, 100.0f, 0.1955034f};
    const std::size_t nch = 1 + data[0] % 12;
    std::vector<float> a, b;
    for (std::size_t c = 0; c < nch; ++c) {
        a.push_back(kA[(data[0] / 12 + c) % 5]);
        b.push_back(kB[(data[0] / 60 + c) % 5]);
    }
    const core::QuickLines quick(a.data(), b.data(), nch);
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t n = text.size();
    text.append(16, '\0');
    std::vector<int16_t> v(nch), p(nch), s(nch);
    core::QuickLines::LineSequence sequence;
    for (std::size_t at = 0; at < n;) {
        const std::string_view rest(text.data() + at, n - at);
        const std::size_t used = quick.Read(rest, v.data());
        if (used != quick.ReadPlain(rest, p.data()) || (used > 0 && v != p)) std::abort();
        if (quick.Read(rest, s.data(), sequence) != used || (used > 0 && s != p)) std::abort();
        if (used > 0) {
            at += used;
            continue;
        }
        const void* lf = std::memchr(rest.data(), '\n', rest.size());
        if (!lf) break;
        at += static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data()) + 1;
    }
    return 0;
}
