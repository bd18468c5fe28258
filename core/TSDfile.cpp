// TSD text files: the header and channel table as lines of text, then each
// burst as a "No.k" line followed by NS lines of comma-separated physical
// values ("=" for a missing sample) and, with per-burst channels, one more
// line. CP932 text, CR LF line ends; "." is always the decimal point.
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include "core/Blanks.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeaderRead.h"
#include "core/HeldMessages.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/ReadingFile.h"
#include "core/SDFHeader.h"
#include "core/SampleOrder.h"
#include "core/TSDWriter.h"
#include "core/TsdLastValue.h"
#include "core/TsdQuickLines.h"
#include "core/WorkTeam.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace core {
namespace {

const std::string kTsdSignature = "Time Series Data Text Format Ver.";
const std::string kTsdVer1 = "Time Series Data Text Format Ver.1";
const std::string kTsdVer2 = "Time Series Data Text Format Ver.2";

const char kMsgWrongFormat[] = "フォーマットが違います。";
const char kMsgNoData[] = "データがありません。";
const char kMsgBlockError[] = "ブロックデータ異常";
const char kMsgShortData[] = "データが足りません。";
const char kMsgOutOfRange[] =
    "単精度整数を超えるデータを発見しました。\nエラーデータに変換してよろしいですか。";

// Line ends in text[0, size): an LF, or a CR not followed by an LF
// (text[size] must be readable). Counts at most `most` of them; `used`
// gets the bytes up to and including the last one counted.
std::size_t CountLineEnds(const char* text, std::size_t size, std::size_t most, std::size_t& used) {
    std::size_t n = 0, i = 0;
    used = 0;
    if (most == 0) return 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto lfAfter = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, lf)));
        unsigned ends = lfs | (crs & ~lfAfter);
        if (ends == 0) continue;
        const auto count = static_cast<std::size_t>(__builtin_popcount(ends));
        if (n + count < most) {
            n += count;
            used = i + static_cast<std::size_t>(32 - __builtin_clz(ends));
            continue;
        }
        for (;; ends &= ends - 1)
            if (++n == most) {
                used = i + static_cast<std::size_t>(__builtin_ctz(ends)) + 1;
                return n;
            }
    }
#endif
    for (; i < size; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n')) {
            used = i + 1;
            if (++n == most) return n;
        }
    return n;
}

// Lines of a text file ended by CR LF, LF or a lone CR, read from the file
// a reading pass holds, with the byte offset of the next line so that a
// reader can come back to it.
class LineReader {
  public:
    explicit LineReader(const ReadingFile& file, int64_t offset = 0)
        : file_(file), pos_(offset), at_(offset) {}

    // False at the end of the file (an empty rest after the last line end is no line).
    bool ReadLine(std::string& line) {
        line.clear();
        return Next(&line);
    }
    // As ReadLine, keeping at most `most` bytes of the line: with `cut` set
    // the reader stands at the first byte not kept, and SkipLine moves past
    // the rest. A line of a damaged file may run for megabytes.
    bool ReadLine(std::string& line, std::size_t most, bool& cut) {
        line.clear();
        cut = false;
        return Next(&line, most, &cut);
    }
    // The next line without copying it when it lies whole in the buffer;
    // otherwise at most `most` bytes of it are gathered in `spill` (`cut`
    // as above). The view lasts until the next read.
    bool ReadLine(std::string_view& view, std::string& spill, std::size_t most, bool& cut) {
        cut = false;
        if (start_ < end_) {
            const char* b = buf_.get() + start_;
            const char* e = buf_.get() + end_;
            const char* p = b;
            while (p < e && *p != '\n' && *p != '\r')
                ++p;
            // A CR as the buffer's last byte may be followed by LF in the next fill.
            if (p < e && (*p == '\n' || p + 1 < e)) {
                const std::size_t n = static_cast<std::size_t>(p - b);
                std::size_t used = n + 1;
                if (*p == '\r' && p[1] == '\n') ++used;
                start_ += used;
                pos_ += static_cast<int64_t>(used);
                view = std::string_view(b, n);
                return true;
            }
        }
        if (!ReadLine(spill, most, cut)) return false;
        view = spill;
        return true;
    }
    bool SkipLine() { return Next(nullptr); }
    // Moves past n lines: the number moved past, fewer at the end of the file.
    int64_t SkipLines(int64_t n) {
        int64_t done = 0;
        while (done < n) {
            // The lines whose ends lie in the buffer before its last byte
            // (a CR there may be followed by an LF in the next fill).
            if (buf_ && end_ - start_ >= 2) {
                std::size_t used = 0;
                done += static_cast<int64_t>(CountLineEnds(buf_.get() + start_, end_ - start_ - 1,
                                                           static_cast<std::size_t>(n - done), used));
                Consume(used);
                if (done == n) break;
            }
            if (!Next(nullptr)) break;
            ++done;
        }
        return done;
    }

    // What the buffer holds from the next line on (possibly nothing, or
    // only part of a line), always followed by kPadding zero bytes that are
    // not part of it (a NUL ends every number read from it);
    // Consume(n) moves past n bytes of it. After a seek away from what the
    // buffer held, its bytes are those of another place: nothing is held.
    std::string_view Buffered() const {
        static const char nothing[kPadding] = {};
        return buf_ && start_ < end_ ? std::string_view(buf_.get() + start_, end_ - start_)
                                     : std::string_view(nothing, 0);
    }
    void Consume(std::size_t n) {
        start_ += n;
        pos_ += static_cast<int64_t>(n);
    }

    int64_t Offset() const { return pos_; }
    void Seek(int64_t offset) {
        // An offset within what the buffer holds is read from it again.
        const int64_t held = at_ - static_cast<int64_t>(end_);
        if (buf_ && offset >= held && offset < at_) {
            start_ = static_cast<std::size_t>(offset - held);
            pos_ = offset;
            return;
        }
        start_ = end_ = 0;
        pos_ = at_ = offset;
        eof_ = false;
    }

    static constexpr std::size_t kPadding = 16;

  private:
    // The next bytes of the file into the buffer: a few kilobytes first
    // (finding a block reads a few lines), more with every fill.
    bool Fill() {
        if (eof_) return false;
        if (fill_ < kMostFill && fills_++ > 0) fill_ *= 2;
        if (capacity_ < fill_) {
            buf_.reset(new char[fill_ + kPadding]);
            capacity_ = fill_;
        }
        start_ = 0;
        end_ = file_.ReadAt(buf_.get(), fill_, at_);
        at_ += static_cast<int64_t>(end_);
        std::memset(buf_.get() + end_, 0, kPadding);
        if (end_ == 0) eof_ = true;
        return end_ > 0;
    }
    bool Next(std::string* line, std::size_t most = std::numeric_limits<std::size_t>::max(),
              bool* cut = nullptr) {
        bool any = false;
        for (;;) {
            if (start_ == end_ && !Fill()) return any;
            const char* b = buf_.get() + start_;
            const char* e = buf_.get() + end_;
            const char* p = b;
            while (p < e && *p != '\n' && *p != '\r')
                ++p;
            std::size_t n = static_cast<std::size_t>(p - b);
            if (line && n > most - line->size()) {
                // Bytes past what is kept: the reader stops at the first.
                const std::size_t keep = most - line->size();
                line->append(b, keep);
                start_ += keep;
                pos_ += static_cast<int64_t>(keep);
                if (cut) *cut = true;
                return true;
            }
            if (line) line->append(b, n);
            start_ += n;
            pos_ += static_cast<int64_t>(n);
            if (n > 0) any = true;
            if (p == e) continue;
            char t = *p;
            ++start_;
            ++pos_;
            if (t == '\r' && (start_ < end_ || Fill()) && buf_[start_] == '\n') {
                ++start_;
                ++pos_;
            }
            return true;
        }
    }

    static constexpr std::size_t kFirstFill = 1 << 12;
    static constexpr std::size_t kMostFill = 1 << 18;

    const ReadingFile& file_;
    std::unique_ptr<char[]> buf_; // capacity_ bytes and the padding after them
    std::size_t capacity_ = 0, fill_ = kFirstFill;
    int fills_ = 0;
    std::size_t start_ = 0, end_ = 0;
    int64_t pos_ = 0; // file offset of buf_[start_]
    int64_t at_ = 0;  // file offset of the next fill
    bool eof_ = false;
};

// A number field of a data line (an optional "+", "inf" and "nan" accepted:
// they reach the range question rather than a conversion error).
bool ParseValue(std::string_view field, long double& x) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    // The library converts a long double through the C conversion, which
    // first measures the text up to a NUL: the field goes in as a string of
    // its own, so that neither reads on through the rest of the read buffer.
    char small[64];
    std::string large;
    const char* first = small;
    if (field.size() < sizeof small) {
        std::memcpy(small, field.data(), field.size());
        small[field.size()] = '\0';
    } else {
        large.assign(field);
        first = large.c_str();
    }
    auto [p, ec] = std::from_chars(first, first + field.size(), x);
    return ec == std::errc() && p == first + field.size();
}

