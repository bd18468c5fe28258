/*
 * Holds the shared station, compass and weather tables, a Japanese date parser, a blank-separated
 * field splitter and the detail helpers the converters share. A converter fills RawColumns through
 * Set, which grows every channel and leaves unwritten positions missing. StoreChannels then copies
 * the columns into the data object, padding any series longer than the columns with missing
 * values, and FinishOneBurst sets the one-burst header. ToRaw and ScaledRaw end the file with a
 * message when a sample does not fit 16 bits. The Tell functions record what a cut last line
 * lacked in ctx.Found and show a warning with the progress window hidden.
 */
#include "editor/main/ServiceData/ServiceCommon.h"

#include "core/Blanks.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"

#include <algorithm>

namespace servicedata {

// Entry i lies at i × 22.5 degrees, so entry 4 is E at 90 and entry 12 is W at 270.
const std::array<TAngle, 16> CompassPoints{{{"N", 0},
                                            {"NNE", 22.5f},
                                            {"NE", 45},
                                            {"ENE", 67.5f},
                                            {"E", 90},
                                            {"ESE", 112.5f},
                                            {"SE", 135},
                                            {"SSE", 157.5f},
                                            {"S", 180},
                                            {"SSW", 202.5f},
                                            {"SW", 225},
                                            {"WSW", 247.5f},
                                            {"W", 270},
                                            {"WNW", 292.5f},
                                            {"NW", 315},
                                            {"NNW", 337.5f}}};

const std::array<TStn, 71> TideStations{{
    {"WN", "稚内"},           {"AS", "網走"},     {"HN", "花咲"},       {"KR", "釧路"},   {"HK", "函館"},
    {"B3", "小樽"},           {"SH", "下北"},     {"MY", "宮古"},       {"OF", "大船渡"}, {"AY", "鮎川"},
    {"ON", "小名浜"},         {"CS", "銚子漁港"}, {"MR", "布良"},       {"TK", "東京"},   {"OK", "岡田"},
    {"MJ", "三宅島（坪田）"}, {"CC", "父島"},     {"MC", "南鳥島"},     {"OD", "小田原"}, {"G9", "石廊崎"},
    {"UC", "内浦"},           {"SM", "清水港"},   {"OM", "御前崎"},     {"MI", "舞阪"},   {"I4", "赤羽根"},
    {"NG", "名古屋"},         {"TB", "鳥羽"},     {"OW", "尾鷲"},       {"KN", "熊野"},   {"UR", "浦神"},
    {"KS", "串本"},           {"SR", "白浜"},     {"GB", "御坊"},       {"WY", "和歌山"}, {"TN", "淡輪"},
    {"OS", "大阪"},           {"KB", "神戸"},     {"ST", "洲本"},       {"UN", "宇野"},   {"MT", "松山"},
    {"TA", "高松"},           {"KM", "小松島"},   {"AW", "阿波由岐"},   {"MU", "室戸岬"}, {"KC", "高知"},
    {"TS", "土佐清水"},       {"UW", "宇和島"},   {"X5", "佐伯"},       {"AB", "油津"},   {"KG", "鹿児島"},
    {"MK", "枕崎"},           {"TJ", "種子島"},   {"O9", "奄美"},       {"NH", "那覇"},   {"DJ", "南大東"},
    {"IS", "石垣"},           {"YJ", "与那国"},   {"RH", "苓北"},       {"OU", "大浦"},   {"KT", "口之津"},
    {"NS", "長崎"},           {"FE", "福江"},     {"N5", "対馬比田勝"}, {"HA", "浜田"},   {"SK", "境"},
    {"SA", "西郷"},           {"MZ", "舞鶴"},     {"SZ", "能登"},       {"TY", "富山"},   {"S0", "佐渡"},
    {"FK", "深浦"},
}};

const std::array<TCh, 8> JODCWeatherItems{{{"天候コード", "", 1},
                                           {"気圧", "hPa", 1},
                                           {"視程", "km", 1},
                                           {"風向", "deg", 0.1},
                                           {"風速", "m/s", 0.1},
                                           {"波浪階級", "", 1},
                                           {"波高", "m", 0.1},
                                           {"うねり階級", "", 1}}};

const std::array<const char*, 13> WeatherLetters{"B", "BC", "C", "O", "Z", "F", "D",
                                                 "R", "RS", "S", "H", "T", ""};

namespace {

// Blanks between the parts of a date text: ASCII and ideographic.
void SkipBlanks(std::string_view& s) {
    // Strips any mix of spaces, tabs and ideographic spaces. The ideographic space is the
    // three-byte UTF-8 sequence, so it is compared as a 3-byte prefix.
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        else if (s.substr(0, 3) == "\u3000")
            s.remove_prefix(3);
        else
            return;
    }
}

// The default of -1 makes a text that is not a number fail the same test as a negative number. An
// empty part fails too. The message quotes the whole date text, not just this part.
int PartNumber(std::string_view s, std::string_view whole) {
    const std::string t = detail::Trim(s);
    const int v = core::StrToIntDef(t, -1);
    if (t.empty() || v < 0) throw core::ConversionError("日時を読めません: " + std::string(whole));
    return v;
}

} // namespace

