#pragma once
// What one acquisition records: the header of the output file, the channel
// table and the burst being recorded, and the place where finished bursts
// go (the file writers plug in behind TBurstWriter).
#include "acquisition/FileLib.h"
#include "core/DateTime.h"
#include "core/SourceReport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dravelin {

// Largest sample-channel product of one burst (the driver buffer of the
// original device holds this many 4-byte values).
constexpr int64_t kMaxBurstValues = 53687091;

// The record's header (the file writers' fields) and the burst being
// recorded.
struct TAcqHeader : TAcqFileHeader {
    // The burst being recorded, sample-major: Data[s * Nch + c]; NS × Nch.
    std::vector<int16_t> Data;
    int FileType = ftSDF;

    TAcqHeader();
    int16_t& At(int32_t sample, int channel) {
        return Data[static_cast<std::size_t>(sample) * Nch + channel];
    }
    int16_t At(int32_t sample, int channel) const {
        return Data[static_cast<std::size_t>(sample) * Nch + channel];
    }
};

// Destination of the recorded bursts. Errors are raised (core::Error) and
// end the acquisition with their message.
class TBurstWriter {
  public:
    virtual ~TBurstWriter() = default;
    // Burst k (from 0) is complete in h.Data.
    virtual void WriteBurst(TAcqHeader& h, int k) = 0;
    // Stop: `reading` when a burst was interrupted after `sampleCount`
    // samples; `burstCount` bursts were started. Pads the interrupted burst
    // with missing samples, writes it and lowers the file's burst count.
    virtual void FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) = 0;
    // A run of header `h` starts: nothing of it is in place yet. Opens what
    // the run writes into; raises core::Error when it cannot (the run then
    // does not start).
    virtual void NewRun(const TAcqHeader& h) = 0;
    // The run ended (its last burst written, or stopped and completed):
    // puts what it wrote in place. Raises core::Error.
    virtual void PutInPlace() = 0;
    // What a failure that ended the run left, after its text `what`: where
    // the bursts written are, the older file kept (empty: nothing to add).
    virtual std::string KeptText(const std::string& what) const = 0;
    // The output fields of `r` from what this run put in place, read back
    // from the disk (core::SourceReport::ReadBack); `paddedFrom` as there.
    virtual void ReadBack(core::SourceReport& r, int64_t paddedFrom) const = 0;
};

} // namespace dravelin