// Cuts a data line at commas, field by field; fields past the end are empty.
class FieldCursor {
  public:
    explicit FieldCursor(std::string_view line) : rest_(line) {}
    std::string_view Next() {
        if (done_) return {};
        auto p = rest_.find(',');
        std::string_view f = rest_.substr(0, p);
        if (p == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(p + 1);
        return f;
    }
    bool Done() const { return done_; }

  private:
    std::string_view rest_;
    bool done_ = false;
};

// The fields of a TSD line, split at its commas, without the blanks around them.
std::vector<std::string_view> TsdFields(std::string_view line) {
    std::vector<std::string_view> fields;
    FieldCursor f(line);
    do
        fields.push_back(TrimBlanks(f.Next()));
    while (!f.Done());
    return fields;
}

// A field of a data line longer than this is no number (the writers write
// a dozen characters): it is refused as soon as its length is known, and a
// data line is kept only as far as the fields of its channels reach.
constexpr std::size_t kLongestNumberField = 1024;

// A TSD file's last line when no line end follows it: the file may have
// been cut while written, anywhere in that line. Every value followed by
// its comma is whole; the last one is doubtful where a longer value of its
// channel could stand (TsdValueMayGoOn), and fields not there at all are
// missing. Blanks or an end-of-file mark after the last value end it.
struct UnendedLine {
    bool told = false;           // some value of it is taken as missing: said
    std::size_t keep = SIZE_MAX; // fields taken as read; those from here on are missing
    std::size_t fields = 0;      // fields the line holds
    bool doubtful = false;       // its last field is doubtful
    bool shortLine = false;      // fields are not there
    std::string value;           // that field, as written
    std::size_t due = 0;         // the values of the line
};

// The verdict on `last`, the file's last line (blanks and an end-of-file
// mark after it taken off), `above` the line of its kind above it (empty:
// none within reach), `due` the values it holds, of factors a[] and
// offsets b[]; `endedByBlank` when blanks follow its last value.
UnendedLine JudgeUnended(std::string_view last, std::string_view above, std::size_t due, const float* a,
                         const float* b, bool endedByBlank) {
    UnendedLine v;
    v.due = due;
    if (due == 0) return v;
    const std::vector<std::string_view> l = TsdFields(last);
    const std::vector<std::string_view> u =
        above.empty() ? std::vector<std::string_view>{} : TsdFields(above);
    v.fields = l.size();
    // Every value read is followed by its comma.
    if (l.size() > due) return v;
    const std::size_t k = l.size() - 1;
    const std::string_view value = l[k];
    // A field too long for a number is refused as no number where it is read.
    if (value.size() > kLongestNumberField) return v;
    // Values the suite's writer writes count unless the line above is of
    // another writer.
    bool writers = true;
    for (std::size_t c = 0; c < std::min(due, u.size()) && writers; ++c)
        writers = TsdWritersText(u[c], a[c], b[c]);
    v.doubtful = !endedByBlank &&
                 TsdValueMayGoOn(value, a[k], b[k], k < u.size() ? u[k] : std::string_view(), writers);
    // Fewer fields than its channels (than the line above holds, when
    // another writer leaves empty ones out): cut.
    const std::size_t expected = u.empty() ? due : std::min(due, u.size());
    v.shortLine = l.size() < expected;
    if (!v.doubtful && !v.shortLine) return v;
    v.told = true;
    v.keep = v.doubtful ? k : l.size();
    v.value = std::string(value);
    return v;
}

// What is said of the file's last line, line `lineNo`, when a value of it
// is taken as missing for want of its line end.
std::string UnendedText(const UnendedLine& v, int64_t lineNo) {
    if (v.doubtful && !v.shortLine) return DoubtfulLastValueText(lineNo, PrintableCp932(v.value));
    std::string t = std::to_string(lineNo) + "行目（ファイルの最後の行）は、";
    if (v.doubtful)
        t +=
            "最後の値「" + PrintableCp932(v.value) + "」が書込みの途中で切れているかもしれないため欠測とし、";
    t += "値が" + std::to_string(v.fields) + "個しかないため、" + std::to_string(v.fields + 1) +
         "個目から後の値を欠測としました（その行のほかの値はそのまま読みました）。\n";
    return t + kWholeOnceLineEndAdded;
}

// Where the text of a file ends: blanks, blank lines and end-of-file marks
// (0x1A) after its last line, or right after its last value, are no data.
int64_t TextEndOf(const ReadingFile& file) {
    int64_t end = file.Size();
    constexpr int64_t kStretch = 1 << 16;
    std::string tail;
    while (end > 0) {
        const int64_t n = std::min(end, kStretch);
        tail.resize(static_cast<std::size_t>(n));
        tail.resize(file.ReadAt(tail.data(), tail.size(), end - n));
        if (tail.size() < static_cast<std::size_t>(n)) return end;
        std::size_t k = tail.size();
        while (k > 0 && (tail[k - 1] == ' ' || tail[k - 1] == '\t' || tail[k - 1] == '\r' ||
                         tail[k - 1] == '\n' || tail[k - 1] == '\x1a'))
            --k;
        end -= static_cast<int64_t>(tail.size() - k);
        if (k > 0) break;
    }
    return end;
}

// A TSD file's last line when no line end follows it, judged by
// JudgeUnended once a read reaches it, from where the read found it. The
// line of its kind above it is looked for within the file's last megabyte.
class TsdFileEnd {
  public:
    TsdFileEnd(const ReadingFile& file, const SDFdata& d) : file_(file), d_(d), size_(file.Size()) {
        char last = '\n';
        unended_ = size_ > 0 && file.ReadAt(&last, 1, size_ - 1) == 1 && last != '\n' && last != '\r';
    }
    // The verdict when a read standing at `offset` has just taken the
    // file's last line, without a line end: line `line` of burst `block`
    // (its data lines from 0, NS its line of values per burst, -1 its
    // "No." line); null for any other line.
    const UnendedLine* At(int64_t offset, int block, int64_t line) {
        if (!unended_ || offset < size_) return nullptr;
        if (block != block_ || line != line_) {
            block_ = block;
            line_ = line;
            verdict_ = Judge(block, line);
        }
        return &verdict_;
    }
    // Whether the line just taken is the file's last one, without a line
    // end, and a value of it is missing for that (a "No." line so ended
    // leaves its whole burst out).
    bool Told(int64_t offset, int block, int64_t line) {
        const UnendedLine* v = At(offset, block, line);
        return v && v->told;
    }
    // Where the file's text ends (TextEndOf): a line starting there or
    // after it is none.
    int64_t TextEnd() {
        if (textEnd_ < 0) textEnd_ = TextEndOf(file_);
        return textEnd_;
    }

  private:
    UnendedLine Judge(int block, int64_t line) const {
        UnendedLine cut;
        cut.told = true;
        cut.keep = 0;
        if (line < 0) return cut; // a burst with nothing after its number
        const bool perBurst = d_.Nch2 > 0 && line >= d_.NS;
        // The line of its kind: the same line of the burst before for
        // values per burst, else the data line above (the burst before's
        // last one for a burst's first).
        int64_t back = 1;
        if (perBurst)
            back = block > 0 ? static_cast<int64_t>(d_.NS) + 2 : 0;
        else if (line == 0)
            back = block > 0 ? (d_.Nch2 > 0 ? 3 : 2) : 0;
        const std::size_t due = static_cast<std::size_t>(perBurst ? d_.Nch2 : d_.Nch);
        const std::size_t first = perBurst ? static_cast<std::size_t>(d_.Nch) : 0;
        const float* a = d_.A.data() + first;
        const float* b = d_.B.data() + first;
        // Mostly the line above lies in the last few kilobytes.
        for (const int64_t most : {int64_t{1} << 16, int64_t{1} << 20}) {
            const int64_t n = std::min(size_, most);
            std::string tail(static_cast<std::size_t>(n), '\0');
            tail.resize(file_.ReadAt(tail.data(), tail.size(), size_ - n));
            const core::TextEnd e = EndOfText(tail, static_cast<int>(std::clamp<int64_t>(back, 1, most)));
            if (!e.unended) return {};
            // A last line longer than this holds a field too long for a
            // number, refused where it is read.
            if (e.lastStart == 0 && n < size_) return {};
            const bool reached = !e.above.empty() && (n == size_ || e.above.data() != tail.data());
            if (back > 0 && !reached && n < size_ && most < (int64_t{1} << 20)) continue;
            const bool endedByBlank = e.lastStart + e.last.size() < tail.size();
            return JudgeUnended(e.last, back > 0 && reached ? e.above : std::string_view(), due, a, b,
                                endedByBlank);
        }
        return cut;
    }

    const ReadingFile& file_;
    const SDFdata& d_;
    int64_t size_ = 0;
    bool unended_ = false;
    int block_ = -2;
    int64_t line_ = -2;
    UnendedLine verdict_;
    int64_t textEnd_ = -1;
};

// The raw value of a number field: (x - b) / a rounded, halves to even.
// The field is parsed as a double, which is fast; whenever the extended
// parse could round to another integer (a result near a half, out of the
// usual range, or not a plain finite number) it is parsed again in 80 bits,
// so the result always equals the extended computation.
enum class RawResult { Value, OutOfRange, Unsure };

// A channel's scale as the conversion uses it, worked out once per block.
struct RawScale {
    double b = 0, inverseA = 0;
    double marginX = 0, marginB = 0; // parts of the margin below, per |x| and fixed
    bool usable = false;             // false for a scale too small to divide by safely
    RawScale(float a, float b_) : b(b_) {
        const double aa = std::fabs(static_cast<double>(a));
        usable = aa > 1e-290 && std::isfinite(aa);
        if (!usable) return;
        inverseA = 1 / static_cast<double>(a);
        marginX = 1e-13 / aa;
        marginB = 1e-13 * std::fabs(b) / aa;
    }
};

// The raw value of a field whose double is xd (the text's value to a few
// units of the double's last place), when the extended computation surely
// gives the same; Unsure otherwise.
RawResult RawOfDouble(double xd, const RawScale& s, int16_t& out) {
    const double v = (xd - s.b) * s.inverseA;
    const double ax = std::fabs(xd);
    if (!(s.usable && std::fabs(v) < 1e6 && (xd == 0 || ax > 1e-290))) return RawResult::Unsure;
    // Parsing in 80 bits moves x by less than a unit of the double's last
    // place, and v by that over |a|; the double arithmetic here adds a few
    // such units. The margin is a hundred times all of that.
    const double margin = s.marginX * ax + s.marginB + 1e-13 * std::fabs(v);
    // The nearest integer without a branch: adding 1.5·2^52 leaves no
    // fraction bits to a value below 2^51 (rounding to nearest as always).
    constexpr double kRound = 6755399441055744.0;
    const double r = (v + kRound) - kRound;
    if (!(0.5 - std::fabs(v - r) > margin)) return RawResult::Unsure;
    if (r >= -32768.0 && r <= 32767.0) {
        out = static_cast<int16_t>(r);
        return RawResult::Value;
    }
    return RawResult::OutOfRange;
}

// The bytes a data line of `fields` fields is kept to: fields of at most
// kLongestNumberField bytes all end within them, and a line cut there
// holds a field longer than that among its first `fields`.
std::size_t KeptLineBytes(std::size_t fields) {
    return fields * (kLongestNumberField + 1);
}

// True when the first `fields` fields of `line` end within it (a comma
// after each).
bool FieldsEndWithin(std::string_view line, std::size_t fields) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < fields; ++k) {
        const std::size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) return false;
        at = comma + 1;
    }
    return true;
}

