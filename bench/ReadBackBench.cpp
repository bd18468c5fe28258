// What a save's read-back costs: one burst of 160 MB saved as the programs
// save it (the header, the block, the commit and the read-back of what the
// file holds) against a plain write of the same bytes to a file beside,
// flushed and renamed, timed in the same run; and the memory the save takes
// beyond the burst the caller holds. The read-back reads the header and the
// end of the last burst in bounded blocks: no second copy of the burst.
// A TSD burst's read-back is timed against its save as well.
#include "bench/PlainWrite.h"
#include "bench/ProcessMemory.h"
#include "bench/SideBySide.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSdfSamples = 80'000'000; // one channel: 160 MB
constexpr int kTsdSamples = 8'000'000;  // one channel, about 60 MB of text

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string();
}

void Prepare(core::SDFdata& d, int samples, const std::string& path) {
    d.isAutoMode = true;
    d.Comment = "read-back bench";
    d.Nch = 1;
    d.Nch2 = 0;
    d.NS = samples;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 3;
    d.StartTime = 45000;
    d.ChItem[0] = "Pressure";
    d.ChScale[0] = "kPa";
    d.A[0] = 0.01f;
    d.B[0] = 0;
    d.ReserveMemArea();
    for (int s = 0; s < samples; ++s)
        d.DataInt[0][static_cast<std::size_t>(s)] = static_cast<int16_t>((int64_t{s} * 37) % 20000 - 10000);
    // The last samples missing, as a padded burst ends: the read-back finds them.
    for (int s = samples - 1000; s < samples; ++s)
        d.DataInt[0][static_cast<std::size_t>(s)] = core::ErrCode;
    d.EditFileName = path;
}

// The save as the programs make it; the report read back from the file.
core::SourceReport Save(core::SDFdata& d, core::TFileKind kind) {
    core::SourceReport r;
    core::SaveSession save(d);
    if (d.SaveHeader(kind) != core::mrOk) return r;
    r.Output = d.SaveFileName;
    if (!d.WriteBlockData(0)) return r;
    save.Commit();
    r.ReadBack(0);
    return r;
}

void BM_SaveOneSdfBurstAgainstAPlainWrite(benchmark::State& state) {
    core::SDFdata d;
    const std::string saved = TempPath("bench-readback-") + ".sdf";
    const std::string plain = TempPath("bench-plain-") + ".sdf";
    Prepare(d, kSdfSamples, saved);
    const double burstMB = kSdfSamples * 2.0 / 1e6;
    sidebyside::Laps save, write, readBack;
    double addedMB = 0;
    bool told = true;
    std::string header;
    benchplain::InTurn turns;
    for (auto _ : state) {
        const auto timeSave = [&](sidebyside::Laps& laps) {
            const long before = benchmem::ResidentKiB();
            benchmem::ResetPeak();
            laps.Time([&] {
                const core::SourceReport r = Save(d, core::flkdSDF);
                told = told && r.Written == 1 && r.PaddedFrom == kSdfSamples - 1000 && r.Unread.empty();
            });
            addedMB = std::max(addedMB, (benchmem::PeakKiB() - before) / 1024.0);
            readBack.Time([&] { told = told && core::ReadBackSeries(saved).trailingMissing == 1000; });
            if (header.empty()) header = benchplain::FileBytes(saved, d.NRecPm() * 256);
        };
        const auto timeWrite = [&](sidebyside::Laps& laps) {
            laps.Time([&] {
                benchplain::PlainWrite(plain, header, reinterpret_cast<const char*>(d.DataInt[0].data()),
                                       kSdfSamples * 2u);
            });
        };
        turns.Lap(timeSave, timeWrite, save, write);
    }
    if (!told) state.SkipWithError("the read-back did not tell what was saved");

    state.counters["burst_MB"] = burstMB;
    state.counters["save_s"] = save.Median();
    state.counters["plain_write_s"] = write.Median();
    state.counters["save_over_plain"] = save.Median() / write.Median();
    // The quickest of each: the disk's noise on a shared machine is mostly upward.
    state.counters["fastest_save_over_fastest_plain"] = save.Min() / write.Min();
    state.counters["read_back_s"] = readBack.Median();
    // Memory the save took beyond the burst held: well under a burst.
    state.counters["save_added_MB"] = addedMB;
    state.counters["added_over_burst"] = addedMB / burstMB;
    std::remove(saved.c_str());
    std::remove(plain.c_str());
}

void BM_SaveOneTsdBurstReadBack(benchmark::State& state) {
    core::SDFdata d;
    const std::string saved = TempPath("bench-readback-") + ".tsd";
    Prepare(d, kTsdSamples, saved);
    sidebyside::Laps save, readBack;
    bool told = true;
    for (auto _ : state) {
        save.Time([&] { (void)Save(d, core::flkdTSD); });
        readBack.Time([&] {
            const core::SourceReport::OnDisk held = core::ReadBackSeries(saved);
            told = told && held.bursts == 1 && held.trailingMissing == 1000;
        });
    }
    if (!told) state.SkipWithError("the read-back did not find what was saved");
    state.counters["text_MB"] = static_cast<double>(std::filesystem::file_size(saved)) / 1e6;
    state.counters["save_s"] = save.Median();
    state.counters["read_back_s"] = readBack.Median();
    state.counters["read_back_over_save"] = readBack.Median() / save.Median();
    std::remove(saved.c_str());
}

} // namespace

BENCHMARK(BM_SaveOneSdfBurstAgainstAPlainWrite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveOneTsdBurstReadBack)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
