// SDF binary files: a 256-byte header, 32-byte channel records padded to
// whole 256-byte records, then the bursts as blocks of 16-bit samples in
// sample order, optionally followed by the extended comment (version 4).
#include "core/SDFdata.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeaderRead.h"
#include "core/ReadingFile.h"
#include "core/SDFHeader.h"
#include "core/SampleOrder.h"
#include "core/ShortAnsiString.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "SDF files are little-endian; add byte swapping");

namespace core {
namespace {

const char kSignature[] = "Standard Burst-Interval Data Format Ver.";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1; // 40
constexpr std::size_t kHeaderSize = 256;
constexpr std::size_t kCommentBytes = 160;

template <typename T> T Get(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Text of a fixed field: ends at a NUL byte, trailing bytes of code 32 and below removed.
std::string FieldText(const unsigned char* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    while (len > 0 && p[len - 1] <= 32)
        --len;
    return Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(p), len));
}

} // namespace

void ReadShortAnsiString(std::istream& in, std::string& s) {
    unsigned char len[2];
    if (!in.read(reinterpret_cast<char*>(len), 2))
        throw FileError("ファイルの終わりを越えて読もうとしました。");
    std::size_t n = len[0] | (len[1] << 8);
    std::string buf(n, '\0');
    if (n > 0 && !in.read(buf.data(), static_cast<std::streamsize>(n)))
        throw FileError("ファイルの終わりを越えて読もうとしました。");
    auto nul = buf.find('\0');
    s = nul == std::string::npos ? buf : buf.substr(0, nul);
}

void WriteShortAnsiString(std::ostream& out, const std::string& s) {
    if (s.size() > 65535) throw RangeError("Text longer than 65535 bytes");
    unsigned char len[2] = {static_cast<unsigned char>(s.size() & 0xFF),
                            static_cast<unsigned char>(s.size() >> 8)};
    out.write(reinterpret_cast<const char*>(len), 2);
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

namespace {

// Blocks of `blockBytes` (each taking `onDisk` bytes but the last) that lie
// whole in `dataBytes`: a block cut short is not counted.
int WholeBlocks(int64_t dataBytes, int64_t blockBytes, int64_t onDisk, int16_t announced) {
    if (onDisk <= 0) return announced;
    if (dataBytes < blockBytes) return 0;
    return static_cast<int>(std::min<int64_t>((dataBytes - blockBytes) / onDisk + 1, 32767));
}

// The channel table of an SDF file: per channel its item and unit names
// and its scale and offset.
struct ChannelTable {
    std::vector<std::string> items, units;
    std::vector<float> a, b;
};

ChannelTable ReadChannelTable(const ReadingFile& f, int channels, const std::string& FL) {
    std::vector<unsigned char> table(static_cast<std::size_t>(channels) * 32);
    if (f.ReadAt(table.data(), table.size(), kHeaderSize) < table.size())
        throw FormatError("ファイルが壊れています（チャンネル表が途中で切れています）。\n" + FL);
    ChannelTable t;
    t.items.resize(static_cast<std::size_t>(channels));
    t.units.resize(t.items.size());
    t.a.resize(t.items.size());
    t.b.resize(t.items.size());
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const unsigned char* r = &table[i * 32];
        // A NUL ends the record's text where it stands, so a NUL inside the
        // item name leaves the unit name empty.
        std::size_t len = 0;
        while (len < 24 && r[len] != 0)
            ++len;
        t.items[i] = FieldText(r, std::min<std::size_t>(len, 16));
        t.units[i] = len > 16 ? FieldText(r + 16, len - 16) : std::string();
        t.a[i] = Get<float>(r + 24);
        t.b[i] = Get<float>(r + 28);
    }
    return t;
}

// The extended comment at addrExt (its length in two bytes, then the text
// up to a NUL byte); false where the file holds none there.
bool ReadExtendedComment(const ReadingFile& f, int64_t addrExt, std::string& text) {
    if (!(addrExt > 0 && addrExt < f.Size())) return false;
    unsigned char len[2];
    if (f.ReadAt(len, 2, addrExt) != 2) return false;
    std::size_t n = len[0] | (len[1] << 8);
    text.assign(n, '\0');
    text.resize(f.ReadAt(text.data(), n, addrExt + 2));
    auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return true;
}

} // namespace

