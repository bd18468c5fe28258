#pragma once
// Time-series files for tests: an SDF or TSD file (kind by the extension)
// written through the file core from a header and a raw-value function.
#include "core/Errors.h"
#include "core/SDFdata.h"

#include <cstdio>

#include <functional>
#include <string>
#include <vector>

namespace testfiles {

struct Series {
    std::string Comment = "test series";
    core::TDateTime Start = 45000; // 2023-03-15
    int NS = 10;
    int32_t DT = 1;
    uint8_t SampUnit = 2; // sec
    int Iteration = 1;
    int32_t BurstInterval = 1;
    uint8_t BurstUnit = 3; // min
    // Interval channels, then burst channels.
    std::vector<std::string> Items{"ch"}, Units{"m"};
    std::vector<float> A{0.01f}, B{0.0f};
    int Nch2 = 0; // the last Nch2 channels of the lists are burst channels
    // Raw value of sample s of interval channel c in burst b.
    std::function<int16_t(int b, int c, int s)> Raw = [](int b, int c, int s) {
        return static_cast<int16_t>(b * 100 + c * 10 + s);
    };
    // Raw value of burst channel k in burst b.
    std::function<int16_t(int b, int k)> Raw2 = [](int b, int k) {
        return static_cast<int16_t>(1000 + b * 10 + k);
    };
};

// The kind of a file by its extension: SDF, else TSD.
inline bool IsSdfPath(const std::string& path) {
    return path.size() > 4 &&
           (path.substr(path.size() - 4) == ".sdf" || path.substr(path.size() - 4) == ".SDF");
}

// The header of s alone, through d: with bursts announced, a file that does
// not hold them.
inline void WriteSeriesHeader(core::SDFdata& d, const std::string& path, const Series& s) {
    const int all = static_cast<int>(s.Items.size());
    d.Comment = s.Comment;
    d.StartTime = s.Start;
    d.Nch = static_cast<int16_t>(all - s.Nch2);
    d.Nch2 = static_cast<int16_t>(s.Nch2);
    d.NS = s.NS;
    d.DT = s.DT;
    d.SampInterUnit = s.SampUnit;
    d.Iteration = static_cast<int16_t>(s.Iteration);
    d.BurstInterval = s.BurstInterval;
    d.BurstInterUnit = s.BurstUnit;
    for (int i = 0; i < all; ++i) {
        d.ChItem[i] = s.Items[i];
        d.ChScale[i] = s.Units[i];
        d.A[i] = s.A[i];
        d.B[i] = s.B[i];
    }
    const bool sdf = IsSdfPath(path);
    std::remove(path.c_str());
    if (!(sdf ? d.SaveSDFHeader(path) : d.SaveTSDHeader(path))) throw core::FileError("cannot write " + path);
}

inline void WriteSeriesHeader(const std::string& path, const Series& s) {
    core::SDFdata d;
    WriteSeriesHeader(d, path, s);
}

inline void WriteSeries(const std::string& path, const Series& s) {
    core::SDFdata d;
    WriteSeriesHeader(d, path, s);
    const bool sdf = IsSdfPath(path);
    d.SaveFileName = path;
    d.ReserveMemArea();
    for (int b = 0; b < s.Iteration; ++b) {
        for (int c = 0; c < d.Nch; ++c)
            for (int q = 0; q < s.NS; ++q)
                d.DataInt[c][q] = s.Raw(b, c, q);
        for (int k = 0; k < d.Nch2; ++k)
            d.DataInt2[k] = s.Raw2(b, k);
        if (sdf)
            d.WriteSDFData(b);
        else
            d.WriteTSDData(b);
    }
}

// Reads the header of an SDF or TSD file into r and points its block
// reader at it; false when it cannot be read.
inline bool OpenSeries(core::SDFdata& r, const std::string& path) {
    if (!r.ExecLoadHeader(path)) return false;
    r.SDFfile = path;
    return true;
}

} // namespace testfiles
