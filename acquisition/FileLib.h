#pragma once
// Dravelin's own file writers. The acquisition header below describes the
// record; each burst is written as soon as it is complete, so the file on
// disk always holds every finished burst, and Stop completes the file so that
// its header counts only the bursts that were started.
//
// SDF: header (rewritten before every burst) and blocks written in place.
// TSD: header at the first burst, then each block appended.
// Workbook: a single-burst record only, written when the burst is complete.
#include "core/Committed.h"
#include "core/DateTime.h"
#include "core/Prompt.h"
#include "core/workbook/Workbook.h"

#include <array>
#include <cstdint>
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

    // Writes the version-4 SDF header, channel table and extended comment
    // into FileName without cutting the file. False on any failure.
    bool WriteHeaderSDF();
    // Header, then block k (from 0). Burst 0 starts a record and cuts away
    // whatever an older file of that name held. Raises core::FileError.
    void WriteBurstSDF(int k);

    // Creates FileName with the twelve (or, with a comment of several lines,
    // more) TSD header lines. Raises core::FileError.
    void WriteHeaderTSD();
    // Burst 0 writes the header first; every burst appends "No.<k+1>" and NS
    // lines of Nch values. Raises core::FileError.
    void WriteBurstTSD(int k);

    // The single burst as a workbook (memo and data sheets). A name ending
    // ".xls" is still written in the .xlsx format; the prompter tells the
    // user so the first time. Raises core::FileError.
    void SaveExcelBook(core::Prompter& prompter);

    // Stop: pads the burst being read (samples from sampleCount on) with
    // core::ErrCode and writes it as burst burstCount - 1, then lowers Iteration to
    // burstCount and rewrites the header. Raises core::FileError.
    void FinishStoppedFile(TFileType type, bool burstBeingRead, int32_t sampleCount, int burstCount);

    // What the record's writes put at FileName: the name, and whether its
    // first write replaced an older file (an empty target: nothing yet).
    const core::Committed& Placed() const { return placed_; }
    // ... a workbook (SaveExcelBook), not an SDF or TSD file.
    bool PlacedBook() const { return placedBook_; }
    // A new record: nothing of it is in place.
    void ForgetPlaced() { placed_ = {}; }

  private:
    bool WriteHeaderSDF(bool cutFile);
    std::string TSDHeader() const;
    void CheckHeader() const;
    void CheckUnits() const;
    void CheckData() const;

    // Notes the first write of a record at FileName, before it is made.
    void NotePlacing();

    workbook::XlsNotice xlsNotice_;
    core::Committed placed_;
    bool placedBook_ = false;
};

} // namespace dravelin
