#include "core/tables/CsvTimeReaders.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace tables {

const char* const kMsgUnequalSteps = "計測時間間隔が等しくありません。\n終了します。";
const char* const kMsgBadResolution = "分解能のデータが異常です。\nチェックしてください。";
const char* const kMsgNoTimeCode = "時刻のコードが第1列に見つかりませんでした。";
const char* const kMsgSaved = "変換したファイルを保存しました。";
const char* const kMsgNotTimeCsv = "このファイルは時刻付カンマ切り形式ではありません。";

namespace {

// Lines of a text file without their line ends (core::TextLineReader).
class LineReader {
  public:
    explicit LineReader(const std::string& path) : in_(path, std::ios::binary), lines_(in_) {}
    bool IsOpen() const { return static_cast<bool>(in_); }
    bool Next(std::string& line) { return lines_.Next(line); }
    bool TooLong() const { return lines_.TooLong(); }
    int LineNo() const { return static_cast<int>(lines_.LineNo()); }
    // The line read is the file's last, has no line end and cannot be
    // vouched for (core::LastLineDoubtful). Its last value (quoted), empty
    // for any other line. Only commas end values: a time "2021/03/01
    // 00:01:3" cut inside is quoted whole.
    std::string CutLastValue(const std::string& line) const {
        return lines_.LastDoubtful() ? core::PrintableCp932(core::CutLineValue(line, ",")) : std::string();
    }

  private:
    std::ifstream in_;
    core::TextLineReader lines_;
};

void Split(const std::string& cp932, int& m, std::vector<std::string>& s) {
    core::DataTrans(cp932, m, s);
}

// A line whose first field is a time stamp is a data row, whatever follows.
bool StartsWithTimeStamp(const std::string& line) {
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    try {
        Split(line, m, s);
    } catch (const core::Error&) {
        return false;
    }
    if (m < 1) return false;
    core::TDateTime t = 0;
    return ClassifyTimeText(s[0]) != kStampNone || core::TryStrToDateTime(s[0], t);
}

// The three heading lines (items, units, scales) as they stand: a line that
// is missing or begins with a time stamp is no heading line.
struct Headings {
    std::string lines[3];
    int count = 0;       // heading lines present before the first data row
    bool scales = false; // line 3 is a list of numbers after its first field
    int scaleFields = 0;
};

Headings ReadHeadings(const std::string& FL) {
    Headings h;
    LineReader in(FL);
    if (!in.IsOpen()) throw core::FileError("ファイルを開けません：" + FL);
    while (h.count < 3 && in.Next(h.lines[h.count]) && !StartsWithTimeStamp(h.lines[h.count]))
        ++h.count;
    if (h.count < 3) return h;
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    try {
        Split(h.lines[2], m, s);
    } catch (const core::Error&) {
        return h;
    }
    h.scaleFields = m;
    long double x = 0;
    h.scales = true;
    for (int j = 1; j < m; ++j)
        if (!CellNumber(s[static_cast<std::size_t>(j)], x)) h.scales = false;
    return h;
}

const char* const kHeadingNames[3] = {"項目名", "単位", "分解能"};

} // namespace

std::string MissingHeadingMessage(int line, const std::string& FL) {
    const int k = std::clamp(line, 1, 3);
    return std::to_string(k) + "行目に" + kHeadingNames[k - 1] +
           "の行がありません（時刻で始まる行はデータ行です）。\n" + FL;
}

bool CheckTimeCsvHeadings(const std::string& FL, core::Prompter& prompter) {
    if (!core::FileExists(FL)) return false;
    const Headings h = ReadHeadings(FL);
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    std::string problem;
    auto firstField = [&](int k, const char* expected) {
        try {
            Split(h.lines[k], m, s);
        } catch (const core::Error&) {
            return false;
        }
        return m >= 1 && s[0] == expected;
    };
    if (h.count < 1 || !firstField(0, "Time") || h.count < 2 || !firstField(1, ""))
        problem = std::string(kMsgNotTimeCsv) + "\n" + FL;
    else if (h.count < 3)
        problem = MissingHeadingMessage(3, FL);
    else if (!h.scales || h.scaleFields <= 1)
        problem = std::string(kMsgBadResolution) + "\n" + FL;
    if (problem.empty()) return true;
    prompter.MessageDlg(problem, core::MsgType::Error, core::Buttons::Ok);
    return false;
}

