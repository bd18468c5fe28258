#pragma once
// Merging of measurements recorded twice: a first measurement and a
// re-measurement of other channels whose clocks do not quite agree. Files
// are paired by position; per pair the shift (in samples) at which one
// channel of each file agrees best is found on burst 0, and the chosen
// channels of both files are written, shifted into step, burst by burst.
#include "core/SDFdata.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace unify {

struct TLag {
    int lag = 0;
    double coefficient = 0;
    bool found = false;     // false: no shift had a pair of valid samples
    bool cancelled = false; // `cancelled` said so during the search
};

// The shift L in -lagMax..lagMax maximising
// r = Σ x[i]·y[i+L] / √(Σ x[i]² · Σ y[i+L]²) over the i of 0..n-1 where
// both samples are valid (no mean removed). The first shift reaching the
// maximum wins; shifts without valid pairs (or with a zero sum of squares)
// are skipped. x and y hold at least n values. The shifts are cut to the
// record (|L| < n) and each one sums only where both series hold valid
// samples; `cancelled` is polled between shifts.
TLag FindBestLag(const std::vector<double>& x, const std::vector<double>& y, int n, int lagMax,
                 const std::function<bool()>& cancelled = {});

// The largest shift in samples: seconds / dt rounded half away from zero.
int LagMaxSamples(double seconds, double dt);

// The leading text the names share, extensions (last 4 characters) cut
// off: data01.sdf and data02.sdf give "data0".
std::string CommonFilePrefix(const std::vector<std::string>& names);

struct TPairJob {
    std::vector<std::string> files1, files2; // full paths, paired by position
    int n1 = 0, n2 = 0;                      // item counts of each side
    std::vector<std::string> outItems;       // n1 + n2 output item names
    std::vector<bool> checked;               // n1 + n2: written or not
    int compare1 = 0, compare2 = 0;          // compared channel of each side
    bool onlyCommon = false;                 // only the time both files cover
    double lagMaxSeconds = 1;
    std::string outDir;
    std::string combinedLabel;                  // output name (one pair) or its leading text
    std::size_t prefixLen1 = 0, prefixLen2 = 0; // lengths of each side's leading text
    std::string memo;
    std::string suffix1, suffix2; // empty when not used
};

// Output names of the pairs, in outDir.
std::vector<std::string> OutputNames(const TPairJob& job);

struct TPairHooks {
    std::function<void(const std::string&)> status; // "ファイルの処理中(p/n)", "" at the end
    std::function<bool()> cancelled;                // polled between bursts and in the lag search
    std::function<void(std::size_t)> pairStarted;   // pair p (from 0) is next
};

// Merges every pair into the output through `out` (the shared time-series
// object; its prompter asks and tells). A pair whose burst counts, channel
// counts or intervals differ is reported and skipped; a repeated output name
// stops the run before anything is written; a cancel ends the run and
// leaves no partial output. Gives the number of files written.
int MergeRepeatedFiles(core::SDFdata& out, const TPairJob& job, const TPairHooks& hooks = {});

// The item names of the SDF file at path, read from its header. Raises
// FileError when the header cannot be read and FormatError (the file core's
// message for a file cut short) when its bursts are not all whole: such a
// file is refused as it is added to a list.
std::vector<std::string> CheckedItems(const std::string& path);

extern const char* const kMsgMergeSaved;
extern const char* const kMsgBurstCountsDiffer;
extern const char* const kMsgIntervalsDiffer;
extern const char* const kMsgNoLag;
extern const char* const kMsgRepeatedName;
extern const char* const kMsgNotMerged;

} // namespace unify