// A field of data line `line` (from 1) of `file` that is no number.
ConversionError NotANumber(std::string_view field, const std::string& file, int64_t line) {
    return ConversionError("'" + PrintableCp932(field) + "' は数値ではありません（" + file + "、" +
                           std::to_string(line) + "行目）");
}

RawResult FieldToRaw(const std::string_view field, float a, float b, int16_t& out, const std::string& file,
                     int64_t line) {
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double xd = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), xd);
    if (ec == std::errc() && p == digits.data() + digits.size() && !digits.empty()) {
        const RawResult quick = RawOfDouble(xd, RawScale(a, b), out);
        if (quick != RawResult::Unsure) return quick;
    }
    long double x = 0;
    if (!ParseValue(field, x)) throw NotANumber(field, file, line);
    const double v = static_cast<double>((x - b) / a);
    // Round first (halves to even), then test: 32767.5 becomes 32768 and is out of range.
    const double r = std::nearbyint(v);
    if (std::isfinite(r) && r >= -32768.0 && r <= 32767.0) {
        out = static_cast<int16_t>(r);
        return RawResult::Value;
    }
    return RawResult::OutOfRange;
}

// A stretch of a block's text read on one thread: cut at line starts, its
// lines read the quick way into values of its own, to be taken in the
// file's order afterwards. The lines the quick way does not take are left
// to the caller, who reads them from the text in their place among the
// runs of lines it took.
struct TextPiece {
    int64_t from = 0;      // file offset of text[0]
    std::size_t size = 0;  // bytes read
    int64_t begin = -1;    // file offset of its first line; -1: not known
    int64_t end = -1;      // file offset of the next piece's first line; -1: not known
    std::size_t lines = 0; // lines read the quick way
    bool whole = false;    // every line from begin to end gone through
    struct Run {
        std::size_t start; // text offset of its first line
        std::size_t first; // its first line among those read
    };
    std::vector<Run> runs;
    struct Left {
        std::size_t start, stop; // text offsets of the line without its end
        std::size_t next;        // and of the line after it
        std::size_t copy;        // offset of the line in leftText
    };
    std::vector<Left> left;
    std::string leftText; // the lines left, one after another (the text is the reader's)
    // Room for `room` lines in the crew's buffers (TsdReadCrew), left
    // uninitialised: only what the lines read fill is touched.
    int16_t* values = nullptr; // nch per line read
    uint32_t* ends = nullptr;  // the text offset after each line read
    std::size_t room = 0;
};

// The buffer a member reads its pieces' text into, kept from piece to
// piece: one a member rather than one a piece in hand, so that a first
// read touches few new pages (dear on a virtual machine) and the text
// stays in the cache of the core that reads it. In the crew's buffers.
struct PieceText {
    char* bytes = nullptr; // capacity bytes and the padding after them
    std::size_t capacity = 0;
};

// The piece whose text starts at `start` (the block's first line when
// `first`) and runs for `span` bytes, with `tail` more read so that its
// last line, which may run past the span, is held whole. A piece begins
// after the first LF at or past the byte before its start, as the piece
// before it ends: an LF ends a line whatever the line ends of the file,
// and the quick reading takes no LF within a line. Lines are gone through
// until the piece's end, a line whose end is not in the text read, or
// `mostLines` lines read. The text is read into `buffer`; the lines left
// to the caller are copied into the piece.
void ReadPiece(const ReadingFile& file, PieceText& buffer, TextPiece& p, int64_t start, bool first,
               std::size_t span, std::size_t tail, int64_t fileSize, const QuickLines& quick,
               std::size_t mostLines) {
    const std::size_t nch = quick.Channels();
    p.begin = p.end = -1;
    p.lines = 0;
    p.whole = false;
    p.size = 0;
    p.runs.clear();
    p.left.clear();
    p.leftText.clear();
    if (start >= fileSize || (!first && start < 1)) return;
    p.from = first ? start : start - 1;
    const int64_t to = std::min<int64_t>(start + static_cast<int64_t>(span + tail), fileSize);
    // Less text than asked for ends the piece at a line that is not held whole.
    const std::size_t want = std::min(static_cast<std::size_t>(to - p.from), buffer.capacity);
    p.size = file.ReadAt(buffer.bytes, want, p.from);
    std::memset(buffer.bytes + p.size, 0, LineReader::kPadding);
    const bool toFileEnd = p.from + static_cast<int64_t>(p.size) >= fileSize;
    const char* const t = buffer.bytes;
    const auto lineAfter = [&](std::size_t i) -> int64_t {
        if (i >= p.size) return -1;
        const void* lf = std::memchr(t + i, '\n', p.size - i);
        return lf ? p.from + (static_cast<const char*>(lf) - t) + 1 : -1;
    };
    p.begin = first ? start : lineAfter(0);
    if (p.begin < 0) return;
    p.end = lineAfter(static_cast<std::size_t>(start + static_cast<int64_t>(span) - 1 - p.from));
    auto at = static_cast<std::size_t>(p.begin - p.from);
    const std::size_t stop = p.end >= 0 ? static_cast<std::size_t>(p.end - p.from) : p.size;
    if (stop < at) return;
    // A line of nch fields holds at least 2·nch bytes.
    const std::size_t most = std::min({mostLines, (stop - at) / (2 * nch) + 1, p.room});
    int16_t* values = p.values;
    bool inRun = false;
    QuickLines::LineSequence sequence;
    while (at < stop && p.lines < most) {
        const std::size_t used = quick.Read(std::string_view(t + at, p.size - at), values, sequence);
        if (used > 0) {
            if (at + used > stop) break;
            if (!inRun) p.runs.push_back({at, p.lines});
            inRun = true;
            at += used;
            values += nch;
            p.ends[p.lines++] = static_cast<uint32_t>(at);
            continue;
        }
        // Left to the caller; the line after it is tried. Its end as the
        // line reader finds it: CR LF, LF or a lone CR.
        std::size_t e = at;
        while (e < p.size && t[e] != '\n' && t[e] != '\r')
            ++e;
        if (e == p.size) break;
        std::size_t next = e + 1;
        if (t[e] == '\r') {
            if (next == p.size && !toFileEnd) break; // an LF may follow
            if (next < p.size && t[next] == '\n') ++next;
        }
        if (next > stop) break;
        p.left.push_back({at, e, next, p.leftText.size()});
        p.leftText.append(t + at, e - at);
        at = next;
        inRun = false;
    }
    p.whole = p.end >= 0 && at == stop;
}

// One data line of a TSD block turned into raw samples. Values beyond the
// 16-bit range are asked about once a call; after Yes they become missing.
class BlockConverter {
  public:
    BlockConverter(Prompter& prompt, const std::string& file) : prompt_(prompt), file_(file) {}

    // False when the user refused to turn an out-of-range value into
    // missing data. `line`: the field's line number in the file, from 1.
    bool ToRaw(std::string_view field, float a, float b, int16_t& out, int64_t line) {
        if (field.size() > kLongestNumberField) throw NotANumber(field, file_, line);
        field = TrimBlanks(field);
        if (field.empty() || field == "=") {
            out = ErrCode;
            return true;
        }
        if (FieldToRaw(field, a, b, out, file_, line) == RawResult::Value) return true;
        if (!toMissing_) {
            prompt_.Beep();
            if (prompt_.MessageDlg(kMsgOutOfRange, MsgType::Warning, Buttons::YesNo) != mrYes) return false;
            toMissing_ = true;
        }
        out = ErrCode;
        return true;
    }

  private:
    Prompter& prompt_;
    const std::string& file_;
    bool toMissing_ = false;
};

// Numbers of header lines are parsed from the decoded text, so that a
// message quoting a line that is no number shows it as written.
int32_t HeaderInt(std::string_view cp932) {
    return StrToInt(Cp932ToUtf8(cp932));
}

double HeaderFloat(std::string_view cp932) {
    return StrToFloat(Cp932ToUtf8(cp932));
}

int32_t IntegerBeforeBlank(const std::string& line) {
    return HeaderInt(std::string_view(line).substr(0, line.find(' ')));
}