// For "2020年 1月 1日 24時", year is 2020 and v becomes {1, 1, 24, 0, 0}. Hour 24 is encoded as 00:00
// on January 1, and one day is added, giving January 2 00:00. Parsing stops at the first unit not
// found, so the later parts keep their defaults and any text after the last unit found is ignored.
core::TDateTime JpDateStrToDateTime(std::string_view text) {
    static constexpr std::string_view kYear = "年";
    static constexpr std::array<std::string_view, 5> kUnits{"月", "日", "時", "分", "秒"};
    std::string_view rest = text;
    SkipBlanks(rest);
    const std::size_t y = rest.find(kYear);
    if (y == std::string_view::npos) throw core::ConversionError("日時を読めません: " + std::string(text));
    const int year = PartNumber(rest.substr(0, y), text);
    rest.remove_prefix(y + kYear.size());
    // Month and day default to 1 and the time parts to 0, so "2020年3月" gives March 1 at 00:00.
    std::array<int, 5> v{1, 1, 0, 0, 0};
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        SkipBlanks(rest);
        const std::size_t p = rest.find(kUnits[i]);
        if (p == std::string_view::npos) break;
        v[i] = PartNumber(rest.substr(0, p), text);
        rest.remove_prefix(p + kUnits[i].size());
    }
    // Year 0 is rejected only after all the parts have been read, with the same conversion error.
    if (year == 0) throw core::ConversionError("日時を読めません: " + std::string(text));
    // Only the hour is carried over to the next day: hour 24 with minute 30 gives 00:30 of the
    // next day.
    const bool nextDay = v[2] == 24;
    const core::TDateTime t = core::EncodeDateTime(year, v[0], v[1], nextDay ? 0 : v[2], v[3], v[4]);
    return nextDay ? t + 1 : t;
}

// Splits on ASCII spaces only. Control characters at either end of a field are stripped, and a
// field left empty is dropped. For "  12 \t 34\r\n" the fields are "12", "\t" (dropped) and
// "34\r\n" (kept as "34"). Fields past maxFields are ignored without an error.
std::vector<std::string> SplitBlankFields(std::string_view line, std::size_t maxFields) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size() && out.size() < maxFields) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size()) break;
        std::size_t j = line.find(' ', i);
        if (j == std::string_view::npos) j = line.size();
        std::string field(line.substr(i, j - i));
        // The trimmed line: tabs and line ends around it are not part of a field.
        while (!field.empty() && static_cast<unsigned char>(field.back()) < ' ')
            field.pop_back();
        while (!field.empty() && static_cast<unsigned char>(field.front()) < ' ')
            field.erase(0, 1);
        if (!field.empty()) out.push_back(std::move(field));
        i = j;
    }
    return out;
}

