// Identification and header readers of the JFE Advantech raw files.
#include "editor/importers/Alec/Alec.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SDFHeader.h"
#include "core/TimeUnits.h"

#include <cmath>
#include <cstdint>

namespace alec {

using importers::TextSource;

namespace {

// These constants are the texts of the errors and prompts the readers raise. kWrongKind is thrown
// when the first line carries no expected banner. kNoHeader is thrown when input ends inside the
// key section. kBadHeader marks a malformed or unfinished later section.
constexpr const char* kWrongKind = "ファイルの種類が異なります。";
constexpr const char* kNoHeader = "ヘッダー情報がありません。";
constexpr const char* kBadHeader = "ヘッダー情報が不正です。";
// Both version questions are shown in a Yes/No dialog by VersionAccepted when the version line
// matches none of the known strings. A No answer makes the reader return no header.
constexpr const char* kVersionQuestion =
    "バージョンが異なるため，ファイル構造を\nチェックする必要がありますが，\nこのまま読み込みを続けますか。";
constexpr const char* kCWHVersionQuestion = "バージョンが異なります。\nこのまま読み込みますか。";
// ReadCompact throws this as soon as a MeasMode key holds anything other than "Burst1".
constexpr const char* kNotBurst = "バーストモード以外で取得されたデータであるため，対応していません。\ncsvフ"
                                  "ァイルに変換して「カンマ区切りデータ」"
                                  "として読みこむか，\n作者にお問い合わせ下さい。";
// ReadMDS5Header throws this for any InstType letter outside T, C, L, K and U.
constexpr const char* kUnknownType = "扱ったことのない機種です。";
// ReadInfinity throws this when a DEFI banner line is followed by a line containing "// CSV File".
constexpr const char* kDefiCsvExport =
    "DEFIシリーズのソフトウェアが書き出したCSVファイル（// CSV File）です。\n"
    "この形式は読めません。計測器のデータファイル（.RAW）を選んで下さい。";

// This is a substring test, not a whole-line match, so a banner or section marker anywhere in a
// line is enough.
bool Contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

// Strips every byte of value 32 or below from both ends, so spaces, tabs and a stray carriage
// return all go. The unsigned cast keeps bytes of 0x80 and above from reading as negative, so they
// are never stripped. An all-blank input gives an empty string.
std::string Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// This is the prefix of conversion errors and carries the reader's current line number, e.g. 12
// followed by the line suffix.
std::string LineText(const TextSource& src) {
    return std::to_string(src.LineNo()) + "行目";
}

// Always throws a FormatError naming the key and its value, with the value passed through
// PrintableCp932. Callers pass an empty value when the key was absent altogether.
[[noreturn]] void Refuse(const std::string& key, const std::string& value, const std::string& why) {
    throw core::FormatError(std::string(kBadHeader) + "\n" + key + "=" + core::PrintableCp932(value) + " : " +
                            why);
}

// Parses through the float reader, so "60.0" is accepted as 60 while "60.5" is refused. Magnitudes
// above 9e15 are refused, which keeps the cast to long long exact and in range.
long long KeyInt(const TextSource& src, const std::string& key, const std::string& value) {
    long double v = 0;
    if (!core::TryStrToFloat(value, v) || v != std::floor(v) || std::fabs(v) > 9e15L)
        throw core::ConversionError(LineText(src) + ": " + key + "=" + core::PrintableCp932(value) +
                                    " は整数ではありません。");
    return static_cast<long long>(v);
}

// NaN and infinities are refused as well as unparsable text, so every value returned is finite.
long double KeyFloat(const TextSource& src, const std::string& key, const std::string& value) {
    long double v = 0;
    if (!core::TryStrToFloat(value, v) || !std::isfinite(v))
        throw core::ConversionError(LineText(src) + ": " + key + "=" + core::PrintableCp932(value) +
                                    " は数値ではありません。");
    return v;
}

// The returned value counts days; the count calculations in ReadInfinity and ReadMDS5Header
// multiply differences by 86400 to get seconds.
core::TDateTime KeyDate(const TextSource& src, const std::string& key, const std::string& value) {
    core::TDateTime t = 0;
    if (!core::TryStrToDateTime(value, t))
        throw core::ConversionError(LineText(src) + ": " + key + "=" + core::PrintableCp932(value) +
                                    " は日時ではありません。");
    return t;
}

// Rounds up for a positive divisor, e.g. 1000 samples in bursts of 300 give (1000+299)/300 = 4
// bursts, the last one partial. A zero dividend gives 0.
long long CeilDiv(long long a, long long b) {
    return (a + b - 1) / b;
}

// Reads the next line or ends the reader with msg.
void NextLine(TextSource& src, const char* msg) {
    if (!src.ReadLine()) throw core::FormatError(msg);
}

// Reads exactly one line and accepts it when it contains any of the banners, tried in order; the
// first match is stored in found when found is given. An empty input or a line matching none
// throws kWrongKind, so no later line is searched for a banner.
void CheckBanner(TextSource& src, std::initializer_list<const char*> banners, const char** found = nullptr) {
    if (src.ReadLine())
        for (const char* b : banners)
            if (Contains(src.Line(), b)) {
                if (found) *found = b;
                return;
            }
    throw core::FormatError(kWrongKind);
}

// Reads the version line, and a missing line throws kNoHeader. A line containing any listed
// version is accepted silently; otherwise the user decides through the prompter, and only a Yes
// answer continues.
bool VersionAccepted(TextSource& src, std::initializer_list<const char*> versions, const char* question,
                     core::MsgType icon, core::Prompter& prompter) {
    NextLine(src, kNoHeader);
    for (const char* v : versions)
        if (Contains(src.Line(), v)) return true;
    return prompter.MessageDlg(question, icon, core::Buttons::YesNo) == core::mrYes;
}

// Values of a comma-separated coefficient text into row; at most `count`.
void ReadCoefRow(const TextSource& src, std::string_view text, int count,
                 std::array<double, kCoefCols>& row) {
    // f has one slot more than kCoefCols. A RangeError from DataTrans is not fatal: m is then
    // taken as the full size of f, and the first count fields are still checked one by one below.
    std::vector<std::string> f(kCoefCols + 1);
    int m = 0;
    try {
        core::DataTrans(text, m, f);
    } catch (const core::RangeError&) {
        m = static_cast<int>(f.size());
    }
    // Fewer than count fields is a format error. Fields beyond count are ignored, e.g. a Compact
    // row with six values keeps its first four.
    if (m < count)
        throw core::FormatError(std::string(kBadHeader) + "\n" + LineText(src) + ": 校正係数が " +
                                std::to_string(count) + " 個ありません。");
    // Each used field must parse to a finite number. Entries of row from index count on are left
    // as they were.
    for (int i = 0; i < count; ++i) {
        long double v = 0;
        if (!core::TryStrToFloat(f[static_cast<std::size_t>(i)], v) || !std::isfinite(v))
            throw core::ConversionError(LineText(src) + ": 校正係数 '" +
                                        core::PrintableCp932(f[static_cast<std::size_t>(i)]) +
                                        "' は数値ではありません。");
        row[static_cast<std::size_t>(i)] = static_cast<double>(v);
    }
}

// Reads lines up to the one with "[Item]".
void SkipToItem(TextSource& src) {
    // Consumes lines through the "[Item]" line itself, so the next ReadLine returns the line after
    // it. Reaching the end first throws kBadHeader.
    while (src.ReadLine())
        if (Contains(src.Line(), "[Item]")) return;
    throw core::FormatError(kBadHeader);
}

// The shown counts must make a file the SDF format can hold.
void CheckCounts(const TAlecHeader& h, int channels, int perBurst, const char* nsKey, const char* iterKey) {
    long double ns = 0, it = 0;
    // Both texts are parsed here, so they must already be set; an empty text fails the parse and
    // is refused under its key. EditNS must lie in 1..INT32_MAX so that its int32_t cast is in
    // range.
    if (!core::TryStrToFloat(h.EditNS, ns) || ns < 1 || ns > INT32_MAX)
        Refuse(nsKey, h.EditNS, "計測回数が範囲外です。");
    if (!core::TryStrToFloat(h.EditIteration, it) || it < 1)
        Refuse(iterKey, h.EditIteration, "リピート回数が 1 未満です。");
    // The burst count must fit int16_t, so at most 32767.
    if (it > INT16_MAX) Refuse(iterKey, h.EditIteration, "バースト数が 32767 を超えます。");
    // Only the OverflowError matters here; the byte count SDFBlockBytes returns is discarded, and
    // an overflow is reported against nsKey.
    try {
        core::SDFBlockBytes(static_cast<int32_t>(ns), static_cast<int16_t>(channels),
                            static_cast<int16_t>(perBurst));
    } catch (const core::OverflowError&) {
        Refuse(nsKey, h.EditNS, "1バーストがSDFファイルに収まりません。");
    }
}

// The negated comparison refuses zero, negatives and NaN alike.
void CheckInterval(const std::string& key, const std::string& value, long double seconds) {
    if (!(seconds > 0)) Refuse(key, value, "時間間隔が 0 以下です。");
}

// ---- Compact-EM and Compact-WH share their keys.
struct CompactKeys {
    std::string InstNo, Comment;
    bool haveCounters = false;
    long long Counters = 0;
    std::string CountersText;
};

// Reads, in order, the banner line, the version line, the key lines up to "[Coef]", the
// coefficient rows and the lines up to "[Item]", leaving src just after that marker. It returns
// nullopt only when the user declines a version mismatch; every other problem throws.
std::optional<TAlecHeader> ReadCompact(TextSource& src, core::Prompter& prompter, bool wh) {
    TAlecHeader h;
    CheckBanner(src, {wh ? "CWH Data Processing" : "CEM Data Processing"});
    // The WH reader knows one version string and asks with an error icon. The EM reader accepts
    // either of two strings and asks with a warning icon.
    const bool ok = wh ? VersionAccepted(src, {"/  Version V2.10 Mar. 01.2004"}, kCWHVersionQuestion,
                                         core::MsgType::Error, prompter)
                       : VersionAccepted(src, {"/  Version V2.04", "/  Version V2.10"}, kVersionQuestion,
                                         core::MsgType::Warning, prompter);
    if (!ok) return std::nullopt;
    h.SeriesName = wh ? "Compact-WH" : "Compact-EM";
    CompactKeys k;
    std::string v, stepText, burstText;
    bool haveTotal = false;
    // Each line is tested against every key. GetKeyValue matches only when the text before '='
    // equals the key exactly, so a "StartTime" test never matches an "EndTime" line.
    for (;;) {
        NextLine(src, kNoHeader);
        const std::string_view line = src.Line();
        if (Contains(line, "[Coef]")) break;
        if (GetKeyValue(line, "InstNo", v)) k.InstNo = v;
        if (GetKeyValue(line, "StartTime", v)) {
            h.StartTime = KeyDate(src, "StartTime", v);
            h.EdtStartTime = v;
        }
        if (GetKeyValue(line, "EndTime", v)) {
            h.EndTime = KeyDate(src, "EndTime", v);
            h.EdtFinalTime = v;
        }
        if (GetKeyValue(line, "StepTime", v)) {
            CheckInterval("StepTime", v, KeyFloat(src, "StepTime", v));
            h.EditDT = v;
        }
        // Counters becomes EditNS and must come before TotalCnt, whose handler divides by it.
        if (GetKeyValue(line, "Counters", v)) {
            k.Counters = KeyInt(src, "Counters", v);
            if (k.Counters <= 0) Refuse("Counters", v, "計測回数が 0 以下です。");
            k.haveCounters = true;
            k.CountersText = v;
            h.EditNS = v;
        }
        if (GetKeyValue(line, "MeasMode", v) && v != "Burst1") throw core::FormatError(kNotBurst);
        // BurstTime is kept as given, with no unit scaling.
        if (GetKeyValue(line, "BurstTime", v)) {
            const long long b = KeyInt(src, "BurstTime", v);
            if (b <= 0 || b > INT32_MAX) Refuse("BurstTime", v, "バースト時間間隔が範囲外です。");
            h.BurstInterval = static_cast<int>(b);
            h.EditBInt = v;
        }
        if (GetKeyValue(line, "Comment", v)) k.Comment = v;
        // Example: Counters=1200 and TotalCnt=3000 give EditIteration = CeilDiv(3000, 1200) = 3.
        if (GetKeyValue(line, "TotalCnt", v)) {
            if (!k.haveCounters) Refuse("TotalCnt", v, "Counters より前にあります。");
            const long long total = KeyInt(src, "TotalCnt", v);
            if (total <= 0) Refuse("TotalCnt", v, "計測総数が 0 以下です。");
            h.EditIteration = std::to_string(CeilDiv(total, k.Counters));
            haveTotal = true;
        }
        if (GetKeyValue(line, "AlphaData", v))
            h.AlphaData = static_cast<double>(KeyFloat(src, "AlphaData", v));
        if (GetKeyValue(line, "BetaData", v)) h.BetaData = static_cast<double>(KeyFloat(src, "BetaData", v));
    }
    // Once "[Coef]" is reached, Counters, TotalCnt, StepTime and BurstTime must all have appeared;
    // StartTime and EndTime are not required by this reader.
    if (!k.haveCounters) Refuse("Counters", "", "ありません。");
    if (!haveTotal) Refuse("TotalCnt", "", "ありません。");
    if (h.EditDT.empty()) Refuse("StepTime", "", "ありません。");
    if (h.EditBInt.empty()) Refuse("BurstTime", "", "ありません。");

    // A non-empty Comment replaces the generated memo entirely.
    if (k.Comment.empty())
        h.Memo = wh ? "Measurements from Compact WH (JFE Advantech); SN:" + k.InstNo
                    : "Measurements from Compact EM (JFE Advantech); Instrument No." + k.InstNo;
    else
        h.Memo = k.Comment;

    // Four coefficients a row: six rows for the current meter, one for the
    // wave gauge.
    const int rows = wh ? 1 : 6;
    for (int r = 0; r < rows; ++r) {
        NextLine(src, kBadHeader);
        // Reaching "[Item]" before all rows are read is a format error, so a short coefficient
        // section cannot consume the section marker.
        if (Contains(src.Line(), "[Item]")) throw core::FormatError(kBadHeader);
        ReadCoefRow(src, src.Line(), 4, h.Coef[static_cast<std::size_t>(r)]);
    }
    // Any lines between the last coefficient row and "[Item]" are passed over.
    SkipToItem(src);

    // CheckCounts runs last in both branches, after the key loop has set EditNS and EditIteration.
    if (wh) {
        h.NumOfChannels = 1;
        h.ChName = {"Pressure"};
        h.Page = TAlecPage::CompactWH;
        h.TransVel = false;
        CheckCounts(h, 1, 0, "Counters", "TotalCnt");
    } else {
        h.NumOfChannels = 5;
        h.Page = TAlecPage::CompactEM;
        h.TransVel = true;
        h.TransVelEnabled = true;
        CheckCounts(h, 3, 0, "Counters", "TotalCnt");
    }
    h.PageCaption = h.SeriesName;
    return h;
}

// ---- The Infinity and DEFI families.
enum class InfKind { EM, WH, Inst };

// Holds a channel name and its unit, both pointing to string literals.
struct SensorCode {
    const char* name;
    const char* unit;
};

// Maps a two-character SensorType code to a name and unit. T, L, K and U are judged by the first
// character alone, while C needs exactly C1 or C2. Any other code, including an empty one, is
// Unknown; e.g. "T1" and "TX" both give Temperature, and "C3" gives Unknown.
SensorCode InstSensor(std::string_view code) {
    const char c = code.empty() ? ' ' : code[0];
    if (c == 'T') return {"Temperature", "℃"};
    if (code == "C1") return {"Conductivity", "mS/cm"};
    if (code == "C2") return {"Salinity", ""};
    if (c == 'L') return {"Light", "μmol/m2/s"};
    if (c == 'K') return {"Chlorophyl", "ppb"};
    if (c == 'U') return {"Turbidity", "FTU"};
    return {"Unknown", "FTU"};
}

// Coefficient lines "Ch<r+1>,v0,...,v7" of the first n channels; other lines
// are passed over.
void ReadInfinityCoef(TextSource& src, int n, TAlecHeader& h) {
    int filled = 0;
    // Rows are taken strictly in order. While the code waits for the next tag, any other line is
    // skipped, including a later channel's row, so a "Ch2" line seen before "Ch1" is lost.
    while (filled < n) {
        NextLine(src, kBadHeader);
        const std::string_view line = src.Line();
        if (Contains(line, "[Item]")) throw core::FormatError(kBadHeader);
        if (line.substr(0, 2) != "Ch") continue;
        const std::string tag = "Ch" + std::to_string(filled + 1);
        if (line.substr(0, 3) != tag) continue;
        // The values start after the tag and one separator character. A line of four characters or
        // fewer gives an empty text, which ReadCoefRow refuses unless n is zero.
        const std::string_view values = line.size() > 4 ? line.substr(4) : std::string_view();
        // Unlike the Compact and MDS5 rows, each row here must hold all kCoefCols values.
        ReadCoefRow(src, values, kCoefCols, h.Coef[static_cast<std::size_t>(filled)]);
        ++filled;
    }
}

// The keys of the header's lines up to "CoefDate", those kept in the header
// stored in h.
struct InfinityKeys {
    std::string sondeNo, intervalText, measMode, burstCntText, sampleCntText;
    // channels stays -1 when no Channel key is seen, and ReadInfinity refuses that value.
    long long channels = -1, burstCnt = 0, sampleCnt = 0;
    // continuous is true only for MeasMode "0"; any other value, or none, counts as burst mode.
    bool continuous = false, haveBurstTime = false, haveInterval = false, haveStart = false, haveEnd = false;
    long double interval = 0; // seconds
};

// Scans key lines up to the first line containing "CoefDate", which is consumed unparsed. Keys
// kept in the header go straight into h, and the rest are returned. A key given twice keeps its
// last value.
InfinityKeys ReadInfinityKeys(TextSource& src, bool defi, TAlecHeader& h) {
    InfinityKeys k;
    std::string v;
    for (;;) {
        NextLine(src, kNoHeader);
        const std::string_view line = src.Line();
        if (Contains(line, "CoefDate")) break;
        if (GetKeyValue(line, "SondeName", v)) h.SondeName = v;
        if (GetKeyValue(line, "SondeNo", v)) k.sondeNo = v;
        if (GetKeyValue(line, "SensorType", v)) h.SensorType = v;
        if (GetKeyValue(line, "Channel", v)) {
            k.channels = KeyInt(src, "Channel", v);
            if (k.channels <= 0 || k.channels > 255) Refuse("Channel", v, "チャンネル数が範囲外です。");
        }
        if (GetKeyValue(line, "MeasMode", v)) {
            k.measMode = v;
            k.continuous = v == "0";
        }
        // The value is multiplied by 60 before it is stored, e.g. 10 gives BurstInterval 600. The
        // INT32_MAX / 60 bound keeps that product within int.
        if (GetKeyValue(line, "BurstTime", v)) {
            const long long b = KeyInt(src, "BurstTime", v);
            if (b <= 0 || b > INT32_MAX / 60) Refuse("BurstTime", v, "バースト時間間隔が範囲外です。");
            h.BurstInterval = static_cast<int>(b * 60);
            h.EditBInt = std::to_string(h.BurstInterval);
            k.haveBurstTime = true;
        }
        if (GetKeyValue(line, "BurstCnt", v)) {
            k.burstCnt = KeyInt(src, "BurstCnt", v);
            k.burstCntText = v;
        }
        if (GetKeyValue(line, "Interval", v)) {
            const long double x = KeyFloat(src, "Interval", v);
            CheckInterval("Interval", v, x);
            // DEFI values are used as they stand; other files are divided by 1000, e.g. 500
            // becomes 0.5. The result is formatted with precision 7.
            h.EditDT = core::FormatGeneral(defi ? x : x / 1000, 7);
            // The shown text is the interval the conversion uses.
            k.interval = core::StrToFloat(h.EditDT);
            k.intervalText = v;
            k.haveInterval = true;
        }
        // SampleCnt may be 0 here; ReadInfinity's count rules decide whether that value is usable.
        if (GetKeyValue(line, "SampleCnt", v)) {
            k.sampleCnt = KeyInt(src, "SampleCnt", v);
            if (k.sampleCnt < 0) Refuse("SampleCnt", v, "計測総数が負です。");
            k.sampleCntText = v;
        }
        if (GetKeyValue(line, "StartTime", v)) {
            h.StartTime = KeyDate(src, "StartTime", v);
            h.EdtStartTime = v;
            k.haveStart = true;
        }
        if (GetKeyValue(line, "EndTime", v)) {
            h.EndTime = KeyDate(src, "EndTime", v);
            h.EdtFinalTime = v;
            k.haveEnd = true;
        }
        if (GetKeyValue(line, "AlphaData", v))
            h.AlphaData = static_cast<double>(KeyFloat(src, "AlphaData", v));
        if (GetKeyValue(line, "BetaData", v)) h.BetaData = static_cast<double>(KeyFloat(src, "BetaData", v));
    }
    return k;
}

// Lines up to "[Item]"; the comment lines join the memo: all of them
// for an instrument logger, each after "; ", else the last. False when
// there is none.
bool ReadInfinityComment(TextSource& src, InfKind kind, std::string& comment) {
    std::string v;
    bool haveComment = false;
    for (;;) {
        NextLine(src, kBadHeader);
        const std::string_view line = src.Line();
        if (Contains(line, "[Item]")) break;
        if (GetKeyValue(line, "COMMENT", v)) {
            // Each logger comment is added with "; " in front. The memo appends comment directly
            // after the instrument number, giving "...; first; second".
            if (kind == InfKind::Inst) {
                comment += "; " + Trim(v);
            } else {
                comment = Trim(v);
            }
            haveComment = true;
        }
    }
    return haveComment;
}

// Handles Infinity-EM, Infinity-WH and the Infinity or DEFI instrument loggers. It reads the
// banner and a second line, which is the version check for EM and WH and the CSV-export check for
// loggers. It then passes over one line, reads keys up to "CoefDate", the coefficient rows, and
// comments up to "[Item]". Returns nullopt only when a version mismatch is declined.
std::optional<TAlecHeader> ReadInfinity(TextSource& src, core::Prompter& prompter, InfKind kind) {
    TAlecHeader h;
    bool defi = false;
    if (kind == InfKind::Inst) {
        const char* found = nullptr;
        CheckBanner(src, {"//Infinity SDlogger", "// DEFI Series"}, &found);
        // found is always set here, because CheckBanner either stores a match or throws. defi
        // makes Interval read as seconds with no division.
        defi = std::string_view(found) == "// DEFI Series";
        h.SeriesName = defi ? "DEFI" : "Infinity";
        NextLine(src, kNoHeader);
        // The logger software's export of calibrated values has the same
        // banner and a header of other keys: refused before a key it lacks
        // is blamed.
        if (defi && Contains(src.Line(), "// CSV File")) throw core::FormatError(kDefiCsvExport);
    } else {
        CheckBanner(src, {"//Infinity SDlogger"});
        const char* version = kind == InfKind::EM ? "//Ver1.40" : "//Ver1.57";
        if (!VersionAccepted(src, {version}, kVersionQuestion, core::MsgType::Warning, prompter))
            return std::nullopt;
        h.SeriesName = kind == InfKind::EM ? "Infinity" : "Infinity-WH";
    }
    NextLine(src, kNoHeader); // line 3

    const InfinityKeys keys = ReadInfinityKeys(src, defi, h);
    // Channel, Interval and StartTime are always required. EndTime is needed only by continuous
    // logger records. A logger without BurstTime shows a burst interval of 0.
    if (keys.channels < 0) Refuse("Channel", "", "ありません。");
    if (!keys.haveInterval) Refuse("Interval", "", "ありません。");
    if (!keys.haveStart) Refuse("StartTime", "", "ありません。");
    if (kind == InfKind::Inst && !keys.haveBurstTime) h.EditBInt = "0";

    // Counts of the record.
    if (!keys.continuous || kind != InfKind::Inst) {
        if (!keys.continuous && keys.burstCnt <= 0)
            Refuse("BurstCnt", keys.burstCntText, "計測回数が 0 以下です。");
        h.EditNS = keys.burstCntText;
        h.EditIteration = keys.continuous ? "1" : std::to_string(CeilDiv(keys.sampleCnt, keys.burstCnt));
    } else {
        // A continuous logger record gets its sample count from the time span. With a 2 s interval
        // and a 3600 s span, n = round(3600/2)+1 = 1801. With a 0.5 s interval the other formula
        // gives round(3601/0.5) = 7202. SampleCnt is used instead if it is larger.
        if (!keys.haveEnd) Refuse("EndTime", "", "ありません。");
        const long double span = (static_cast<long double>(h.EndTime) - h.StartTime) * 86400;
        const long double n = keys.interval >= 1 ? std::round(span / keys.interval) + 1
                                                 : std::round((span + 1) / keys.interval);
        // n must lie in 1..INT32_MAX, and the negated test also refuses NaN.
        if (!(n >= 1) || n > INT32_MAX) Refuse("EndTime", h.EdtFinalTime, "計測回数が範囲外です。");
        h.EditNS = std::to_string(std::max(static_cast<long long>(n), keys.sampleCnt));
        h.EditIteration = "1";
    }
    // Only a burst record of more than one burst needs a BurstInterval above 0.
    if (!keys.continuous && std::string_view(h.EditIteration) != "1" && h.BurstInterval <= 0)
        Refuse("BurstTime", h.EditBInt, "バースト時間間隔が 0 以下です。");

    // For a logger whose SensorType contains "B", one channel fewer gets coefficient rows and
    // names. The count must fit kCoefRows, the row count of h.Coef.
    int calibrated = static_cast<int>(keys.channels);
    if (kind == InfKind::Inst && Contains(h.SensorType, "B")) --calibrated;
    if (calibrated > kCoefRows || calibrated < 0) throw core::FormatError(kBadHeader);
    h.NumOfChannels = calibrated;
    // Infinity-WH needs at least three channels and gets fixed names for the first three.
    if (kind == InfKind::WH) {
        if (calibrated < 3) throw core::FormatError(kBadHeader);
        h.ChName = {"Pressure", "Depth", "Voltage"};
    }
    ReadInfinityCoef(src, calibrated, h);

    const std::string model = h.SondeName;
    std::string comment;
    const bool haveComment = ReadInfinityComment(src, kind, comment);

    switch (kind) {
    case InfKind::EM:
        // EM channel names are successive two-character slices of SensorType, and "" once it runs
        // out, e.g. "ABCD" with three channels gives "AB", "CD" and "".
        for (int r = 0; r < calibrated; ++r) {
            const std::size_t p = static_cast<std::size_t>(2 * r);
            h.ChName.push_back(p < h.SensorType.size() ? h.SensorType.substr(p, 2) : std::string());
        }
        // EM and WH write a memo only when at least one COMMENT key appeared, even an empty one;
        // otherwise Memo keeps its initial value.
        if (haveComment)
            h.Memo = "Measurements from Infinity (JFE Advantech); Model:" + model + ", SN:" + keys.sondeNo +
                     (comment.empty() ? "" : "; " + comment);
        h.Page = TAlecPage::CompactEM;
        h.PageCaption = "Infinity-EM";
        h.TransVel = true;
        CheckCounts(h, 3, 0, "BurstCnt", "SampleCnt");
        break;
    case InfKind::WH:
        if (haveComment)
            h.Memo = "Measurements from Infinity (JFE Advantech);Model: " + model + ", SN:" + keys.sondeNo +
                     (comment.empty() ? "" : "; " + comment);
        h.Page = TAlecPage::CompactWH;
        h.PageCaption = h.SeriesName;
        h.TransVel = false;
        CheckCounts(h, 3, 0, "BurstCnt", "SampleCnt");
        break;
    case InfKind::Inst:
        // Logger channels take name and unit from InstSensor on the same two-character slices,
        // e.g. "T1C1" gives Temperature in ℃ and Conductivity in mS/cm.
        for (int r = 0; r < calibrated; ++r) {
            const std::size_t p = static_cast<std::size_t>(2 * r);
            const SensorCode s = InstSensor(
                p < h.SensorType.size() ? std::string_view(h.SensorType).substr(p, 2) : std::string_view());
            h.ChName.push_back(s.name);
            h.ChUnit.push_back(s.unit);
        }
        // Loggers always get a memo. Any comment text already begins with "; ".
        h.Memo =
            "Measurements from " + model + " (JFE Advantech)" + "; Instrument No." + keys.sondeNo + comment;
        h.Page = TAlecPage::Infinity;
        // Two logger models get their own captions; every other logger uses the series name,
        // Infinity or DEFI.
        h.PageCaption = model == "ACLW-USB"   ? "Infinity-CLW"
                        : model == "ACTW-USB" ? "Infinity-CTW"
                                              : h.SeriesName;
        h.TransVel = false;
        // A continuous record's count came from the time span, so a refusal there names EndTime.
        CheckCounts(h, calibrated, 0, keys.continuous ? "EndTime" : "BurstCnt", "SampleCnt");
        break;
    }
    return h;
}

} // namespace

// Splits at the first '='. The key part must equal key exactly with no trimming, so " InstNo=5"
// does not match InstNo. The value is trimmed at both ends, and value is left untouched when
// nothing matches.
bool GetKeyValue(std::string_view line, std::string_view key, std::string& value) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || line.substr(0, eq) != key) return false;
    value = Trim(line.substr(eq + 1));
    return true;
}

