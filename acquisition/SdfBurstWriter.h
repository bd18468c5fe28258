#pragma once
// Writes the recorded bursts as an SDF file through the file core; the
// header is rewritten before every burst so that the file on disk always
// describes the bursts it holds. Other output kinds are refused.
#include "AcqRecord.h"
#include "SDFdata.h"

namespace dravelin {

class TSdfBurstWriter : public TBurstWriter {
public:
    void WriteBurst(TAcqHeader& h, int k) override;
    void FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) override;

private:
    void Fill(const TAcqHeader& h);
    void WriteBlock(const TAcqHeader& h, int k);
    core::SDFdata sdf_;
};

} // namespace dravelin