bool SDFdata::ReadSDFParameters(const std::string& FL) {
    burstsInFile_ = -1;
    cutTold_.clear();
    int version = 0;
    // The bursts of this pass are read from the file opened here.
    const auto file = std::make_shared<ReadingFile>(FL);
    {
        const ReadingFile& f = *file;
        unsigned char h[kHeaderSize] = {};
        std::size_t got = f.ReadAt(h, kHeaderSize, 0);
        if (got < 41 || std::memcmp(h, kSignature, kSignatureLength) != 0) {
            Prompt().MessageDlg(NamingFile("フォーマットが違います。", FL), MsgType::Error, Buttons::Ok);
            return false;
        }
        char digit = static_cast<char>(h[40]);
        if (digit < '0' || digit > '9')
            throw ConversionError("'" + PrintableCp932(std::string(1, digit)) +
                                  "' はSDFのバージョン番号ではありません：" + FL);
        version = digit - '0';
        if (version < 1 || version > 4)
            throw FormatError("SDFのバージョン" + std::to_string(version) + "には対応していません。\n" + FL);
        if (got < kHeaderSize)
            throw FormatError("ファイルが壊れています（ヘッダーが途中で切れています）。\n" + FL);

        // Comment: bytes 50..209 up to a NUL byte; trailing blanks stay.
        std::size_t clen = 0;
        while (clen < kCommentBytes && h[50 + clen] != 0)
            ++clen;
        Comment = Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(h + 50), clen));

        int16_t nch = Get<int16_t>(h + 210), nch2 = Get<int16_t>(h + 212);
        int32_t ns = Get<int32_t>(h + 214), dt = Get<int32_t>(h + 218);
        int16_t iteration;
        int32_t burstInterval;
        uint8_t sUnit = SampInterUnit, bUnit = BurstInterUnit;
        int64_t addrExt = 0;
        TDateTime start;
        if (version == 1) {
            iteration = Get<int16_t>(h + 222);
            burstInterval = Get<int32_t>(h + 224);
            start = Get<double>(h + 228);
            // Version 1 counts both intervals in milliseconds; derive the units
            // now so that the single-burst check below sees real units.
            NormaliseMsInterval(dt, sUnit);
            NormaliseMsInterval(burstInterval, bUnit);
        } else {
            sUnit = h[222];
            iteration = Get<int16_t>(h + 223);
            burstInterval = Get<int32_t>(h + 225);
            bUnit = h[229];
            start = Get<double>(h + 230);
            if (version == 4 && !(h[238] == ' ' && h[239] == ' ')) addrExt = Get<int64_t>(h + 238);
        }
        // Untrusted input: refuse what the object cannot hold.
        if (sUnit > 8 || bUnit > 8)
            throw FormatError("ファイルが壊れています（時間単位の番号が不正です）。\n" + FL);
        if (nch < 0 || nch > kMaxSampleChannels || nch2 < 0 || nch + nch2 > kMaxChannels)
            throw FormatError("ファイルが壊れています（チャンネル数が不正です）。\n" + FL);
        if (ns < 0 || iteration < 0)
            throw FormatError("ファイルが壊れています（サンプル数またはバースト数が不正です）。\n" + FL);
        if ((static_cast<int64_t>(ns) * nch + nch2) * 2 > INT32_MAX)
            throw FormatError("ファイルが壊れています（1バーストが2GBを超えます）。\n" + FL);
        if (!IsValidDateTime(start))
            throw FormatError("ファイルが壊れています（計測開始時刻が不正です）。\n" + FL);
        if (addrExt < 0)
            throw FormatError("ファイルが壊れています（拡張コメントの位置が負です：" +
                              std::to_string(addrExt) + "）。\n" + FL);
        // The burst buffers follow the block length: a block the file cannot
        // hold is a damaged or hostile header, not a reason to allocate.
        {
            const int64_t blockBytes = (static_cast<int64_t>(ns) * nch + nch2) * 2;
            const int64_t onDisk = version == 4 ? blockBytes : (blockBytes + 255) / 256 * 256;
            const int64_t dataStart = static_cast<int64_t>(SDFHeaderRecords(nch, nch2)) * 256;
            CheckBlockAgainstFile(FL, blockBytes, onDisk, f.Size() - dataStart);
            // Samples of no channel take no byte of the file: more of them
            // than the file has bytes would only make empty output lines.
            if (nch == 0 && ns > 0 &&
                static_cast<int64_t>(ns) * std::max<int16_t>(iteration, 1) > std::max<int64_t>(f.Size(), 0))
                throw FormatError("ファイルが壊れています。チャンネルのないバーストに" + std::to_string(ns) +
                                  "サンプルが記録されています：" + FL);
            const int whole =
                WholeBlocks(std::max<int64_t>(f.Size() - dataStart, 0), blockBytes, onDisk, iteration);
            // An old file cut short is told before it is updated, in the
            // words every tool uses for a cut file; the update keeps the cut.
            if (version != 4) {
                if (whole < iteration) {
                    // The whole samples of the burst after the whole ones,
                    // which the update keeps and the program shows.
                    const int64_t part = BlockSamplesPresent(static_cast<long double>(f.Size()),
                                                             static_cast<long double>(dataStart) +
                                                                 static_cast<long double>(whole) * onDisk,
                                                             nch, ns);
                    Prompt().MessageDlg(CutShortText(FL, iteration, whole, part), MsgType::Warning,
                                        Buttons::Ok);
                    cutTold_ = FL;
                }
                if (Prompt().MessageDlg(NamingFile("データの形式が旧式です。更新してよろしいですか。", FL),
                                        MsgType::Confirmation, Buttons::YesNo) != mrYes)
                    return false;
            }
            burstsInFile_ = whole;
        }

        // The channel table, checked with the header before anything is kept.
        const int channels = nch + nch2;
        ChannelTable t = ReadChannelTable(f, channels, FL);
        auto& [items, units, a, b] = t;
        if (!CheckHeaderRead(Prompt(), FL, f,
                             {dt, burstInterval, sUnit, bUnit, a.data(), b.data(), items.data(), channels}))
            return false;

        Nch = nch;
        Nch2 = nch2;
        NS = ns;
        DT = dt;
        SampInterUnit = sUnit;
        Iteration = iteration;
        BurstInterval = burstInterval;
        BurstInterUnit = bUnit;
        StartTime = start;
        AddrExt = addrExt;

        for (int i = 0; i < channels; ++i) {
            const auto k = static_cast<std::size_t>(i);
            ChItem[k] = std::move(items[k]);
            ChScale[k] = std::move(units[k]);
            A[k] = a[k];
            B[k] = b[k];
        }

        if (std::string text; ReadExtendedComment(f, AddrExt, text)) Comment = Cp932ToUtf8(text);
    }
    FixSingleBurstInterval();
    if (version < 4 && !UpdateOldSDFFormat(static_cast<uint8_t>(version), FL, *file)) return false;
    ComboBoxSITUnitChange();
    SizeBurstBuffers(false);
    // An updated file was renamed over FL: the bursts are read from it.
    reading_ = version < 4 ? std::make_shared<ReadingFile>(FL) : file;
    reading_->KeepHeader(static_cast<int64_t>(nRecPm_) * 256);
    passHeader_ = HeaderKey();
    return true;
}