namespace {

// What the first pass over the data rows finds: their count and field
// count, the first stamp, the equal step between stamps (days) and the
// range of each channel's values.
struct TimeCsvRows {
    int32_t rows = 0;
    int fields = 0;
    long double step = -1;
    core::TDateTime t0 = 0;
    std::vector<long double> lo, hi;
    // The last row, no line end after it, whose last value may have been
    // cut while written: that value is stored missing (0: none). Its text.
    int doubtfulLine = 0;
    std::string doubtfulValue;
    bool doubtfulLeftOut = false; // the row left out
    bool doubtfulTime = false;    // ... cut inside its time
    // Values that are no number ("abc", "1e999"), stored missing: how many,
    // the first one's line and text (quoted).
    int64_t notNumbers = 0;
    int notNumberLine = 0;
    std::string notNumberValue;
};

// The first pass over the data rows of `in` (after the headings): equal
// steps, field counts, the range of each channel. False where nothing is
// to be converted (Err says why where the file's layout is the cause).
bool ScanTimeCsvRows(LineReader& in, const std::string& FL, core::Prompter& prompter, TimeCsvRows& r,
                     uint8_t& Err) {
    auto& [rows, m0, step, t0, lo, hi, doubtfulLine, doubtfulValue, doubtfulLeftOut, doubtfulTime, notNumbers,
           notNumberLine, notNumberValue] = r;
    core::TDateTime prev = 0;
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    std::string line, mark;
    try {
        while (in.Next(line)) {
            if (in.TooLong()) {
                prompter.MessageDlg(core::NamingFile(core::TooLongLineText(in.LineNo()), FL),
                                    core::MsgType::Error, core::Buttons::Ok);
                Err = kCsvStructure;
                return false;
            }
            Split(line, m, s);
            if (const std::string cut = in.CutLastValue(line); !cut.empty()) {
                // Its last number may be cut inside its digits: stored
                // missing, the rest of the row kept, the values it lacks
                // missing too; cut inside its time, the row has no place.
                doubtfulLine = in.LineNo();
                doubtfulValue = cut;
                doubtfulTime = m == 1;
                doubtfulLeftOut = m < 2 || (rows > 0 && m > m0);
                if (doubtfulLeftOut) break;
                for (; rows > 0 && m < m0; ++m)
                    s[static_cast<std::size_t>(m)].clear();
                s[static_cast<std::size_t>(m - 1)].clear();
            }
            if (rows == 0) {
                m0 = m;
                lo.assign(static_cast<std::size_t>(std::max(m0 - 1, 0)),
                          std::numeric_limits<long double>::max());
                hi.assign(lo.size(), std::numeric_limits<long double>::lowest());
            } else if (m != m0) {
                prompter.MessageDlg(core::NamingFile("項目数が異なるため，読込みを終了します。", FL),
                                    core::MsgType::Error, core::Buttons::Ok);
                Err = kCsvStructure;
                break;
            }
            core::TDateTime t = prev;
            mark.clear();
            if (!core::TryStrToDateTime(s[0], t)) {
                t = prev;
                mark = "時刻記述エラー";
            }
            if (rows == 0) {
                t0 = t;
            } else {
                const long double d = static_cast<long double>(t) - prev;
                if (step <= 0) {
                    // Equal or falling first stamps give no interval at all.
                    if (d <= 0) {
                        prompter.MessageDlg(core::NamingFile(kMsgUnequalSteps, FL), core::MsgType::Error,
                                            core::Buttons::Ok);
                        Err = kCsvStructure;
                        break;
                    }
                    step = d;
                } else if (std::fabs(d / step - 1) > 1e-4L) {
                    prompter.MessageDlg(core::NamingFile(kMsgUnequalSteps, FL), core::MsgType::Error,
                                        core::Buttons::Ok);
                    Err = kCsvStructure;
                    break;
                }
            }
            prev = t;
            for (int j = 1; j < m; ++j) {
                long double v = 0;
                const std::string& cell = s[static_cast<std::size_t>(j)];
                if (!CellNumber(cell, v)) {
                    // A blank cell is a missing value; anything else is told.
                    if (!core::IsBlankText(cell) && notNumbers++ == 0) {
                        notNumberLine = in.LineNo();
                        notNumberValue = core::PrintableCp932(cell);
                    }
                    continue;
                }
                if (v >= core::MissingValueLimit) continue;
                const auto k = static_cast<std::size_t>(j - 1);
                lo[k] = std::min(lo[k], v);
                hi[k] = std::max(hi[k], v);
            }
            ++rows;
        }
    } catch (const core::Error&) {
        if (rows == 0) {
            Err = kCsvStructure;
            return false;
        }
        Err = kCsvRowError;
        const int ans = prompter.MessageDlg(std::to_string(rows + 4) + "行目のデータが異常です。\n" + mark +
                                                "\n読み込みを終了し，処理を行いますか。\n" + FL,
                                            core::MsgType::Error, core::Buttons::YesNo);
        if (ans != core::mrYes) return false;
    }
    if (Err == kCsvStructure) return false;
    if (rows == 0 || step <= 0) {
        if (rows == 1)
            prompter.MessageDlg(core::NamingFile("データが1行しかないため，時間間隔が分かりません。", FL),
                                core::MsgType::Error, core::Buttons::Ok);
        else if (rows == 0)
            prompter.MessageDlg("見出しの行の後にデータの行がありません。\n" + FL, core::MsgType::Error,
                                core::Buttons::Ok);
        Err = kCsvStructure;
        return false;
    }
    return true;
}

// What is said of the values that are no number, stored missing.
std::string NotNumbersText(const TimeCsvRows& r) {
    std::string t = std::to_string(r.notNumberLine) + "行目の値「" + r.notNumberValue +
                    "」は数値ではないため、欠測としました。";
    if (r.notNumbers > 1)
        t += "数値でない値はほかに" + std::to_string(r.notNumbers - 1) + "個あり、いずれも欠測としました。";
    return t;
}

// The header of the one burst the rows make.
void SetTimeCsvHeader(const TimeCsvRows& r, core::SDFdata& sdf) {
    sdf.NS = r.rows;
    sdf.Nch = static_cast<int16_t>(r.fields - 1);
    sdf.Nch2 = 0;
    int32_t dt = 0;
    uint8_t unit = 2;
    core::DaysToInterval(static_cast<double>(r.step), dt, unit);
    sdf.DT = dt;
    sdf.SampInterUnit = unit;
    sdf.DisplayUnit = unit;
    sdf.TimeScale = core::TimeUnitAt(unit).item;
    sdf.StartTime = r.t0;
    sdf.Iteration = 1;
    sdf.BurstInterval = 0;
    sdf.Comment.clear();
}

// The channels' names, units and scales from the three heading lines of
// `again`; false, told, where a scale is missing, no number, 0 or beyond
// a float.
bool ReadChannelHeadings(LineReader& again, const std::string& FL, core::Prompter& prompter,
                         core::SDFdata& sdf) {
    std::vector<std::string> items(kMaxColumns), units(kMaxColumns), scalesText(kMaxColumns);
    int mi = 0, mu = 0, ma = 0;
    std::string line;
    again.Next(line);
    Split(line, mi, items);
    again.Next(line);
    Split(line, mu, units);
    again.Next(line);
    Split(line, ma, scalesText);
    for (int k = 0; k < sdf.Nch; ++k) {
        const auto i = static_cast<std::size_t>(k);
        sdf.ChItem[i] = k + 1 < mi ? core::Cp932ToUtf8(items[i + 1]) : std::string();
        sdf.ChScale[i] = k + 1 < mu ? core::Cp932ToUtf8(units[i + 1]) : std::string();
        long double a = 0;
        if (k + 1 >= ma || !CellNumber(scalesText[i + 1], a) || a == 0 ||
            !(std::fabs(a) < std::numeric_limits<float>::max())) {
            prompter.MessageDlg(core::NamingFile(kMsgBadResolution, FL), core::MsgType::Error,
                                core::Buttons::Ok);
            return false;
        }
        sdf.A[i] = static_cast<float>(a);
    }
    return true;
}

// Offsets: centred on 0 when the values do not fit as they are; false,
// told, where a channel's range does not fit its scale at all.
bool CentreOffsets(const TimeCsvRows& r, const std::string& FL, core::Prompter& prompter,
                   core::SDFdata& sdf) {
    for (int k = 0; k < sdf.Nch; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const long double a = sdf.A[i];
        sdf.B[i] = 0;
        if (r.lo[i] > r.hi[i]) continue; // every value missing
        if (std::fabs((r.hi[i] - r.lo[i]) / a) > 65535) {
            prompter.MessageDlg(
                sdf.ChItem[i] + "のデータが表示できる範囲を超えました。\n分解能をチェックしてください。\n" +
                    FL,
                core::MsgType::Error, core::Buttons::Ok);
            return false;
        }
        if (r.hi[i] / a > 32767 || r.lo[i] / a < -32768) sdf.B[i] = ClampToFloat((r.hi[i] + r.lo[i]) / 2);
    }
    return true;
}

// Notes in `r` the end of the last row, line `line`, no line end after it:
// its last value `value` (quoted) doubtful, stored missing with the rest of
// the row kept (`alone`) or the row left out; cut inside its time
// (`timeCut`, `value` the time as it stands) the row has no place and is
// told so, the time never called a value. Gives what is told before the
// conversion, naming FL; the report's own words are those of its end.
std::string NoteDoubtfulEnd(core::SourceReport& r, const std::string& value, int line, bool alone,
                            bool timeCut, const std::string& FL) {
    r.CutLine = line;
    if (!timeCut) {
        r.CutValue = value;
        r.CutValueAlone = alone;
        return core::CutValueText(r) + "\n" + FL;
    }
    const std::string at = "時刻が「" + value + "」で";
    r.CutNote = core::UnplacedLastLineText(at, false, line, true);
    return core::UnplacedLastLineText(at, false, line, false) + "\n" + FL;
}

// The samples from the data rows of `again`: missing where a field is no
// number or does not fit its channel.
void ReadTimeCsvSamples(LineReader& again, core::SDFdata& sdf) {
    sdf.ReserveMemArea();
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    std::string line;
    for (int k = 0; k < sdf.Nch; ++k)
        std::fill(sdf.DataInt[static_cast<std::size_t>(k)].begin(),
                  sdf.DataInt[static_cast<std::size_t>(k)].end(), core::ErrCode);
    for (int32_t r = 0; r < sdf.NS && again.Next(line); ++r) {
        try {
            Split(line, m, s);
        } catch (const core::Error&) {
            continue;
        }
        // A doubtful last value is missing.
        if (m > 1 && !again.CutLastValue(line).empty()) s[static_cast<std::size_t>(m - 1)].clear();
        for (int k = 0; k < sdf.Nch && k + 1 < m; ++k) {
            const auto i = static_cast<std::size_t>(k);
            long double v = 0;
            if (!CellNumber(s[i + 1], v)) continue;
            const long double x = (v - sdf.B[i]) / static_cast<long double>(sdf.A[i]);
            if (!(x > -32768.5L && x < 32767.5L)) continue;
            const int32_t raw = core::RoundToInteger(x);
            if (raw >= -32768 && raw <= 32767)
                sdf.DataInt[i][static_cast<std::size_t>(r)] = static_cast<int16_t>(raw);
        }
    }
}

// Reads FL into sdf (header and the one burst in DataInt). With
// oneFieldScales a third line of a single field is taken as a scale line
// whose scales are missing, and a field that is no number ends the reading.
// A last value that may have been cut while written goes into `found` (its
// source fields), for the end message.
bool LoadTimeCsv(const std::string& FL, uint8_t& Err, core::SDFdata& sdf, core::Prompter& prompter,
                 bool oneFieldScales, core::SourceReport& found, bool doubtfulTold = false) {
    Err = kCsvOk;
    if (!core::FileExists(FL)) return false;
    // Heading lines are taken only when they are heading lines: a file
    // of time-stamped rows alone is not this layout.
    const Headings h = ReadHeadings(FL);
    if (oneFieldScales && h.count == 3 && h.scales && h.scaleFields <= 1) {
        prompter.MessageDlg(core::NamingFile(kMsgBadResolution, FL), core::MsgType::Error, core::Buttons::Ok);
        Err = kCsvNoHeader;
        return false;
    }
    if (h.count < 3 || !h.scales || h.scaleFields <= 1) {
        Err = kCsvNoHeader;
        return false;
    }
    LineReader in(FL);
    if (!in.IsOpen()) throw core::FileError("ファイルを開けません：" + FL);
    std::string line;
    for (int k = 0; k < 3; ++k)
        in.Next(line);
    TimeCsvRows rows;
    if (!ScanTimeCsvRows(in, FL, prompter, rows, Err)) return false;
    SetTimeCsvHeader(rows, sdf);
    LineReader again(FL);
    if (!ReadChannelHeadings(again, FL, prompter, sdf)) return false;
    if (!CentreOffsets(rows, FL, prompter, sdf)) return false;
    ReadTimeCsvSamples(again, sdf);
    if (rows.notNumbers > 0)
        prompter.MessageDlg(NotNumbersText(rows) + "\n" + FL, core::MsgType::Warning, core::Buttons::Ok);
    if (rows.doubtfulLine > 0) {
        found.Source = FL;
        const std::string ahead = NoteDoubtfulEnd(found, rows.doubtfulValue, rows.doubtfulLine,
                                                  !rows.doubtfulLeftOut, rows.doubtfulTime, FL);
        // Told before anything is asked (unless it was told already).
        if (!doubtfulTold) prompter.MessageDlg(ahead, core::MsgType::Warning, core::Buttons::Ok);
    }
    return true;
}

// The header dialog on outName, then the one burst; `written` gets what
// was put in place.
bool WriteTimeCsv(const std::string& outName, core::SDFdata& sdf, core::SourceReport& written) {
    sdf.EditFileName = outName;
    core::SaveSession save(sdf);
    if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) return false;
    if (!sdf.WriteBlockData(0)) throw core::FileError(core::WriteFailureText(sdf.SaveFileName, 0));
    written.Output = sdf.SaveFileName;
    save.Commit();
    written.ReadBack();
    return true;
}

} // namespace

