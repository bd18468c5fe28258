/*
 * Adapts the acquisition loop's header and burst buffer to FileLib: each call first copies the
 * header, and then the samples where needed, into the library's own fields, then hands over to the
 * matching FileLib writer. NewRun clears what the last record placed and opens a fresh recording.
 * The later calls write into that recording. PutInPlace moves it to the output, and ReadBack then
 * reads the placed file.
 */
#include "acquisition/FileLibWriter.h"

#include "core/SeriesReadBack.h"
#include "core/workbook/Books.h"

#include <set>

namespace dravelin {

void TFileLibWriter::CopyHeader(const TAcqHeader& h) {
    // Only the header fields are replaced; lib_'s buffers, block sizes and recording state stay as
    // they were.
    static_cast<TAcqFileHeader&>(lib_) = h;
    lib_.Nch2 = 0;
}

void TFileLibWriter::CopyData(const TAcqHeader& h) {
    // ReserveData sizes and checks Data from the header just copied, so CopyHeader must run before
    // this.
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
        // Recorded first; the workbook is written from it when put in place.
        lib_.WriteBurstSDF(k);
        break;
    }
}

void TFileLibWriter::FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) {
    CopyHeader(h);
    CopyData(h);
    lib_.FinishStoppedFile(static_cast<TFileType>(h.FileType), reading, sampleCount, burstCount);
    // Stop may have lowered Iteration to the bursts started, and the caller's header gets that
    // count back.
    h.Iteration = lib_.Iteration;
}

void TFileLibWriter::NewRun(const TAcqHeader& h) {
    lib_.ForgetPlaced();
    CopyHeader(h);
    // Shared by every writer in the process, so a left recording is warned about only once, even
    // over later runs.
    static std::set<std::string> told;
    std::vector<LeftRecording> left;
    for (LeftRecording& r : RecordingsLeftBeside(h.FileName))
        if (told.insert(r.path).second) left.push_back(std::move(r));
    if (!left.empty())
        prompter_.MessageDlg(LeftRecordingsText(left), core::MsgType::Warning, core::Buttons::Ok);
    lib_.BeginRecording(static_cast<TFileType>(h.FileType));
}

void TFileLibWriter::PutInPlace() {
    lib_.PutInPlace(prompter_);
}

void TFileLibWriter::ReadBack(core::SourceReport& r, int64_t paddedFrom) const {
    // The workbook holds its burst on the data sheet, a row a sample.
    if (lib_.PlacedBook()) return workbook::ReadBackMemoData(r, lib_.Placed(), false, lib_.NS, paddedFrom);
    // By the format written, whatever the name's extension.
    const core::Committed& placed = lib_.Placed();
    // Nothing was placed, for example when no burst was recorded.
    if (placed.target.empty()) return r.NotPlaced(r.Output);
    r.Placed(placed, core::ReadBackSeries(placed.target, lib_.PlacedSDF()), paddedFrom);
}

} // namespace dravelin