std::string CutShortSDFMessage(const SDFdata& sdf, const std::string& FL) {
    // A text file read last has no block sizes to check.
    if (sdf.isFileKind == flkdTSD && sdf.burstsInFile_ < 0) return {};
    const int64_t block = SDFBlockBytes(sdf.NS, sdf.Nch, sdf.Nch2);
    const int64_t start = static_cast<int64_t>(SDFHeaderRecords(sdf.Nch, sdf.Nch2)) * 256;
    const int64_t bursts = std::max<int64_t>(sdf.Iteration, 0);
    // The size of the version the reading pass holds, when it holds FL.
    const auto& held = sdf.reading_;
    const bool passOfFL = held && held->Name() == FL;
    // A file this program renamed over it meanwhile is measured with the
    // header read only when it holds that header.
    if (passOfFL && held->ReplacedHere()) sdf.CheckReplacedHeader(FL);
    if (passOfFL && !held->ReplacedHere() && sdf.RewrittenInPlace())
        throw FormatError(NamingFile(sdf.HeldChangeText(), FL));
    const int64_t size = passOfFL && !held->ReplacedHere() ? held->Size() : ReadingFile(FL).Size();
    if (start + bursts * block <= size) return {};
    const int64_t whole = block > 0 ? std::max<int64_t>(size - start, 0) / block : 0;
    return CutShortText(FL, bursts, whole);
}