bool ReadCSVWithTime(const std::string& FL, uint8_t& Err, core::SDFdata& sdf, core::Prompter& prompter) {
    core::SourceReport written;
    written.Source = FL;
    if (!LoadTimeCsv(FL, Err, sdf, prompter, false, written)) return false;
    if (!WriteTimeCsv(core::ChangeFileExt(FL, ".sdf"), sdf, written)) return false;
    // A value stored missing is told again with the output, never under
    // words of success.
    if (written.SourceCut())
        prompter.MessageDlg(core::SourceReportText(written), core::MsgType::Warning, core::Buttons::Ok);
    else
        prompter.MessageDlg(core::WholeOutputText(kMsgSaved, written), core::OutputMsgType(written),
                            core::Buttons::Ok);
    return true;
}

bool ReadTimeCsvChecked(const std::string& csvFL, const std::string& sdfFL, core::SDFdata& sdf,
                        core::Prompter& prompter, core::SourceReport* written, bool doubtfulTold) {
    if (!CheckTimeCsvHeadings(csvFL, prompter)) return false;
    uint8_t err = kCsvOk;
    core::SourceReport report; // the caller tells what was written
    core::SourceReport& found = written ? *written : report;
    if (!LoadTimeCsv(csvFL, err, sdf, prompter, true, found, doubtfulTold)) return false;
    sdf.EditFileName = sdfFL;
    if (sdfFL.empty()) return true;
    return WriteTimeCsv(sdfFL, sdf, found);
}

