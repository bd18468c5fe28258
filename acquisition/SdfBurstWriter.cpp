/*
 * Copies an acquisition header and its sample buffer into a core::SDFdata record and writes it as
 * an SDF file. Fill copies the settings and per-channel scales into sdf_, WriteBurst then saves
 * the header and block k, and FinishStoppedFile closes a run that stopped early. A header that is
 * not SDF makes Fill throw, while FinishStoppedFile simply returns for it.
 */
#include "SdfBurstWriter.h"

#include "Errors.h"
#include "TimeUnits.h"

#include <cstdio>

namespace dravelin {

void TSdfBurstWriter::Fill(const TAcqHeader& h) {
    if (h.FileType != ftSDF) throw core::FileError("この保存形式には対応していません: " + h.FileName);
    sdf_.Comment = h.Comment;
    sdf_.Nch = h.Nch;
    sdf_.Nch2 = 0;
    sdf_.NS = h.NS;
    sdf_.DT = h.DT;
    sdf_.SampInterUnit = h.SampInterUnit;
    sdf_.Iteration = h.Iteration;
    sdf_.BurstInterval = h.BurstInterval;
    sdf_.BurstInterUnit = h.BurstInterUnit;
    sdf_.StartTime = h.StartTime;
    for (int c = 0; c < h.Nch; ++c) {
        sdf_.ChItem[c] = h.ChItem[c];
        sdf_.ChScale[c] = h.ChScale[c];
        sdf_.A[c] = h.A[c];
        sdf_.B[c] = h.B[c];
    }
    sdf_.SaveFileName = h.FileName;
    sdf_.ReserveMemArea();
}

void TSdfBurstWriter::WriteBlock(const TAcqHeader& h, int k) {
    for (int c = 0; c < h.Nch; ++c)
        for (int32_t s = 0; s < h.NS; ++s) sdf_.DataInt[c][s] = h.At(s, c);
    sdf_.WriteSDFData(k);
}

void TSdfBurstWriter::WriteBurst(TAcqHeader& h, int k) {
    Fill(h);
    // A new record replaces an older file of the same name as a whole.
    if (k == 0) std::remove(h.FileName.c_str());
    if (!sdf_.SaveSDFHeader(h.FileName)) throw core::FileError("ファイルに書き込めません: " + h.FileName);
    WriteBlock(h, k);
}

void TSdfBurstWriter::FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) {
    if (h.FileType != ftSDF) return;
    if (reading && burstCount > 0) {
        // Samples that never arrived are set to ErrCode. For example, with NS 512 and sampleCount
        // 200, samples 200 to 511 of every channel read as missing.
        for (int32_t s = sampleCount; s < h.NS; ++s)
            for (int c = 0; c < h.Nch; ++c) h.At(s, c) = core::ErrCode;
        // burstCount counts the burst in progress, so its index is burstCount - 1.
        WriteBurst(h, burstCount - 1);
    }
    // The header is made to agree with what was written. With Iteration 10 and a stop during the
    // third burst, the header is saved with 3.
    if (burstCount < h.Iteration) {
        h.Iteration = static_cast<int16_t>(burstCount);
        Fill(h);
        if (!sdf_.SaveSDFHeader(h.FileName)) throw core::FileError("ファイルに書き込めません: " + h.FileName);
    }
}

} // namespace dravelin
