#pragma once
// The bytes of a version-4 SDF header: 256-byte header, 32-byte channel
// records padded with blanks to whole 256-byte records, and the extended
// comment that follows the last announced block when the comment is longer
// than 160 bytes. Shared by every SDF writer of the suite.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace core {

// The comment's field: the extended comment's 16-bit count holds at most
// this many CP932 bytes. Readers keep a comment to it, and so does the
// header dialog.
constexpr std::size_t kCommentFieldBytes = 65535;

// A UTF-8 comment as its field holds it: its CP932 form cut to
// kCommentFieldBytes without splitting a character.
std::string CommentInField(std::string_view utf8);

// Whether a file's first bytes are those of an SDF file (of any version):
// what a file holds, whatever its name says.
bool HasSdfSignature(std::string_view firstBytes);

struct SDFHeaderFields {
    std::string_view Comment; // UTF-8
    int16_t Nch = 0, Nch2 = 0, Iteration = 0;
    int32_t NS = 0, DT = 0, BurstInterval = 0;
    uint8_t SampInterUnit = 2, BurstInterUnit = 2;
    double StartTime = 0;
    std::span<const std::string> ChItem, ChScale; // UTF-8, at least Nch + Nch2 entries
    std::span<const float> A, B;
};

struct EncodedSDFHeader {
    std::string Bytes;    // header and channel table, NRecPm × 256 bytes
    int64_t AddrExt = 0;  // offset of the extended comment, 0 = none
    std::string Extended; // 16-bit count and the whole comment; empty when none
    uint32_t NRecPm = 1;
    uint32_t LRecBlock = 0;
};

// The fields of any header object that names them as the time-series object
// does (Comment, Nch, ..., ChItem, ChScale, A, B).
template <typename Header> SDFHeaderFields HeaderFieldsOf(const Header& h) {
    SDFHeaderFields f;
    f.Comment = h.Comment;
    f.Nch = h.Nch;
    f.Nch2 = h.Nch2;
    f.Iteration = h.Iteration;
    f.NS = h.NS;
    f.DT = h.DT;
    f.BurstInterval = h.BurstInterval;
    f.SampInterUnit = h.SampInterUnit;
    f.BurstInterUnit = h.BurstInterUnit;
    f.StartTime = h.StartTime;
    f.ChItem = h.ChItem;
    f.ChScale = h.ChScale;
    f.A = h.A;
    f.B = h.B;
    return f;
}

// Raises RangeError (channel counts, a comment over 65535 bytes, a start time
// outside years 1 to 9999) and
// OverflowError (a block over 2 GiB).
EncodedSDFHeader EncodeSDFHeader(const SDFHeaderFields& f);

// How WriteSDFHeader treats an existing file: InPlace keeps every byte
// beyond the header (blocks, older copies of the extended comment); Fresh
// empties it first, for a new record written over an older file.
enum class SDFHeaderWrite { InPlace, Fresh };

// Encodes the header and writes it at the start of `path` (created when
// missing), with the extended comment at its place. Raises FileError and the
// errors of EncodeSDFHeader.
EncodedSDFHeader WriteSDFHeader(const std::string& path, const SDFHeaderFields& f,
                                SDFHeaderWrite mode = SDFHeaderWrite::InPlace);

// Record sizes: bytes of one block and 256-byte records before the first.
uint32_t SDFBlockBytes(int32_t NS, int16_t Nch, int16_t Nch2);
uint32_t SDFHeaderRecords(int16_t Nch, int16_t Nch2);

} // namespace core