// Scans from the current position until a line decides. A Compact, MDS5 or CKU banner decides at
// once. A SondeName of AEM-USB, AWH-USB or DEFI2-T decides on the line that sets it. An "[Item]"
// line or the end of input gives Unknown.
TJFEModel IdentifyJFEInstrument(TextSource& src) {
    std::string sondeName, v;
    while (src.ReadLine()) {
        const std::string_view line = src.Line();
        if (GetKeyValue(line, "SondeName", v)) sondeName = v;
        if (Contains(line, "CEM Data Processing")) return TJFEModel::CEM;
        if (Contains(line, "CWH Data Processing")) return TJFEModel::CWH;
        if (Contains(line, "MDS5 Data Processing") || Contains(line, "CKU Data Processing"))
            return TJFEModel::MDS;
        if (sondeName == "AEM-USB") return TJFEModel::AEM;
        if (sondeName == "AWH-USB") return TJFEModel::AWH;
        if (sondeName == "DEFI2-T") return TJFEModel::DEFI;
        if (Contains(line, "[Item]")) return TJFEModel::Unknown;
    }
    return TJFEModel::Unknown;
}

// This overload opens its own TextSource over FL through LeavingOutLongLines, so identification
// starts at the beginning of that source.
TJFEModel IdentifyJFEInstrument(const std::string& FL) {
    TextSource src = TextSource::LeavingOutLongLines(FL);
    return IdentifyJFEInstrument(src);
}

