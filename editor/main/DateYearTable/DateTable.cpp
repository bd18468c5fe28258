/*
 * Reads day, ten-day and year-by-day tables from a CSV file or a workbook sheet into a TDateTable,
 * then turns one into an SDF series and saves it. Both readers feed a TableBuilder, which first
 * runs the header search (year row, comment lines into Memo, header row), then fills data rows up
 * to the period's count; Finish sets DataRows and the year range. ConfirmTableRead asks about
 * short or cut tables, BuildSeries turns each cell into a 16-bit raw value placed by date using
 * the settings' A and B, and SaveTableSeries writes the file and reports the source.
 */
#include "editor/main/DateYearTable/DateTable.h"

#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/QuotedText.h"
#include "core/SourceReport.h"
#include "core/workbook/CellText.h"
#include "editor/main/DateYearTable/MatrixSolver.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>

namespace quillon {

// Shown by BuildSeries; Ignore stores the value missing and goes on, any other answer stops the
// build.
const char* const kMsgScaleOver =
    "変換データのスケールオーバー。\n-32768～32767の範囲になるように\n"
    "係数を設定し直しますか。\n欠測データにしてこのまま続ける場合は[無視]を押して下さい。";
// Asked at most once per BuildSeries call; Yes stops the build.
const char* const kMsgPrecision =
    "係数の設定が悪く、データ変換\n精度が１％以下となります。\n係数A,Bを設定し直しますか。";
const char* const kMsgTableSaved = "変換ファイルを保存しました。";
const char* const kMsgNoHeader = "表の見出し行が見つかりません。";

namespace {

// The buffer DataTrans splits each CSV line into; only its first m entries are kept as the line's
// fields.
constexpr std::size_t kMaxFields = 999;

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

// Drops every byte up to and including the space at both ends, so control characters go too; UTF-8
// bytes above 0x7F are kept.
std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

// Builds the table row by row from either source: the header search (year
// row, comment lines, header row), then the data rows.
class TableBuilder {
  public:
    // Resets the table and sizes it to the fixed columns plus one, with two rows (header and first
    // data row), until the header row is found; Memo starts with the source name.
    TableBuilder(TPeriod p, const std::string& FL, TDateTable& t) : p_(p), t_(t) {
        t_ = TDateTable{};
        t_.Period = p;
        t_.ColCount = FixedColsOf(p) + 1;
        t_.Cells.assign(2, std::vector<std::string>(static_cast<std::size_t>(t_.ColCount)));
        t_.Memo = "Original file:" + FL;
    }

    bool HeaderFound() const { return header_; }

    // One row of the header search; true when it was the header row.
    bool Search(const std::vector<std::string>& f, bool isHeader) {
        const std::size_t m = f.size();
        // A row whose second field is the year mark is the year row of tables other than OneDay:
        // from column 2 on it gives each column's year heading, widening the table to fit.
        if (p_ != TPeriod::OneDay && m >= 2 && f[1] == "年") {
            yearRow_ = true;
            Widen(static_cast<int>(m));
            for (std::size_t c = 2; c < m; ++c)
                t_.Cells[0][c] = f[c];
            return false;
        }
        if (isHeader) {
            header_ = true;
            // With a year row already seen, the header row supplies only the two fixed headings,
            // so the years above are kept. Finding the header sizes Cells to one header row plus
            // the period's rows, for example 37 for ten-day tables.
            if (p_ == TPeriod::OneDay || !yearRow_) {
                Widen(static_cast<int>(m));
                for (std::size_t c = 0; c < m; ++c)
                    t_.Cells[0][c] = f[c];
            } else {
                for (std::size_t c = 0; c < 2 && c < m; ++c)
                    t_.Cells[0][c] = f[c];
            }
            t_.Cells.resize(static_cast<std::size_t>(DataRowsOf(p_)) + 1,
                            std::vector<std::string>(static_cast<std::size_t>(t_.ColCount)));
            return true;
        }
        // Rows before the year row are comment lines: their non-blank fields go into Memo, each
        // after a semicolon; once the year row is seen, such rows are dropped.
        if (!yearRow_)
            for (const auto& field : f) {
                const std::string s = Trim(field);
                if (!s.empty()) t_.Memo += ";" + s;
            }
        return false;
    }

