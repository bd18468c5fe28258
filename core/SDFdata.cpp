/*
 * Implements the time-series object: record sizes, the burst buffers that readers fit and
 * complete, a reading pass kept on one version of its file, saving through a temporary file, and
 * writing a burst a slice at a time. A header read sets reading_ and passHeader_. Each later burst
 * read goes through ReadingFor, which checks the held file against what the pass read. SaveHeader
 * opens a session with BeginSave, writers write through WritePath, and CommitSave renames the
 * copy. AdoptOwnReplacement then moves the pass onto the saved file.
 */
#include "core/SDFdata.h"

#include "core/BinaryFile.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/ReadingFile.h"
#include "core/SDFHeader.h"
#include "core/SampleOrder.h"
#include "core/TSDWriter.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <new>
#include <vector>

namespace core {
namespace {

// Why a held file is read no more with the header read from it.
const char kMsgRewritten[] = "読込み後にファイルが書き換えられました。ファイルを開き直してください。";
const char kMsgHeaderChanged[] =
    "読込み後にファイルが保存し直され、ヘッダーが変わりました。ファイルを開き直してください。";

} // namespace

SDFdata::SDFdata() = default;

// Works in long double so that large offsets cannot overflow. A 1000-byte file, a block at 600 and
// 2 channels leave 400 bytes, which is 100 samples: 100 when ns is 150, 150 when ns is 150 or less
// than 100 no. A NaN or non-positive remainder gives 0.
int64_t BlockSamplesPresent(long double fileSize, long double blockStart, int nch, int64_t ns) {
    if (nch <= 0) return 0;
    const long double there = fileSize - blockStart;
    if (!(there > 0)) return 0;
    const long double samples = there / (2.0L * nch);
    return samples >= static_cast<long double>(ns) ? ns : static_cast<int64_t>(samples);
}

void CheckBlockAgainstFile(const std::string& FL, int64_t bufferBytes, int64_t fileBytes, int64_t available) {
    // Buffers up to kUncheckedBurstBytes pass whatever the file holds. A larger one fails only
    // when the file has less data than the burst takes in it.
    if (bufferBytes <= kUncheckedBurstBytes || fileBytes <= available) return;
    throw FormatError("ファイルが壊れています。ヘッダーの示す1バーストの大きさ（" +
                      std::to_string(fileBytes) + "バイト）に対して、ファイルには" +
                      std::to_string(std::max<int64_t>(available, 0)) + "バイトのデータしかありません。\n" +
                      FL);
}

int SDFdata::BurstsInFile() const {
    // -1 means the count was never learnt, so the announced count stands. A learnt count is kept
    // between 0 and Iteration, which may have been lowered since.
    if (burstsInFile_ < 0) return Iteration;
    return std::clamp<int>(burstsInFile_, 0, std::max<int>(Iteration, 0));
}

std::string SDFdata::MissingBurstsMessage(const std::string& FL, int announced, int held) {
    return CutShortText(FL, announced, held);
}

bool SDFdata::CheckBurstsInFile(const std::string& FL) {
    const int held = BurstsInFile();
    if (held >= Iteration) return true;
    Prompt().MessageDlg(MissingBurstsMessage(FL, Iteration, held), MsgType::Error, Buttons::Ok);
    return false;
}

bool SDFdata::CutToBurstsInFile(const std::string& FL) {
    const int held = BurstsInFile();
    if (held >= Iteration) return true;
    // With no whole burst there is nothing to go on with, so this is an error. Otherwise a warning
    // is shown and Iteration is lowered, so every loop over the bursts stops at the held ones.
    if (held == 0) {
        Prompt().MessageDlg(MissingBurstsMessage(FL, Iteration, held), MsgType::Error, Buttons::Ok);
        return false;
    }
    Prompt().MessageDlg(MissingBurstsMessage(FL, Iteration, held) + "\nファイルにある" +
                            std::to_string(held) + "バーストだけを処理します。",
                        MsgType::Warning, Buttons::Ok);
    Iteration = static_cast<int16_t>(held);
    return true;
}

void SDFdata::CalcRecordSizes() {
    lRecBlock_ = SDFBlockBytes(NS, Nch, Nch2);
    nRecPm_ = SDFHeaderRecords(Nch, Nch2);
}

void SDFdata::ReserveMemArea() {
    SizeBurstBuffers(true);
}

void SDFdata::GrowBurstBuffers(std::size_t nch, std::size_t ns, std::size_t n2) {
    if (DataInt.size() < nch) DataInt.resize(nch);
    for (std::size_t c = 0; c < nch; ++c)
        if (DataInt[c].size() < ns) DataInt[c].resize(ns);
    if (DataInt2.size() < n2) DataInt2.resize(n2);
}

void SDFdata::SizeBurstBuffers(bool fill) {
    if (Nch > kMaxSampleChannels || Nch < 0 || NS < 0 || Nch2 < 0)
        throw RangeError("Channel or sample count out of range");
    CalcRecordSizes(); // before allocating, so an impossible size allocates nothing
    const auto ns = static_cast<std::size_t>(NS);
    try {
        // All 999 slots always exist, so any index below kMaxSampleChannels is valid. Slots beyond
        // Nch keep their samples.
        DataInt.resize(kMaxSampleChannels);
        if (fill) {
            for (int c = 0; c < Nch; ++c) {
                auto& ch = DataInt[static_cast<std::size_t>(c)];
                if (ch.size() != ns) ++bufferChanges_;
                ch.resize(ns);
                // A smaller burst after a large one gives the memory back.
                if (ch.capacity() > ch.size() + ch.size() / 2 + 4096) ch.shrink_to_fit();
            }
        }
        const auto n2 = static_cast<std::size_t>(Nch2);
        // A fill sets the per-burst values to exactly Nch2 entries. A header read only grows them,
        // so a cancelled dialog keeps the shown burst's values.
        if (fill ? DataInt2.size() != n2 : DataInt2.size() < n2) {
            ++bufferChanges_;
            DataInt2.resize(n2);
        }
    } catch (const std::bad_alloc&) {
        throw Error("Not enough memory for bursts of " + std::to_string(NS) + " samples in " +
                    std::to_string(Nch) + " channels");
    }
}

void SDFdata::FitBurstBuffers() {
    if (DataInt.size() < static_cast<std::size_t>(kMaxSampleChannels)) SizeBurstBuffers(false);
    // Counted on every call, because the burst readers overwrite the samples even when no size
    // changes.
    ++bufferChanges_;
    const auto ns = static_cast<std::size_t>(NS);
    try {
        for (int c = 0; c < Nch; ++c) {
            auto& ch = DataInt[static_cast<std::size_t>(c)];
            if (ch.size() > ns) ch.resize(ns);
            // A smaller burst after a large one gives the memory back.
            if (ch.capacity() > ns + ns / 2 + 4096) ch.shrink_to_fit();
            // Room is reserved, not filled, so the readers append; CompleteBurst pads whatever
            // they leave short.
            if (ch.capacity() < ns) ch.reserve(ns);
        }
        DataInt2.resize(static_cast<std::size_t>(Nch2));
    } catch (const std::bad_alloc&) {
        throw Error("Not enough memory for bursts of " + std::to_string(NS) + " samples in " +
                    std::to_string(Nch) + " channels");
    }
}

void SDFdata::CompleteBurst() {
    // A negative NS counts as 0, and only slots that exist are touched, so this can run after a
    // read that failed at any step.
    const auto ns = static_cast<std::size_t>(std::max<int32_t>(NS, 0));
    const int nch = std::min<int>(Nch, static_cast<int>(DataInt.size()));
    try {
        for (int c = 0; c < nch; ++c) {
            auto& ch = DataInt[static_cast<std::size_t>(c)];
            if (ch.size() != ns) ch.resize(ns);
        }
        if (Nch2 >= 0 && DataInt2.size() < static_cast<std::size_t>(Nch2))
            DataInt2.resize(static_cast<std::size_t>(Nch2));
    } catch (const std::bad_alloc&) {
        throw Error("Not enough memory for bursts of " + std::to_string(NS) + " samples in " +
                    std::to_string(Nch) + " channels");
    }
}

void SDFdata::SetSamplingInterval() {
    // Converts DT from SampInterUnit to the dialog's unit: DT times the ratio of the two units'
    // factors.
    SamplingInterval =
        static_cast<double>(DT * TimeUnitAt(SampInterUnit).factor / TimeUnitAt(DisplayUnit).factor);
}

void SDFdata::ComboBoxSITUnitChange() {
    SetSamplingInterval();
    TimeScale = TimeUnitAt(DisplayUnit).item;
    isSUnitChanged = true;
    EditSIntText = FormatGeneral(SamplingInterval, 7);
}

bool SDFdata::ExecLoadHeader(const std::string& FL) {
    // An extension other than .SDF or .TSD (in any case) leaves isFileKind as it was, so the file
    // is read as the kind read last.
    std::string ext = UpperCase(ExtractFileExt(FL));
    if (ext == ".SDF")
        isFileKind = flkdSDF;
    else if (ext == ".TSD")
        isFileKind = flkdTSD;
    return isFileKind == flkdSDF ? ReadSDFParameters(FL) : ReadTSDParameters(FL);
}

std::shared_ptr<ReadingFile> SDFdata::ReadingFor(const std::string& FL) {
    // The held file is reused, once checked for rewrites, when it is still the file at its name. A
    // file this program saved over the name is opened anew, but only if it holds the pass's
    // header. Any other name starts a new pass.
    if (reading_ && reading_->Name() == FL) {
        if (!reading_->ReplacedHere()) {
            CheckNotRewritten(FL);
            return reading_;
        }
        // A save of this program over the file starts the next pass, with
        // the header this one read.
        CheckReplacedHeader(FL);
        reading_ = std::make_shared<ReadingFile>(FL);
        return reading_;
    }
    // A burst read without a header read of its own (a caller that set the
    // header itself) starts a pass too, with the header the object holds.
    reading_ = std::make_shared<ReadingFile>(FL);
    passHeader_ = HeaderKey();
    return reading_;
}

std::string SDFdata::HeaderKey() const {
    std::string k;
    // Fields are appended as raw bytes, and each name ends in a NUL so that text moved between
    // item and unit changes the key. The comment is not part of the key, so a save that changed
    // only the comment reads on.
    const auto put = [&k](const auto& v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(Nch);
    put(Nch2);
    put(NS);
    put(DT);
    put(SampInterUnit);
    put(Iteration);
    put(BurstInterval);
    put(BurstInterUnit);
    put(StartTime);
    const int n = std::clamp(Nch + Nch2, 0, kMaxChannels);
    for (int i = 0; i < n; ++i) {
        put(A[static_cast<std::size_t>(i)]);
        put(B[static_cast<std::size_t>(i)]);
        k += ChItem[static_cast<std::size_t>(i)];
        k += '\0';
        k += ChScale[static_cast<std::size_t>(i)];
        k += '\0';
    }
    return k;
}

std::string SDFdata::HeaderKeyOf(const std::string& FL) const {
    // A separate object does the read, so this object's header, buffers and pass stay untouched.
    // Any failure or exception gives an empty key.
    SDFdata h;
    ScriptedPrompter quiet(mrNo); // an old format is not updated here
    h.SetPrompter(&quiet);
    h.isFileKind = isFileKind;
    try {
        if (!h.ExecLoadHeader(FL)) return {};
    } catch (const std::exception&) {
        return {};
    }
    return h.passHeader_;
}

void SDFdata::CheckReplacedHeader(const std::string& FL) const {
    if (HeaderKeyOf(FL) == passHeader_) return;
    throw FormatError(NamingFile(kMsgHeaderChanged, FL));
}

bool SDFdata::RewrittenInPlace() const {
    // Needs a held file. A change counts as a rewrite when the kept header bytes differ, when the
    // file shrank, or when the header read now gives another key.
    if (!reading_->ChangedInPlace()) return false;
    // A writer adding bursts under the header read (a recording followed as
    // it grows) leaves the version read whole.
    return !reading_->HeaderKeptAndNoShorter() || HeaderKeyOf(reading_->Name()) != passHeader_;
}

void SDFdata::CheckNotRewritten(const std::string& FL) {
    if (!reading_->ChangedInPlace()) return;
    if (!RewrittenInPlace()) {
        // Accept makes the grown file the new baseline, so the next burst does not read the header
        // again for the same growth.
        reading_->Accept();
        return;
    }
    // The same header means the samples were rewritten; a different one means the file was saved
    // with a new header.
    throw FormatError(NamingFile(HeaderKeyOf(FL) == passHeader_ ? kMsgRewritten : kMsgHeaderChanged, FL));
}

bool SDFdata::HeldFileChanged() const {
    return !HeldChangeText().empty();
}

std::string SDFdata::HeldChangeText() const {
    if (!reading_) return {};
    // This program's own save over the file is read on when it holds the
    // header read.
    if (!reading_->ReplacedHere() && !reading_->NameHoldsAnother() && !RewrittenInPlace()) return {};
    if (HeaderKeyOf(reading_->Name()) != passHeader_) return kMsgHeaderChanged;
    // Only this program's own save with the same header reads on. Another program's file at the
    // name, or a rewrite in place, under the same header gives the rewrite message.
    return reading_->ReplacedHere() ? std::string() : kMsgRewritten;
}

void SDFdata::CheckHeldFile(const std::string& FL) const {
    if (!reading_ || reading_->Name() != FL) return;
    if (const std::string changed = HeldChangeText(); !changed.empty())
        throw FormatError(NamingFile(changed, FL));
}

void SDFdata::AdoptOwnReplacement(bool staleBefore) {
    // A replacement already pending before this save came from another writer. It stays pending,
    // so the next read checks it.
    if (staleBefore || !reading_ || !reading_->ReplacedHere()) return;
    const std::string name = reading_->Name();
    std::string key = HeaderKeyOf(name);
    if (key.empty()) return; // the readers refuse it
    try {
        reading_ = std::make_shared<ReadingFile>(name);
    } catch (const FileError&) {
        return; // the next read says what is wrong
    }
    // The key is set only once the new file is open, so a failed open leaves the old pass and its
    // header together.
    passHeader_ = std::move(key);
}

bool SDFdata::LoadBlockData(int iBlock) {
    // The kind comes from SDFfile's extension, not from isFileKind.
    std::string ext = UpperCase(ExtractFileExt(SDFfile));
    if (ext == ".SDF") return LoadSDFData(iBlock);
    if (ext == ".TSD") return LoadTSDData(iBlock);
    return false;
}

void SDFdata::FixSingleBurstInterval() {
    // The stored interval is cleared first, so a later header write writes back nothing from an
    // earlier file.
    storedInterval_ = {};
    if (Iteration != 1) return;
    long double burstLength = DT * TimeUnitAt(SampInterUnit).days * NS;
    if (!(burstLength > BurstInterval * TimeUnitAt(BurstInterUnit).days)) return;
    // A yearly sampling unit has no coarser unit to step to.
    if (SampInterUnit >= 8) return;
    // T is the burst's length plus one sample. Each coarser unit is tried while T is a whole
    // number of it to within 0.1%. The loop stops at the first unit that fails, and the coarsest
    // unit tried before that is kept.
    long double T = DT * TimeUnitAt(SampInterUnit).factor * (static_cast<long double>(NS) + 1);
    for (int u = SampInterUnit + 1; u <= 8; ++u) {
        long double g = T / TimeUnitAt(u).factor;
        int32_t r = RoundToInteger(g);
        if (std::fabs(static_cast<long double>(r) - g) / g > 0.001L) break;
        // The file's own values are saved once, before the first change, with the sampling fields
        // that later show whether the object still holds them.
        if (!storedInterval_.lengthened)
            storedInterval_ = {true, BurstInterval, 0, BurstInterUnit, 0, NS, DT, SampInterUnit};
        BurstInterval = r;
        BurstInterUnit = static_cast<uint8_t>(u);
        storedInterval_.lengthenedValue = r;
        storedInterval_.lengthenedUnit = static_cast<uint8_t>(u);
    }
}

void SDFdata::IntervalToWrite(const std::string& FL, int32_t& value, uint8_t& unit) const {
    value = BurstInterval;
    unit = BurstInterUnit;
    const StoredInterval& s = storedInterval_;
    if (!s.lengthened || !(rewritingHeader_ || (!SDFfile.empty() && FL == SDFfile))) return;
    // Only while the object still holds what the reader made of them.
    if (Iteration != 1 || NS != s.ns || DT != s.dt || SampInterUnit != s.sampUnit ||
        BurstInterval != s.lengthenedValue || BurstInterUnit != s.lengthenedUnit)
        return;
    value = s.value;
    unit = s.unit;
}

bool SDFdata::LoadHeader(std::string& FL) {
    if (dialog_) return dialog_->LoadHeader(FL);
    // Unattended: read the header and burst 0 as the dialog's OK would.
    if (FL.empty()) return false;
    EditFileName = FL;
    if (!ExecLoadHeader(FL)) return false;
    SDFfile = FL;
    isChanged = false;
    if (!LoadFirstBurst()) return false;
    FL = SDFfile;
    return true;
}

int SDFdata::SaveHeader(TFileKind kd) {
    if (dialog_) return dialog_->SaveHeader(kd);
    // Unattended: write the header to the proposed name; the name's
    // extension decides the kind actually written.
    SaveFileName = EditFileName;
    // Any name that does not end in .SDF (in any case) is written as TSD, whatever kd asks.
    bool sdf = UpperCase(ExtractFileExt(SaveFileName)) == ".SDF";
    SavedKind = sdf ? flkdSDF : flkdTSD;
    try {
        BeginSave(SaveFileName);
    } catch (const FileError& e) {
        headerWriteError_ = e.Code() ? SystemErrorText(e.Code()) : std::string();
        return mrCancel;
    }
    bool ok = sdf ? SaveSDFHeader(SaveFileName) : SaveTSDHeader(SaveFileName);
    if (!ok) DiscardSave();
    return ok ? mrOk : mrCancel;
}

std::string SDFdata::HeaderWriteFailure(const std::string& FL) const {
    std::string m = "ファイルに書き込めませんでした。\n" + FL;
    if (!headerWriteError_.empty()) m += "\n" + headerWriteError_;
    return m;
}

void SDFdata::BeginSave(const std::string& target, bool keepContents) {
    DiscardSave();
    // Bursts written back go only into a copy of the file they were read
    // from: another program's version of it keeps its own.
    if (keepContents) CheckHeldFile(target);
    auto temp = std::make_shared<TempFileBeside>(target, TempName::Unnamed);
    if (keepContents && FileExists(temp->Target())) CopyFileContents(temp->Target(), temp->Path(), target);
    // savingNamed_ keeps the name as given, so WritePath matches it even where it differs from
    // Target.
    saving_ = std::move(temp);
    savingNamed_ = target;
}

void SDFdata::CommitSave() {
    if (!saving_) return;
    // The session is closed before Commit, so a Commit that raises leaves none open.
    auto temp = std::move(saving_);
    saving_.reset();
    // Taken before Commit, whose rename marks this program's replacement and would hide one by
    // another writer.
    const bool stale = reading_ && reading_->ReplacedHere();
    temp->Commit(); // on failure the temporary file goes with temp
    AdoptOwnReplacement(stale);
}

void SDFdata::DiscardSave() noexcept {
    if (!saving_) return;
    saving_->Discard();
    saving_.reset();
}

const std::string& SDFdata::WritePath(const std::string& named) const {
    // Returns a reference either to the session's path or to `named` itself; SaveOpenFor and
    // RethrowForTarget tell the two apart by address.
    if (saving_ && (named == savingNamed_ || named == saving_->Target())) return saving_->Path();
    return named;
}

void SDFdata::RethrowForTarget(const std::string& named) const {
    // Must run inside a catch handler, since it rethrows the exception being handled. Other
    // errors, and a FileError on a file outside the session, go on unchanged. A FileError on the
    // temporary file is raised again, worded with the user's name and keeping its code.
    try {
        throw;
    } catch (const FileError& e) {
        if (&WritePath(named) == &named) throw;
        throw FileError(WriteFailureText(named, e.Code()), e.Code());
    }
}

bool SDFdata::HeaderWritten(void (SDFdata::*write)(const std::string&), const std::string& FL) {
    try {
        (this->*write)(FL);
    } catch (const FileError& e) {
        headerWriteError_ = e.Code() ? SystemErrorText(e.Code()) : std::string(e.what());
        return false;
    } catch (const std::exception& e) {
        headerWriteError_ = e.what();
        return false;
    }
    headerWriteError_.clear();
    return true;
}

bool SDFdata::BlockWrittenToTarget(bool (SDFdata::*write)(int), int iBlock) {
    try {
        return (this->*write)(iBlock);
    } catch (const FileError&) {
        RethrowForTarget(SaveFileName);
    }
}

bool SDFdata::ReplaceSDFHeader(const std::string& FL) {
    // The header held goes onto the file it was read from and no other: a
    // file changed since keeps its own, checked again after the copy, right
    // before the copy replaces it.
    const bool held = reading_ && reading_->Name() == FL;
    // Run twice: before copying, and after the header is on the copy, so a change made meanwhile
    // is refused too. A file the pass does not hold is never refused.
    const auto changed = [&] {
        headerWriteError_ = held ? HeldChangeText() : std::string();
        if (!headerWriteError_.empty())
            headerWriteError_ =
                "ファイルが読込み後に書き換えられたため、読み込んだヘッダーは書き込みません。";
        return !headerWriteError_.empty();
    };
    try {
        if (changed()) return false;
        TempFileBeside temp(FL, TempName::Unnamed);
        CopyFileContents(temp.Target(), temp.Path(), FL);
        // Lets IntervalToWrite write back the stored burst interval into the copy's header.
        rewritingHeader_ = true;
        const bool saved = SaveSDFHeader(temp.Path());
        rewritingHeader_ = false;
        if (!saved || changed()) return false;
        const bool stale = reading_ && reading_->ReplacedHere();
        temp.Commit();
        AdoptOwnReplacement(stale);
        return true;
    } catch (const FileError& e) {
        // Any FileError, from the copy, the header or Commit, gives false with the system's
        // reason, or with none when it has no code.
        headerWriteError_ = e.Code() ? SystemErrorText(e.Code()) : std::string();
        return false;
    }
}

bool SDFdata::WriteBlockData(int iBlock) {
    return SavedKind == flkdSDF ? WriteSDFData(iBlock) : WriteTSDData(iBlock);
}

bool SDFdata::WriteBlockFrom(int iBlock, const BlockSlices& fill) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    CalcRecordSizes();
    const std::size_t nch = static_cast<std::size_t>(std::max<int16_t>(Nch, 0));
    // With no per-sample channels ns is 0, so the slice loops, whose step would be 0, never run.
    const std::size_t ns = nch > 0 ? static_cast<std::size_t>(std::max<int32_t>(NS, 0)) : 0;
    const std::size_t n2 = static_cast<std::size_t>(std::max<int16_t>(Nch2, 0));
    if (DataInt2.size() < n2) DataInt2.resize(n2, 0);
    // Slices of about 1 MiB of samples: the channels' stage, then (SDF) the
    // samples interleaved as the file holds them.
    const std::size_t perSlice = nch > 0 ? std::max<std::size_t>(1, (1u << 20) / (nch * 2)) : 0;
    const std::size_t n = std::min(perSlice, ns);
    const bool sdf = SavedKind == flkdSDF;
    // A single SDF channel needs no stage: it is made straight into the
    // slice written.
    std::vector<int16_t> stage(sdf && nch == 1 ? 0 : n * nch);
    std::vector<int16_t*> channels(nch);
    for (std::size_t c = 0; c < nch; ++c)
        channels[c] = stage.data() + c * n;
    const std::vector<const int16_t*> from(channels.begin(), channels.end());
    try {
        if (sdf) {
            BinaryFile f(WritePath(SaveFileName), O_WRONLY);
            // Block iBlock starts after the header records: 3 records and 8004-byte blocks put
            // block 2 at 768 + 16008 = 16776.
            const int64_t offset =
                static_cast<int64_t>(nRecPm_) * 256 + static_cast<int64_t>(iBlock) * lRecBlock_;
            std::vector<int16_t> slice(n * nch);
            int16_t* at = slice.data();
            for (std::size_t s0 = 0; s0 < ns; s0 += perSlice) {
                const std::size_t count = std::min(perSlice, ns - s0);
                if (!fill(s0, count, nch == 1 ? &at : channels.data())) return false;
                if (nch > 1) Interleave(from.data(), nch, 0, count, at);
                // Interleaved samples take nch × 2 bytes each, so slice s0 starts s0 × nch × 2
                // bytes into the block.
                f.WriteAt(at, count * nch * 2, offset + static_cast<int64_t>(s0 * nch * 2));
            }
            if (n2 > 0) f.WriteAt(DataInt2.data(), n2 * 2, offset + static_cast<int64_t>(ns * nch * 2));
            return true;
        }
        // Each slice becomes sample lines, followed by one line of per-burst values and then
        // Close.
        TSDBlockAppender a(WritePath(SaveFileName), iBlock, {NS, Nch, Nch2, A, B}, {});
        for (std::size_t s0 = 0; s0 < ns; s0 += perSlice) {
            const std::size_t k = std::min(perSlice, ns - s0);
            if (!fill(s0, k, channels.data())) return false;
            a.AddSampleLines(from.data(), 0, static_cast<int32_t>(k));
        }
        if (n2 > 0) a.AddLine(Nch, DataInt2.data(), Nch2);
        a.Close();
        return true;
    } catch (const FileError&) {
        RethrowForTarget(SaveFileName);
    }
}

} // namespace core