namespace detail {

// Every call is gated on ShowProgress, so in automatic mode the scope shows nothing and Cancelled
// is always false.
ProgressScope::ProgressScope(TServiceContext& ctx, const std::string& caption) : ctx_(ctx) {
    Caption(caption);
}
// Runs on any exit, including an exception, so the window never stays open after a converter ends.
ProgressScope::~ProgressScope() {
    if (ctx_.ShowProgress) ctx_.Progress.Hide();
}
void ProgressScope::Caption(const std::string& caption) {
    if (ctx_.ShowProgress) ctx_.Progress.Reset(caption);
}
void ProgressScope::Bar(int percent) {
    if (ctx_.ShowProgress) ctx_.Progress.BarPosition(percent);
}
void ProgressScope::Comment(const std::string& text) {
    if (ctx_.ShowProgress) ctx_.Progress.SetComment(text);
}
bool ProgressScope::Cancelled() const {
    return ctx_.ShowProgress && ctx_.Progress.IsCancelled();
}

namespace {
// The services deliver hourly to ten-minute values: 10^7 positions are
// over a century of them, so a longer series (or more than 10^8 samples
// in all) comes from a damaged date, not from the file.
void CheckSeriesSize(std::size_t positions, std::size_t channels) {
    // With 24 channels the sample limit allows 100,000,000 / 24 = 4,166,666 positions. With 5
    // channels the 10^7 position limit binds instead. Taking the maximum with 1 avoids dividing by
    // zero when there are no channels.
    constexpr std::size_t kMaxPositions = 10'000'000, kMaxSamples = 100'000'000;
    if (positions > kMaxPositions || positions > kMaxSamples / std::max<std::size_t>(channels, 1))
        throw core::RangeError("データ数が多すぎます。日時を確認して下さい。");
}
} // namespace

// Never shrinks the columns. The size is checked before any resize, so a failing Grow leaves the
// columns unchanged. size_ is updated only after every channel has the new length.
void RawColumns::Grow(std::size_t n) {
    if (n <= size_) return;
    CheckSeriesSize(n, cols_.size());
    for (auto& c : cols_)
        c.resize(n, core::ErrCode);
    size_ = n;
}

// ch must be below Channels(). Writing position pos grows every channel to pos + 1, so any gap
// before pos stays missing.
void RawColumns::Set(int ch, std::size_t pos, int16_t raw) {
    Grow(pos + 1);
    cols_[static_cast<std::size_t>(ch)][pos] = raw;
}

namespace {
// Returns false so that ToRaw can pass the result straight back to the converter.
bool RangeMessage(const std::string& item, int line, const std::string& file, core::Prompter& prompter) {
    prompter.MessageDlg(std::to_string(line) + "行目の" + item + "の値が16ビットの範囲を超えています。\n" +
                            "変換を中止します。\n" + file,
                        core::MsgType::Error, core::Buttons::Ok);
    return false;
}
} // namespace

// If core::ToRawSample throws RangeError, raw keeps its old value. Exceptions other than
// RangeError pass on to the caller.
bool ToRaw(long double value, float a, float b, const std::string& item, int line, const std::string& file,
           core::Prompter& prompter, int16_t& raw) {
    try {
        raw = core::ToRawSample(value, a, b);
        return true;
    } catch (const core::RangeError&) {
        return RangeMessage(item, line, file, prompter);
    }
}

// Uses a = 1 and b = 0 so the scaled value goes through the same conversion and range message as
// ToRaw.
bool ScaledRaw(long double scaled, const std::string& item, int line, const std::string& file,
               core::Prompter& prompter, int16_t& raw) {
    return ToRaw(scaled, 1, 0, item, line, file, prompter, raw);
}

// which lists column indices, possibly a subset or in another order. If the columns hold 100
// positions and ns is 144, positions 100 to 143 of each stored channel are missing. The size check
// comes before the narrowing casts to Nch and NS, and ReserveMemArea is called only after both are
// set.
void StoreChannels(const RawColumns& cols, const std::vector<int>& which, std::size_t ns,
                   core::SDFdata& sdf) {
    // A converter's series may run past its last stored value (a gap at the
    // end); the same limit holds for it.
    CheckSeriesSize(ns, which.size());
    sdf.Nch = static_cast<int16_t>(which.size());
    sdf.Nch2 = 0;
    sdf.NS = static_cast<int32_t>(ns);
    sdf.ReserveMemArea();
    for (std::size_t c = 0; c < which.size(); ++c) {
        auto& dst = sdf.DataInt[c];
        for (std::size_t s = 0; s < ns; ++s)
            dst[s] = s < cols.Size() ? cols.At(which[c], s) : core::ErrCode;
    }
}

void StoreAllChannels(const RawColumns& cols, std::size_t ns, core::SDFdata& sdf) {
    // The identity list 0 to n-1, so every channel is stored in its own order.
    std::vector<int> all(static_cast<std::size_t>(cols.Channels()));
    for (std::size_t c = 0; c < all.size(); ++c)
        all[c] = static_cast<int>(c);
    StoreChannels(cols, all, ns, sdf);
}

// DisplayUnit copies SampInterUnit, so the converter must have set the sampling unit first. The
// interval text is formatted after SetSamplingInterval, so it matches the value just set.
void FinishOneBurst(core::SDFdata& sdf) {
    sdf.Iteration = 1;
    sdf.BurstInterval = 0;
    sdf.BurstInterUnit = kUnitHr;
    sdf.Nch2 = 0;
    sdf.SDFfile.clear();
    sdf.DisplayUnit = sdf.SampInterUnit;
    sdf.SetSamplingInterval();
    sdf.EditSIntText = core::FormatGeneral(sdf.SamplingInterval, 7);
}

// Only space, tab, CR and LF count as blanks here; an ideographic space is kept.
std::string Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// Trims first, so quotes after blanks are found. Only one enclosing pair is removed and the inside
// is not trimmed again: "\" a \"" gives " a ".
std::string Unquote(std::string_view s) {
    std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return t;
}

// buf is reused across calls on the same thread. DataTrans sets m to the number of fields it
// filled, and only those are decoded and trimmed.
std::vector<std::string> CsvFields(std::string_view cp932Line, std::size_t maxFields) {
    // "," is never the second byte of a CP932 character, so the bytes split safely.
    thread_local std::vector<std::string> buf;
    buf.resize(maxFields);
    int m = 0;
    core::DataTrans(cp932Line, m, buf);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i)
        out.push_back(Trim(core::Cp932ToUtf8(buf[static_cast<std::size_t>(i)])));
    return out;
}

