#pragma once
// Dravelin's own file writers. The acquisition header below describes the
// record; each burst is written as soon as it is complete into the
// recording, a file beside the output ("<name>.recording-<pid>-<n>" and
// the extension of the format written), so that the recording on disk
// always holds every finished burst; Stop completes it so that its header
// counts only the bursts that were started, and PutInPlace renames it over
// the output at the end. An older file of the output's name is untouched
// until then; a failure or a kill leaves the recording under its name (no
// clean-up removes it) and the next recording in that folder names it.
//
// SDF: header (rewritten before every burst) and blocks written in place.
// TSD: header at the first burst, then each block appended.
// Workbook: a single-burst record only, recorded as an SDF file and written
// as a workbook when the burst is complete.
#include "core/Committed.h"
#include "core/DateTime.h"
#include "core/KeptFile.h"
#include "core/Prompt.h"
#include "core/workbook/Workbook.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dravelin {

constexpr int kMaxAcqChannels = 32;

// Time units of the acquisition: the rows "usec" (0) to "hr" (4) of
// core::TimeUnitTable; the row index is the unit code stored in the files.
constexpr uint8_t kLastAcqTimeUnit = 4;

// Index of the file-type choice of the main window.
enum TFileType { ftSDF = 0, ftTSD = 1, ftExcel = 2 };

// The acquisition header: what the parameter check fills and the file
// writers write, named like the fields of the time-series object.
struct TAcqFileHeader {
    std::string FileName;
    std::string Comment;   // UTF-8, CP932 in the files; memo lines joined by CR LF
    int16_t Nch = 1;       // 1 to 32
    int16_t Nch2 = 0;      // always 0 here
    int16_t Iteration = 1; // bursts announced; lowered to the bursts started by Stop
    int32_t NS = 512;
    int32_t DT = 100; // in SampInterUnit
    int32_t BurstInterval = 1;
    uint8_t SampInterUnit = 1; // rows 0 to kLastAcqTimeUnit of core::TimeUnitTable
    uint8_t BurstInterUnit = 4;
    core::TDateTime StartTime = 0;
    std::array<std::string, kMaxAcqChannels> ChItem;
    std::array<std::string, kMaxAcqChannels> ChScale;
    std::array<float, kMaxAcqChannels> A{};
    std::array<float, kMaxAcqChannels> B{};
};

class FileLib : public TAcqFileHeader {
  public:
    // ---- sizes and buffers of the record
    int32_t LRecBlock = 0;                  // bytes of one burst block
    int32_t NRecPm = 0;                     // 256-byte records before the first block
    int64_t AddrExt = 0;                    // position of the extended comment, 0 if none
    std::vector<std::vector<int16_t>> Data; // [sample][channel], NS × Nch
    std::vector<int16_t> Data2;             // per-burst values, empty

    // Sizes Data to NS × Nch (new samples 0).
    void ReserveData();

    // Opens the recording of a record of `type` beside FileName (an SDF
    // file for a workbook), empty. Raises core::FileError naming FileName: a
    // folder or file that cannot be written refuses the record before it
    // starts.
    void BeginRecording(TFileType type);
    // The recording being written (empty: none).
    std::string Recording() const;
    // Whole bursts written into the recording.
    int RecordedBursts() const { return recorded_; }
    // Puts the recording in place at FileName: renamed over it (SDF, TSD),
    // or written as the workbook from its burst and then removed. A
    // recording that holds no burst is removed and nothing is placed.
    // Raises core::FileError; the recording then stays.
    void PutInPlace(core::Prompter& prompter);

    // Writes the version-4 SDF header, channel table and extended comment
    // into the recording without cutting it. Raises core::FileError.
    void WriteHeaderSDF();
    // Header, then block k (from 0) into the recording (begun as an SDF
    // recording if none is). Raises core::FileError.
    void WriteBurstSDF(int k);

    // Burst 0 writes the TSD header lines first; every burst appends
    // "No.<k+1>" and NS lines of Nch values, into the recording (begun as a
    // TSD recording if none is). Raises core::FileError.
    void WriteBurstTSD(int k);

    // The single burst as a workbook (memo and data sheets). A name ending
    // ".xls" is still written in the .xlsx format; the prompter tells the
    // user so the first time. Raises core::FileError.
    void SaveExcelBook(core::Prompter& prompter);

    // Stop: pads the burst being read (samples from sampleCount on) with
    // core::ErrCode and writes it as burst burstCount - 1, then lowers Iteration to
    // burstCount and rewrites the header. Raises core::FileError.
    void FinishStoppedFile(TFileType type, bool burstBeingRead, int32_t sampleCount, int burstCount);

    // What PutInPlace put at FileName: the name, and whether it replaced an
    // older file (an empty target: nothing).
    const core::Committed& Placed() const { return placed_; }
    // ... a workbook (SaveExcelBook), not an SDF or TSD file.
    bool PlacedBook() const { return placedBook_; }
    // ... an SDF file, whatever its name's extension.
    bool PlacedSDF() const { return placedType_ == ftSDF; }
    // A new record: nothing of it is in place.
    void ForgetPlaced() { placed_ = {}; }
    // Where a recording whose folder another hand removed is moved to (the
    // user's home folder when empty).
    std::string RescueFolder;

    // What a failure that ends the record left, after its own text `what`
    // (which names the file that failed): where the recording is and what
    // it holds, read from the disk, and that the output was not replaced.
    std::string KeptText(const std::string& what) const;

  private:
    void WriteHeaderSDF(bool cutFile);
    std::string TSDHeader() const;
    void CheckHeader() const;
    void CheckUnits() const;
    void CheckData() const;
    // The recording's path, begun as `type` when none is open.
    const std::string& Out(TFileType type);
    void WriteBlockSDF(int k);
    void WriteBlockTSD(int k);
    void LowerRecordedCount(TFileType type);
    // Runs a write of the recording; where it fails because the recording
    // is gone (its folder removed), moves what it held (its first `keep`
    // bytes, before the write) and that write to a recording in
    // RescueFolder, then raises the failure.
    template <typename Write> void Recorded(TFileType type, Write write);
    bool MoveRecordingAway(TFileType type, int64_t keep);

    workbook::XlsNotice xlsNotice_;
    core::Committed placed_;
    bool placedBook_ = false;
    TFileType placedType_ = ftSDF;
    std::shared_ptr<core::KeptFileBeside> rec_;
    std::shared_ptr<int> held_; // the recording, open for reading
    std::string movedFrom_;     // where it was before its folder went
    TFileType recType_ = ftSDF;
    int recorded_ = 0;
};

// Recordings that processes which ended before putting them in place left
// beside `target`: their paths, each with its whole bursts read from it
// (an empty one, left before anything was written, is removed).
struct LeftRecording {
    std::string path;
    int64_t bursts = 0;
};
std::vector<LeftRecording> RecordingsLeftBeside(const std::string& target);
// The message that names them (empty for none).
std::string LeftRecordingsText(const std::vector<LeftRecording>& left);

} // namespace dravelin
