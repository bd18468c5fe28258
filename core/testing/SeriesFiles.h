#pragma once
// Time-series files for tests: an SDF or TSD file (kind by the extension)
// written through the file core from a header and a raw-value function.
#include "core/Errors.h"
#include "core/SDFHeader.h"
#include "core/SDFdata.h"

#include <cstdio>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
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

// Rewrites the whole current-format SDF file at `path` in the layout of
// format version 3 (its blocks padded to whole 256-byte records, no
// extended comment) and keeps its first `keepBytes` bytes (all when
// negative). Returns the bytes written.
inline std::string RewriteAsVersion3(const std::string& path, int64_t keepBytes = -1) {
    std::string v4;
    {
        std::ifstream in(path, std::ios::binary);
        v4.assign(std::istreambuf_iterator<char>(in), {});
    }
    int16_t nch = 0, nch2 = 0, iteration = 0;
    int32_t ns = 0;
    std::memcpy(&nch, &v4[210], 2);
    std::memcpy(&nch2, &v4[212], 2);
    std::memcpy(&ns, &v4[214], 4);
    std::memcpy(&iteration, &v4[223], 2);
    const std::size_t start = core::SDFHeaderRecords(nch, nch2) * 256;
    const std::size_t block = core::SDFBlockBytes(ns, nch, nch2);
    std::string v3 = v4.substr(0, start);
    v3[40] = '3';
    std::memset(&v3[238], ' ', 8);
    for (int b = 0; b < iteration; ++b) {
        v3 += v4.substr(start + static_cast<std::size_t>(b) * block, block);
        v3.append((256 - block % 256) % 256, '\0');
    }
    if (keepBytes >= 0) v3.resize(static_cast<std::size_t>(keepBytes));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << v3;
    return v3;
}

} // namespace testfiles