namespace {
void NoteFound(TServiceContext& ctx, const std::string& quoted, bool alone, int lineNo,
               const std::string& file) {
    ctx.Found.Source = file;
    ctx.Found.CutValue = quoted;
    ctx.Found.CutValueAlone = alone;
    ctx.Found.CutLine = lineNo;
}
} // namespace

void TellDoubtfulValue(TServiceContext& ctx, std::string_view line, int lineNo, const std::string& file,
                       std::string_view separators) {
    // The record in ctx.Found is made before the dialog, so the end message can repeat it. The
    // window is hidden here whatever ShowProgress says.
    const std::string quoted = core::PrintableCp932(core::CutLineValue(line, separators));
    NoteFound(ctx, quoted, true, lineNo, file);
    ctx.Progress.Hide();
    ctx.Prompter.MessageDlg(core::DoubtfulLastValueText(lineNo, quoted) + "\n" + file, core::MsgType::Warning,
                            core::Buttons::Ok);
}

void TellLackingValues(TServiceContext& ctx, int lineNo, std::size_t present, std::size_t values,
                       const std::string& file) {
    const std::string text = std::to_string(lineNo) + "行目（ファイルの最後の行）は行末がなく、値が" +
                             std::to_string(values) + "個のうち" + std::to_string(present) +
                             "個しかありません。ない値は欠測としました（ある値はそのまま読みました）。";
    ctx.Found.Source = file;
    ctx.Found.CutNote = text;
    ctx.Found.CutLine = lineNo;
    ctx.Progress.Hide();
    ctx.Prompter.MessageDlg(text + "\n" + file, core::MsgType::Warning, core::Buttons::Ok);
}

std::string QuotedCut(std::string_view cut) {
    return "「" + core::PrintableCp932(core::TrimBlanks(cut)) + "」";
}

void TellUnplacedLastLine(TServiceContext& ctx, const std::string& cutAt, LinePlace place, int lineNo,
                          const std::string& file) {
    // Nothing of the line is a doubtful value: what it lacks is said in its
    // own words, at the end too.
    ctx.Found.Source = file;
    const bool day = place == LinePlace::Day;
    // The same wording is built twice: the true flag gives the form kept for the end message, and
    // false gives the form for the dialog.
    ctx.Found.CutNote = core::UnplacedLastLineText(cutAt, day, lineNo, true);
    ctx.Found.CutLine = lineNo;
    ctx.Progress.Hide();
    ctx.Prompter.MessageDlg(core::UnplacedLastLineText(cutAt, day, lineNo, false) + "\n" + file,
                            core::MsgType::Warning, core::Buttons::Ok);
}

std::string CutLineMessage(int line, const std::string& file) {
    // The output is the source's name with ".sdf", as the command saves it.
    return core::CutLineRefusal(line, file, core::ChangeFileExt(file, ".sdf"));
}

std::string AbnormalFileMessage(const std::string& file, const std::string& output) {
    return "ファイルが異常です。\n" + file +
           core::OlderOutputKept(output.empty() ? core::ChangeFileExt(file, ".sdf") : output);
}

// An empty line counts as blank. LF and the ideographic space are not counted as blanks.
bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

std::string InFolder(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    // Only '/' is recognised as a trailing separator.
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace detail
} // namespace servicedata
