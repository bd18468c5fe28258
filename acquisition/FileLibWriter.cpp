#include "acquisition/FileLibWriter.h"

#include "core/workbook/Books.h"

namespace dravelin {

void TFileLibWriter::CopyHeader(const TAcqHeader& h) {
    static_cast<TAcqFileHeader&>(lib_) = h;
    lib_.Nch2 = 0;
}

void TFileLibWriter::CopyData(const TAcqHeader& h) {
    lib_.ReserveData();
    for (int32_t s = 0; s < h.NS; ++s) {
        auto& row = lib_.Data[static_cast<std::size_t>(s)];
        for (int c = 0; c < h.Nch; ++c)
            row[static_cast<std::size_t>(c)] = h.At(s, c);
    }
}

void TFileLibWriter::WriteBurst(TAcqHeader& h, int k) {
    CopyHeader(h);
    CopyData(h);
    switch (h.FileType) {
    case ftSDF:
        lib_.WriteBurstSDF(k);
        break;
    case ftTSD:
        lib_.WriteBurstTSD(k);
        break;
    default:
        lib_.SaveExcelBook(prompter_);
        break;
    }
}

void TFileLibWriter::FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) {
    CopyHeader(h);
    CopyData(h);
    lib_.FinishStoppedFile(static_cast<TFileType>(h.FileType), reading, sampleCount, burstCount);
    h.Iteration = lib_.Iteration;
}

void TFileLibWriter::ReadBack(core::SourceReport& r, int64_t paddedFrom) const {
    // The workbook holds its burst on the data sheet, a row a sample.
    if (lib_.PlacedBook()) return workbook::ReadBackMemoData(r, lib_.Placed(), false, lib_.NS, paddedFrom);
    r.ReadBack(lib_.Placed(), paddedFrom);
}

} // namespace dravelin
