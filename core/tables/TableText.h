#pragma once
// Texts of the table importer: splitting a line by the kind of the input,
// time stamps in cells ("yyyy/mm/dd hh:nn:ss.zzz", a date alone, a time of
// day alone) and the start-time text found in a cell.
#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

// Kind of the input: workbook, comma-, blank- or TAB-separated text.
enum TFileType { ftExcel, ftCSV, ftSPSV, ftTSV };

// Columns a table may have; a line with more fields raises core::RangeError.
constexpr int kMaxColumns = 999;

// Splits a text line at commas (ftCSV, ftExcel), runs of blanks (ftSPSV) or
// TABs (ftTSV) into cells[0..m-1]; cells must hold kMaxColumns texts.
void SplitByKind(TFileType kind, std::string_view line, int& m, std::vector<std::string>& cells);

// The first run of characters from "0123456789:-/. " that starts with a
// digit ("開始: 2020/05/01 12:00:00 (JST)" gives "2020/05/01 12:00:00 ");
// empty when the text has no digit.
std::string ExtractDateTimeText(std::string_view text);

// "y/m/d hh:nn:ss.fff" (or "hh:nn:ss.fff" on day 0) to a date-time. The day
// is the digits after the second "/"; a stamp of hours and minutes alone
// reads with 0 seconds. Raises core::ConversionError.
core::TDateTime ParseDateTimeSeconds(std::string_view text);
bool TryParseDateTimeSeconds(std::string_view text, core::TDateTime& out);

// Kinds of time stamps.
constexpr uint16_t kStampDateTimeSec = 1; // date and time with seconds
constexpr uint16_t kStampDateTimeMin = 2; // date, hours and minutes
constexpr uint16_t kStampDate = 3;        // date only
constexpr uint16_t kStampTimeSec = 4;     // time with seconds, no date
constexpr uint16_t kStampTimeMin = 5;     // hours and minutes, no date
constexpr uint16_t kStampNone = 65535;
uint16_t ClassifyTimeText(std::string_view text);

// Narrowing that stays defined for values beyond the target's range: they
// become the largest value of the type with their sign.
float ClampToFloat(long double x);
// Within the range of a 32-bit float, in double precision (scales and offsets).
double ClampToFloatRange(long double x);

// A cell read as a number (blanks around it allowed); false for an empty
// or text cell.
bool CellNumber(std::string_view text, long double& x);

} // namespace tables