bool HasSdfSignature(std::string_view firstBytes) {
    return firstBytes.substr(0, kSignatureLength) == std::string_view(kSignature, kSignatureLength);
}

int64_t SDFdata::TrailingMissingSamples(int iBlock) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    if (NS <= 0 || Nch <= 0) return 0;
    return isFileKind == flkdSDF ? SdfTrailingMissing(iBlock) : TsdTrailingMissing(iBlock);
}

int64_t SDFdata::SdfTrailingMissing(int iBlock) {
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    const std::size_t nch = static_cast<std::size_t>(Nch);
    const int64_t offset = static_cast<int64_t>(nRecPm_) * 256 + static_cast<int64_t>(iBlock) * lRecBlock_;
    // Samples past the end of the file read as missing.
    int64_t s = BlockSamplesPresent(static_cast<long double>(file->Size()), static_cast<long double>(offset),
                                    Nch, NS);
    const int64_t perSlice = std::max<int64_t>(1, (1 << 20) / static_cast<int64_t>(nch * 2));
    std::vector<int16_t> slice;
    while (s > 0) {
        const int64_t n = std::min(perSlice, s);
        const int64_t from = s - n;
        slice.resize(static_cast<std::size_t>(n) * nch);
        const std::size_t bytes = slice.size() * 2;
        if (file->ReadAt(slice.data(), bytes, offset + from * static_cast<int64_t>(nch) * 2) < bytes)
            throw FileError("ファイルの終わりを越えて読もうとしました。");
        for (int64_t k = n; k > 0; --k) {
            const int16_t* sample = slice.data() + static_cast<std::size_t>(k - 1) * nch;
            if (std::any_of(sample, sample + nch, [](int16_t v) { return v != ErrCode; }))
                return NS - (from + k);
        }
        s = from;
    }
    return NS;
}

bool SDFdata::LoadSDFData(int iBlock) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    try {
        ReadSDFBlock(iBlock);
    } catch (...) {
        CompleteBurst();
        throw;
    }
    CompleteBurst();
    return true;
}

void SDFdata::CheckBurstHeld(int iBlock, int64_t offset, int64_t fileSize) const {
    // Burst 0 of a file of a header alone reads as missing samples, so that
    // such a file still opens; any later burst the file does not hold is a
    // damaged file, not a burst of missing samples to work through.
    if (iBlock == 0 || lRecBlock_ == 0 || offset < fileSize) return;
    const int64_t start = static_cast<int64_t>(nRecPm_) * 256;
    throw FormatError(CutShortText(SDFfile, Iteration, std::max<int64_t>(fileSize - start, 0) / lRecBlock_));
}