std::optional<TAlecHeader> ReadCompactEMHeader(TextSource& src, core::Prompter& prompter) {
    return ReadCompact(src, prompter, false);
}

std::optional<TAlecHeader> ReadCompactWHHeader(TextSource& src, core::Prompter& prompter) {
    return ReadCompact(src, prompter, true);
}

std::optional<TAlecHeader> ReadInfinityEMHeader(TextSource& src, core::Prompter& prompter) {
    return ReadInfinity(src, prompter, InfKind::EM);
}

std::optional<TAlecHeader> ReadInfinityWHHeader(TextSource& src, core::Prompter& prompter) {
    return ReadInfinity(src, prompter, InfKind::WH);
}

std::optional<TAlecHeader> ReadInfinityInstHeader(TextSource& src, core::Prompter& prompter) {
    return ReadInfinity(src, prompter, InfKind::Inst);
}

// The prompter is unused, because the version line is passed over without a check. Keys are read
// up to "[Coef]", then one coefficient row per type letter, then lines through "[Item]".
std::optional<TAlecHeader> ReadMDS5Header(TextSource& src, core::Prompter& /*prompter*/) {
    TAlecHeader h;
    const char* found = nullptr;
    CheckBanner(src, {"MDS5 Data Processing", "CKU Data Processing"}, &found);
    h.PageCaption = std::string_view(found) == "CKU Data Processing" ? "Compact-CLW" : "MDS-MkV";
    NextLine(src, kNoHeader); // version line, not tested
    h.SeriesName = "MDS5";
    // This default stays when no BurstTime key appears.
    h.EditBInt = "0";

    std::string v, instType, instNo, comment, countersText, totalText;
    long long counters = 0, total = 0;
    bool burst = false, haveCounters = false, haveStep = false, haveStart = false, haveEnd = false;
    long double step = 0;
    for (;;) {
        NextLine(src, kNoHeader);
        const std::string_view line = src.Line();
        if (Contains(line, "[Coef]")) break;
        if (GetKeyValue(line, "InstType", v)) instType = v;
        if (GetKeyValue(line, "InstNo", v)) instNo = v;
        if (GetKeyValue(line, "Comment", v)) comment = v;
        if (GetKeyValue(line, "StartTime", v)) {
            h.StartTime = KeyDate(src, "StartTime", v);
            h.EdtStartTime = v;
            haveStart = true;
        }
        if (GetKeyValue(line, "EndTime", v)) {
            h.EndTime = KeyDate(src, "EndTime", v);
            h.EdtFinalTime = v;
            haveEnd = true;
        }
        if (GetKeyValue(line, "StepTime", v)) {
            step = KeyFloat(src, "StepTime", v);
            CheckInterval("StepTime", v, step);
            h.EditDT = core::FormatGeneral(step, 5);
            haveStep = true;
        }
        // A Counters value of exactly "9999999" is ignored, as if the key were absent.
        if (GetKeyValue(line, "Counters", v) && v != "9999999") {
            counters = KeyInt(src, "Counters", v);
            countersText = v;
            haveCounters = true;
        }
        if (GetKeyValue(line, "TotalCnt", v)) {
            total = KeyInt(src, "TotalCnt", v);
            if (total < 0) Refuse("TotalCnt", v, "計測総数が負です。");
            totalText = v;
        }
        // Burst mode holds only for "Burst1"; any other MeasMode, or none, makes one continuous
        // block.
        if (GetKeyValue(line, "MeasMode", v)) burst = v == "Burst1";
        if (GetKeyValue(line, "BurstTime", v)) {
            const long long b = KeyInt(src, "BurstTime", v);
            if (b <= 0 || b > INT32_MAX) Refuse("BurstTime", v, "バースト時間間隔が範囲外です。");
            h.BurstInterval = static_cast<int>(b);
            h.EditBInt = v;
        }
    }
    if (!haveStep) Refuse("StepTime", "", "ありません。");
    if (!haveStart) Refuse("StartTime", "", "ありません。");

    // Burst example: Counters=600 and TotalCnt=1500 give EditNS 600 and EditIteration 3, which
    // then needs a positive BurstInterval.
    if (burst) {
        if (!haveCounters || counters <= 0) Refuse("Counters", countersText, "計測回数が 0 以下です。");
        if (total <= 0) Refuse("TotalCnt", totalText, "計測総数が 0 以下です。");
        h.EditNS = std::to_string(counters);
        h.EditIteration = std::to_string(CeilDiv(total, counters));
        if (h.EditIteration != "1" && h.BurstInterval <= 0)
            Refuse("BurstTime", h.EditBInt, "バースト時間間隔が 0 以下です。");
    } else {
        // In continuous mode a TotalCnt of 0 or absent is derived from the span. For example,
        // times 600 s apart with StepTime 0.5 give round(1200)+1 = 1201 samples.
        if (total == 0) {
            if (!haveEnd) Refuse("EndTime", "", "ありません。");
            // The times are days; the interval is seconds.
            const long double n =
                std::round((static_cast<long double>(h.EndTime) - h.StartTime) * 86400 / step) + 1;
            if (!(n >= 1) || n > INT32_MAX) Refuse("EndTime", h.EdtFinalTime, "計測回数が範囲外です。");
            total = static_cast<long long>(n);
        }
        h.EditNS = std::to_string(total);
        h.EditIteration = "1";
    }

    // Channels from the type letters.
    const std::string letters = instType == "TKURB" ? "TKU" : instType;
    bool conductivity = false;
    for (char c : letters) {
        switch (c) {
        case 'T':
            h.ChName.push_back("Temperature"), h.ChUnit.push_back("℃");
            break;
        case 'C':
            h.ChName.push_back("Conductivity"), h.ChUnit.push_back("mS/cm");
            h.ChName.push_back("Salinity"), h.ChUnit.push_back("");
            conductivity = true;
            break;
        case 'L':
            h.ChName.push_back("Light"), h.ChUnit.push_back("μmol/m2/s");
            break;
        case 'K':
            h.ChName.push_back("Chlorophyl"), h.ChUnit.push_back("ppb");
            break;
        case 'U':
            h.ChName.push_back("Turbidity"), h.ChUnit.push_back("FTU");
            break;
        default:
            throw core::FormatError(kUnknownType);
        }
    }
    const int rows = static_cast<int>(letters.size());
    // The letter count is capped by the rows h.Coef can hold.
    if (rows > kCoefRows) throw core::FormatError(kBadHeader);
    h.NumOfChannels = rows + (conductivity ? 1 : 0);

    // TKURB appears as CLW in the memo; other types appear as given.
    const std::string model = instType == "TKURB" ? "CLW" : instType;
    h.Memo = "Measurements from Compact-" + model + " (Alec)" + "; Instrument No." + instNo;
    if (!comment.empty()) h.Memo += "; " + comment;

    for (int r = 0; r < rows; ++r) {
        NextLine(src, kBadHeader);
        if (Contains(src.Line(), "[Item]")) throw core::FormatError(kBadHeader);
        ReadCoefRow(src, src.Line(), 4, h.Coef[static_cast<std::size_t>(r)]);
    }
    SkipToItem(src);
    h.Page = TAlecPage::MDS5;
    h.TransVel = false;
    // Count refusals name Counters for burst files and TotalCnt otherwise.
    CheckCounts(h, h.NumOfChannels, 0, burst ? "Counters" : "TotalCnt", "TotalCnt");
    return h;
}

