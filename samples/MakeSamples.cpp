// Writes samples/sample.sdf: a synthetic wave-gauge record (surface
// elevation, pressure and two velocity components) of 6 bursts.
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

int main(int argc, char** argv) {
    // The first argument, if given, is the output folder; without one, the file is written to the
    // current folder.
    std::string dir = argc > 1 ? argv[1] : ".";
    core::SDFdata d;
    d.Comment = "合成データ: 波高計と流速計のサンプル (synthetic sample)";
    d.StartTime = core::EncodeDateTime(2024, 7, 1, 9, 0, 0);
    // Four channels are sampled in every burst, and one more channel holds a single value per
    // burst; items, units, a and b therefore have five entries, and the fifth feeds DataInt2.
    d.Nch = 4;
    d.Nch2 = 1;
    d.NS = 2048;
    // Samples are 500 ms apart, which matches t = s * 0.5 seconds below.
    d.DT = 500;
    d.SampInterUnit = 1; // msec
    d.Iteration = 6;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4; // hr
    const char* items[] = {"水位", "Pressure", "Vnorth", "Veast", "水温"};
    const char* units[] = {"cm", "kPa", "cm/s", "cm/s", "℃"};
    // A stored value n stands for A*n + B, and the samples below use the inverse: an elevation of
    // 20 cm is stored as 20 / 0.01 = 2000.
    const float a[] = {0.01f, 0.001f, 0.01f, 0.01f, 0.01f};
    const float b[] = {0, 100, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        d.ChItem[i] = items[i];
        d.ChScale[i] = units[i];
        d.A[i] = a[i];
        d.B[i] = b[i];
    }
    d.EditFileName = dir + "/sample.sdf";
    // Any earlier file is removed, so the save starts from nothing; a failure to remove it is
    // ignored.
    std::remove(d.EditFileName.c_str());
    d.ReserveMemArea();
    if (d.SaveHeader(core::flkdSDF) != core::mrOk) {
        std::fprintf(stderr, "cannot write %s\n", d.EditFileName.c_str());
        return 1;
    }
    const double pi = std::numbers::pi;
    unsigned seed = 12345;
    // This is a fixed-seed linear congruential generator, so every run writes the same file; it
    // returns a value in [-0.5, 0.5).
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
    };
    for (int burst = 0; burst < d.Iteration; ++burst) {
        // Across the six bursts, h takes the values 40, 50, and so on up to 90.
        double h = 40 + 10 * burst; // wave height grows over the bursts (cm)
        for (int s = 0; s < d.NS; ++s) {
            double t = s * 0.5;
            double eta =
                h / 2 * std::sin(2 * pi * t / 8.0) + h / 6 * std::sin(2 * pi * t / 5.3 + 1) + 3 * noise();
            double p = 1.02 * 9.81 * (500 + eta) / 100; // kPa over 5 m of water
            double u = 30 * std::sin(2 * pi * t / 8.0 + 0.3) + 2 * noise();
            double v = 12 * std::sin(2 * pi * t / 8.0 + 1.1) + 2 * noise();
            d.DataInt[0][s] = static_cast<int16_t>(core::RoundToInteger((eta - b[0]) / a[0]));
            d.DataInt[1][s] = static_cast<int16_t>(core::RoundToInteger((p - b[1]) / a[1]));
            d.DataInt[2][s] = static_cast<int16_t>(core::RoundToInteger((u - b[2]) / a[2]));
            d.DataInt[3][s] = static_cast<int16_t>(core::RoundToInteger((v - b[3]) / a[3]));
        }
        // One sample per burst, at index 100 plus the burst number, is overwritten with the
        // missing-data code after the loop has filled it.
        d.DataInt[0][100 + burst] = core::ErrCode; // a few missing samples
        d.DataInt2[0] = static_cast<int16_t>(core::RoundToInteger((18.5 + 0.2 * burst) / a[4]));
        // Each burst is written as soon as it is filled, and CommitSave after the loop finishes
        // the file.
        d.WriteSDFData(burst);
    }
    d.CommitSave();
    std::printf("wrote %s\n", d.EditFileName.c_str());
    return 0;
}