// The start-time line as the writers write it: "yyyy/mm/dd hh:nn:ss zzz"
// (month, day and the time fields may have one digit; seconds and
// milliseconds may be left out). A comment line that merely holds a date,
// such as "2024-07-01", is not one.
bool StartTimeLine(std::string_view line, TDateTime& t) {
    std::size_t i = 0;
    auto digits = [&](int most) {
        std::size_t from = i;
        while (i < line.size() && i - from < static_cast<std::size_t>(most) && line[i] >= '0' &&
               line[i] <= '9')
            ++i;
        return i > from;
    };
    auto take = [&](char c) {
        if (i >= line.size() || line[i] != c) return false;
        ++i;
        return true;
    };
    if (!(digits(4) && take('/') && digits(2) && take('/') && digits(2) && take(' '))) return false;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (!(digits(2) && take(':') && digits(2))) return false;
    if (take(':')) {
        if (!digits(2)) return false;
        const std::size_t seconds = i;
        if ((take(' ') || take('.')) && !digits(3)) i = seconds; // blanks after the seconds
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    return i == line.size() && TryStrToDateTime(line, t);
}

// The line after the start time: an integer and a blank (then the unit) in
// version 2, an integer of milliseconds in version 1.
bool IntervalLine(const std::string& line, int version) {
    if (version == 2 && line.find(' ') == std::string::npos) return false;
    try {
        if (version == 1)
            (void)HeaderInt(line);
        else
            (void)IntegerBeforeBlank(line);
    } catch (const Error&) {
        return false;
    }
    return true;
}

// A header line past the comment is kept to this many bytes: a longer one
// is a damaged file (a thousand channels' names take some tens of kilobytes).
constexpr std::size_t kLongestHeaderLine = 1 << 20;
// A start-time line or the interval line after it is no longer than this.
constexpr std::size_t kLongestTimeLine = 256;

// Reads the comment lines after line 1 up to and including the start-time
// line: the first line of the start-time form that the header's next line
// follows as it must. Comment lines go to *comment (joined by CR) when
// asked for, kept to the comment's field (kCommentFieldBytes, never
// splitting a character): a comment of megabytes costs the reading of its
// lines, not their memory. False when the file ends first.
bool ReadCommentAndStart(LineReader& r, int version, TDateTime& start, std::string* comment) {
    std::string line;
    bool cut = false, full = false;
    // A line's bytes past the field are never kept.
    const auto keep = [&](bool first) {
        if (!comment || full) return;
        if (cut) r.SkipLine();
        // One leading quote goes, and a trailing one of a line read whole.
        std::string_view text = line;
        if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
        if (!cut && !text.empty() && text.back() == '\'') text.remove_suffix(1);
        if (!first) *comment += '\r';
        comment->append(text.substr(0, std::min(text.size(), kCommentFieldBytes + 1)));
        if (comment->size() > kCommentFieldBytes) {
            comment->resize(CutCp932(*comment, kCommentFieldBytes).size());
            full = true;
        }
    };
    const auto read = [&] {
        // Bytes enough for what the comment can still hold, and for a start-time line.
        const std::size_t room =
            comment && !full ? kCommentFieldBytes + 1 - std::min(comment->size(), kCommentFieldBytes) : 0;
        if (!r.ReadLine(line, std::max(room, kLongestTimeLine + 1), cut)) return false;
        if (cut && (!comment || full)) r.SkipLine();
        return true;
    };
    if (!read()) return false;
    if (comment) comment->clear();
    keep(true);
    for (;;) {
        if (!read()) return false;
        TDateTime t = 0;
        if (!cut && line.size() <= kLongestTimeLine && StartTimeLine(line, t)) {
            const int64_t after = r.Offset();
            std::string next;
            bool nextCut = false;
            const bool follows =
                r.ReadLine(next, kLongestTimeLine, nextCut) && !nextCut && IntervalLine(next, version);
            r.Seek(after);
            if (follows) {
                start = t;
                return true;
            }
        }
        keep(false);
    }
}

} // namespace

bool SDFdata::ReadTSDParameters(const std::string& FL) {
    burstsInFile_ = -1;
    // The bursts of this pass are read from the file opened here.
    auto file = std::make_shared<ReadingFile>(FL);
    LineReader r(*file);
    std::string line;
    bool cut = false;
    if (!r.ReadLine(line, kLongestHeaderLine, cut) || line.find(kTsdSignature) == std::string::npos) {
        Prompt().MessageDlg(NamingFile(kMsgWrongFormat, FL), MsgType::Error, Buttons::Ok);
        return false;
    }
    // The digit after "Ver." when the text starts the line.
    const int version = line.size() > 33 ? line[33] - '0' : -1;
    if (version != 1 && version != 2) {
        Prompt().MessageDlg(NamingFile(kMsgWrongFormat, FL), MsgType::Error, Buttons::Ok);
        return false;
    }
    auto need = [&](std::string& l) {
        if (!r.ReadLine(l, kLongestHeaderLine, cut))
            throw FormatError("TSDファイルのヘッダが途中で切れています：" + FL);
        if (cut) throw FormatError("TSDファイルのヘッダの行が長すぎます（1MBを超えています）：" + FL);
    };
    // A header number that does not convert, told with its field and the file.
    const auto number = [&](const std::string& field, auto convert) {
        try {
            return convert();
        } catch (const ConversionError& e) {
            throw ConversionError(field + "：" + e.what() + "\n" + FL);
        }
    };

    // Everything is read into locals first: a header that fails leaves the object as it was.
    std::string comment;
    TDateTime start = 0;
    if (!ReadCommentAndStart(r, version, start, &comment))
        throw FormatError("TSDファイルのヘッダに開始時刻がありません：" + FL);
    if (!IsValidDateTime(start)) throw FormatError("開始時刻が正しくありません：" + FL);

    int32_t dt = 0, burstInterval = 0, ns = 0;
    uint8_t sUnit = 1, bUnit = 2;
    int iteration = 1, nch = 0, nch2 = 0;
    std::vector<std::string> s(1000);
    int m = 0;
    need(line);
    if (version == 1) {
        dt = number("サンプリング間隔", [&] { return HeaderInt(line); }); // milliseconds
    } else {
        dt = number("サンプリング間隔", [&] { return IntegerBeforeBlank(line); });
        sUnit = FindTimeUnitIndex(line);
        if (sUnit > 8)
            throw RangeError("サンプリング間隔の行 '" + PrintableCp932(line) + "' に時間単位がありません：" +
                             FL);
        need(line);
        iteration = number("バースト数", [&] { return HeaderInt(line); });
        if (iteration > 32767) throw RangeError("バースト数が32767を超えています：" + FL);
        if (iteration < 0) throw FormatError("バースト数が負です：" + FL);
        need(line);
        burstInterval = number("バースト間隔", [&] { return IntegerBeforeBlank(line); });
        bUnit = FindTimeUnitIndex(line);
        if (bUnit > 8)
            throw RangeError("バースト間隔の行 '" + PrintableCp932(line) + "' に時間単位がありません：" + FL);
        need(line);
        DataTrans(line, m, s);
        if (m < 2) throw FormatError("チャンネル数の行に数値が2つありません：" + FL);
        nch = number("チャンネル数", [&] { return HeaderInt(s[0]); });
        nch2 = number("バーストごとのチャンネル数", [&] { return HeaderInt(s[1]); });
    }
    need(line);
    ns = number("データ個数", [&] { return HeaderInt(line); });
    if (ns < 0) throw FormatError("データ個数が負です：" + FL);

    need(line);
    DataTrans(line, m, s);
    if (version == 1) nch = m;
    if (nch < 0 || nch > kMaxSampleChannels || nch2 < 0 || nch + nch2 > kMaxChannels)
        throw RangeError("チャンネル数が正しくありません：" + FL);
    if ((static_cast<int64_t>(ns) * nch + nch2) * 2 > INT32_MAX)
        throw OverflowError("1バーストのデータが2GBを超えています：" + FL);
    const int channels = nch + nch2;
    if (m < channels) throw FormatError("係数Aの数がチャンネル数より少なくなっています：" + FL);
    std::vector<float> a(static_cast<std::size_t>(channels)), b(a.size());
    const auto coefficient = [&](const char* name, int i) {
        return static_cast<float>(number("チャンネル" + std::to_string(i + 1) + "の" + name,
                                         [&] { return HeaderFloat(s[static_cast<std::size_t>(i)]); }));
    };
    for (int i = 0; i < channels; ++i)
        a[i] = coefficient("係数A", i);
    need(line);
    DataTrans(line, m, s);
    if (m < channels) throw FormatError("係数Bの数がチャンネル数より少なくなっています：" + FL);
    for (int i = 0; i < channels; ++i)
        b[i] = coefficient("係数B", i);
    std::vector<std::string> items(a.size()), units(a.size());
    need(line);
    DataTrans(line, m, s);
    for (int i = 0; i < channels && i < m; ++i)
        items[i] = Cp932ToUtf8(StripQuotes(s[i]));
    need(line);
    DataTrans(line, m, s);
    for (int i = 0; i < channels && i < m; ++i)
        units[i] = Cp932ToUtf8(StripQuotes(s[i]));
    // A burst line holds at least its line end: the fields after the first
    // may be left out (read as missing), so its commas are not counted.
    CheckBlockAgainstFile(FL, static_cast<int64_t>(ns) * nch * 2,
                          (version == 2 ? 5 : 0) + static_cast<int64_t>(ns) + nch2,
                          file->Size() - r.Offset());
    if (!CheckHeaderRead(Prompt(), FL, *file,
                         {dt, burstInterval, sUnit, bUnit, a.data(), b.data(), items.data(), channels}))
        return false;

    Comment = Cp932ToUtf8(comment);
    StartTime = start;
    DT = dt;
    SampInterUnit = sUnit;
    Iteration = static_cast<int16_t>(iteration);
    BurstInterval = burstInterval;
    BurstInterUnit = bUnit;
    Nch = static_cast<int16_t>(nch);
    Nch2 = static_cast<int16_t>(nch2);
    NS = ns;
    for (int i = 0; i < channels; ++i) {
        A[i] = a[i];
        B[i] = b[i];
        ChItem[i] = std::move(items[i]);
        ChScale[i] = std::move(units[i]);
    }
    FixSingleBurstInterval();
    SizeBurstBuffers(false);
    file->KeepHeader(r.Offset());
    reading_ = std::move(file);
    passHeader_ = HeaderKey();
    return true;
}

