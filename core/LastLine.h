#pragma once
// The end of a text, read one way by every text reader (instrument files,
// service files, tables, day and month tables, time-stamped CSV,
// CADMAS-SURF): lines end at CR LF, LF or CR alone; blank lines, blanks
// and an end-of-file mark (0x1A) after the last line with content, or
// right after its last value, are no data; and a last value that nothing
// follows (no line end, separator, blank nor end mark) is whole only where
// its field's form shows that no longer value could stand there: digits
// after the point or an exponent as many as the same field above holds, or
// in fixed columns a line as long as the line of its kind above. Anything
// else (an integer, a name, a time, a value shorter in form, a line short
// of fields) may have been cut while written: the value is doubtful, and
// the reader stores it as missing and tells it, never the shorter number.
// A whole file then reads the same whatever its line ends and whatever
// trails it, and one without its last line end the same once a line end is
// added.
// TSD files are judged by a rule of their own (TsdLastLineCut in
// core/TSDfile.cpp), which takes the form rule alone (LastLineCut) where
// the writer's steps leave nothing else to judge by.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// How a line's fields are laid out: split at commas, tabs or semicolons
// (blanks where a line has none of them), or in fixed columns with numbers
// set to the right of their columns.
enum class LineFields { Delimited, FixedColumns };

// ---- lines

// The line of `text` beginning at `pos`, without its line end (CR LF, LF or
// CR alone); `pos` moves past that line end (to text.size() at the end).
std::string_view NextLine(std::string_view text, std::size_t& pos);

// The longest line a text reader takes whole: no line of the suite's text
// families comes near it, so a longer one is no data (and costs no more
// than this to hold).
inline constexpr std::size_t kLongestTextLine = std::size_t{1} << 20;

// The lines of a text counted as TextLineReader gives them (blank lines
// after the last line with content and everything from an end-of-file mark
// on not counted), block by block at the speed of a search for line ends.
class LineCounter {
  public:
    void Add(std::string_view block);
    // Lines up to the last one with content so far.
    int64_t Lines() const { return lines_; }

  private:
    int64_t ends_ = 0;
    int64_t lines_ = 0;
    bool crBefore_ = false;
    bool marked_ = false;
};

// Spaces and tabs alone (an empty line too).
bool IsBlankText(std::string_view s);

// ---- the judgement of a last line without a line end

// The form rule alone: `last`, a text's last line without a line end, is
// short of the fields of `above` (the line of its kind above it) or its
// last value shorter in form (digits after the point, of the exponent;
// fixed columns: shorter than `above`). An empty `above`: cut.
bool LastLineCut(std::string_view last, std::string_view above, LineFields fields = LineFields::Delimited);

// Whether `last`, a text's last line that no line end or end mark follows,
// cannot be vouched for: short of the fields of `above`, or its last value
// not followed by a blank (`blankAfter`) and not of a form that closes it
// (as many digits after the point, or of the exponent, as the same field
// of `above` holds, where that field has them; fixed columns: `last` as
// long as `above`). An empty `above` leaves nothing to vouch by.
bool LastLineDoubtful(std::string_view last, std::string_view above, LineFields fields, bool blankAfter);

// Whether `value`, a last value that no line end follows, is closed by its
// field's range: written as the same field above (`above`) in whole
// numbers, and no longer whole number in lo..hi begins with its text (110
// of a direction in 0..360 is whole, 11 is not).
bool ClosedByRange(std::string_view value, std::string_view above, long double lo, long double hi);

// Whether `value` is closed by a list of the names its field holds: no
// longer name begins with it ("N" of the compass points is not, "NNE" is).
bool ClosedByNames(std::string_view value, const std::vector<std::string_view>& names);

// ---- the end of a whole text

// The end of a text (the whole text, or its tail holding the last lines):
// whether its last line has no line end (nor an end-of-file mark: nothing
// after one is text; trailing blanks and blank lines are no content), that
// line, and the line of its kind above it, `back` lines with content up (1:
// the line above; empty when the text does not hold it). Lines without
// their line ends.
struct TextEnd {
    bool unended = false;
    bool blankAfter = false; // a blank follows the last value (no line end after it)
    std::string_view last;
    std::string_view above;
    std::size_t lastStart = 0;  // where `last` begins in the text
    std::size_t contentEnd = 0; // where the text's content ends (past `last`)
};
TextEnd EndOfText(std::string_view text, int back = 1);

