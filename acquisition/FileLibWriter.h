#pragma once
// Connects the acquisition loop to Dravelin's file writers: the record's
// header and burst go into the file library, which writes SDF, TSD or the
// single-burst workbook by the chosen file type.
#include "acquisition/AcqRecord.h"
#include "acquisition/FileLib.h"
#include "core/Prompt.h"

namespace dravelin {

class TFileLibWriter : public TBurstWriter {
  public:
    // The prompter tells the user about workbook format notices (not owned).
    explicit TFileLibWriter(core::Prompter& prompter) : prompter_(prompter) {}

    void WriteBurst(TAcqHeader& h, int k) override;
    void FinishStoppedFile(TAcqHeader& h, bool reading, int32_t sampleCount, int burstCount) override;
    // Also names, once in this process, recordings that ended runs left
    // beside the output.
    void NewRun(const TAcqHeader& h) override;
    void PutInPlace() override;
    void ReadBack(core::SourceReport& r, int64_t paddedFrom) const override;
    std::string KeptText(const std::string& what) const override { return lib_.KeptText(what); }

    FileLib& Lib() { return lib_; }

  private:
    void CopyHeader(const TAcqHeader& h);
    void CopyData(const TAcqHeader& h);

    core::Prompter& prompter_;
    FileLib lib_;
};

} // namespace dravelin