    // The next data row; false once every data row is filled.
    bool Data(std::vector<std::string> f, bool widen) {
        // row_ counts filled data rows; with 37 rows in Cells the 36th data row returns false, and
        // any later call fills nothing.
        if (row_ + 1 >= t_.RowCount()) return false;
        ++row_;
        // CSV rows may widen the table; sheet rows are cut to the current width by the resize
        // below.
        if (widen) Widen(static_cast<int>(f.size()));
        f.resize(static_cast<std::size_t>(t_.ColCount));
        // A blank first cell repeats the one above, so a month written on its first row holds for
        // the rows below; the first data row copies the header's cell.
        if (Trim(f[0]).empty()) f[0] = t_.Cells[static_cast<std::size_t>(row_ - 1)][0];
        t_.Cells[static_cast<std::size_t>(row_)] = std::move(f);
        return row_ + 1 < t_.RowCount();
    }
    int Filled() const { return row_; }

    void Finish() {
        t_.DataRows = row_;
        if (p_ == TPeriod::OneDay) {
            // OneDay tables take both years from Memo, which holds the source name and the comment
            // lines.
            t_.Yr1 = t_.Yr2 = YearFromText(t_.Memo);
            return;
        }
        // The year columns, in whatever order they stand.
        bool any = false;
        // Yr1 and Yr2 become the smallest and largest year headings; for example, columns 2001,
        // 1999, 2000 give 1999 and 2001. With no heading, both fall back to YearFromText of empty
        // text.
        for (int c = FixedColsOf(p_); c < t_.ColCount; ++c) {
            if (Trim(t_.Cell(c, 0)).empty()) continue;
            const int y = YearFromText(t_.Cell(c, 0));
            t_.Yr1 = any ? std::min(t_.Yr1, y) : y;
            t_.Yr2 = any ? std::max(t_.Yr2, y) : y;
            any = true;
        }
        if (!any) t_.Yr1 = t_.Yr2 = YearFromText(std::string());
    }

  private:
    void Widen(int m) {
        // Only grows, and every row, header included, is resized to keep all rows ColCount wide.
        if (m <= t_.ColCount) return;
        t_.ColCount = m;
        for (auto& r : t_.Cells)
            r.resize(static_cast<std::size_t>(m));
    }