bool SDFdata::ReadSDFBlock(int iBlock) {
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    const ReadingFile& f = *file;
    const int64_t offset = static_cast<int64_t>(nRecPm_) * 256 + static_cast<int64_t>(iBlock) * lRecBlock_;
    CheckBurstHeld(iBlock, offset, f.Size());
    FitBurstBuffers();
    const std::size_t nch = static_cast<std::size_t>(std::max<int16_t>(Nch, 0));
    const std::size_t ns = nch > 0 ? static_cast<std::size_t>(NS) : 0;
    // The block is read in slices of whole samples of about 1 MiB and
    // de-interleaved straight into the channels: no buffer of the whole burst.
    const std::size_t samplesPerSlice = nch > 0 ? std::max<std::size_t>(1, (1u << 20) / (nch * 2)) : 0;
    static thread_local std::vector<int16_t> slice;
    slice.resize(std::min(samplesPerSlice, ns) * nch + static_cast<std::size_t>(std::max<int16_t>(Nch2, 0)));
    // Channels that already hold the burst's length are written in place;
    // shorter ones (a longer burst than before) grow as they are read, in
    // chunks that pass through a small buffer, so nothing is zero-filled
    // first and memory is taken as the samples arrive.
    bool inPlace = true;
    for (std::size_t c = 0; c < nch; ++c)
        inPlace = inPlace && DataInt[c].size() == ns;
    std::vector<int16_t*> dst(nch);
    for (std::size_t c = 0; c < nch; ++c)
        dst[c] = DataInt[c].data();
    const std::size_t chunk = nch > 0 ? std::max<std::size_t>(1, (1u << 15) / nch) : 0;
    std::vector<int16_t> staged(inPlace ? 0 : chunk * nch);
    // A block cut short by the end of the file: the unread samples are missing.
    bool ended = false;
    for (std::size_t s0 = 0; s0 < ns; s0 += samplesPerSlice) {
        const std::size_t n = std::min(samplesPerSlice, ns - s0);
        std::size_t got = 0;
        if (!ended) {
            got = f.ReadAt(slice.data(), n * nch * 2, offset + static_cast<int64_t>(s0 * nch * 2)) / 2;
            ended = got < n * nch;
        }
        std::fill(slice.begin() + static_cast<std::ptrdiff_t>(got),
                  slice.begin() + static_cast<std::ptrdiff_t>(n * nch), ErrCode);
        const int16_t* src = slice.data();
        if (inPlace) {
            std::vector<int16_t*> at(nch);
            for (std::size_t c = 0; c < nch; ++c)
                at[c] = dst[c] + s0;
            Deinterleave(src, nch, n, at.data());
        } else {
            std::vector<int16_t*> at(nch);
            for (std::size_t c = 0; c < nch; ++c)
                at[c] = staged.data() + c * chunk;
            for (std::size_t k0 = 0; k0 < n; k0 += chunk) {
                const std::size_t k = std::min(chunk, n - k0);
                Deinterleave(src, nch, k, at.data());
                src += k * nch;
                const std::size_t s = s0 + k0;
                for (std::size_t c = 0; c < nch; ++c) {
                    auto& ch = DataInt[c];
                    const int16_t* from = staged.data() + c * chunk;
                    const std::size_t own = ch.size() > s ? std::min(ch.size() - s, k) : 0;
                    std::copy(from, from + own, ch.data() + s);
                    ch.insert(ch.end(), from + own, from + k);
                }
            }
        }
    }
    if (Nch2 > 0) {
        const std::size_t k2 = static_cast<std::size_t>(Nch2);
        const std::size_t got =
            ended ? 0 : f.ReadAt(slice.data(), k2 * 2, offset + static_cast<int64_t>(ns * nch * 2)) / 2;
        for (std::size_t k = 0; k < k2; ++k)
            DataInt2[k] = k < got ? slice[k] : ErrCode;
    }
    return true;
}