bool SDFdata::FindTSDBlock(const ReadingFile& file, int iBlock, int64_t& offset) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    const FileStamp stamp = file.Stamp();
    LineReader r(file);
    std::string line;
    bool cut = false;
    int version = 0;
    if (r.ReadLine(line, kTsdVer1.size(), cut) && !cut) {
        if (line == kTsdVer1)
            version = 1;
        else if (line == kTsdVer2)
            version = 2;
    }
    if (version == 0) {
        Prompt().MessageDlg(NamingFile(kMsgNoData, SDFfile), MsgType::Error, Buttons::Ok);
        return false;
    }
    const int64_t linesPerBlock = static_cast<int64_t>(NS) + (Nch2 > 0 ? 1 : 0);
    TsdBlockIndex& ix = tsdIndex_;
    const bool valid = !ix.starts.empty() && ix.file == SDFfile && ix.stamp == stamp &&
                       ix.linesPerBlock == linesPerBlock && ix.version == version;
    if (!valid) {
        ix = TsdBlockIndex{SDFfile, stamp, linesPerBlock, version, {}};
        // The comment as the header reader takes it, then the fixed header lines.
        TDateTime t;
        bool ok = ReadCommentAndStart(r, version, t, nullptr);
        for (int i = 0; ok && i < (version == 1 ? 6 : 9); ++i)
            ok = r.SkipLine();
        if (!ok) {
            ix = TsdBlockIndex{};
            Prompt().MessageDlg(NamingFile(kMsgNoData, SDFfile), MsgType::Error, Buttons::Ok);
            return false;
        }
        ix.starts.push_back(r.Offset());
        // Its line number: the line ends before it, counted once, a
        // stretch at a time (a comment may run for megabytes).
        ix.firstLine = 1;
        constexpr std::size_t kStretch = 1 << 16;
        std::string head(kStretch + 1, '\0');
        for (int64_t at = 0; at < ix.starts[0];) {
            const auto n = static_cast<std::size_t>(std::min<int64_t>(ix.starts[0] - at, kStretch));
            // One byte more: a CR at the stretch's end may be followed by an LF.
            const std::size_t got = file.ReadAt(head.data(), n + 1, at);
            if (got < n) break;
            if (got == n) head[n] = '\0';
            std::size_t used = 0;
            ix.firstLine += static_cast<int64_t>(CountLineEnds(head.data(), n, n + 1, used));
            at += static_cast<int64_t>(n);
        }
    }
    if (version == 1) { // one burst without a "No." line
        offset = ix.starts[0];
        return true;
    }
    if (static_cast<std::size_t>(iBlock) < ix.starts.size()) {
        r.Seek(ix.starts[static_cast<std::size_t>(iBlock)]);
    } else {
        r.Seek(ix.starts.back());
        while (ix.starts.size() <= static_cast<std::size_t>(iBlock)) {
            if (r.SkipLines(linesPerBlock + 1) != linesPerBlock + 1) {
                Prompt().MessageDlg(NamingFile(kMsgNoData, SDFfile), MsgType::Error, Buttons::Ok);
                return false;
            }
            ix.starts.push_back(r.Offset());
        }
    }
    // A block's first line is short: no more of it is kept.
    const std::string number = "No." + std::to_string(iBlock + 1);
    if (!r.ReadLine(line, number.size(), cut)) {
        Prompt().MessageDlg(NamingFile(kMsgNoData, SDFfile), MsgType::Error, Buttons::Ok);
        return false;
    }
    if (cut || line != number) {
        Prompt().MessageDlg(NamingFile(kMsgBlockError, SDFfile), MsgType::Error, Buttons::Ok);
        return false;
    }
    offset = r.Offset();
    return true;
}

int SDFdata::TSDBurstsHeld() {
    const int announced = Iteration;
    if (announced <= 0) return 0;
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    TsdFileEnd end(*file, *this);
    const int64_t linesPerBlock = static_cast<int64_t>(NS) + (Nch2 > 0 ? 1 : 0);
    const auto whole = [&](int k) {
        int64_t offset = 0;
        if (!FindTSDBlock(*file, k, offset)) return false;
        LineReader r(*file, offset);
        if (linesPerBlock == 0) return !end.Told(r.Offset(), k, -1);
        if (r.SkipLines(linesPerBlock - 1) != linesPerBlock - 1) return false;
        // Its last line is text (blank lines and end marks after the last
        // line are none); without its line end, the values that may be cut
        // are read as missing.
        if (r.Offset() >= end.TextEnd() || !r.SkipLine()) return false;
        tsdIndex_.wholeBlock = k;
        tsdIndex_.wholeEnd = r.Offset();
        return true;
    };
    // The last burst whole vouches for the ones before it.
    if (whole(announced - 1)) return announced;
    int held = 0;
    while (held < announced - 1 && whole(held))
        ++held;
    return held;
}

namespace {

// The lines of the file's bytes [from, to) from the last one backwards,
// each without its line end (CR LF, LF or CR), read about 1 MiB at a time;
// `take` answers false to stop.
template <class Take> void LinesBackwards(const ReadingFile& file, int64_t from, int64_t to, Take&& take) {
    constexpr int64_t kBlock = 1 << 20;
    const auto isEnd = [](char c) { return c == '\n' || c == '\r'; };
    std::string pending; // the bytes from `pos` up to the end of the next line to take
    std::string block;
    int64_t pos = to;
    bool endDropped = false; // the last line's end
    while (true) {
        // The last line in `pending` is whole once a line end stands before
        // it, or the region's start.
        std::size_t i = pending.size();
        while (i > 0 && !isEnd(pending[i - 1]))
            --i;
        if (endDropped && (i > 1 || (i == 1 && pos <= from) || (i == 0 && pos <= from))) {
            if (!take(std::string_view(pending).substr(i))) return;
            if (i == 0) return;
            const char end = pending[i - 1];
            pending.resize(i - 1);
            if (end == '\n' && !pending.empty() && pending.back() == '\r') pending.pop_back();
            continue;
        }
        if (pos <= from) return;
        const int64_t n = std::min(kBlock, pos - from);
        block.resize(static_cast<std::size_t>(n));
        if (file.ReadAt(block.data(), block.size(), pos - n) < block.size())
            throw FileError("ファイルの終わりを越えて読もうとしました。");
        pos -= n;
        pending.insert(0, block);
        if (!endDropped) {
            if (!pending.empty() && pending.back() == '\n') pending.pop_back();
            if (!pending.empty() && pending.back() == '\r') pending.pop_back();
            endDropped = true;
        }
    }
}

// A data line whose every sample is missing: a field empty or "=", or a
// number that gives the missing value's raw sample; a field that is no
// number or out of range is a value the reader asks about.
bool AllSamplesMissing(std::string_view line, std::size_t nch, const float* a, const float* b,
                       const std::string& file) {
    FieldCursor f(line);
    for (std::size_t c = 0; c < nch; ++c) {
        const std::string_view field = TrimBlanks(f.Next());
        if (field.empty() || field == "=") continue;
        if (field.size() > kLongestNumberField) return false;
        int16_t v = 0;
        try {
            if (FieldToRaw(field, a[c], b[c], v, file, 0) != RawResult::Value || v != ErrCode) return false;
        } catch (const ConversionError&) {
            return false;
        }
    }
    return true;
}

} // namespace

int64_t SDFdata::TsdTrailingMissing(int iBlock) {
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    int64_t offset = 0;
    if (!FindTSDBlock(*file, iBlock, offset)) throw FormatError(NamingFile(kMsgNoData, SDFfile));
    const int64_t linesPerBlock = static_cast<int64_t>(NS) + (Nch2 > 0 ? 1 : 0);
    int64_t end = 0;
    int64_t lines = linesPerBlock;
    if (tsdIndex_.wholeBlock == iBlock) {
        end = tsdIndex_.wholeEnd;
    } else {
        LineReader r(*file, offset);
        lines = r.SkipLines(linesPerBlock);
        end = r.Offset();
    }
    // Data lines the file does not hold read as missing.
    const int64_t held = std::min<int64_t>(lines, NS);
    int64_t missing = NS - held;
    bool perBurstLine = Nch2 > 0 && lines > NS;
    const auto nch = static_cast<std::size_t>(Nch);
    LinesBackwards(*file, offset, end, [&](std::string_view line) {
        if (perBurstLine) {
            perBurstLine = false;
            return true;
        }
        if (missing >= NS || !AllSamplesMissing(line, nch, A.data(), B.data(), SDFfile)) return false;
        ++missing;
        return true;
    });
    return missing;
}

int64_t SDFdata::TSDSamplesHeld(int iBlock) {
    if (NS <= 0) return 0;
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    int64_t offset = 0;
    if (!FindTSDBlock(*file, iBlock, offset)) return 0;
    TsdFileEnd end(*file, *this);
    LineReader r(*file, offset);
    // Lines that start in the file's text (a last one without its line end
    // included: its values that may be cut read as missing); blank lines
    // and end marks after the text are none.
    const int64_t textEnd = end.TextEnd();
    const int64_t most = NS;
    if (r.SkipLines(most - 1) == most - 1) {
        const int64_t lastStart = r.Offset();
        if (lastStart < textEnd && r.SkipLine()) return most;
    }
    // A burst cut short: its lines counted one by one as far as the text goes.
    LineReader again(*file, offset);
    int64_t n = 0;
    while (n < most && again.Offset() < textEnd && again.SkipLine())
        ++n;
    return n;
}

