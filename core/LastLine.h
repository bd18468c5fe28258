#pragma once
// The last line of a text that no line end follows: written whole, or cut
// while written. One rule for every text reader (instrument files, service
// files, tables): the line is whole when it has every field of the line of
// its kind above it and its last value has that field's form (its digits
// after the point, those of its exponent; in fixed columns, its last
// column); it is cut when it is short of fields or its last value is shorter
// in form. A whole file thus reads the same with or without its last line
// end; a value cut inside its integer digits has the form of a whole one and
// cannot be told (nor can any last line without a line of its kind above).
// TSD files are judged by a rule of their own (TsdLastLineCut in
// core/TSDfile.cpp): their writer drops trailing zeros, so a whole last
// value may be shorter in form than the one above it; what tells a cut
// there is a value that is no whole number or not one the writer gives the
// channel (r·A+B to 7 digits), and this form rule only in a file that ends
// before its announced last line anyway.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// How a line's fields are laid out: split at commas, tabs or semicolons
// (blanks where a line has none of them), or in fixed columns with numbers
// set to the right of their columns.
enum class LineFields { Delimited, FixedColumns };

// Whether `last`, a text's last line without a line end (its CR gone), was
// cut while written, judged against `above`, the line of its kind above it
// (for a record of several lines, the same line of the record before). An
// empty `above` (no such line) leaves nothing to judge by: cut.
bool LastLineCut(std::string_view last, std::string_view above, LineFields fields = LineFields::Delimited);

// The end of a text (the whole text, or its tail holding the last lines):
// whether its last line has no line end (LF, CR or an end-of-file mark;
// trailing blanks and blank lines are no content), that line, and the lines
// above it, `back` lines up (1: the line above; empty when the text does not
// hold it). Lines without their CR.
struct TextEnd {
    bool unended = false;
    std::string_view last;
    std::string_view above;
    std::size_t lastStart = 0; // where `last` begins in the text
};
TextEnd EndOfText(std::string_view text, int back = 1);

// EndOfText then LastLineCut: the text's last line has no line end and was
// cut while written.
bool TextEndsCut(std::string_view text, LineFields fields = LineFields::Delimited, int back = 1);

// The rule for a reader that takes a text line by line (std::getline): it
// keeps the line above and judges the last one.
class LastLineJudge {
  public:
    explicit LastLineJudge(LineFields fields = LineFields::Delimited) : fields_(fields) {}
    // After each line read: `line` as read (a CR before its LF still on),
    // `atEnd` when the stream met its end reading it (no LF followed). True
    // when that is a last line without a line end (nor a CR) that the rule
    // finds cut; every other line becomes the line above the next.
    bool Cut(std::string_view line, bool atEnd);

  private:
    LineFields fields_;
    std::string above_;
};

} // namespace core
