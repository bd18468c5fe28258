// JODC current-meter file of 10^6 one-minute records: header scan plus
// conversion, against reading its lines alone with TextSource.
#include "editor/importers/JODC/Jodc.h"
#include "editor/importers/TextSource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void Put(std::string& line, int col, const std::string& text) {
    const std::size_t end = static_cast<std::size_t>(col - 1) + text.size();
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
}

// Turns a minute count into 12 digits, year, month, day, hour and minute, with 30-day months and
// 360-day years; minute 44640 is day 31, so month 2, day 2, 00:00, giving "202002020000".
std::string Stamp(long minute) {
    // Months of 30 days: the calendar's own dates are not needed here.
    const long day = minute / 1440, hm = minute % 1440;
    const long year = 2020 + day / 360, month = 1 + day % 360 / 30, d = 1 + day % 30;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld%02ld%02ld", year, month, d, hm / 60, hm % 60);
    return buf;
}

// The static local is built once, on first call, so both benchmarks read the same text and later
// calls cost only a reference.
const std::string& BigFile() {
    static const std::string text = [] {
        constexpr long n = 1000000;
        std::string h = "HC";
        Put(h, 3, "352030N1394515E");
        Put(h, 18, "JP001234560000");
        Put(h, 70, "+0900");
        Put(h, 75, Stamp(0));
        Put(h, 117, Stamp(n - 1));
        std::string i = "IC";
        Put(i, 18, "1   1  120BABCD");
        Put(i, 42, "0T 73 deg3cm/s  410");
        std::string out = h + "\r\n" + i + "\r\n";
        // About 60 bytes per data line, so the loop's appends seldom reallocate.
        out.reserve(out.size() + n * 60);
        for (long k = 0; k < n; ++k) {
            // Only the last of the n records starts with "DE"; every other one starts with "DC".
            std::string d = k == n - 1 ? "DE" : "DC";
            Put(d, 19, Stamp(k));
            Put(d, 34, "S  100   090120100");
            out += d + "\r\n";
        }
        return out;
    }();
    return text;
}

void BM_JodcLinesOnly(benchmark::State& state) {
    BigFile(); // built once, outside the timing
    for (auto _ : state) {
        importers::TextSource src(BigFile());
        long n = 0;
        // Summing the line lengths gives DoNotOptimize a result that depends on every line read.
        while (src.ReadLine())
            n += static_cast<long>(src.Line().size());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_JodcLinesOnly)->Unit(benchmark::kMillisecond);

void BM_JodcScanAndConvert(benchmark::State& state) {
    BigFile();
    for (auto _ : state) {
        // New tables and a new data object in each iteration, so no run reuses the last run's
        // state.
        jodc::CodeTables t;
        core::SDFdata sdf;
        const jodc::Header h = jodc::ReadHeaderText(BigFile(), t, 0);
        benchmark::DoNotOptimize(jodc::ConvertText(BigFile(), "big.txt", h, jodc::Options{}, sdf));
    }
}
BENCHMARK(BM_JodcScanAndConvert)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