bool SDFdata::LoadTSDPartBurst(int iBlock, int64_t held) {
    std::string said;
    bool ok = false;
    {
        HeldMessages quiet(*this);
        try {
            ok = ReadTSDBlock(iBlock);
        } catch (...) {
            quiet.Release();
            CompleteBurst();
            throw;
        }
        said = quiet.Release();
    }
    CompleteBurst();
    // Only the end of the file may have stopped the reading.
    if (!ok && said.rfind(kMsgShortData, 0) != 0) {
        if (!said.empty()) Prompt().MessageDlg(said, MsgType::Error, Buttons::Ok);
        return false;
    }
    const auto from = static_cast<std::size_t>(std::clamp<int64_t>(held, 0, NS));
    for (int c = 0; c < Nch && static_cast<std::size_t>(c) < DataInt.size(); ++c)
        std::fill(DataInt[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(from),
                  DataInt[static_cast<std::size_t>(c)].end(), ErrCode);
    if (!ok) std::fill(DataInt2.begin(), DataInt2.end(), ErrCode);
    return true;
}

bool SDFdata::LoadFirstBurst() {
    if (isFileKind == flkdSDF) return LoadSDFData(0);
    std::string wrong;
    if (ReadHoldingMessages(
            *this, [this] { return LoadTSDData(0); }, wrong))
        return true;
    // Only the end of the file stopped the reading: what is there of the burst.
    if (wrong.rfind(kMsgShortData, 0) == 0) {
        int64_t held = 0;
        {
            HeldMessages quiet(*this);
            try {
                held = TSDSamplesHeld(0);
            } catch (const std::exception&) {
                held = 0;
            }
        }
        if (held > 0) return LoadTSDPartBurst(0, held);
    }
    if (!wrong.empty()) Prompt().MessageDlg(wrong, MsgType::Error, Buttons::Ok);
    return false;
}

int64_t SDFdata::TsdLineNumber(int iBlock, int64_t at) const {
    const TsdBlockIndex& ix = tsdIndex_;
    // A block: its "No." line (none in version 1), then its lines.
    return ix.version == 1 ? ix.firstLine + at
                           : ix.firstLine + static_cast<int64_t>(iBlock) * (ix.linesPerBlock + 1) + 1 + at;
}

std::string TsdDoubtfulEndText(SDFdata& d) {
    if (d.Iteration <= 0 || d.NS < 0) return {};
    const ReadingFile file(d.SDFfile);
    TsdFileEnd end(file, d);
    const int64_t lastLine = d.Nch2 > 0 ? d.NS : static_cast<int64_t>(d.NS) - 1;
    const UnendedLine* v = end.At(file.Size(), d.Iteration - 1, lastLine);
    if (!v || !v->told) return {};
    // Its number: the line ends before it, and itself.
    int64_t lines = 1;
    constexpr std::size_t kStretch = 1 << 16;
    std::string text(kStretch + 1, '\0');
    for (int64_t at = 0; at < file.Size();) {
        const auto n = static_cast<std::size_t>(std::min<int64_t>(file.Size() - at, kStretch));
        const std::size_t got = file.ReadAt(text.data(), n + 1, at);
        if (got < n) break;
        if (got == n) text[n] = '\0';
        std::size_t used = 0;
        lines += static_cast<int64_t>(CountLineEnds(text.data(), n, n + 1, used));
        at += static_cast<int64_t>(n);
    }
    return NamingFile(UnendedText(*v, lines), d.SDFfile);
}

bool SDFdata::LoadTSDData(int iBlock) {
    bool ok = false;
    try {
        ok = ReadTSDBlock(iBlock);
    } catch (...) {
        CompleteBurst();
        throw;
    }
    CompleteBurst();
    return ok;
}

namespace {

// Long blocks are read on several threads at once. The text ahead is cut
// into pieces; the members of a team read pieces (ReadPiece) while the
// caller takes them in the file's order: the lines a piece left (the quick
// reading does not take them) are read in their place by the caller's
// takeLine, and any the piece did not go through by its readLine, before
// the next piece is taken, so every question and message comes for the
// same line, in the same order, as when the block is read line by line.
// The values of a piece taken are then put in their channels by whichever
// member is free. Nothing waits for all members at once: a member held up
// elsewhere on a busy machine delays only the piece it holds.
constexpr unsigned kPiecesPerMember = 4; // pieces in hand at once

// How long blocks are cut (SDFdata::SetTsdPieces); 0 members: the machine's.
std::atomic<std::size_t> togetherLinesSet{SDFdata::TsdPieces{}.fewestLines};
std::atomic<std::size_t> pieceBytesSet{SDFdata::TsdPieces{}.pieceBytes};
std::atomic<unsigned> membersSet{0};

// The pieces of one pass over the text from `base` on, in the order of
// the file, each starting where the one before ends: piece k is held in
// slot k mod slots.size() from the time it is read until its values are
// put. Pieces shrink towards where the lines still to come are thought to
// end, so that the members finish their last ones at about the same time.
struct PiecePass {
    struct Taken {
        std::size_t line;  // from the line'th line the piece read
        std::size_t first; // to samples first..first+count-1
        std::size_t count;
    };
    struct Slot {
        enum class State { Free, Reading, Read, Putting } state = State::Free;
        std::size_t piece = 0;
        int64_t start = 0; // its text's span
        std::size_t span = 0;
        TextPiece text;
        std::vector<Taken> taken;
        std::vector<int16_t*> to; // where a run's values go, a channel each
    };
    std::vector<Slot> slots;
    std::mutex m;
    // Each wakes only whom a change concerns: a thread woken costs much on
    // a busy or virtual machine, and a piece changes state three times.
    std::condition_variable taker;   // the caller: a piece read
    std::condition_variable helpers; // the members: values to put, the pass over
    // Bumped under m with each change that one of them is told of: a
    // waiting thread spins on it for a while before it sleeps.
    std::atomic<uint64_t> changes{0};

    std::size_t nextRead = 0; // the next piece to read
    int64_t nextStart = 0;    // and where its span starts
    // Pieces from readUpTo on that start at or past readTo are not read (yet).
    std::size_t readUpTo = 0;
    int64_t readTo = 0;
    int64_t endGuess = -1;          // where the lines still to come end, as far as known
    std::vector<std::size_t> toPut; // slots whose values are to be put
    bool over = false;              // no more pieces are read
};

} // namespace

// The members of the team and its pieces, kept from one block for the next.
struct TsdReadCrew {
    // The team goes on to the next read in the process.
    ~TsdReadCrew() { WorkTeam::Keep(std::move(team), members); }
    unsigned members = 0; // asked for; the team may have fewer
    std::unique_ptr<WorkTeam> team;
    PiecePass pass;
    std::vector<PieceText> texts; // one a member
    double bytesPerLine = 0;      // of the last pass
    // The members' texts and the slots' values and line ends in one
    // allocation: each of its own would be a mapping of its own, and
    // mapping and unmapping many cost more than their pages on a virtual
    // machine. Uninitialised: only the pages used are touched.
    std::unique_ptr<char[]> buffers;
    std::size_t buffersBytes = 0;
};

namespace {

// Makes the pages of memory about to be written present at once where the
// system can (one call instead of a page fault a page, which on a virtual
// machine costs many times the writing); their contents stay as they are.
// Elsewhere, or when it fails, the writing brings them in as usual. Pages
// there already (memory freed by an earlier read and taken again) are
// left alone: asking whether they are there costs far less than the walk
// that making them present does even when they are.
void MakePagesPresent([[maybe_unused]] void* from, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (bytes == 0 || page == 0 || (page & (page - 1)) != 0) return;
    uintptr_t first = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes + page - 1) & ~(page - 1);
    constexpr std::size_t kAsked = 64; // pages a question
    unsigned char there[kAsked];
    while (first < end) {
        const std::size_t n = std::min<std::size_t>((end - first) / page, kAsked);
        if (::mincore(reinterpret_cast<void*>(first), n * page, there) != 0) break;
        std::size_t k = 0;
        while (k < n && (there[k] & 1) != 0)
            ++k;
        if (k < n) {
            first += k * page;
            break;
        }
        first += n * page;
    }
    if (first < end) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

// Reads data lines from q on (q moves past them) as long as passes pay,
// leaving the rest of the block to the caller; false when readLine or
// takeLine stopped the reading. Each channel of `data` gets room for ns
// samples first, so that the members put values through pointers that
// stay valid, and grows to the lines taken as they are taken.
template <typename ReadLine, typename TakeLine>
bool ReadLinesTogether(const ReadingFile& file, LineReader& r, std::vector<std::vector<int16_t>>& data,
                       std::size_t ns, std::size_t& q, const QuickLines& quick,
                       std::shared_ptr<TsdReadCrew>& crew, ReadLine&& readLine, TakeLine&& takeLine) {
    const std::size_t nch = quick.Channels();
    const std::size_t kTogetherLines = togetherLinesSet.load();
    const std::size_t kPieceBytes = pieceBytesSet.load();
    if (nch == 0 || q >= ns || ns - q < kTogetherLines) return true;
    if (file.Size() - r.Offset() < static_cast<int64_t>(2 * kPieceBytes)) return true;
    const unsigned members = membersSet.load() > 0 ? membersSet.load() : WorkTeam::MembersHere(8);
    if (members < 2) return true;
    std::vector<std::size_t> present(nch); // samples of each channel whose pages are there
    for (std::size_t c = 0; c < nch; ++c) {
        data[c].reserve(ns);
        present[c] = data[c].size();
    }
    // Channels are grown (with zeros, which the members' values replace)
    // by the caller as it takes lines, not all at once before the pass:
    // the first touch of a large burst's pages, dear on a virtual machine,
    // is then done while the members read, and a stretch at a time.
    constexpr std::size_t kPresentStep = 128 << 10; // samples
    const auto grow = [&](std::size_t upTo) {
        for (std::size_t c = 0; c < nch; ++c) {
            std::vector<int16_t>& ch = data[c];
            if (ch.size() >= upTo) continue;
            if (present[c] < upTo) {
                const std::size_t to = std::min(ns, upTo + kPresentStep);
                MakePagesPresent(ch.data() + present[c], (to - present[c]) * sizeof(int16_t));
                present[c] = to;
            }
            ch.resize(upTo);
        }
    };
    std::vector<int16_t*> out(nch);
    for (std::size_t c = 0; c < nch; ++c)
        out[c] = data[c].data();
    if (!crew) crew = std::make_shared<TsdReadCrew>();
    if (!crew->team || crew->members != members) {
        WorkTeam::Keep(std::move(crew->team), crew->members);
        crew->team = WorkTeam::Take(members);
        crew->members = members;
    }
    WorkTeam& team = *crew->team;
    const std::size_t tail = nch * 18 + 2; // the longest line the quick reading takes
    // The last pieces of a pass hold a few lines at least.
    const std::size_t kLeastSpan = std::min(kPieceBytes, std::max(kPieceBytes / 8, 4 * tail));
    PiecePass& pass = crew->pass;
    pass.slots.resize(team.Members() * kPiecesPerMember);
    crew->texts.resize(team.Members());
    {
        // A piece's text: its span, its last line's tail, the byte before it.
        const std::size_t textBytes = kPieceBytes + tail + 1;
        const std::size_t lines = textBytes / (2 * nch) + 1; // a line holds 2·nch bytes at least
        const auto aligned = [](std::size_t n) { return (n + 63) & ~std::size_t{63}; };
        const std::size_t textStride = aligned(textBytes + LineReader::kPadding);
        const std::size_t valuesBytes = aligned(lines * nch * sizeof(int16_t));
        const std::size_t slotStride = valuesBytes + aligned(lines * sizeof(uint32_t));
        const std::size_t bytes = crew->texts.size() * textStride + pass.slots.size() * slotStride;
        if (crew->buffersBytes < bytes) {
            crew->buffers.reset();
            crew->buffers.reset(new char[bytes]);
            crew->buffersBytes = bytes;
        }
        char* at = crew->buffers.get();
        for (PieceText& t : crew->texts) {
            t.bytes = at;
            t.capacity = textBytes;
            at += textStride;
        }
        for (PiecePass::Slot& slot : pass.slots) {
            slot.text.values = reinterpret_cast<int16_t*>(at);
            slot.text.ends = reinterpret_cast<uint32_t*>(at + valuesBytes);
            slot.text.room = lines;
            at += slotStride;
            // Made here, so that a member's reading allocates nothing of its own.
            slot.text.runs.reserve(8);
            slot.to.resize(nch);
        }
    }

    double bytesPerLine = 0;
    std::size_t singlyUntil = q; // lines before this one are read one by one
    while (q < ns) {
        if (q < singlyUntil) {
            if (!readLine(q)) return false;
            ++q;
            continue;
        }
        const int64_t base = r.Offset(), size = file.Size();
        if (ns - q < kTogetherLines / 8 || size - base < static_cast<int64_t>(kPieceBytes)) return true;
        const std::size_t first = q;
        pass.nextRead = 0;
        pass.nextStart = base;
        pass.readUpTo = pass.slots.size();
        pass.readTo = std::numeric_limits<int64_t>::max();
        pass.endGuess = crew->bytesPerLine > 0
                            ? base + static_cast<int64_t>(static_cast<double>(ns - q) * crew->bytesPerLine)
                            : -1;
        pass.over = false;
        pass.toPut.clear();
        for (auto& slot : pass.slots)
            slot.state = PiecePass::Slot::State::Free;

        // One job of a member, if there is one: values to put first, then
        // the next piece to read; false when there is nothing to do.
        const auto work = [&](std::unique_lock<std::mutex>& lock, unsigned member) {
            if (!pass.toPut.empty()) {
                PiecePass::Slot& slot = pass.slots[pass.toPut.back()];
                pass.toPut.pop_back();
                lock.unlock();
                for (const PiecePass::Taken& t : slot.taken) {
                    for (std::size_t c = 0; c < nch; ++c)
                        slot.to[c] = out[c] + t.first;
                    Deinterleave(slot.text.values + t.line * nch, nch, t.count, slot.to.data());
                }
                lock.lock();
                // The slot's next piece is read by this member, which goes on working.
                slot.state = PiecePass::Slot::State::Free;
                if (pass.over && pass.toPut.empty()) {
                    ++pass.changes;
                    pass.helpers.notify_all();
                }
                return true;
            }
            if (pass.over || (pass.nextRead >= pass.readUpTo && pass.nextStart >= pass.readTo)) return false;
            PiecePass::Slot& slot = pass.slots[pass.nextRead % pass.slots.size()];
            if (slot.state != PiecePass::Slot::State::Free) return false;
            slot.state = PiecePass::Slot::State::Reading;
            slot.piece = pass.nextRead++;
            slot.start = pass.nextStart;
            // A share of what is thought to be left, a whole piece while much is.
            slot.span = kPieceBytes;
            if (pass.endGuess >= 0) {
                const int64_t left = std::max<int64_t>(pass.endGuess - slot.start, 0);
                slot.span =
                    std::clamp(static_cast<std::size_t>(left) / team.Members(), kLeastSpan, kPieceBytes);
            }
            pass.nextStart += static_cast<int64_t>(slot.span);
            lock.unlock();
            try {
                ReadPiece(file, crew->texts[member], slot.text, slot.start, slot.piece == 0, slot.span, tail,
                          size, quick, ns - q);
            } catch (...) {
                // Not taken: its lines are read one by one, the failure comes in its place.
                slot.text.begin = -1;
            }
            lock.lock();
            slot.state = PiecePass::Slot::State::Read;
            ++pass.changes;
            pass.taker.notify_one();
            return true;
        };

        int64_t pos = base;
        std::size_t at = q;
        bool stopped = false;
        std::exception_ptr failure;
        // The caller: takes the pieces in order and helps while it waits.
        const auto take = [&] {
            // Lines one by one from pos until `target` (one line when it is
            // not known); false when the reading stopped or did not end there.
            const auto oneByOne = [&](int64_t target) {
                r.Seek(pos);
                do {
                    if (!readLine(at)) {
                        stopped = true;
                        return false;
                    }
                    ++at;
                    pos = r.Offset();
                } while (at < ns && pos < target);
                return pos == target;
            };
            for (std::size_t k = 0; at < ns; ++k) {
                PiecePass::Slot& slot = pass.slots[k % pass.slots.size()];
                {
                    std::unique_lock<std::mutex> lock(pass.m);
                    pass.readUpTo = std::max(pass.readUpTo, k + 1);
                    // Lines longer than thought: a round of pieces more.
                    if (k >= pass.nextRead && pass.nextStart >= pass.readTo)
                        pass.readTo = pass.nextStart + static_cast<int64_t>(team.Members() * kLeastSpan);
                    while (!(slot.state == PiecePass::Slot::State::Read && slot.piece == k))
                        if (!work(lock, 0))
                            WorkTeam::AwaitChange(lock, pass.taker, pass.changes, pass.changes.load());
                }
                const TextPiece& p = slot.text;
                slot.taken.clear();
                if (p.begin != pos) break;
                // Its runs, and the lines left before each and after the last.
                std::size_t g = 0;
                const auto takeLeft = [&] {
                    for (; g < p.left.size() && at < ns; ++g) {
                        const TextPiece::Left& l = p.left[g];
                        if (p.from + static_cast<int64_t>(l.start) != pos) break;
                        if (!takeLine(std::string_view(p.leftText.data() + l.copy, l.stop - l.start), at)) {
                            stopped = true;
                            return;
                        }
                        ++at;
                        pos = p.from + static_cast<int64_t>(l.next);
                    }
                };
                // The slot goes to have its values put, then to be read again.
                const auto handOver = [&] {
                    std::lock_guard<std::mutex> lock(pass.m);
                    slot.state = PiecePass::Slot::State::Putting;
                    pass.toPut.push_back(k % pass.slots.size());
                    ++pass.changes;
                    // Pieces past the lines still to come are not read.
                    if (at > first && pos > base) {
                        const double perLine =
                            static_cast<double>(pos - base) / static_cast<double>(at - first);
                        const double need = static_cast<double>(ns - at) * perLine;
                        pass.endGuess = pos + static_cast<int64_t>(need);
                        pass.readUpTo = k + 1;
                        pass.readTo = pos + static_cast<int64_t>(need * 1.01) +
                                      static_cast<int64_t>(team.Members() * kLeastSpan);
                    }
                };
                bool lost = false;
                try {
                    for (std::size_t j = 0; j < p.runs.size() && at < ns; ++j) {
                        takeLeft();
                        if (stopped || pos != p.from + static_cast<int64_t>(p.runs[j].start)) {
                            lost = true;
                            break;
                        }
                        const std::size_t line = p.runs[j].first;
                        const std::size_t last = j + 1 < p.runs.size() ? p.runs[j + 1].first : p.lines;
                        const std::size_t n = std::min(last - line, ns - at);
                        grow(at + n);
                        slot.taken.push_back({line, at, n});
                        at += n;
                        pos = p.from + p.ends[line + n - 1];
                    }
                    if (!lost) takeLeft();
                } catch (...) {
                    handOver(); // the lines before the failure are read
                    throw;
                }
                // What is still needed of the slot, before it goes.
                const bool through = p.whole && pos == p.end;
                const int64_t end = p.end;
                handOver();
                pass.helpers.notify_one();
                if (lost || stopped || at == ns) break;
                // Lines past what the piece went through, up to the next piece.
                if (!through && !oneByOne(end)) break;
            }
        };
        team.Run([&](unsigned member) {
            if (member == 0) {
                try {
                    take();
                } catch (...) {
                    failure = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(pass.m);
                pass.over = true;
                ++pass.changes;
                pass.helpers.notify_all();
            }
            // Until the pass is over and every value taken is put.
            std::unique_lock<std::mutex> lock(pass.m);
            for (;;) {
                if (work(lock, member)) continue;
                if (pass.over && pass.toPut.empty()) break;
                WorkTeam::AwaitChange(lock, pass.helpers, pass.changes, pass.changes.load());
            }
        });
        if (failure) std::rethrow_exception(failure);
        if (stopped) return false;
        r.Seek(pos);
        const std::size_t got = at - q;
        const int64_t moved = pos - base;
        if (got > 0)
            crew->bytesPerLine = bytesPerLine = static_cast<double>(moved) / static_cast<double>(got);
        // A pass that ended within its first pieces: the lines that a few
        // pieces hold are read one by one before the next pass.
        if (at < ns && moved < static_cast<int64_t>(2 * kPieceBytes)) {
            const double some = static_cast<double>(team.Members() * kPieceBytes);
            singlyUntil = at + (bytesPerLine > 0 ? static_cast<std::size_t>(some / bytesPerLine) : 4096) + 1;
        }
        q = at;
    }
    return true;
}

} // namespace

void SDFdata::SetTsdPieces(const TsdPieces& pieces) {
    // A pass reads at least an eighth of the fewest lines, and a piece
    // holds a line's first byte at least.
    togetherLinesSet = std::max<std::size_t>(pieces.fewestLines, 8);
    pieceBytesSet = std::max<std::size_t>(pieces.pieceBytes, 1);
    membersSet = pieces.members;
}

bool SDFdata::ReadTSDBlock(int iBlock) {
    FitBurstBuffers();
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    int64_t offset = 0;
    if (!FindTSDBlock(*file, iBlock, offset)) return false;
    LineReader r(*file, offset);
    BlockConverter conv(Prompt(), SDFfile);
    const auto nch = static_cast<std::size_t>(Nch);
    const auto ns = static_cast<std::size_t>(NS);
    std::vector<int16_t> values(nch);
    const QuickLines quick(A.data(), B.data(), nch);
    QuickLines::LineSequence sequence; // of the lines read here, on this thread
    // A file whose last line has no line end may have been cut while
    // written: the values of that line that may be cut are taken as
    // missing, and said (TsdFileEnd).
    TsdFileEnd end(*file, *this);
    const int64_t textEnd = end.TextEnd();
    // Channels shorter than the burst grow as they are read.
    const auto put = [&](std::size_t c, std::size_t at, int16_t v) {
        auto& ch = DataInt[c];
        if (at < ch.size())
            ch[at] = v;
        else
            ch.push_back(v);
    };
    std::string spill;
    std::string_view line;
    // The next line into `line`, kept as far as `fields` fields reach; the
    // bytes past them are passed over, unless a field among them runs past
    // what is kept: then the line stays cut and is refused at that field.
    // False at the end of the file (its message shown).
    // Blank lines and end marks after the file's text are no lines, and
    // an end mark right after its last value no part of it.
    const auto readKept = [&](std::size_t fields) {
        bool cut = false;
        const int64_t lineStart = r.Offset();
        if (lineStart >= textEnd || !r.ReadLine(line, spill, KeptLineBytes(fields), cut)) {
            Prompt().MessageDlg(NamingFile(kMsgShortData, SDFfile), MsgType::Error, Buttons::Ok);
            return false;
        }
        if (cut && FieldsEndWithin(line, fields)) r.SkipLine();
        if (lineStart + static_cast<int64_t>(line.size()) > textEnd)
            line = line.substr(0, static_cast<std::size_t>(textEnd - lineStart));
        return true;
    };
    // The file's last line, `at` of the block (NS: its values per burst),
    // when no line end follows it and values of it may be cut: null
    // otherwise. Its values from `keep` on are taken as missing.
    const auto unended = [&](std::size_t at) -> const UnendedLine* {
        const UnendedLine* v = end.At(r.Offset(), iBlock, static_cast<int64_t>(at));
        return v && v->told ? v : nullptr;
    };
    // Says so. True when the reading goes on: the line is the block's
    // last, so the burst is whole; otherwise the file ends inside the
    // burst, told as short of data.
    const auto tell = [&](std::size_t at, const UnendedLine& v) {
        const std::string text = UnendedText(v, TsdLineNumber(iBlock, static_cast<int64_t>(at)));
        if (at == (Nch2 > 0 ? ns : ns - 1)) {
            Prompt().MessageDlg(NamingFile(text, SDFfile), MsgType::Warning, Buttons::Ok);
            return true;
        }
        Prompt().MessageDlg(NamingFile(kMsgShortData + text, SDFfile), MsgType::Error, Buttons::Ok);
        return false;
    };
    // Data line `at` of the text `text` the general way; false when the
    // reading stops there (its question refused).
    const auto takeLine = [&](std::string_view text, std::size_t at, std::size_t keep = SIZE_MAX) {
        // A short line: the fields that are not there are missing samples.
        FieldCursor f(text);
        for (std::size_t c = 0; c < nch; ++c) {
            int16_t v = ErrCode;
            const std::string_view field = f.Next();
            if (c < keep &&
                !conv.ToRaw(field, A[c], B[c], v, TsdLineNumber(iBlock, static_cast<int64_t>(at))))
                return false;
            put(c, at, v);
        }
        return true;
    };
    // Data line `at` from the line reader; false when the reading stops
    // there (its message shown).
    const auto readLine = [&](std::size_t at) {
        // Most lines are read where they lie in the buffer, number after
        // number, ending at the line end: no search for it first, no copy.
        const std::size_t used = quick.Read(r.Buffered(), values.data(), sequence);
        if (used > 0) {
            r.Consume(used);
            for (std::size_t c = 0; c < nch; ++c)
                put(c, at, values[c]);
            return true;
        }
        // Any other line (a field of another form, a short or long line,
        // a line across the end of the buffer, the last line without its
        // line end) the general way.
        if (!readKept(nch)) return false;
        const UnendedLine* v = unended(at);
        return takeLine(line, at, v ? v->keep : SIZE_MAX) && (!v || tell(at, *v));
    };
    std::size_t q = 0;
    // The crew goes with the last burst (or a burst not read to its end).
    std::shared_ptr<TsdReadCrew> crew = std::move(tsdCrew_.crew);
    if (!ReadLinesTogether(*file, r, DataInt, ns, q, quick, crew, readLine, takeLine)) return false;
    // (The quick reading takes no line without its line end.)
    if (iBlock + 1 < Iteration) tsdCrew_.crew = std::move(crew);
    for (; q < ns; ++q)
        if (!readLine(q)) return false;
    if (Nch2 > 0) {
        if (!readKept(static_cast<std::size_t>(Nch2))) return false;
        const UnendedLine* v = unended(ns);
        const std::size_t keep = v ? v->keep : SIZE_MAX;
        FieldCursor f(line);
        for (int k = 0; k < Nch2; ++k) {
            const std::string_view field = f.Next();
            DataInt2[k] = ErrCode;
            if (static_cast<std::size_t>(k) < keep &&
                !conv.ToRaw(field, A[Nch + k], B[Nch + k], DataInt2[k], TsdLineNumber(iBlock, NS)))
                return false;
        }
        if (v && !tell(ns, *v)) return false;
    }
    // The next block starts here: reading it needs no pass over this one.
    TsdBlockIndex& ix = tsdIndex_;
    if (ix.version == 2 && ix.file == SDFfile && ix.starts.size() == static_cast<std::size_t>(iBlock) + 1)
        ix.starts.push_back(r.Offset());
    return true;
}

bool SDFdata::LoadTSDChData(int iBlock, int16_t ich, std::vector<double>& ChData) {
    if (ich < 0 || ich >= kMaxChannels) throw RangeError("Channel " + std::to_string(ich) + " out of range");
    if (ChData.size() < static_cast<std::size_t>(NS))
        throw RangeError("Channel buffer shorter than the burst");
    const std::shared_ptr<ReadingFile> file = ReadingFor(SDFfile);
    int64_t offset = 0;
    if (!FindTSDBlock(*file, iBlock, offset)) return false;
    LineReader r(*file, offset);
    std::string spill;
    std::string_view line;
    const float a = A[ich], b = B[ich];
    TsdFileEnd end(*file, *this);
    // Each line is kept as far as the channel's field reaches, as a burst read keeps it.
    const auto fields = static_cast<std::size_t>(ich) + 1;
    const int64_t textEnd = end.TextEnd();
    for (int32_t s = 0; s < NS; ++s) {
        bool cut = false;
        const int64_t lineStart = r.Offset();
        if (lineStart >= textEnd || !r.ReadLine(line, spill, KeptLineBytes(fields), cut)) {
            Prompt().MessageDlg(NamingFile(kMsgShortData, SDFfile), MsgType::Error, Buttons::Ok);
            return false;
        }
        if (cut && FieldsEndWithin(line, fields)) r.SkipLine();
        if (lineStart + static_cast<int64_t>(line.size()) > textEnd)
            line = line.substr(0, static_cast<std::size_t>(textEnd - lineStart));
        // A last line without its line end: its values that may be cut are
        // missing, as a burst read (which says so) takes them.
        const UnendedLine* v = end.At(r.Offset(), iBlock, s);
        if (v && v->told && static_cast<std::size_t>(ich) >= v->keep) {
            ChData[s] = MissingValue;
            continue;
        }
        FieldCursor f(line);
        std::string_view field;
        for (int c = 0; c <= ich; ++c) {
            field = f.Next();
            if (field.size() > kLongestNumberField)
                throw NotANumber(field, SDFfile, TsdLineNumber(iBlock, s));
        }
        field = TrimBlanks(field);
        long double x = 0;
        if (field.empty() || field == "=") {
            ChData[s] = MissingValue;
        } else if (!ParseValue(field, x)) {
            throw NotANumber(field, SDFfile, TsdLineNumber(iBlock, s));
        } else if (std::nearbyint(static_cast<double>((x - b) / a)) == -32768.0) {
            ChData[s] = MissingValue; // the missing marker written as a number
        } else {
            ChData[s] = static_cast<double>(x);
        }
    }
    return true;
}

bool SDFdata::SaveTSDHeader(const std::string& FL) {
    return HeaderWritten(&SDFdata::WriteOwnTSDHeader, FL);
}

void SDFdata::WriteOwnTSDHeader(const std::string& FL) {
    if (Nch < 0 || Nch2 < 0 || Nch + Nch2 > kMaxChannels) throw RangeError();
    SDFHeaderFields f = HeaderFieldsOf(*this);
    IntervalToWrite(FL, f.BurstInterval, f.BurstInterUnit);
    if (SaveOpenFor(FL))
        WriteTSDHeaderInto(WritePath(FL), f);
    else
        WriteTSDHeader(FL, f);
}

bool SDFdata::WriteTSDData(int iBlock) {
    return BlockWrittenToTarget(&SDFdata::WriteTSDBlock, iBlock);
}

bool SDFdata::WriteTSDBlock(int iBlock) {
    TSDBlockAppender a(WritePath(SaveFileName), iBlock, {NS, Nch, Nch2, A, B}, {});
    const auto nch = static_cast<std::size_t>(std::max<int16_t>(Nch, 0));
    GrowBurstBuffers(nch, static_cast<std::size_t>(std::max<int32_t>(NS, 0)),
                     static_cast<std::size_t>(std::max<int16_t>(Nch2, 0)));
    std::vector<const int16_t*> from(nch);
    for (std::size_t c = 0; c < nch; ++c)
        from[c] = DataInt[c].data();
    a.AddSampleLines(from.data(), 0, NS);
    if (Nch2 > 0) a.AddLine(Nch, DataInt2.data(), Nch2);
    a.Close();
    return true;
}

} // namespace core