    TPeriod p_;
    TDateTable& t_;
    bool yearRow_ = false;
    bool header_ = false;
    int row_ = 0;
};

bool CsvHeader(const std::string& line, const std::vector<std::string>& f) {
    // A CSV header names January anywhere in the line, with either kind of digit or in English, or
    // starts with a month field followed by a ten-day or day field.
    if (Contains(line, "1月") || Contains(line, "１月") || Contains(line, "Jan")) return true;
    return f.size() >= 2 && Contains(f[0], "月") && (Contains(f[1], "旬") || Contains(f[1], "日"));
}

// Stricter than the CSV test: OneDay needs a day heading first and January somewhere in the row;
// other periods need a month heading, then the ten-day or day heading that matches the period.
bool SheetHeader(TPeriod p, const std::vector<std::string>& f) {
    if (f.empty()) return false;
    if (p == TPeriod::OneDay) {
        std::string joined;
        for (const auto& s : f)
            joined += s;
        return Contains(f[0], "日") && (Contains(joined, "1月") || Contains(joined, "１月"));
    }
    if (f.size() < 2 || !Contains(f[0], "月")) return false;
    return Contains(f[1], p == TPeriod::TenDay ? "旬" : "日");
}

core::TDateTime DayOf(core::TDateTime t) {
    // Drops the time of day by encoding the date parts alone.
    const core::DateTimeParts d = core::DecodeDateTime(t);
    return core::EncodeDateTime(d.year, d.month, d.day);
}

bool ValidDate(int y, int m, int d) {
    // Also keeps DaysInMonth and EncodeDateTime from years outside 1 to 9999 and from days such as
    // 31 April.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= core::DaysInMonth(y, m);
}

int IntCell(const std::string& text) {
    return core::StrToInt(text); // raises ConversionError naming the text
}

int16_t RawOrMissing(long double v) {
    // Values that are not finite or fall outside the int16 range become ErrCode; for example,
    // 32767.4 rounds to 32767 and is kept, while 32767.6 rounds to 32768 and becomes missing.
    if (!std::isfinite(v) || std::fabs(v) >= 32768) return core::ErrCode;
    const int32_t r = core::RoundToInteger(v);
    return r < -32768 || r > 32767 ? core::ErrCode : static_cast<int16_t>(r);
}

} // namespace

int FixedColsOf(TPeriod p) {
    return p == TPeriod::OneDay ? 1 : 2;
}

// Data rows per table: 31 days, 36 ten-day periods, or 366 days, room for a leap year, for any
// other period.
int DataRowsOf(TPeriod p) {
    switch (p) {
    case TPeriod::OneDay:
        return 31;
    case TPeriod::TenDay:
        return 36;
    default:
        return 366;
    }
}

const char* CaptionOf(TPeriod p) {
    switch (p) {
    case TPeriod::OneDay:
        return "月別日別表データ";
    case TPeriod::TenDay:
        return "年別旬別表データ";
    default:
        return "年別月日別表データ";
    }
}

const std::string& TDateTable::Cell(int col, int row) const {
    static const std::string empty;
    // An out-of-range row or column, or a column past the end of a short row, yields the shared
    // empty string instead of throwing.
    if (row < 0 || row >= RowCount() || col < 0) return empty;
    const auto& r = Cells[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : empty;
}

// Takes up to four characters before the first year mark, so "Y2001年" gives 2001; without the mark
// the whole text is read, and text that is no number gives 2000.
int YearFromText(const std::string& text) {
    const std::size_t at = text.find("年");
    if (at == std::string::npos) return core::StrToIntDef(text, 2000);
    // Four characters back, not four bytes: the text is UTF-8.
    std::size_t from = at;
    for (int n = 0; n < 4 && from > 0; ++n) {
        --from;
        // Each step backs over UTF-8 continuation bytes (10xxxxxx) to the first byte of the
        // previous character.
        while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
            --from;
    }
    return core::StrToIntDef(text.substr(from, at - from), 2000);
}

bool ReadCSVTable(std::istream& in, const std::string& FL, TPeriod p, TDateTable& table,
                  core::ProgressSink& progress) {
    // The builder resets table before anything is read, so a false return leaves a reset table
    // with no header.
    TableBuilder b(p, FL, table);
    std::vector<std::string> s(kMaxFields);
    std::string raw;
    bool ended = true; // the line read had its line end, or is whole without it
    core::TextLineReader lines(in);
    auto next = [&](std::string& line, std::vector<std::string>& f) {
        if (!lines.Next(raw)) return false;
        // An over-long line is a format error naming the file and line, not a truncated row.
        if (lines.TooLong())
            throw core::FormatError(core::NamingFile(core::TooLongLineText(lines.LineNo()), FL));
        ended = !lines.LastDoubtful();
        // A pure-ASCII line is used as it is; any byte above 0x7F sends the whole line through the
        // CP932 to UTF-8 conversion.
        const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
        line = ascii ? raw : core::Cp932ToUtf8(raw);
        int m = 0;
        core::DataTrans(line, m, s);
        f.assign(s.begin(), s.begin() + m);
        return true;
    };
    std::string line, cut;
    std::vector<std::string> f;
    int64_t lineNo = 0;
    // Each line is offered to the header search until one is the header; if the input ends first,
    // the function returns false.
    while (next(line, f)) {
        ++lineNo;
        if (b.Search(f, CsvHeader(line, f))) break;
    }
    if (!b.HeaderFound()) return false;
    // Progress is the number of filled rows against the period's rows; for example, 18 of 36 shows
    // 50.
    const int rows = DataRowsOf(p);
    while (next(line, f)) {
        ++lineNo;
        // Only a line the reader flags as doubtful loses its last non-blank value; its line number
        // and printable text are kept for the report.
        if (!ended) {
            // The last line may have been cut while written: its last value
            // may be cut inside its digits, so it is stored missing and told.
            for (auto v = f.rbegin(); v != f.rend(); ++v)
                if (!Trim(*v).empty()) {
                    cut = core::PrintableUtf8(Trim(*v));
                    table.CutLine = lineNo;
                    v->clear();
                    break;
                }
        }
        const bool more = b.Data(f, true);
        progress.BarPosition(b.Filled() * 100 / rows);
        if (!more) break;
    }
    // Finish also runs when the input ends early, so DataRows shows how short the table is.
    b.Finish();
    table.CutValue = cut;
    return true;
}

bool ReadCSVTable(const std::string& FL, TPeriod p, TDateTable& table, core::ProgressSink& progress) {
    std::ifstream in(FL, std::ios::binary);
    // Opened in binary so the line reader sees the bytes, line ends included, as they stand.
    if (!in) throw core::FileError("ファイルを開けません。\n" + FL);
    return ReadCSVTable(in, FL, p, table, progress);
}

bool ReadSheetTable(const workbook::SheetData& sheet, const std::string& FL, TPeriod p, TDateTable& table) {
    TableBuilder b(p, FL, table);
    // Rows of the used range as texts, the stored cells taken in order. A
    // row reaches two cells past its last stored one (the two empty cells
    // that end a header row), not to the end of the used range: a sheet of
    // a few far-apart cells costs what its cells cost.
    std::size_t next = 0;
    // present is walked with one forward cursor, so rows must be asked for in ascending order,
    // with cells grouped by row; each call costs only that row's cells.
    auto rowTexts = [&](int r) {
        while (next < sheet.present.size() && sheet.present[next].r < r)
            ++next;
        int last = -1;
        for (std::size_t k = next; k < sheet.present.size() && sheet.present[k].r == r; ++k)
            last = std::max(last, sheet.present[k].c);
        // Width is two past the last stored column, capped at the sheet's column count; a row with
        // no cells gets two empty fields.
        std::vector<std::string> f(static_cast<std::size_t>(std::min(sheet.colCount, last + 3)));
        for (std::size_t k = next; k < sheet.present.size() && sheet.present[k].r == r; ++k) {
            const int c = sheet.present[k].c;
            if (c >= 0 && c < static_cast<int>(f.size()))
                f[static_cast<std::size_t>(c)] = workbook::VariantToText(sheet.present[k].value);
        }
        return f;
    };
    int r = 0;
    for (; r < sheet.rowCount; ++r) {
        std::vector<std::string> f = rowTexts(r);
        // In the header search a row ends before its first two empty cells in a row.
        for (std::size_t c = 0; c + 1 < f.size(); ++c)
            if (f[c].empty() && f[c + 1].empty()) {
                f.resize(c);
                break;
            }
        // The search row is cut at its first pair of empty cells, so notes far to the right of a
        // header do not widen the table.
        if (b.Search(f, SheetHeader(p, f))) break;
    }
    if (!b.HeaderFound()) return false;
    // Data rows start below the header and are passed uncut but without widening, so cells past
    // ColCount are dropped.
    for (++r; r < sheet.rowCount; ++r)
        if (!b.Data(rowTexts(r), false)) break;
    b.Finish();
    return true;
}

bool ConfirmTableRead(const TDateTable& table, const std::string& FL, core::Prompter& prompter) {
    const int rows = DataRowsOf(table.Period);
    // A table with fewer rows than its period holds is most often a file
    // cut short: the user decides before the missing days become missing
    // values.
    const bool short_ = table.DataRows < rows - (table.Period == TPeriod::YearDay ? 1 : 0);
    const std::string fewer = "表のデータが" + std::to_string(table.DataRows) + "行しかありません（" +
                              std::to_string(rows) + "行の表です）。";
    // A doubtful last value, stored missing, is told before anything is
    // asked (and with what the output holds).
    const std::string doubtful = table.CutValue.empty()
                                     ? std::string()
                                     : core::DoubtfulLastValueText(table.CutLine, table.CutValue) + "\n";
    // When the table is not short, a cut value is only told and the read goes on; when it is
    // short, the cut text heads the Yes/No question.
    if (!short_) {
        if (!doubtful.empty()) prompter.MessageDlg(doubtful + FL, core::MsgType::Warning, core::Buttons::Ok);
        return true;
    }
    const std::string question =
        doubtful + fewer + "\nファイルが途中で切れている可能性があります。このまま読み込みますか。\n" + FL;
    return prompter.MessageDlg(question, core::MsgType::Warning, core::Buttons::YesNo) == core::mrYes;
}

bool BuildSeries(const TDateTable& table, const TTableSeries& settings, core::SDFdata& out,
                 core::Prompter& prompter, const std::function<void(int col, int row)>& select) {
    const TPeriod p = table.Period;
    const bool predict = p == TPeriod::TenDay && settings.Predict;
    const int nch = predict ? 2 : 1;
    // step is the sampling interval in days; NS counts samples from start to last time inclusive,
    // so 10 days at a one-day step give 11.
    const long double step = static_cast<long double>(settings.DT) * core::TimeUnitAt(settings.DTUnit).days;
    if (!(step > 0)) throw core::RangeError("記録時間間隔が正しくありません。");
    const long double span = (static_cast<long double>(settings.LastTime) - settings.StartTime) / step;
    // A negative, NaN or over-a-billion span is refused before any memory is reserved.
    if (!(span >= 0) || span > 1e9)
        throw core::RangeError("開始時刻と最終時刻の間のデータ数が正しくありません。");
    const int32_t NS = core::RoundToInteger(span) + 1;

    out.Comment = settings.Comment;
    out.StartTime = settings.StartTime;
    out.Nch = static_cast<int16_t>(nch);
    out.Nch2 = 0;
    out.DT = settings.DT;
    out.SampInterUnit = static_cast<uint8_t>(settings.DTUnit);
    out.BurstInterUnit = 8;
    out.BurstInterval = 1;
    out.Iteration = 1;
    out.NS = NS;
    for (int c = 0; c < nch; ++c) {
        out.A[c] = static_cast<float>(settings.A);
        out.B[c] = static_cast<float>(settings.B);
        out.ChScale[c] = settings.Unit;
        out.ChItem[c] = settings.Item;
    }
    if (p == TPeriod::TenDay) {
        out.ChItem[0] += "_旬平均";
        // Ten-day tables mark channel 0 as the ten-day mean and name channel 1 for the daily
        // prediction.
        out.ChItem[1] = settings.Item + "_日予測";
    }
    out.ReserveMemArea();
    // Every sample starts missing; only dates the table covers are filled.
    for (int c = 0; c < nch; ++c)
        std::fill(out.DataInt[c].begin(), out.DataInt[c].end(), core::ErrCode);

    // Positions count whole calendar days from the start's date, so the time
    // of day of the observations never moves a value to the day before.
    const core::TDateTime startDay = DayOf(settings.StartTime);
    // Maps a date to its sample index, or to nothing when it falls outside the series; with a
    // one-day step, 5 days after the start day is index 5.
    auto position = [&](core::TDateTime day) -> std::optional<int64_t> {
        const long double x = (static_cast<long double>(day) - startDay) / step;
        if (!(std::fabs(x) < 2e9)) return std::nullopt;
        const int64_t n = core::RoundToInteger(x);
        if (n < 0 || n >= NS) return std::nullopt;
        return n;
    };

    struct Period {
        uint16_t days;
        int16_t w;
    };
    std::map<int, std::vector<Period>> byColumn;
    std::vector<int16_t>& ch0 = out.DataInt[0];
    bool askPrecision = true;
    const int fixed = FixedColsOf(p);
    for (int c = fixed; c < table.ColCount; ++c) {
        // For OneDay tables the year is Yr1 from Memo and the column number is the month.
        int year = table.Yr1;
        if (p != TPeriod::OneDay) {
            // A column without a year in its header holds no data (a trailing separator).
            if (Trim(table.Cell(c, 0)).empty()) continue;
            year = YearFromText(table.Cell(c, 0));
        }
        for (int r = 1; r < table.RowCount(); ++r) {
            int month = 0, day = 0, days = 1;
            if (p == TPeriod::OneDay) {
                // Column c is month c and row r is day r, so days such as 31 February fail
                // ValidDate below.
                month = c;
                day = r;
            } else {
                const std::string mText = Trim(table.Cell(0, r)), dText = Trim(table.Cell(1, r));
                if (mText.empty() && dText.empty()) continue; // a row the table did not fill
                // IntCell throws ConversionError on a month that is no number, which ends the
                // whole build.
                month = IntCell(mText);
                if (month < 1 || month > 12) continue;
                if (p == TPeriod::YearDay) {
                    day = IntCell(dText);
                } else if (Contains(dText, "上")) {
                    day = 10;
                    days = 10;
                } else if (Contains(dText, "中")) {
                    day = 20;
                    days = 10;
                } else if (Contains(dText, "下")) {
                    // Checked first so DaysInMonth only sees a valid year and month.
                    if (!ValidDate(year, month, 1)) continue;
                    day = core::DaysInMonth(year, month);
                    days = day - 20;
                } else {
                    continue;
                }
            }
            if (!ValidDate(year, month, day)) continue;
            const std::optional<int64_t> n = position(core::EncodeDateTime(year, month, day));
            if (!n) continue;

            int16_t w = core::ErrCode;
            long double x = 0;
            // Text that is no number stays missing; a number becomes u = (x - B) / A, so x 12.5, B
            // 0.5 and A 0.01 give 1200.
            if (core::TryStrToFloat(table.Cell(c, r), x)) {
                const long double u =
                    (x - static_cast<long double>(settings.B)) / static_cast<long double>(settings.A);
                w = RawOrMissing(u);
                if (std::fabs(u) >= 32767) {
                    if (select) select(c, r);
                    if (prompter.MessageDlg(kMsgScaleOver, core::MsgType::Warning,
                                            core::Buttons::YesIgnore) != core::mrIgnore)
                        return false;
                    w = core::ErrCode;
                } else if (askPrecision && w != core::ErrCode && std::fabs(u) > 1e-6 &&
                           std::fabs((u - w) / u) > 0.01) {
                    if (select) select(c, r);
                    if (prompter.MessageDlg(kMsgPrecision, core::MsgType::Confirmation,
                                            core::Buttons::YesNo) == core::mrYes)
                        return false;
                    askPrecision = false;
                }
            }
            // Other periods fill one sample; a ten-day value fills its whole period backwards from
            // its last day, skipping days before the start.
            if (p != TPeriod::TenDay) {
                ch0[static_cast<std::size_t>(*n)] = w;
                continue;
            }
            for (int k = 0; k < days; ++k)
                if (*n - k >= 0) ch0[static_cast<std::size_t>(*n - k)] = w;
            // For prediction each column keeps its periods in row order, with their lengths and
            // raw means.
            if (predict) byColumn[c].push_back({static_cast<uint16_t>(days), w});
        }
    }

    if (predict) {
        std::vector<int16_t>& ch1 = out.DataInt[1];
        // Each year column is fitted alone; when PredictDailyValues returns false, that column's
        // channel 1 stays missing.
        for (const auto& [c, periods] : byColumn) {
            std::vector<uint16_t> days;
            std::vector<double> means;
            for (const Period& q : periods) {
                days.push_back(q.days);
                means.push_back(q.w);
            }
            std::vector<double> daily;
            const auto tell = [&](const std::string& text) {
                prompter.MessageDlg(text, core::MsgType::Information, core::Buttons::Ok);
            };
            if (!PredictDailyValues(static_cast<int>(periods.size()), days, means, daily, tell)) continue;
            // Each year's predictions from its own 1 January.
            const core::TDateTime jan1 = core::EncodeDateTime(YearFromText(table.Cell(c, 0)), 1, 1);
            for (std::size_t t = 0; t < daily.size(); ++t)
                if (const auto n = position(jan1 + static_cast<double>(t)))
                    ch1[static_cast<std::size_t>(*n)] = RawOrMissing(daily[t]);
        }
    }
    return true;
}

bool SaveTableSeries(const TDateTable& table, const std::string& source, core::SDFdata& sdf,
                     core::Prompter& prompter) {
    // The output goes next to the source, with the .sdf extension.
    sdf.EditFileName = core::ChangeFileExt(source, ".sdf");
    // A header without its burst is no file: the output appears whole or not at all.
    core::SaveSession save(sdf);
    if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) return false;
    // Commit is reached only after both the header and the data are written.
    if (!sdf.WriteBlockData(0)) return false;
    core::SourceReport report;
    report.Source = source;
    report.CutValue = table.CutValue;
    report.CutValueAlone = true; // the cut line's other cells are kept
    report.CutLine = table.CutLine;
    report.Output = sdf.SaveFileName;
    save.Commit();
    // The report is read back after the commit and then shown with the saved message.
    report.ReadBack();
    core::TellSourceReport(prompter, report,
                           std::string(kMsgTableSaved) + "\n" + core::SourceOutputText(report));
    return true;
}

} // namespace quillon