std::string TimeCsvDoubtfulEndText(const std::string& FL) {
    LineReader in(FL);
    if (!in.IsOpen()) throw core::FileError("ファイルを開けません：" + FL);
    std::string line;
    for (int k = 0; k < 3 && in.Next(line); ++k) {
    }
    std::vector<std::string> s(kMaxColumns);
    int m = 0, m0 = 0;
    std::string cut;
    int cutLine = 0;
    while (in.Next(line)) {
        try {
            Split(line, m, s);
        } catch (const core::Error&) {
            m = 0;
        }
        if (m0 == 0) m0 = m;
        cut = in.CutLastValue(line);
        cutLine = in.LineNo();
    }
    if (cut.empty()) return {};
    // As the reading takes it: kept but for that value, or left out when cut
    // inside its time.
    core::SourceReport told;
    return NoteDoubtfulEnd(told, cut, cutLine, m >= 2 && m <= std::max(m0, 2), m == 1, FL);
}

bool FindAnyTimeLayout(const std::string& FL, TAnyTimeLayout& out, core::Prompter& prompter) {
    out = TAnyTimeLayout();
    if (!core::FileExists(FL)) return false;
    LineReader in(FL);
    if (!in.IsOpen()) throw core::FileError("ファイルを開けません：" + FL);
    std::vector<std::string> s(kMaxColumns);
    int m = 0;
    std::string line, nameLine;
    std::vector<std::string> header;
    bool found = false;
    while (in.Next(line)) {
        Split(line, m, s);
        if (m >= 2) {
            const uint16_t k0 = ClassifyTimeText(s[0]);
            const uint16_t k1 = ClassifyTimeText(s[1]);
            if ((k0 == kStampDateTimeSec || k0 == kStampDateTimeMin) && k1 == kStampNone) {
                out.Coldate = 0;
                out.Coltime = 0;
            } else if ((k1 == kStampTimeSec || k1 == kStampTimeMin) && k0 == kStampDate) {
                out.Coldate = 0;
                out.Coltime = 1;
            }
        }
        if (out.Coldate >= 0) {
            found = true;
            break;
        }
        header.push_back(line);
        nameLine = line;
    }
    if (!found) {
        prompter.MessageDlg(core::NamingFile(kMsgNoTimeCode, FL), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    const bool twoColumns = out.Coltime == 1;
    out.Nch = m - (twoColumns ? 2 : 1);
    out.headerLines = static_cast<int>(header.size());
    auto timeOf = [&](int mm) {
        if (twoColumns && mm < 2)
            throw core::ConversionError(core::NamingFile("時刻の列がないデータ行があります。", FL));
        return ParseDateTimeSeconds(twoColumns ? s[0] + " " + s[1] : s[0]);
    };
    const core::TDateTime t0 = timeOf(m);
    if (!in.Next(line)) throw core::ConversionError("データが1行しかありません：" + FL);
    Split(line, m, s);
    out.dt_days = timeOf(m) - t0;
    if (!(out.dt_days > 0)) {
        prompter.MessageDlg(core::NamingFile(kMsgUnequalSteps, FL), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    bool more = false;
    core::TDateTime t = t0;
    for (int32_t j = 2;; ++j) {
        if (!in.Next(line)) break;
        Split(line, m, s);
        t = timeOf(m);
        if (std::fabs(j - (t - t0) / out.dt_days) < 0.001) continue;
        out.NS = j;
        more = true;
        break;
    }
    if (!more) {
        out.burst = false;
        out.bst = out.NS * out.dt_days;
    } else {
        out.burst = true;
        out.bst = t - t0;
    }
    out.startTime = core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t0);
    auto toUnit = [](double days, int32_t& value, uint8_t& unit) {
        const long double ms = static_cast<long double>(days) * 86400.0L * 1000.0L;
        value = core::RoundToInteger(std::clamp(ms, -2147483648.0L, 2147483647.0L));
        unit = 1;
        core::NormaliseMsInterval(value, unit);
    };
    toUnit(out.dt_days, out.samplingValue, out.samplingUnit);
    toUnit(out.bst, out.burstValue, out.burstUnit);

    // Channel names from the last heading line: "Item(unit)" or "Item".
    const std::size_t first = twoColumns ? 2 : 1;
    if (!header.empty()) {
        Split(nameLine, m, s);
        if (static_cast<int>(first) < m && !s[first].empty()) {
            out.haveNames = true;
            for (std::size_t f = first; f < static_cast<std::size_t>(m); ++f) {
                const std::string field = core::Cp932ToUtf8(s[f]);
                const std::size_t open = field.find('('), close = field.find(')');
                if (open != std::string::npos && close != std::string::npos) {
                    out.items.push_back(field.substr(0, open));
                    out.units.push_back(close > open ? field.substr(open + 1, close - open - 1)
                                                     : std::string());
                } else {
                    out.items.push_back(field);
                    out.units.emplace_back();
                }
            }
        }
    }
    for (int l = 0; l + 2 < out.headerLines; ++l)
        out.memo.push_back(core::Cp932ToUtf8(header[static_cast<std::size_t>(l)]));
    return true;
}

void ApplyAnyTimeLayout(const TAnyTimeLayout& layout, TTableImporter& importer, TTableDialog& dialog) {
    importer.isTimeCode = true;
    importer.Coldate = layout.Coldate;
    importer.Coltime = layout.Coltime;
    importer.Nch = layout.Nch;
    importer.dt_days = layout.dt_days;
    importer.bst = layout.bst;
    importer.NS = layout.NS;
    importer.isItem[0] = false;
    if (layout.Coltime == 1) importer.isItem[1] = false;
    dialog.startFromFile = false;
    dialog.startTime = layout.startTime;
    dialog.samplingInterval = std::to_string(layout.samplingValue);
    dialog.samplingUnit = layout.samplingUnit;
    dialog.burstInterval = std::to_string(layout.burstValue);
    dialog.burstUnit = layout.burstUnit;
    dialog.burst = layout.burst;
    dialog.samplesPerBurst = std::to_string(layout.NS);
    importer.SkipRow = layout.headerLines;
    importer.StepRow = 1;
    importer.LastRow = -1;
    dialog.skip = std::to_string(layout.headerLines);
    dialog.step = "1";
    dialog.last = "-1";
    for (std::size_t k = 0; k < layout.items.size() && k < importer.ChItem.size(); ++k) {
        importer.ChItem[k] = layout.items[k];
        importer.ChScale[k] = layout.units[k];
    }
    dialog.memo = layout.memo;
    importer.FileType = ftCSV;
}

} // namespace tables