bool SDFdata::LoadSDFChData(int iBlock, int16_t ich, std::vector<double>& ChData) {
    if (ich < 0 || ich >= Nch)
        throw RangeError("Channel " + std::to_string(ich) + " is not a per-sample channel");
    if (ChData.size() < static_cast<std::size_t>(NS))
        throw RangeError("Channel buffer shorter than the burst");
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    const ReadingFile& f = *file;
    const int64_t offset = static_cast<int64_t>(nRecPm_) * 256 + static_cast<int64_t>(iBlock) * lRecBlock_;
    CheckBurstHeld(iBlock, offset, f.Size());
    // Read the block in slices of whole samples so that any block size works
    // with a small buffer.
    const std::size_t nch = static_cast<std::size_t>(Nch);
    const std::size_t samplesPerSlice = std::max<std::size_t>(1, (1u << 20) / (nch * 2));
    std::vector<int16_t> slice(samplesPerSlice * nch);
    const float a = A[ich], b = B[ich];
    for (std::size_t s0 = 0; s0 < static_cast<std::size_t>(NS); s0 += samplesPerSlice) {
        std::size_t n = std::min(samplesPerSlice, static_cast<std::size_t>(NS) - s0);
        std::size_t got =
            f.ReadAt(slice.data(), n * nch * 2, offset + static_cast<int64_t>(s0 * nch * 2)) / 2;
        std::fill(slice.begin() + static_cast<std::ptrdiff_t>(got),
                  slice.begin() + static_cast<std::ptrdiff_t>(n * nch), ErrCode);
        for (std::size_t s = 0; s < n; ++s)
            ChData[s0 + s] = PhysicalValue(slice[s * nch + static_cast<std::size_t>(ich)], a, b);
    }
    return true;
}

bool SDFdata::SaveSDFHeader(const std::string& FL) {
    return HeaderWritten(&SDFdata::WriteOwnSDFHeader, FL);
}

void SDFdata::WriteOwnSDFHeader(const std::string& FL) {
    CalcRecordSizes();
    // In place: blocks already written after the header stay as they are.
    SDFHeaderFields f = HeaderFieldsOf(*this);
    IntervalToWrite(FL, f.BurstInterval, f.BurstInterUnit);
    AddrExt = WriteSDFHeader(WritePath(FL), f).AddrExt;
}

bool SDFdata::WriteSDFData(int iBlock) {
    return BlockWrittenToTarget(&SDFdata::WriteSDFBlock, iBlock);
}

bool SDFdata::WriteSDFBlock(int iBlock) {
    CalcRecordSizes();
    if (iBlock < 0) throw RangeError("Negative burst number");
    BinaryFile f(WritePath(SaveFileName), O_WRONLY);
    const int64_t offset = static_cast<int64_t>(nRecPm_) * 256 + static_cast<int64_t>(iBlock) * lRecBlock_;
    const std::size_t nch = static_cast<std::size_t>(std::max<int16_t>(Nch, 0));
    const std::size_t ns = nch > 0 ? static_cast<std::size_t>(std::max<int32_t>(NS, 0)) : 0;
    const std::size_t n2 = static_cast<std::size_t>(std::max<int16_t>(Nch2, 0));
    // A header read leaves the buffers as they were: a channel shorter than
    // the burst is written with zeros past its end, never read beyond it.
    GrowBurstBuffers(nch, ns, n2);
    // Sample-major order in the file: whole samples are interleaved into a
    // slice of about 1 MiB and written, so no copy of the burst is built. A
    // single channel is in the file's order already and is written as it
    // stands.
    const std::size_t samplesPerSlice = nch > 0 ? std::max<std::size_t>(1, (1u << 20) / (nch * 2)) : 0;
    static thread_local std::vector<int16_t> slice;
    slice.resize(nch > 1 ? std::min(samplesPerSlice, ns) * nch : 0);
    std::vector<const int16_t*> src(nch);
    for (std::size_t c = 0; c < nch; ++c)
        src[c] = DataInt[c].data();
    for (std::size_t s0 = 0; s0 < ns; s0 += samplesPerSlice) {
        const std::size_t n = std::min(samplesPerSlice, ns - s0);
        const int16_t* at = src.front() + s0;
        if (nch > 1) {
            Interleave(src.data(), nch, s0, n, slice.data());
            at = slice.data();
        }
        f.WriteAt(at, n * nch * 2, offset + static_cast<int64_t>(s0 * nch * 2));
    }
    if (n2 > 0) f.WriteAt(DataInt2.data(), n2 * 2, offset + static_cast<int64_t>(ns * nch * 2));
    return true;
}