// EndOfText then LastLineDoubtful: the text's last line has no line end and
// cannot be vouched for.
bool TextEndsCut(std::string_view text, LineFields fields = LineFields::Delimited, int back = 1);

// ---- a text read line by line from a stream

// The refusal of a line longer than kLongestTextLine, line `lineNo`,
// without the file's name.
std::string TooLongLineText(int64_t lineNo);

// What a reader says of a last line without its line end that was cut
// before the end of what places its values (a time of its own, or a day's
// date: `day`), so that no one can say when they were observed: the line is
// left out, the lines before it converted. `cutAt` says where, quoting what
// the line holds there in 「」 ("時刻が「2021/03/01 00:01:3」で", "日付が「20
// 5」で"). Before the conversion, or once it is done (`done`); without the
// file's name.
std::string UnplacedLastLineText(const std::string& cutAt, bool day, int64_t lineNo, bool done);

// A text file as a reader that holds a text whole takes it, at a cost that
// follows what it keeps: a line with content past kLongestTextLine bytes
// is not held, one kLeftOutLine byte in its place (a line of its own, its
// place in `bytes` listed in `leftOut`: the reader refuses it when it
// reaches it, TooLongLineText); blanks past that many bytes of a line are
// not held either, nor anything after an end-of-file mark. The file is
// looked over first at the speed of a search for line ends. Raises
// core::FileError when the file cannot be read.
inline constexpr char kLeftOutLine = '\x01';
struct HeldText {
    std::string bytes;
    std::vector<std::size_t> leftOut; // ascending
};
HeldText ReadTextFileLeavingOut(const std::string& path);

// The same for a reader that takes a text whole or not at all: a line left
// out is refused at once (core::FormatError, TooLongLineText naming the
// file).
std::string ReadTextFile(const std::string& path);

// The lines of a text read from a stream, split and ended as EndOfText
// reads a whole text (a reader that does not hold the whole text). Blank
// lines inside the text are given as they are; those after the last line
// with content, blanks after it and everything from an end-of-file mark on
// end the text.
class TextLineReader {
  public:
    explicit TextLineReader(std::istream& in, LineFields fields = LineFields::Delimited, int recordLines = 1);
    // The next line, without its line end; false at the end of the text.
    // Raises nothing: a stream that fails ends the text.
    bool Next(std::string& line);
    // Number of the line just read, from 1.
    int64_t LineNo() const { return lineNo_; }
    // Bytes of the stream taken so far (for progress).
    int64_t Consumed() const { return consumed_; }
    // The line just read was longer than kLongestTextLine: only its start is
    // given (the reader refuses it, TooLongLineText).
    bool TooLong() const { return tooLong_; }
    // The line just read is the text's last, no line end or end mark
    // follows it, and LastLineDoubtful finds it doubtful.
    bool LastDoubtful() const { return doubtful_; }

  private:
    struct Ahead {
        std::string text;
        bool ended = true; // a line end or end mark follows it
        bool content = false;
        bool tooLong = false; // only its first kLongestTextLine bytes are kept
    };
    // Reads one line as it stands into `a`: false when nothing is left.
    bool Raw(Ahead& a);
    bool Fill();

    std::istream& in_;
    LineFields fields_;
    std::size_t recordLines_;
    std::vector<char> buf_;
    std::size_t at_ = 0, got_ = 0;
    bool crBefore_ = false; // a CR ended the line before: a LF next is its second byte
    bool done_ = false;     // the stream's end or an end-of-file mark was met
    // Lines read ahead, so that the last line with content is known as such
    // (the blank lines after it are dropped).
    std::deque<Ahead> ahead_;
    int contentAhead_ = 0;
    std::deque<std::string> above_; // the last lines with content, for the judgement
    int64_t lineNo_ = 0;
    int64_t consumed_ = 0;
    bool doubtful_ = false;
    bool tooLong_ = false;
};

} // namespace core
