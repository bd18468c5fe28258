#include "acquisition/FileLib.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SDFHeader.h"
#include "core/TSDWriter.h"
#include "core/TimeUnits.h"
#include "core/workbook/Books.h"

#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <fstream>

static_assert(std::endian::native == std::endian::little, "SDF files are little-endian; add byte swapping");

namespace dravelin {

namespace {

const core::TTimeUnit& AcqTimeUnit(uint8_t code) {
    if (code > kLastAcqTimeUnit)
        throw core::RangeError("Time unit " + std::to_string(code) + " out of range");
    return core::TimeUnitAt(code);
}

} // namespace

void FileLib::CheckHeader() const {
    if (Nch < 0 || Nch2 < 0 || Nch + Nch2 > kMaxAcqChannels)
        throw core::RangeError("Channel count out of range");
    if (NS < 0 || Iteration < 0) throw core::RangeError("Sample or burst count out of range");
}

void FileLib::CheckUnits() const {
    AcqTimeUnit(SampInterUnit);
    AcqTimeUnit(BurstInterUnit);
}

void FileLib::CheckData() const {
    if (Data.size() < static_cast<std::size_t>(NS)) throw core::RangeError("Burst buffer shorter than NS");
    for (int32_t s = 0; s < NS; ++s)
        if (Data[static_cast<std::size_t>(s)].size() < static_cast<std::size_t>(Nch))
            throw core::RangeError("Burst buffer narrower than Nch");
}

void FileLib::ReserveData() {
    CheckHeader();
    Data.resize(static_cast<std::size_t>(NS));
    for (auto& row : Data)
        row.resize(static_cast<std::size_t>(Nch), 0);
    Data2.assign(static_cast<std::size_t>(Nch2), 0);
}

bool FileLib::WriteHeaderSDF() {
    return WriteHeaderSDF(false);
}

bool FileLib::WriteHeaderSDF(bool cutFile) {
    try {
        CheckHeader();
        const core::EncodedSDFHeader e =
            core::WriteSDFHeader(FileName, core::HeaderFieldsOf(*this),
                                 cutFile ? core::SDFHeaderWrite::Fresh : core::SDFHeaderWrite::InPlace);
        LRecBlock = static_cast<int32_t>(e.LRecBlock);
        NRecPm = static_cast<int32_t>(e.NRecPm);
        AddrExt = e.AddrExt;
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

void FileLib::NotePlacing() {
    placed_ = {FileName, core::FileExists(FileName)};
    placedBook_ = false;
}

void FileLib::WriteBurstSDF(int k) {
    if (k < 0) throw core::RangeError("Negative burst number");
    if (k == 0) NotePlacing();
    if (!WriteHeaderSDF(k == 0)) throw core::FileError("ヘッダーを書き込めません: " + FileName);
    CheckData();
    std::vector<int16_t> buf;
    buf.reserve(static_cast<std::size_t>(LRecBlock / 2));
    for (int32_t s = 0; s < NS; ++s) {
        const auto& row = Data[static_cast<std::size_t>(s)];
        buf.insert(buf.end(), row.begin(), row.begin() + Nch);
    }
    for (int c = 0; c < Nch2; ++c)
        buf.push_back(static_cast<std::size_t>(c) < Data2.size() ? Data2[static_cast<std::size_t>(c)]
                                                                 : core::ErrCode);
    core::BinaryFile f(FileName, O_WRONLY);
    const int64_t offset = static_cast<int64_t>(NRecPm) * 256 + static_cast<int64_t>(k) * LRecBlock;
    f.WriteAt(buf.data(), buf.size() * 2, offset);
}

std::string FileLib::TSDHeader() const {
    CheckHeader();
    CheckUnits();
    return core::TSDHeaderText(core::HeaderFieldsOf(*this), core::AcquisitionTSDText());
}

void FileLib::WriteHeaderTSD() {
    CheckHeader();
    CheckUnits();
    core::WriteTSDHeader(FileName, core::HeaderFieldsOf(*this), core::AcquisitionTSDText());
}

void FileLib::WriteBurstTSD(int k) {
    if (k < 0) throw core::RangeError("Negative burst number");
    CheckHeader();
    CheckData();
    if (k == 0) {
        NotePlacing();
        WriteHeaderTSD();
    }
    // No line of per-burst values: the record has none.
    core::AppendTSDBlock(
        FileName, k, {NS, Nch, 0, A, B},
        [this](int32_t s, int c) { return Data[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)]; },
        [](int) { return core::ErrCode; }, core::AcquisitionTSDText());
}

void FileLib::SaveExcelBook(core::Prompter& prompter) {
    CheckHeader();
    xlsNotice_.TellOnce(FileName, prompter);
    workbook::MemoDataBook d;
    d.comment = Comment;
    for (int c = 0; c < Nch; ++c) {
        d.items.push_back(ChItem[static_cast<std::size_t>(c)]);
        d.units.push_back(ChScale[static_cast<std::size_t>(c)]);
    }
    d.startTime = StartTime;
    d.stepDays = static_cast<double>(DT * AcqTimeUnit(SampInterUnit).days);
    d.samples = std::min<int32_t>(NS, static_cast<int32_t>(Data.size()));
    // A spreadsheet shows at most three decimals of a second.
    d.timeFormat = SampInterUnit <= 1   ? "yyyy/m/d hh:mm:ss.000"
                   : SampInterUnit == 2 ? "yyyy/m/d hh:mm:ss"
                                        : "yyyy/m/d hh:mm";
    d.value = [this](int32_t s, int c) {
        const auto& row = Data[static_cast<std::size_t>(s)];
        if (static_cast<std::size_t>(c) >= row.size() || row[c] == core::ErrCode) return core::MissingValue;
        // The value in single precision, as the record keeps it.
        return static_cast<double>(static_cast<float>(row[c] * A[c] + B[c]));
    };
    auto book = workbook::NewWorkbook();
    workbook::FillMemoDataBook(*book, d, nullptr);
    book->SaveAs(FileName);
    placed_ = core::TakeCommit(FileName);
    placedBook_ = true;
}

void FileLib::FinishStoppedFile(TFileType type, bool burstBeingRead, int32_t sampleCount, int burstCount) {
    if (burstBeingRead && burstCount >= 1 && type != ftExcel) {
        for (int32_t s = std::max<int32_t>(sampleCount, 0);
             s < NS && static_cast<std::size_t>(s) < Data.size(); ++s)
            std::fill(Data[static_cast<std::size_t>(s)].begin(), Data[static_cast<std::size_t>(s)].end(),
                      core::ErrCode);
        if (type == ftSDF)
            WriteBurstSDF(burstCount - 1);
        else
            WriteBurstTSD(burstCount - 1);
    }
    if (burstCount >= Iteration) return;
    Iteration = static_cast<int16_t>(std::max(burstCount, 0));
    // Nothing recorded: a file of that name is not this record's; leave it.
    if (burstCount <= 0 || type == ftExcel) return;
    if (type == ftSDF) {
        if (!WriteHeaderSDF(false)) throw core::FileError("ヘッダーを書き込めません: " + FileName);
        // The extended comment moved down with the lowered burst count: cut
        // the copy left at its old place.
        int64_t end = static_cast<int64_t>(NRecPm) * 256 + static_cast<int64_t>(Iteration) * LRecBlock;
        if (AddrExt > 0) end = AddrExt + 2 + static_cast<int64_t>(core::Utf8ToCp932(Comment).size());
        core::BinaryFile f(FileName, O_WRONLY);
        f.Truncate(end);
        return;
    }
    // TSD: the header is longer or shorter now, so the file is written anew
    // through a temporary file beside it: the new header, then the blocks.
    core::TempFileBeside temp(FileName);
    {
        std::ifstream in(FileName, std::ios::binary);
        if (!in) throw core::FileError("ファイルを開けませんでした。\n" + FileName);
        std::ofstream out(temp.Path(), std::ios::binary | std::ios::trunc);
        if (!out) throw core::FileError(core::WriteFailureText(FileName, errno), errno);
        const std::string header = TSDHeader();
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        auto next = [&in](std::string& line) {
            if (!std::getline(in, line)) return false;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        };
        std::string line;
        bool have = false;
        while ((have = next(line)) && line != "No.1") {
        }
        for (int b = 0; b < Iteration && have && line.rfind("No.", 0) == 0; ++b) {
            out << line << "\r\n";
            for (int32_t s = 0; s < NS && next(line); ++s)
                out << line << "\r\n";
            have = next(line);
        }
        out.flush();
        if (!out) throw core::FileError(core::WriteFailureText(FileName, errno), errno);
    }
    temp.Commit();
}

} // namespace dravelin