bool SDFdata::UpdateOldSDFFormat(uint8_t version, const std::string& FL, const ReadingFile& in) {
    if (version == 1) DisplayUnit = SampInterUnit; // the dialog's unit follows the derived code
    const std::size_t values =
        static_cast<std::size_t>(NS) * static_cast<std::size_t>(Nch) + static_cast<std::size_t>(Nch2);
    const int64_t records = static_cast<int64_t>((values + 127) / 128);
    // Only what the file holds is copied, under the count its header
    // announces: a last block cut short keeps the whole samples it holds and
    // the new file ends there, as cut as the old one, so that every check of
    // a cut file sees it.
    // Unnamed where the file system allows: a killed update leaves no copy beside the file.
    TempFileBeside temp(FL, TempName::Unnamed);
    if (!SaveSDFHeader(temp.Path())) throw FileError(HeaderWriteFailure(FL));
    ReserveMemArea();

    const std::string keptSaveName = SaveFileName;
    SaveFileName = temp.Path();
    struct Restore {
        std::string& field;
        const std::string value;
        ~Restore() { field = value; }
    } restore{SaveFileName, keptSaveName};

    ProgressSink& progress = Progress();
    progress.Reset("ただ今、データ形式の更新中．．．．");
    std::vector<int16_t> buf(values);
    int copied = 0;
    bool cancelled = false;
    try {
        for (int i = 0; i < Iteration; ++i) {
            progress.BarPosition(static_cast<int>(std::nearbyint(i * 100.0 / Iteration)));
            if ((cancelled = progress.IsCancelled())) break;
            int64_t offset = 256 * (static_cast<int64_t>(nRecPm_) + i * records);
            std::size_t got = in.ReadAt(buf.data(), values * 2, offset) / 2;
            for (auto& v : buf)
                if (v == OldErrCode) v = ErrCode;
            if (got < values) {
                // The part of a block the file holds, whole samples only, in
                // the file's own sample order; nothing after it.
                const std::size_t sampleValues = static_cast<std::size_t>(NS) * static_cast<std::size_t>(Nch);
                if (got < sampleValues && Nch > 0) got -= got % static_cast<std::size_t>(Nch);
                if (got > 0) {
                    BinaryFile out(WritePath(SaveFileName), O_WRONLY);
                    out.WriteAt(buf.data(), got * 2,
                                static_cast<int64_t>(nRecPm_) * 256 + static_cast<int64_t>(i) * lRecBlock_);
                }
                break;
            }
            for (int c = 0; c < Nch; ++c)
                for (int32_t s = 0; s < NS; ++s)
                    DataInt[c][s] = buf[static_cast<std::size_t>(s) * Nch + c];
            for (int k = 0; k < Nch2; ++k)
                DataInt2[k] = buf[static_cast<std::size_t>(NS) * Nch + k];
            WriteSDFData(i);
            ++copied;
        }
    } catch (const FileError& e) {
        // A write into the temporary file is told with the file the user knows.
        if (std::string(e.what()).find(temp.Path()) == std::string::npos) throw;
        throw FileError(WriteFailureText(FL, e.Code()), e.Code());
    }
    progress.Hide();
    if (cancelled) return false; // the temporary file goes, the original stays
    temp.Commit();
    burstsInFile_ = copied;
    return true;
}

} // namespace core
