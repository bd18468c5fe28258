#include "acquisition/FileLib.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/KeptFile.h"
#include "core/SDFHeader.h"
#include "core/SeriesReadBack.h"
#include "core/SourceReport.h"
#include "core/TSDWriter.h"
#include "core/TimeUnits.h"
#include "core/workbook/Books.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// A descriptor that closes with the last copy of its holder.
std::shared_ptr<int> HoldOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
}

} // namespace

void FileLib::BeginRecording(TFileType type) {
    // A workbook is recorded as an SDF file: what was recorded stays
    // readable by the suite if the workbook cannot be written.
    const char* ext = type == ftTSD ? ".tsd" : ".sdf";
    rec_ = std::make_shared<core::KeptFileBeside>(FileName, "recording", ext);
    // Held open, so that what it holds can still be read if another hand
    // removes it with its folder.
    held_ = HoldOpen(rec_->Path());
    recType_ = type;
    recorded_ = 0;
    movedFrom_.clear();
}

template <typename Write> void FileLib::Recorded(TFileType type, Write write) {
    struct stat st;
    const int64_t before = held_ && ::fstat(*held_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    try {
        write();
    } catch (const core::FileError&) {
        // The recording gone with its folder: what it held and this write
        // go to a recording elsewhere, and the failure is told all the
        // same (the output's folder is no longer there).
        if (MoveRecordingAway(type, before)) try {
                write();
            } catch (const core::Error&) {
                // The moved recording holds what it held before this write.
            }
        throw;
    }
}

bool FileLib::MoveRecordingAway(TFileType type, int64_t keep) {
    if (!rec_ || !held_ || keep < 0) return false;
    struct stat held, named;
    if (::fstat(*held_, &held) != 0) return false;
    if (::stat(rec_->Path().c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return false; // still there: a full disk, a write refused, kept in place
    std::error_code ec;
    std::string folder = RescueFolder;
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = home && *home ? home : std::filesystem::temp_directory_path(ec).string();
    }
    try {
        auto moved = std::make_shared<core::KeptFileBeside>(folder + "/" + core::ExtractFileName(FileName),
                                                            "recording", type == ftTSD ? ".tsd" : ".sdf");
        core::BinaryFile out(moved->Path(), O_WRONLY);
        std::vector<char> buf(1 << 20);
        for (int64_t at = 0; at < keep;) {
            const ssize_t n = ::pread(
                *held_, buf.data(),
                static_cast<std::size_t>(std::min<int64_t>(keep - at, static_cast<int64_t>(buf.size()))), at);
            if (n <= 0) return false;
            out.WriteAt(buf.data(), static_cast<std::size_t>(n), at);
            at += n;
        }
        movedFrom_ = rec_->Path();
        rec_ = std::move(moved);
        held_ = HoldOpen(rec_->Path());
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

std::string FileLib::Recording() const {
    return rec_ ? rec_->Path() : std::string();
}

const std::string& FileLib::Out(TFileType type) {
    if (!rec_) BeginRecording(type);
    return rec_->Path();
}

void FileLib::PutInPlace(core::Prompter& prompter) {
    placed_ = {};
    placedBook_ = false;
    if (!rec_) return;
    if (recorded_ <= 0) {
        // Nothing recorded: no file of that name is this record's.
        rec_->Discard();
        rec_.reset();
        held_.reset();
        return;
    }
    if (recType_ == ftExcel) {
        SaveExcelBook(prompter);
        rec_->Discard();
        rec_.reset();
        held_.reset();
        return;
    }
    placedType_ = recType_;
    try {
        rec_->Commit();
    } catch (const core::StorageUnconfirmed&) {
        // Renamed over the output all the same: that is where it is now.
        placed_ = core::TakeCommit(FileName);
        rec_.reset();
        held_.reset();
        throw;
    } catch (const core::FileError&) {
        // Not put in place: the recording stays, moved where another hand
        // removed it.
        struct stat st;
        if (held_ && ::fstat(*held_, &st) == 0) MoveRecordingAway(recType_, static_cast<int64_t>(st.st_size));
        throw;
    }
    placed_ = core::TakeCommit(FileName);
    rec_.reset();
    held_.reset();
}

void FileLib::WriteHeaderSDF() {
    WriteHeaderSDF(false);
}

void FileLib::WriteHeaderSDF(bool cutFile) {
    CheckHeader();
    const core::EncodedSDFHeader e =
        core::WriteSDFHeader(Out(ftSDF), core::HeaderFieldsOf(*this),
                             cutFile ? core::SDFHeaderWrite::Fresh : core::SDFHeaderWrite::InPlace);
    LRecBlock = static_cast<int32_t>(e.LRecBlock);
    NRecPm = static_cast<int32_t>(e.NRecPm);
    AddrExt = e.AddrExt;
}

void FileLib::WriteBurstSDF(int k) {
    if (k < 0) throw core::RangeError("Negative burst number");
    Recorded(ftSDF, [this, k] { WriteBlockSDF(k); });
}

void FileLib::WriteBlockSDF(int k) {
    const std::string& out = Out(ftSDF);
    WriteHeaderSDF(k == 0);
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
    core::BinaryFile f(out, O_WRONLY);
    const int64_t offset = static_cast<int64_t>(NRecPm) * 256 + static_cast<int64_t>(k) * LRecBlock;
    f.WriteAt(buf.data(), buf.size() * 2, offset);
    recorded_ = std::max(recorded_, k + 1);
}

std::string FileLib::TSDHeader() const {
    CheckHeader();
    CheckUnits();
    return core::TSDHeaderText(core::HeaderFieldsOf(*this), core::AcquisitionTSDText());
}

void FileLib::WriteBurstTSD(int k) {
    if (k < 0) throw core::RangeError("Negative burst number");
    CheckHeader();
    CheckUnits();
    CheckData();
    Recorded(ftTSD, [this, k] { WriteBlockTSD(k); });
}

void FileLib::WriteBlockTSD(int k) {
    const std::string& out = Out(ftTSD);
    if (k == 0) {
        // The recording is this run's own file: written into directly.
        core::WriteTSDHeaderInto(out, core::HeaderFieldsOf(*this), core::AcquisitionTSDText());
    }
    // No line of per-burst values: the record has none.
    core::AppendTSDBlock(
        out, k, {NS, Nch, 0, A, B},
        [this](int32_t s, int c) { return Data[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)]; },
        [](int) { return core::ErrCode; }, core::AcquisitionTSDText());
    recorded_ = std::max(recorded_, k + 1);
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
    placedType_ = ftExcel;
}

void FileLib::FinishStoppedFile(TFileType type, bool burstBeingRead, int32_t sampleCount, int burstCount) {
    if (burstBeingRead && burstCount >= 1 && type != ftExcel && recType_ != ftExcel) {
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
    Recorded(type, [this, type] { LowerRecordedCount(type); });
}

void FileLib::LowerRecordedCount(TFileType type) {
    const std::string& recording = Out(type);
    if (type == ftSDF) {
        WriteHeaderSDF(false);
        // The extended comment moved down with the lowered burst count: cut
        // the copy left at its old place.
        int64_t end = static_cast<int64_t>(NRecPm) * 256 + static_cast<int64_t>(Iteration) * LRecBlock;
        if (AddrExt > 0) end = AddrExt + 2 + static_cast<int64_t>(core::Utf8ToCp932(Comment).size());
        core::BinaryFile f(recording, O_WRONLY);
        f.Truncate(end);
        return;
    }
    // TSD: the header is longer or shorter now, so the recording is written
    // anew through a temporary file beside it: the new header, then the
    // blocks; a failure leaves the recording as it was.
    core::TempFileBeside temp(recording);
    {
        std::ifstream in(recording, std::ios::binary);
        if (!in) throw core::FileError("ファイルを開けませんでした。\n" + recording);
        std::ofstream out(temp.Path(), std::ios::binary | std::ios::trunc);
        if (!out) throw core::FileError(core::WriteFailureText(recording, errno), errno);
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
        if (!out) throw core::FileError(core::WriteFailureText(recording, errno), errno);
    }
    temp.Commit();
    (void)core::TakeCommit(recording); // no output of its own: the recording is still to be placed
    held_ = HoldOpen(recording);       // the rewritten file is the recording now
}

std::string FileLib::KeptText(const std::string& what) const {
    // Each file is named once: not again where the failure's text names it.
    const auto named = [&what](const std::string& file) {
        return what.find(file) == std::string::npos ? "\n" + file : std::string();
    };
    std::string text;
    const std::string recording = Recording();
    if (!recording.empty() && core::FileExists(recording)) {
        const int64_t bursts = core::ReadBackSeries(recording, recType_ != ftTSD).bursts;
        const std::string where = named(recording);
        text = (movedFrom_.empty() ? std::string() : "記録していたファイルがなくなったため、") +
               (bursts > 0 ? "記録した" + std::to_string(bursts) + "バーストは"
                           : std::string("記録したデータ（完全なバーストはありません）は")) +
               (where.empty() ? "このファイルに残しました。"
                              : (movedFrom_.empty() ? "次のファイルに残しました。"
                                                    : "次のファイルに移して残しました。") +
                                    where);
    } else if (!recording.empty()) {
        text = "記録したデータはディスクに残せませんでした。";
    }
    if (!placed_.target.empty()) return text;
    const bool older = core::FileExists(FileName);
    return text + (text.empty() ? "" : "\n") + "出力ファイルは保存していません" +
           (older ? "（同名の以前のファイルはそのままです）" : "") + "。" + named(FileName);
}

std::vector<LeftRecording> RecordingsLeftBeside(const std::string& target) {
    std::vector<LeftRecording> left;
    for (const std::string& path : core::KeptFilesOfEndedRuns(target, "recording")) {
        // One that a run left before it wrote anything holds nothing
        // recorded: it goes, untold.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec) {
            std::filesystem::remove(path, ec);
            continue;
        }
        left.push_back({path, core::ReadBackSeries(path).bursts});
    }
    return left;
}

std::string LeftRecordingsText(const std::vector<LeftRecording>& left) {
    if (left.empty()) return {};
    std::string text = "以前の計測が記録を出力ファイルに置く前に終わり、記録が次のファイルに残っています"
                       "（出力ファイルにはしていません）。";
    for (const LeftRecording& r : left)
        text += "\n" + r.path + "（" + std::to_string(r.bursts) + "バースト）";
    return text;
}

} // namespace dravelin
