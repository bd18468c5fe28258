#pragma once
// The last value of a TSD file whose last line has no line end: the file may
// have been cut while it was written, anywhere in that value. A value is
// taken as whole only where no value its channel can hold goes on from its
// text; otherwise it is doubtful and stored missing, never as the shorter
// number ("1.41" may be "1.411" cut, "927" may be "9271").
#include <string>
#include <string_view>

namespace core {

class SDFdata;

// Whether `value` (the last field of the file, blanks taken off, nothing
// after it) may be the beginning of a longer value of its channel, of
// factor a and offset b, that reads as another sample. The values the
// channel can hold: with `writers`, those the suite's writer gives it
// (raw·a + b of a 16-bit raw value, 7 significant digits, an exponent where
// the writer writes one); and those of the form of the same field of the
// line above, `above` (its digits after the point, its exponent's form;
// empty when there is none), on the channel's steps and in its range. A
// longer text reading as the same sample (a trailing zero dropped) does
// not count. A value that is no start of a number at all is not doubtful:
// the reader refuses it as it is.
bool TsdValueMayGoOn(std::string_view value, float a, float b, std::string_view above, bool writers);

// Whether a field is what the suite's writer writes for some raw value of
// a channel of factor a and offset b ("=" and an empty field included): a
// line of such fields above the last one says the file is the writer's.
bool TsdWritersText(std::string_view field, float a, float b);

// Before the TSD file d.SDFfile (its header read, its last burst whole) is
// converted: what its reading will say of its last line, when no line end
// follows it and values of it may be cut (read as missing), naming the
// file; empty otherwise. So that it is told before anything is asked.
std::string TsdDoubtfulEndText(SDFdata& d);

} // namespace core
