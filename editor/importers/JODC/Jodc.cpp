/*
 * Reads a fixed-column text file of records into one burst of the shared SDF object. The file
 * holds a station record (H), an instrument record (I), comment records (C) and data records (D…)
 * closed by a DE record. LoadJODCHeader and ReadHeaderText parse the first two records and then
 * scan the data records, counting them and taking the period and instrument levels into a Header.
 * ConvertText then uses that Header and the Options to size the burst from the period and
 * interval, define the channels, and prefill every sample with ErrCode. It places each data
 * record's values at the sample index its time gives and returns any warnings. The CodeTables,
 * read from sheets of a workbook, turn organisation, instrument and item codes into names.
 */
#include "editor/importers/JODC/Jodc.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"
#include "editor/importers/ImportProtocol.h"
#include "editor/importers/TextSource.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace jodc {

using importers::TextSource;

namespace {

// Samples of the one burst; a longer span comes from a damaged date.
constexpr int64_t kMaxSamples = 100000000;

// printf-style rounding to `decimals` places; for example, Fixed(12.345, 1) gives "12.3".
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Pads to two digits for the minutes and seconds of FormatLatLong: 7 gives "07" and 12 gives "12".
std::string Two(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Strips spaces only; tabs and other bytes stay.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A view shorter than `width` gives false even when it is all spaces, so callers that also accept
// an empty field test empty() besides.
bool AllBlank(std::string_view s, std::size_t width) {
    if (s.size() < width) return false;
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

// True only for exactly `width` nines: with width 3, "999" gives true and " 99" gives false.
// ConvertText treats such a direction or speed field as missing.
bool AllNines(std::string_view s, int width) {
    if (width <= 0 || s.size() != static_cast<std::size_t>(width)) return false;
    for (char c : s)
        if (c != '9') return false;
    return true;
}

// One digit, else missing.
int16_t Digit(std::string_view s) {
    // A flag column: "0" to "9" give 0 to 9, and a blank, a longer or a non-digit field gives
    // ErrCode.
    return s.size() == 1 && s[0] >= '0' && s[0] <= '9' ? static_cast<int16_t>(s[0] - '0') : core::ErrCode;
}

// Values outside int16 become ErrCode rather than wrapping.
int16_t Clamp16(long long v) {
    return v < -32768 || v > 32767 ? core::ErrCode : static_cast<int16_t>(v);
}

// Integer of a field, missing when it is not one (further items).
int16_t IntOrMissing(std::string_view s) {
    // Parsed as a float so "12.0" gives 12; "12.5", text that does not parse, or a value outside
    // int16 gives ErrCode instead of raising.
    long double v = 0;
    if (!core::TryStrToFloat(s, v) || v != std::floor(v)) return core::ErrCode;
    if (v < -32768 || v > 32767) return core::ErrCode;
    return static_cast<int16_t>(v);
}

std::string ReadText(const std::string& FL) {
    return core::ReadTextFile(FL);
}

// Only the last path element, so the output's comment does not carry the source's directory.
std::string FileNamePart(const std::string& FL) {
    return std::filesystem::path(FL).filename().string();
}

// `ok` turns true only when a sheet of that exact name is found. A missing file, a missing sheet
// or a core::Error while reading all give an empty grid with `ok` false, and the caller keeps its
// old table.
workbook::GridTable ReadSheet(const std::string& wb, const std::string& name, bool& ok) {
    ok = false;
    if (!std::filesystem::exists(wb)) return {};
    try {
        auto reader = workbook::OpenWorkbook(wb);
        const auto& names = reader->SheetNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) {
                auto g = workbook::SheetToGrid(reader->ReadSheet(static_cast<int>(i)), 1, 1, false);
                ok = true;
                return g;
            }
    } catch (const core::Error&) {
    }
    return {};
}

// Record times: a file holds many records per date, so the day number of
// the last date is kept and only the time of day is read again. The sum is
// formed as the date routines form it, so the times are the same.
class StampReader {
  public:
    // Fast path: a 12-byte stamp whose first 8 bytes match the cached date adds only the time of
    // day to the cached day number. For example, after date_ "20200101", the stamp "202001011230"
    // gives days_ + 45 000 000 ms / kMsPerDay. Any other stamp, or an hour above 23 or minute
    // above 59, goes through JODCStrToDateTime, which may raise.
    core::TDateTime operator()(std::string_view s) {
        if (s.size() == 12 && !date_.empty() && s.substr(0, 8) == date_) {
            int h = 0, mi = 0;
            if (TwoDigits(s.substr(8, 2), h) && TwoDigits(s.substr(10, 2), mi) && h <= 23 && mi <= 59)
                return days_ + (h * 60.0 + mi) * 60.0 * 1000.0 / core::kMsPerDay;
        }
        // The cache is cleared before the full parse result is kept, so a stamp that does not read
        // leaves no stale date behind. Only a time at or after zero is cached, and earlier times
        // are parsed in full each time.
        const core::TDateTime t = JODCStrToDateTime(s);
        date_.clear();
        if (t >= 0) {
            date_.assign(s.substr(0, 8));
            days_ = std::floor(t);
        }
        return t;
    }

  private:
    // Callers pass two-byte slices of a 12-byte stamp, so s[0] and s[1] exist.
    static bool TwoDigits(std::string_view s, int& v) {
        if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
        v = (s[0] - '0') * 10 + (s[1] - '0');
        return true;
    }
    // The first 8 bytes of the last stamp parsed in full; empty means nothing is cached.
    std::string date_;
    double days_ = 0;
};

// The integer fields of the data records, read on the plain path (blanks,
// a sign, up to nine digits, blanks) without the general parser; anything
// else goes to TextSource::Int, which gives the same value or the error.
int RecordInt(const TextSource& src, int first, int last, int lo, int hi) {
    // Fields are 1-based inclusive columns, as Bytes(1, 2) is the record type. The loop reads at
    // most nine digits, so v cannot overflow. A tenth digit, a '.', a bare sign, a blank field or
    // a value outside lo..hi leaves the loop early and hands the field to src.Int. For example, "
    // -123" gives -123 here, while "12.5" goes to src.Int.
    const std::string_view f = src.Bytes(first, last);
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ')
        ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) negative = f[i++] == '-';
    const std::size_t digits = i;
    long long v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9' && i - digits < 9)
        v = v * 10 + (f[i++] - '0');
    const bool whole = i > digits;
    while (i < f.size() && f[i] == ' ')
        ++i;
    if (negative) v = -v;
    if (!whole || i != f.size() || v < lo || v > hi) return src.Int(first, last, lo, hi);
    return static_cast<int>(v);
}

// Sine and cosine of whole degrees, the directions of the records.
struct DegreeTable {
    // Built once (the static in StoreEastNorth), so each record's direction in 0..359 costs a
    // lookup instead of sin and cos calls.
    static constexpr int kSize = 360;
    long double sine[kSize], cosine[kSize];
    DegreeTable() {
        for (int d = 0; d < kSize; ++d) {
            const long double th = d * kPi / 180;
            sine[d] = std::sin(th);
            cosine[d] = std::cos(th);
        }
    }
    static constexpr long double kPi = 3.14159265358979323846264338327950288L;
};

} // namespace

