/*
 * Builds the bytes of a version-4 SDF header from its fields and writes them to a file.
 * EncodeSDFHeader checks the fields, sizes the records with SDFBlockBytes and SDFHeaderRecords,
 * and lays out the 256-byte header record and the 32-byte channel records. A comment longer than
 * its 160-byte slot is also kept whole as an extended comment, placed just past the last announced
 * block. WriteSDFHeader writes both parts at their offsets.
 */
#include "core/SDFHeader.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"

#include <bit>
#include <cstring>
#include <fcntl.h>
#include <limits>

// Put copies each value's bytes as they lie in memory, so the file's byte order is the machine's.
static_assert(std::endian::native == std::endian::little, "SDF files are little-endian; add byte swapping");

namespace core {
namespace {

const char kSignature[] = "Standard Burst-Interval Data Format Ver.4";
constexpr std::size_t kCommentBytes = 160;

template <typename T> void Put(std::string& out, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

// A CP932 text cut on a character boundary and padded with blanks to width.
void PutPadded(std::string& out, const std::string& utf8, std::size_t width) {
    std::string bytes = Utf8ToCp932(utf8);
    std::string_view cut = CutCp932(bytes, width);
    out.append(cut);
    out.append(width - cut.size(), ' ');
}

} // namespace

// A text whose UTF-8 length is within the limit is returned without converting it. A longer one is
// converted, and it is cut only when its CP932 form is over the limit.
std::string CommentInField(std::string_view utf8) {
    // Every UTF-8 character takes at least as many bytes as its CP932 form.
    if (utf8.size() <= kCommentFieldBytes) return std::string(utf8);
    const std::string bytes = Utf8ToCp932(utf8);
    if (bytes.size() <= kCommentFieldBytes) return std::string(utf8);
    return Cp932ToUtf8(CutCp932(bytes, kCommentFieldBytes));
}

// Counts 2 bytes for each of NS samples in each of Nch channels, plus Nch2 per-burst values: NS
// 1000, Nch 4 and Nch2 2 give 4002 values, 8004 bytes. A negative count, or more than 2^31-1
// bytes, raises OverflowError.
uint32_t SDFBlockBytes(int32_t NS, int16_t Nch, int16_t Nch2) {
    int64_t values = static_cast<int64_t>(NS) * Nch + Nch2;
    if (values < 0 || values * 2 > std::numeric_limits<int32_t>::max()) throw OverflowError();
    return static_cast<uint32_t>(values * 2);
}

// One header record, plus the channels' 32-byte records 8 to a record, rounded up: 10 channels
// give 1 + 1 + 1 = 3 records, 8 give 2, none give 1.
uint32_t SDFHeaderRecords(int16_t Nch, int16_t Nch2) {
    int channels = Nch + Nch2;
    return static_cast<uint32_t>(channels / 8 + 1 + (channels % 8 > 0 ? 1 : 0));
}

EncodedSDFHeader EncodeSDFHeader(const SDFHeaderFields& f) {
    const int channels = f.Nch + f.Nch2;
    if (f.Nch < 0 || f.Nch2 < 0 || channels > 1000 || f.ChItem.size() < static_cast<std::size_t>(channels) ||
        f.ChScale.size() < static_cast<std::size_t>(channels) ||
        f.A.size() < static_cast<std::size_t>(channels) || f.B.size() < static_cast<std::size_t>(channels))
        throw RangeError("Channel count out of range");
    // The readers refuse a start time outside the calendar; none is written.
    if (!IsValidDateTime(f.StartTime)) throw RangeError("Impossible start time");
    EncodedSDFHeader e;
    e.LRecBlock = SDFBlockBytes(f.NS, f.Nch, f.Nch2);
    e.NRecPm = SDFHeaderRecords(f.Nch, f.Nch2);
    const std::string comment = Utf8ToCp932(f.Comment);
    if (comment.size() > kCommentBytes) {
        if (comment.size() > kCommentFieldBytes)
            throw RangeError("コメントが65535バイトを超えているため、保存できません。");
        // The comment starts right after the last block: 3 records and 5 blocks of 8004 bytes put
        // it at 768 + 40020 = 40788.
        e.AddrExt = static_cast<int64_t>(e.NRecPm) * 256 + static_cast<int64_t>(f.Iteration) * e.LRecBlock;
        Put(e.Extended, static_cast<uint16_t>(comment.size()));
        e.Extended += comment;
    }

    std::string& h = e.Bytes;
    h.reserve(static_cast<std::size_t>(e.NRecPm) * 256);
    // 41 signature bytes and 9 blanks, the 160-byte comment slot, 36 bytes of fields and 10 blanks
    // make the 256-byte header record.
    h.append(kSignature);
    h.append(9, ' ');
    std::string_view head = CutCp932(comment, kCommentBytes);
    h.append(head);
    h.append(kCommentBytes - head.size(), ' ');
    Put(h, f.Nch);
    Put(h, f.Nch2);
    Put(h, f.NS);
    Put(h, f.DT);
    Put(h, f.SampInterUnit);
    Put(h, f.Iteration);
    Put(h, f.BurstInterval);
    Put(h, f.BurstInterUnit);
    Put(h, f.StartTime);
    Put(h, e.AddrExt);
    h.append(10, ' ');
    for (int i = 0; i < channels; ++i) {
        PutPadded(h, f.ChItem[static_cast<std::size_t>(i)], 16);
        PutPadded(h, f.ChScale[static_cast<std::size_t>(i)], 8);
        Put(h, f.A[static_cast<std::size_t>(i)]);
        Put(h, f.B[static_cast<std::size_t>(i)]);
    }
    h.append(static_cast<std::size_t>(e.NRecPm) * 256 - h.size(), ' ');
    return e;
}

EncodedSDFHeader WriteSDFHeader(const std::string& path, const SDFHeaderFields& f, SDFHeaderWrite mode) {
    EncodedSDFHeader e = EncodeSDFHeader(f);
    BinaryFile file(path, O_WRONLY | O_CREAT | (mode == SDFHeaderWrite::Fresh ? O_TRUNC : 0));
    file.WriteAt(e.Bytes.data(), e.Bytes.size(), 0);
    // The extended comment may lie beyond the end: the blocks fill the gap.
    if (!e.Extended.empty()) file.WriteAt(e.Extended.data(), e.Extended.size(), e.AddrExt);
    return e;
}

} // namespace core
