#pragma once
// The text of an instrument file, line by line, as CP932 bytes. Fixed
// columns count bytes, so fields are cut from the bytes first and decoded to
// UTF-8 afterwards.
#include "core/LastLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace importers {

// The last value of a line as it stands (the line when it ends in a
// separator), quoted (core::PrintableCp932): what a line cut while written
// names.
std::string LastValueText(std::string_view line);

class TextSource {
  public:
    explicit TextSource(std::string bytes);
    // Reads the whole file; raises core::FileError when it cannot be read,
    // core::FormatError (naming the line and the file) at once when a line
    // is past the longest a text reader takes (core::ReadTextFile): for a
    // reader that converts a text whole or not at all.
    static TextSource FromFile(const std::string& path);
    // Reads the whole file, such a line left out unheld
    // (core::ReadTextFileLeavingOut): ReadLine refuses it where it stands,
    // so that a conversion keeps what comes before it.
    static TextSource LeavingOutLongLines(const std::string& path);

    // Moves to the next line. False at the end of the text: blank lines that
    // only trail the last line with content and an end-of-file mark (0x1A)
    // count as the end. A line left out as too long is refused
    // (core::FormatError naming the line and the file).
    bool ReadLine();
    std::string_view Line() const { return line_; }
    // Number of the current line, from 1.
    int LineNo() const { return lineNo_; }
    // How a last line without a line end is judged (core::LastLineDoubtful): its
    // fields' layout, and how many lines up the line of its kind stands (a
    // record of several lines: the same line of the record before).
    void JudgeLastLineBy(core::LineFields fields, int recordLines = 1);
    // The current line is the text's last, nothing follows it (no line end,
    // blank nor end-of-file mark) and core::LastLineDoubtful cannot vouch
    // for it (short of fields, or its last value of no form that closes
    // it). Gives that value quoted (LastValueText); empty for any other
    // line, a whole last line without its line end included.
    std::string CutLastValue() const;
    // The current line is the text's last and nothing follows its last
    // value (no line end, blank nor end-of-file mark).
    bool LastValueUnended() const { return !lastEnded_ && !blankAfter_ && lineNo_ > 0 && pos_ >= end_; }
    // The current line is the text's last and no line end or end-of-file
    // mark follows it (blanks after it may: they are not in the line).
    bool LastUnended() const { return !lastEnded_ && lineNo_ > 0 && pos_ >= end_; }

    // The lines after the current one, counted without reading them (at
    // the speed of a search for line ends): those ReadLine would give, the
    // last of them, and the value of a last line that may have been cut
    // while written (the line counted: its value is stored missing).
    struct Rest {
        int64_t whole = 0;
        std::string_view lastWhole;
        std::string cutValue; // CutLastValue's text of that last line; empty: none
        int64_t cutLine = 0;  // its number
    };
    Rest RestOfText() const;

    // Bytes of columns first..last (from 1) of the current line; a line that
    // is shorter gives what it holds (a doubtful last line in fixed columns:
    // nothing, where it ends inside them).
    std::string_view Bytes(int first, int last) const;
    // The current line is a doubtful last line in fixed columns that ends
    // before column `last`: a field up to it may have been cut.
    bool CutInside(int last) const {
        return doubtfulLast_ && fields_ == core::LineFields::FixedColumns &&
               static_cast<std::size_t>(last) > line_.size();
    }
    // Trimmed text of the columns, decoded to UTF-8.
    std::string Text(int first, int last) const;
    // Decimal integer of the columns (blanks around it allowed). Raises
    // core::ConversionError for anything else and core::RangeError outside
    // lo..hi; the messages name the line and the columns.
    int Int(int first, int last, int lo = 0, int hi = 65535) const;
    // Decimal number of the columns; raises core::ConversionError.
    long double Float(int first, int last) const;

  private:
    std::string Where(int first, int last) const;

    std::string bytes_;
    std::vector<std::size_t> leftOut_; // where a line left out stood
    std::string path_;                 // the file read (LeavingOutLongLines)
    std::size_t pos_ = 0;
    std::size_t end_ = 0;     // end of the last line with content
    bool lastEnded_ = true;   // a line end or end-of-file mark follows it
    bool blankAfter_ = false; // ... else a blank follows its last value
    core::LineFields fields_ = core::LineFields::Delimited;
    int recordLines_ = 1;
    // The last line has no line end and is cut by the rule.
    bool LastLineCut() const;
    std::string_view line_;
    int lineNo_ = 0;
    bool doubtfulLast_ = false; // line_ is the last, cut by the rule
};

} // namespace importers
