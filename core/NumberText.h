#pragma once
// Number texts of the suite's files and dialogs.
#include <string>
#include <string_view>

namespace core {

// General format with `digits` significant digits: fixed notation for
// magnitudes from 0.0001 up to (not including) 10^digits, scientific
// otherwise ("1.234568E08", "1E-05"); trailing zeros dropped; zero is "0".
std::string FormatGeneral(long double value, int digits);

// Integer and float conversions of user or file texts. Leading and trailing
// blanks are allowed; anything else that is not part of the number raises
// ConversionError naming the text.
int StrToInt(std::string_view text);
long double StrToFloat(std::string_view text);

// As above, but give `fallback` instead of raising.
int StrToIntDef(std::string_view text, int fallback);
bool TryStrToFloat(std::string_view text, long double& out);

} // namespace core