// Dispatches to the header reader of the given kind. A value outside the listed cases falls
// through to nullopt.
std::optional<TAlecHeader> ReadAlecHeader(TAlecReader reader, TextSource& src, core::Prompter& prompter) {
    switch (reader) {
    case TAlecReader::CompactEM:
        return ReadCompactEMHeader(src, prompter);
    case TAlecReader::CompactWH:
        return ReadCompactWHHeader(src, prompter);
    case TAlecReader::InfinityEM:
        return ReadInfinityEMHeader(src, prompter);
    case TAlecReader::InfinityWH:
        return ReadInfinityWHHeader(src, prompter);
    case TAlecReader::MDS5:
        return ReadMDS5Header(src, prompter);
    case TAlecReader::InfinityInst:
        return ReadInfinityInstHeader(src, prompter);
    }
    return std::nullopt;
}

// Maps an identified model to its reader, and Unknown gives nullopt. DEFI maps to InfinityInst,
// which accepts the Infinity SDlogger banner as well.
std::optional<TAlecReader> ReaderOf(TJFEModel model) {
    switch (model) {
    case TJFEModel::CEM:
        return TAlecReader::CompactEM;
    case TJFEModel::CWH:
        return TAlecReader::CompactWH;
    case TJFEModel::AEM:
        return TAlecReader::InfinityEM;
    case TJFEModel::AWH:
        return TAlecReader::InfinityWH;
    case TJFEModel::MDS:
        return TAlecReader::MDS5;
    case TJFEModel::DEFI:
        return TAlecReader::InfinityInst;
    case TJFEModel::Unknown:
        break;
    }
    return std::nullopt;
}

// Advances past the next "[Item]" line and throws kBadHeader if none remains.
void SkipToData(TextSource& src) {
    SkipToItem(src);
}

} // namespace alec
