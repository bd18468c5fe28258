#include "FileLibWriter.h"

namespace dravelin {

void TFileLibWriter::CopyHeader(const TAcqHeader& h) {
    lib_.FileName = h.FileName;
    lib_.Comment = h.Comment;
    lib_.Nch = h.Nch;
    lib_.Nch2 = 0;
    lib_.Iteration = h.Iteration;
    lib_.NS = h.NS;
    lib_.DT = h.DT;
    lib_.BurstInterval = h.BurstInterval;
    lib_.SampInterUnit = h.SampInterUnit;
    lib_.BurstInterUnit = h.BurstInterUnit;
    lib_.StartTime = h.StartTime;
    lib_.ChItem = h.ChItem;
    lib_.ChScale = h.ChScale;
    lib_.A = h.A;
    lib_.B = h.B;
}

void TFileLibWriter::CopyData(const TAcqHeader& h) {
    lib_.ReserveData();
    for (int32_t s = 0; s < h.NS; ++s) {
        auto& row = lib_.Data[static_cast<std::size_t>(s)];
        for (int c = 0; c < h.Nch; ++c) row[static_cast<std::size_t>(c)] = h.At(s, c);
    }
}

void TFileLibWriter::WriteBurst(TAcqHeader& h, int k) {
    CopyHeader(h);
    CopyData(h);
    switch (h.FileType) {
    case ftSDF: lib_.WriteBurstSDF(k); break;
    case ftTSD: lib_.WriteBurstTSD(k); break;
    default: lib_.SaveExcelBook(prompter_); break;
    }
}

void TFileLibWriter::FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) {
    CopyHeader(h);
    CopyData(h);
    lib_.FinishStoppedFile(static_cast<acq::TFileType>(h.FileType), reading, sampleCount, burstCount);
    h.Iteration = lib_.Iteration;
}

} // namespace dravelin