// Reads exactly 12 digits as year(4) month(2) day(2) hour(2) minute(2). A day past the month's end
// is lowered to its last day, so "202102310000" becomes 28 February. Other out-of-range fields are
// left to EncodeDateTime, whose RangeError is raised as ConversionError with the same text as the
// other failures.
core::TDateTime JODCStrToDateTime(std::string_view s) {
    if (s.size() != 12) throw core::ConversionError("日時が読めません: '" + core::PrintableCp932(s) + "'");
    for (char c : s)
        if (c < '0' || c > '9')
            throw core::ConversionError("日時が読めません: '" + core::PrintableCp932(s) + "'");
    auto num = [s](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    const int y = num(0, 4), mo = num(4, 2);
    int d = num(6, 2);
    const int h = num(8, 2), mi = num(10, 2);
    if (y < 1 || mo < 1 || mo > 12)
        throw core::ConversionError("日時が読めません: '" + core::PrintableCp932(s) + "'");
    const int last = core::DaysInMonth(y, mo);
    if (d > last) d = last;
    try {
        return core::EncodeDateTime(y, mo, d, h, mi, 0);
    } catch (const core::RangeError&) {
        throw core::ConversionError("日時が読めません: '" + core::PrintableCp932(s) + "'");
    }
}

// An empty table gives the code text unchanged. Codes are compared as integers, so "00123" matches
// 123, and an unlisted code gives its own text.
std::string CodeTables::OrganizationName(const std::string& code) const {
    if (organizations.empty()) return code;
    const int c = core::StrToInt(code);
    for (const auto& o : organizations)
        if (o.code == c) return o.name;
    return code;
}

// Both codes are compared trimmed; when no row matches, the untrimmed codes are joined as
// "code1/code2".
std::string CodeTables::InstrumentName(const std::string& code1, const std::string& code2) const {
    const std::string_view a = Trim(code1), b = Trim(code2);
    for (const auto& i : instruments)
        if (Trim(i.code1) == a && Trim(i.code2) == b) return i.instrument;
    return code1 + "/" + code2;
}

// Row 0 of the sheet is skipped as headings. The table is replaced only once the sheet is found,
// and a code that is not a number becomes 0.
bool LoadOrganizationCodes(const std::string& wb, CodeTables& t) {
    bool ok = false;
    auto g = ReadSheet(wb, "Organization", ok);
    if (!ok) return false;
    t.organizations.clear();
    for (int r = 1; r < g.rowCount; ++r)
        t.organizations.push_back({core::StrToIntDef(g.Cell(0, r), 0), g.Cell(1, r)});
    return true;
}

// Same rule as LoadOrganizationCodes: the heading row is skipped, and the table changes only when
// the sheet is read.
bool LoadDataTypeCodes(const std::string& wb, CodeTables& t) {
    bool ok = false;
    auto g = ReadSheet(wb, "DataType", ok);
    if (!ok) return false;
    t.dataTypes.clear();
    for (int r = 1; r < g.rowCount; ++r)
        t.dataTypes.push_back({g.Cell(0, r), g.Cell(1, r), g.Cell(2, r)});
    return true;
}

// The cells are trimmed on load so InstrumentName can match them against the record's columns.
bool LoadInstrumentCodes(const std::string& wb, CodeTables& t) {
    bool ok = false;
    auto g = ReadSheet(wb, "Instrument", ok);
    if (!ok) return false;
    t.instruments.clear();
    for (int r = 1; r < g.rowCount; ++r)
        t.instruments.push_back({std::string(Trim(g.Cell(0, r))), std::string(Trim(g.Cell(1, r))),
                                 std::string(Trim(g.Cell(2, r)))});
    return true;
}

// Format 1 gives degrees, minutes and seconds, format 2 gives degrees and minutes to 3 places, and
// any other format gives degrees to 5 places. For example, 35.5 gives 35°30'00" with 1, 35°30.000'
// with 2 and 35.50000° otherwise.
std::string FormatLatLong(double x, int format) {
    const double d = std::trunc(x);
    const double fr = x - d;
    switch (format) {
    case 1: {
        const int mm = static_cast<int>(std::trunc(fr * 60));
        const double m60 = x * 60;
        const int ss = core::RoundToInteger((m60 - std::trunc(m60)) * 60);
        return Fixed(d, 0) + "°" + Two(mm) + "'" + Two(ss) + "\"";
    }
    case 2:
        return Fixed(d, 0) + "°" + Fixed(fr * 60, 3) + "'";
    default:
        return Fixed(x, 5) + "°";
    }
}

// First entry whose two-byte code matches, else -1. ConvertText takes -1 as an item the header
// does not declare.
int Header::OtherItemIndex(std::string_view code) const {
    for (std::size_t i = 0; i < others.size(); ++i)
        if (others[i].code == code) return static_cast<int>(i);
    return -1;
}

// The whole file is read into memory and parsed by ReadHeaderText.
Header LoadJODCHeader(const std::string& FL, CodeTables& tables, int positionFormat,
                      const std::function<bool(CodeTables&)>& needDataTypes) {
    return ReadHeaderText(ReadText(FL), tables, positionFormat, needDataTypes);
}

namespace {

// Header record 1: the station, the organisation, the record's period.
void ReadStationRecord(TextSource& src, CodeTables& tables, Header& h) {
    // Columns are 1-based and inclusive. The hemisphere letters are kept apart as text, and
    // latitude and longitude are unsigned degrees.
    h.refNo = src.Text(18, 32);
    // Degrees, minutes and seconds summed: 35, 30 and 36 give 35 + 0.5 + 0.01 = 35.51.
    h.latitude = src.Int(3, 4) + src.Int(5, 6) / 60.0 + src.Int(7, 8) / 3600.0;
    h.latSign = src.Text(9, 9);
    h.longitude = src.Int(10, 12) + src.Int(13, 14) / 60.0 + src.Int(15, 16) / 3600.0;
    h.longSign = src.Text(17, 17);
    h.organization = tables.OrganizationName(src.Text(22, 26));
    h.area = src.Text(43, 58);
    if (h.area.empty()) h.area = "unnamed";
    const std::string sys = src.Text(32, 32);
    h.instrumentSystem = sys == "0" ? "潮流" : sys == "9" ? "係留系" : "";
    // These two times stand only until ScanDataRecords: the first data record's time replaces
    // startTime, and the DE record's time replaces lastTime.
    h.startTime = JODCStrToDateTime(src.Bytes(75, 86));
    h.lastTime = JODCStrToDateTime(src.Bytes(117, 128));
    if (!AllBlank(src.Bytes(70, 74), 5)) {
        const std::string_view sh = src.Bytes(70, 72);
        h.timeZone = std::string(sh) + ":" + std::string(src.Bytes(73, 74));
        // The zone is kept in days: "+09" and "00" give 540 / 1440 = 0.375. The sign comes from
        // the text, not the value, because "-00" reads as 0 and would lose it.
        const int hh = std::abs(src.Int(70, 72, -99, 99)), mm = src.Int(73, 74, 0, 59);
        h.dtTimeZone = (hh * 60 + mm) / 1440.0;
        if (sh.find('-') != std::string_view::npos) h.dtTimeZone = -h.dtTimeZone;
    }
}

// Header record 2: the sampling, the mooring, the instrument and the
// items recorded.
void ReadInstrumentRecord(TextSource& src, CodeTables& tables,
                          const std::function<bool(CodeTables&)>& needDataTypes, Header& h) {
    // The next line must be the instrument record, or the file is rejected before any field is
    // read.
    if (!src.ReadLine() || src.Line().empty() || src.Line()[0] != 'I')
        throw core::FormatError("ヘッダーレコード２が見つかりません。");
    // Kind 0 counts seconds and kind 1 counts minutes, both turned into dt in days (10 minutes
    // give 10 / 1440). Kind 2 and any other kind leave interval and dt unset here, and ConvertText
    // rejects them.
    h.intervalKind = src.Int(18, 18, 0, 9);
    const std::string iv = src.Text(19, 22);
    if (h.intervalKind == 0) {
        h.interval = src.Int(19, 22);
        h.sampInterval = iv + " s";
        h.dt = h.interval / 86400.0;
    } else if (h.intervalKind == 1) {
        h.interval = src.Int(19, 22);
        h.sampInterval = iv + " min";
        h.dt = h.interval / 1440.0;
    } else if (h.intervalKind == 2) {
        h.sampInterval = "uneven";
    } else {
        h.sampInterval = iv;
    }
    // A depth is rounded to whole metres in the text.
    if (AllBlank(src.Bytes(23, 27), 5) || src.Bytes(23, 27).empty())
        h.depth = "unknown";
    else
        h.depth = Fixed(static_cast<double>(core::StrToFloat(src.Bytes(23, 27))), 0);
    const std::string moor = src.Text(28, 28);
    h.mooring = moor == "A"   ? "観測ブイ"
                : moor == "B" ? "アンカーブイ"
                : moor == "L" ? "灯浮標"
                : moor == "R" ? "海底立ち上げ"
                : moor == "X" ? "unknown"
                              : moor;
    h.instrument = tables.InstrumentName(src.Text(29, 30), src.Text(31, 32));
    const std::string kind = src.Text(42, 42);
    h.dataKind = kind == "0" ? "観測値" : kind == "1" ? "平滑値" : kind;
    const std::string ref = src.Text(43, 43);
    h.directionKind = ref == "M" ? "磁針偏差" : ref == "T" ? "真方位" : ref;
    // A W or E anywhere in columns 44-47 names the side. Otherwise columns 44-46 are tenths, so
    // "123" gives "12.3".
    const std::string_view decl = src.Bytes(44, 47);
    if (decl.find('W') != std::string_view::npos)
        h.magneticND = "西偏";
    else if (decl.find('E') != std::string_view::npos)
        h.magneticND = "東偏";
    else if (AllBlank(decl, 4) || decl.empty())
        h.magneticND = "";
    else
        h.magneticND = Fixed(src.Int(44, 46, -99, 999) / 10.0, 1);
    h.angleUnit = src.Text(48, 50);
    h.angleDataLen = src.Int(51, 51);
    h.velUnit = src.Text(52, 57);
    h.velDataLen = src.Int(58, 58);
    h.noDecimals = src.Int(59, 59);
    // One digit, so at most nine further items, each described in 11 columns from column 61.
    h.nOthers = src.Int(60, 60);
    if (h.nOthers > 0) {
        // The code table is asked for only when items are present and the table is still empty; if
        // it stays empty, conversion cannot name the items and stops.
        if (tables.dataTypes.empty() && needDataTypes) needDataTypes(tables);
        if (tables.dataTypes.empty())
            throw core::FormatError("流向・流速データ以外の項目がありますが、コードファイルJODC_code.xlsxが"
                                    "読み込めません。\n終了します。");
        for (int i = 0; i < h.nOthers; ++i) {
            // Item i's block: code in c..c+1, unit in c+2..c+8 with spaces removed, value width in
            // c+9 and decimals in c+10. Item 2 starts at column 72.
            const int c = 61 + 11 * i;
            OtherItem it;
            it.code = std::string(src.Bytes(c, c + 1));
            it.name = "unknown";
            it.symbol = "item " + std::to_string(i + 1);
            for (const auto& d : tables.dataTypes)
                if (d.code == it.code) {
                    it.name = d.name;
                    it.symbol = d.symbol;
                    break;
                }
            std::string unit;
            for (char ch : src.Bytes(c + 2, c + 8))
                if (ch != ' ') unit += ch;
            // A unit that is neither "Cdeg" nor pure ASCII is converted from CP932 so the output
            // holds UTF-8.
            it.unit = unit == "Cdeg" ? "degC" : core::Cp932ToUtf8(unit);
            it.columns = src.Int(c + 9, c + 9);
            it.decimals = src.Int(c + 10, c + 10);
            h.others.push_back(std::move(it));
        }
    }
}

// The comment records, then the data records as far as the end record:
// their count, the record's period and the instrument levels.
void ScanDataRecords(TextSource& src, Header& h) {
    // Lines before the first D record are skipped, and those starting with 'C' are kept as
    // comments from column 3 to the line's end.
    bool started = false;
    bool more = src.ReadLine();
    while (more && (src.Line().empty() || src.Line()[0] != 'D')) {
        if (!src.Line().empty() && src.Line()[0] == 'C') h.comments.push_back(src.Text(3, 1 << 30));
        more = src.ReadLine();
    }
    double maxLevel = 0;
    std::string levelRef;
    StampReader stamp;
    // Counting stops at the DE record, at the first line that is empty or not a D record, or at
    // the file's end. Without DE, lastTime keeps the station record's value.
    while (more && !src.Line().empty() && src.Line()[0] == 'D') {
        ++h.NL;
        const core::TDateTime t = stamp(src.Bytes(19, 30));
        if (!started) h.startTime = t;
        levelRef = src.Bytes(34, 34); // decoded once, after the scan
        // The level is in tenths of a metre: "  123" gives 12.3.
        const double level = RecordInt(src, 35, 39, -9999, 99999) * 0.1;
        if (!started)
            h.level0 = level;
        else if (level != h.level0)
            h.levelVaries = true;
        if (level > maxLevel) maxLevel = level;
        started = true;
        // The DE record is counted and read like the others before the scan stops.
        if (src.Bytes(1, 2) == "DE") {
            h.lastTime = t;
            break;
        }
        more = src.ReadLine();
    }
    // Only the reference of the last record scanned is used.
    h.levelBase = levelRef == "S"   ? "sea surface"
                  : levelRef == "B" ? "seabed"
                                    : core::Cp932ToUtf8(Trim(levelRef));
    h.instrumentLevel = h.levelVaries ? "variable" : Fixed(h.level0, 1);
    // maxLevel starts at 0, so only levels above 3200 set the offset. Then a level of 4000.0 is
    // stored as (4000 - 3200) / 0.1 = 8000, which fits a sample where 40000 would not.
    h.levelOffset = maxLevel > 3200 ? 3200.0f : 0.0f;
}

} // namespace

Header ReadHeaderText(std::string bytes, CodeTables& tables, int positionFormat,
                      const std::function<bool(CodeTables&)>& needDataTypes) {
    TextSource src(std::move(bytes));
    Header h;
    // The first line must be the station record.
    if (!src.ReadLine() || src.Line().empty() || src.Line()[0] != 'H')
        throw core::FormatError("ヘッダーレコード１が見つかりません。");
    // The message follows the first two columns of the line being read when the error arose. Other
    // lines are named by number and shown.
    auto fail = [&src]() -> core::FormatError {
        const std::string_view p = src.Bytes(1, 2);
        if (p == "HC") return core::FormatError("ヘッダーレコード1でデータ変換エラー");
        if (p == "IC") return core::FormatError("ヘッダーレコード2でデータ変換エラー");
        if (p == "CC") return core::FormatError("コメントレコードでデータ変換エラー");
        // A record cut short (the last one of a file cut short) or with a
        // field that does not read: the line is named, and the file by the caller.
        return core::FormatError("データ変換エラー: " + std::to_string(src.LineNo()) +
                                 "行目のレコードが途中で切れているか、読めない欄があります。\n" +
                                 core::PrintableCp932(src.Line()));
    };
    // Only ConversionError and RangeError become `fail()`; a FormatError raised inside passes
    // through as it stands.
    try {
        ReadStationRecord(src, tables, h);
        (void)positionFormat;
        ReadInstrumentRecord(src, tables, needDataTypes, h);
        ScanDataRecords(src, h);
    } catch (const core::ConversionError&) {
        throw fail();
    } catch (const core::RangeError&) {
        throw fail();
    }
    return h;
}

std::string ConvertJODCdata(const std::string& FL, const Header& h, const Options& o, core::SDFdata& sdf,
                            core::SourceReport* doubtful) {
    return ConvertText(ReadText(FL), FL, h, o, sdf, doubtful);
}

namespace {

// The output's comment: the source file and the header's description of
// the mooring, one item a line.
std::string SourceComment(const std::string& FL, const Header& h, const Options& o) {
    // The lines are joined with CR LF, one item a line, and the header's comment records follow at
    // the end.
    std::string comment = "JODC current meter data file";
    auto add = [&comment](const std::string& s) { comment += "\r\n" + s; };
    add("Source file: " + FileNamePart(FL));
    add("Location: " + FormatLatLong(h.latitude, o.positionFormat) + h.latSign + ", " +
        FormatLatLong(h.longitude, o.positionFormat) + h.longSign);
    add("Organization: " + h.organization);
    add("Area: " + h.area);
    add("Depth (m): " + h.depth);
    add("Base for Instrument level: " + h.levelBase);
    add("Instrument level (m): " + h.instrumentLevel);
    add("Mooring method: " + h.mooring);
    add("Current meter: " + h.instrument);
    add("Data type: " + h.dataKind);
    add("Direction angle: " + h.directionKind);
    add("Magnetic declination: " + h.magneticND);
    for (const auto& c : h.comments)
        add(c);
    return comment;
}

// Where the channels after the velocity's two stand: the instrument level
// (-1 without one), the first other item, and the step from one other item
// to the next (its quality flags follow it).
struct ChannelPlaces {
    int level = -1, firstOther = 2, otherStep = 1;
};

// Names, units and scales of the output's nch channels.
ChannelPlaces DefineChannels(const Header& h, const Options& o, int nch, core::SDFdata& sdf) {
    // The velocity scale is 10^-noDecimals: with 1 decimal, A is 0.1, so raw 123 means 12.3 cm/s.
    const float a0 = static_cast<float>(std::pow(10.0L, -h.noDecimals));
    for (int c = 0; c < nch; ++c)
        sdf.B[c] = 0;
    if (o.eastNorth) {
        sdf.ChItem[0] = "Veast";
        sdf.ChItem[1] = "Vnorth";
        sdf.ChScale[0] = sdf.ChScale[1] = "cm/s";
        sdf.A[0] = sdf.A[1] = a0;
    } else {
        sdf.ChItem[0] = "Velocity";
        sdf.ChScale[0] = "cm/s";
        sdf.A[0] = a0;
        sdf.ChItem[1] = "Direction";
        sdf.ChScale[1] = "deg";
        sdf.A[1] = 1;
    }
    // With a varying level, flags and 2 items, the channels are 0-1 velocity, 2 level, 3-4
    // velocity flags, then 5 item 1 with 6-7 its flags, and 8 item 2 with 9-10 its flags. That
    // gives nch 11, as ConvertText counts.
    ChannelPlaces places;
    int next = 2;
    places.level = h.levelVaries ? next++ : -1;
    if (places.level >= 0) {
        sdf.ChItem[places.level] = "Instrument level";
        sdf.ChScale[places.level] = "m";
        sdf.A[places.level] = 0.1f;
        sdf.B[places.level] = h.levelOffset;
    }
    if (o.qcFlags) {
        sdf.ChItem[next] = "FG_accu_Vel";
        sdf.ChItem[next + 1] = "FG_proc_Vel";
        sdf.ChScale[next] = sdf.ChScale[next + 1] = "";
        sdf.A[next] = sdf.A[next + 1] = 1;
        next += 2;
    }
    places.firstOther = next;
    places.otherStep = o.qcFlags ? 3 : 1;
    for (int i = 0; i < h.nOthers; ++i) {
        const int c = places.firstOther + places.otherStep * i;
        const OtherItem& it = h.others[static_cast<std::size_t>(i)];
        sdf.ChItem[c] = it.symbol;
        sdf.ChScale[c] = it.unit;
        sdf.A[c] = static_cast<float>(std::pow(10.0L, -it.decimals));
        if (o.qcFlags) {
            sdf.ChItem[c + 1] = "FG_accu_" + it.symbol;
            sdf.ChItem[c + 2] = "FG_proc_" + it.symbol;
            sdf.ChScale[c + 1] = sdf.ChScale[c + 2] = "";
            sdf.A[c + 1] = sdf.A[c + 2] = 1;
        }
    }
    return places;
}

// Speed J (in the velocity's scale) toward direction H (degrees) as east
// and north samples at k; false when either does not fit a sample (it is
// stored missing).
bool StoreEastNorth(int H, int J, std::size_t k, core::SDFdata& sdf) {
    // Directions are clockwise from north: E = v·sin H and N = v·cos H. For example, H = 90, J =
    // 100 and A = 0.1 give raws 100 east and 0 north. Both raws are stored even when one is out of
    // range and stored as ErrCode.
    static const DegreeTable degrees;
    const long double v = J * static_cast<long double>(sdf.A[0]);
    long double sn, cs;
    // Directions of 360 or more fall outside the table and are computed directly.
    if (H < DegreeTable::kSize) {
        sn = degrees.sine[H];
        cs = degrees.cosine[H];
    } else {
        const long double th = H * DegreeTable::kPi / 180;
        sn = std::sin(th);
        cs = std::cos(th);
    }
    const long double E = v * sn, N = v * cs;
    const long double e = std::round(E / sdf.A[0]), n = std::round(N / sdf.A[1]);
    const int16_t re = e < -32768 || e > 32767 ? core::ErrCode : static_cast<int16_t>(e);
    const int16_t rn = n < -32768 || n > 32767 ? core::ErrCode : static_cast<int16_t>(n);
    sdf.DataInt[0][k] = re;
    sdf.DataInt[1][k] = rn;
    return re != core::ErrCode && rn != core::ErrCode;
}

} // namespace

std::string ConvertText(std::string bytes, const std::string& FL, const Header& h, const Options& o,
                        core::SDFdata& sdf, core::SourceReport* doubtful) {
    // Only even intervals in seconds or minutes can be placed by index.
    if (h.intervalKind == 2)
        throw core::FormatError("測定間隔が不等間隔です。現在のプログラムは対応していません。");
    if (h.intervalKind != 0 && h.intervalKind != 1)
        throw core::FormatError("測定間隔の種類(" + std::to_string(h.intervalKind) + ")に対応していません。");
    if (h.interval <= 0 || h.dt <= 0) throw core::FormatError("測定間隔が0です。データ変換ができません。");
    const int wv = h.velDataLen, wd = h.angleDataLen;
    // A 00:00 start, a 23:50 end and a 10-minute dt give span 143, so 144 samples. The test
    // `!(span >= 0)` also rejects a NaN span.
    const long double span = std::round((static_cast<long double>(h.lastTime) - h.startTime) / h.dt);
    if (!(span >= 0) || span + 1 > kMaxSamples)
        throw core::FormatError("記録期間と測定間隔から求めたデータ数が扱える範囲を超えています。");
    // Two flag channels for the velocity and two for each further item.
    const int qc = o.qcFlags ? 2 * h.nOthers + 2 : 0;
    const int nch = 2 + (h.levelVaries ? 1 : 0) + h.nOthers + qc;

    // Records far apart in time must not make a burst the file cannot back.
    importers::CheckSamplesAgainstSource(static_cast<long long>(span) + 1,
                                         static_cast<long long>(bytes.size()), FL);
    // The size is checked against the file before NS is set and memory reserved, so a damaged date
    // cannot cause a huge allocation.
    sdf.NS = static_cast<int32_t>(span) + 1;
    sdf.Nch = static_cast<int16_t>(nch);
    sdf.Nch2 = 0;
    sdf.CalcRecordSizes(); // raises OverflowError beyond the block limit

    sdf.Comment = SourceComment(FL, h, o);

    if (h.intervalKind == 0) {
        sdf.SampInterUnit = 2;
        // The interval is kept as whole seconds with unit 2, or whole minutes with unit 3.
        sdf.DT = core::RoundToInteger(h.dt * 86400);
    } else {
        sdf.SampInterUnit = 3;
        sdf.DT = core::RoundToInteger(h.dt * 1440);
    }
    sdf.Iteration = 1;
    sdf.BurstInterval = 0; // one burst: no stale interval from an earlier file
    sdf.BurstInterUnit = 2;
    // The zone offset is removed, and 0.375 day (nine hours) is added when the Options ask for
    // japanTime.
    sdf.StartTime = h.startTime - h.dtTimeZone + (o.japanTime ? 0.375 : 0.0);

    const ChannelPlaces places = DefineChannels(h, o, nch, sdf);
    const int levelCh = places.level, first = places.firstOther, step = places.otherStep;
    sdf.ReserveMemArea();
    // Every sample starts missing, so a period with no record stays ErrCode in all channels.
    for (int c = 0; c < nch; ++c)
        std::fill(sdf.DataInt[c].begin(), sdf.DataInt[c].begin() + sdf.NS, core::ErrCode);

    TextSource src(std::move(bytes));
    // Records of fixed columns: a DE record without its line end is whole
    // when it reaches as far as the record above it.
    src.JudgeLastLineBy(core::LineFields::FixedColumns);
    std::string warnings;
    int j = 0;
    // Names the record count reached against h.NL, the line's text and its line number.
    auto readError = [&]() {
        return core::FormatError("読み込みエラー(" + std::to_string(j) + "/" + std::to_string(h.NL) +
                                 ")\r\nError:" + core::PrintableCp932(src.Line()) + "\n" +
                                 std::to_string(src.LineNo()) + "行目：" + FL);
    };
    bool found = false, anyData = false;
    // Looks for the first DC record. A file whose only data record is a DE has data but no DC, and
    // fails with the read error.
    while (src.ReadLine()) {
        if (!src.Line().empty() && src.Line()[0] == 'D') anyData = true;
        if (src.Bytes(1, 2) == "DC") {
            found = true;
            break;
        }
    }
    // A file of header records alone holds nothing to convert.
    if (!anyData)
        throw core::FormatError(
            "データのレコード（DC、DE）がありません。ヘッダーのレコードだけのファイルです。\n" + FL);
    if (!found) throw readError();
    StampReader stamp;
    bool ended = false; // the DE record closed the data
    try {
        for (;;) {
            ++j;
            // The record's place is its time from the start in dt steps: a time 30 minutes in with
            // dt 10 minutes goes to sample 3. A later record at the same place overwrites the
            // earlier one.
            const core::TDateTime t = stamp(src.Bytes(19, 30));
            const long double place = std::round((static_cast<long double>(t) - h.startTime) / h.dt);
            if (place < 0) throw readError();
            if (place > sdf.NS - 1)
                throw core::FormatError("データ行" + std::to_string(j) +
                                        "でデータ数が予測データ数を越えました。");
            const auto k = static_cast<std::size_t>(place);
            // Fields a doubtful last record ends inside are missing.
            const bool cutLevel = src.CutInside(39), cutH = src.CutInside(42 + wd),
                       cutJ = src.CutInside(48 + wv);
            // A field the doubtful last line ends inside reads as 0 and is marked missing, so it
            // is never parsed.
            const double level = cutLevel ? 0 : RecordInt(src, 35, 39, -9999, 99999) * 0.1;
            // With widths of 3, the direction is in columns 43-45 and the speed in 49-51; the two
            // velocity flags are read from columns 46 and 47.
            const int H = cutH ? 0 : RecordInt(src, 43, 42 + wd, 0, std::numeric_limits<int>::max());
            const int J = cutJ ? 0 : RecordInt(src, 49, 48 + wv, 0, std::numeric_limits<int>::max());
            const bool missH = cutH || AllNines(src.Bytes(43, 42 + wd), wd);
            const bool missJ = cutJ || AllNines(src.Bytes(49, 48 + wv), wv);
            // When either value is missing, neither is written, so both keep the prefilled
            // ErrCode.
            if (o.eastNorth) {
                if (!missH && !missJ && !StoreEastNorth(H, J, k, sdf)) {
                    if (!warnings.empty()) warnings += "\r\n";
                    warnings += core::PrintableCp932(src.Line()) +
                                "行における流速データが2バイト整数範囲を超えたため、欠測データに変換";
                }
            } else {
                sdf.DataInt[0][k] = missJ ? core::ErrCode : Clamp16(J);
                sdf.DataInt[1][k] = missH ? core::ErrCode : Clamp16(H);
            }
            // Raw level = (level - offset) / 0.1, rounded: 12.3 with offset 0 gives 123.
            if (levelCh >= 0)
                sdf.DataInt[levelCh][k] =
                    cutLevel ? core::ErrCode : Clamp16(std::llround((level - h.levelOffset) / 0.1));
            if (o.qcFlags) {
                sdf.DataInt[first - 2][k] = Digit(src.Bytes(46, 46));
                sdf.DataInt[first - 1][k] = Digit(src.Bytes(47, 47));
            }
            // Each further item is a 2-byte code, `w` value columns and two flag columns, and the
            // next item starts w + 5 columns on. Items are found by code, and the channel follows
            // the header's order.
            int p = 52 + wv;
            for (int n = 0; n < h.nOthers; ++n) {
                const int i = h.OtherItemIndex(src.Bytes(p, p + 1));
                if (i < 0) {
                    // An item the header does not declare: its width is unknown,
                    // so the rest of the record cannot be placed.
                    if (!warnings.empty()) warnings += "\r\n";
                    warnings += "データ行" + std::to_string(j) + ": 未定義の項目コード'" +
                                core::Cp932ToUtf8(src.Bytes(p, p + 1)) + "'以降を読み飛ばしました。";
                    break;
                }
                const int w = h.others[static_cast<std::size_t>(i)].columns;
                const int c = first + step * i;
                sdf.DataInt[c][k] = IntOrMissing(src.Bytes(p + 2, p + 1 + w));
                if (o.qcFlags) {
                    sdf.DataInt[c + 1][k] = Digit(src.Bytes(p + 2 + w, p + 2 + w));
                    sdf.DataInt[c + 2][k] = Digit(src.Bytes(p + 3 + w, p + 3 + w));
                }
                p += w + 5;
            }
            // Only the DE record sets `ended`, and the cut-value report is filled only when the
            // caller gave one.
            if (src.Bytes(1, 2) == "DE") {
                // The end record there, without its line end and shorter
                // than the record above: the values its end cuts are
                // missing (TextSource::Bytes), and told.
                ended = true;
                if (!src.CutLastValue().empty() && doubtful) {
                    doubtful->CutValue = src.CutLastValue();
                    doubtful->CutLine = src.LineNo();
                    doubtful->CutValueAlone = true;
                }
                break;
            }
            // Non-D lines between data records are skipped. When the file ends first, the loop
            // stops without `ended` and raises below.
            bool more = false;
            while ((more = src.ReadLine()))
                if (!src.Line().empty() && src.Line()[0] == 'D') break;
            if (!more) break;
        }
    } catch (const core::ConversionError&) {
        // Field errors of a data record are told with the record count and the line.
        throw readError();
    } catch (const core::RangeError&) {
        throw readError();
    }
    // Without its end record (or with that record cut inside) the file was
    // cut while written: the samples after its last record would be stored
    // as missing values that the instrument never reported.
    if (!ended)
        throw core::FormatError(
            "ファイルが途中で切れています。データの終わりを示すDEレコードがありません。\n" + FL);
    // Warnings are joined with CR LF, and the text is empty when the conversion raised none.
    return warnings;
}

} // namespace jodc
