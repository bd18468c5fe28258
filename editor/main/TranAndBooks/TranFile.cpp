#include "editor/main/TranAndBooks/TranFile.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/LastLine.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace tranbooks {

const char* const kMsgTranSaved = "変換ファイルを保存しました。";
const char* const kMsgTranUnknownKind =
    "未知の種類の見出し行があります。項目名を種類と位置から作り、係数Aを0.001とします。";

namespace {

constexpr std::size_t kFieldSlots = 1001;

bool IsBlank(const std::string& line) {
    for (char ch : line)
        if (static_cast<unsigned char>(ch) > 32) return false;
    return true;
}

std::string LineText(int64_t n) {
    return "行 " + std::to_string(n) + ": ";
}

void Message(core::SDFdata& sdf, const std::string& text, core::MsgType type = core::MsgType::Error) {
    sdf.Prompt().MessageDlg(text, type, core::Buttons::Ok);
}

// Half a unit of the last digit a time is written with ("0.034" ±0.0005,
// "0.1000E+01" ±0.0005): the file cannot say the time more closely.
long double HalfLastDigit(const std::string& text) {
    const std::size_t e = text.find_first_of("eEdD");
    const std::string mantissa = text.substr(0, e);
    int exponent = 0;
    if (e != std::string::npos) exponent = core::StrToIntDef(text.substr(e + 1), 0);
    const std::size_t dot = mantissa.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
    return 0.5L * std::pow(10.0L, std::clamp(exponent - decimals, -30, 30));
}

// Row i must lie at its place on the time axis the header claims: start 0,
// then i × step, within the interval rule's tolerance (and the digits the
// time is written with). Uneven steps are refused at the first row that
// departs, rather than written on a wrong time axis.
void CheckRowTime(int64_t i, int64_t lineNo, const std::string& text, long double step) {
    long double t = 0;
    if (!core::TryStrToFloat(text, t) || !std::isfinite(static_cast<double>(t)))
        throw core::FormatError(LineText(lineNo) + "時刻が数値ではありません: " + text);
    const long double expected = step * static_cast<long double>(i);
    if (std::fabs(t - expected) <= 1e-4L * step + HalfLastDigit(text)) return;
    if (i == 0)
        throw core::FormatError(LineText(lineNo) + "最初の行の時刻が0秒ではありません（" + text +
                                "秒）。\n時刻を0秒からの等間隔として変換できません。");
    throw core::FormatError(LineText(lineNo) + "時刻 " + text + " 秒が、時間間隔 " +
                            core::FormatGeneral(step, 7) + " 秒の等間隔の時刻 " +
                            core::FormatGeneral(expected, 7) +
                            " 秒からずれています。\n時間間隔が一定でないため変換しません。");
}

// The position indices from field `from` on (the three-dimensional model
// writes three of them, the two-dimensional two): every one is kept so that
// points differing in any index stay distinct channels.
std::string PositionIndices(const std::vector<std::string>& s, int m, int from) {
    std::string at = s[static_cast<std::size_t>(from)];
    for (int i = from + 1; i < m; ++i) {
        const std::string& f = s[static_cast<std::size_t>(i)];
        if (core::StrToIntDef(f, INT32_MIN) == INT32_MIN) break;
        at += "_" + f;
    }
    return at;
}

} // namespace

TranChannel TranChannelOf(const std::vector<std::string>& s, int m) {
    TranChannel ch;
    const std::string kind = m > 1 ? s[1] : std::string();
    if (kind == "W-LEVEL" && m >= 4) {
        ch.item = "η_" + PositionIndices(s, m, 3);
        ch.unit = "m";
        return ch;
    }
    if (kind == "POINT" && m >= 5) {
        const std::string at = "(" + PositionIndices(s, m, 3) + ")";
        if (s[2] == "U") {
            ch.item = "Vx" + at;
            ch.unit = "m/s";
            return ch;
        }
        if (s[2] == "W") {
            ch.item = "Vz" + at;
            ch.unit = "m/s";
            return ch;
        }
        if (s[2] == "P") {
            ch.item = "P" + at;
            ch.unit = "MPa";
            ch.a = 2e-5f;
            ch.factor = 1e-6L;
            return ch;
        }
    }
    // A kind this reader does not know still keeps its column: named from
    // the kind and the fields after it, scaled as the other channels.
    ch.known = false;
    ch.item = kind;
    if (m > 2) {
        ch.item += "(";
        for (int i = 2; i < m; ++i)
            ch.item += (i > 2 ? "_" : "") + s[static_cast<std::size_t>(i)];
        ch.item += ")";
    }
    return ch;
}

void TranInterval(long double d, int32_t& DT, uint8_t& unit) {
    if (!std::isfinite(static_cast<double>(d)) || d <= 0)
        throw core::FormatError("時間間隔を求められません（最後の時刻が正ではありません）。");
    const long double sec = std::round(d);
    if (std::fabs(sec - d) / d < 1e-4L && sec >= 1 && sec <= INT32_MAX) {
        DT = static_cast<int32_t>(sec);
        unit = 2;
        return;
    }
    const long double ms = std::round(1000 * d);
    if (std::fabs(ms / 1000 - d) / d < 1e-4L && ms >= 1 && ms <= INT32_MAX) {
        DT = static_cast<int32_t>(ms);
        unit = 1;
        return;
    }
    const long double us = std::round(1e6L * d);
    if (us < 1 || us > INT32_MAX) throw core::FormatError("時間間隔が扱える範囲にありません。");
    DT = static_cast<int32_t>(us);
    unit = 0;
}

std::string TranComment(const std::string& FL) {
    std::string quoted;
    for (char ch : FL) {
        quoted += ch;
        if (ch == '\'') quoted += '\'';
    }
    return "Time-series data computed using CADMAS-SURF. The original data is '" + quoted + "'.";
}

namespace {

// A line past the longest a text reader takes is no row: refused at its line.
void RefuseTooLong(const core::TextLineReader& lines, int64_t lineNo) {
    if (lines.TooLong()) throw core::FormatError(core::TooLongLineText(lineNo));
}

} // namespace

void ReadTranFile(core::SDFdata& sdf, const std::string& FL, core::SourceReport* doubtful) {
    std::ifstream in(FL, std::ios::binary);
    if (!in) throw core::FileError("ファイルを開けません。\n" + FL);
    std::vector<std::string> s(kFieldSlots);
    std::vector<TranChannel> channels;
    std::string line;
    int64_t lineNo = 0;
    int m = 0;
    bool unknownTold = false;

    // Header lines, numbered from 1; the first line that is not the next
    // number is the column heading.
    core::TextLineReader lines(in);
    while (lines.Next(line)) {
        ++lineNo;
        RefuseTooLong(lines, lineNo);
        core::DataTransSp(line, m, s);
        if (m < 2 || core::StrToIntDef(s[0], -1) != static_cast<int>(channels.size()) + 1) break;
        if (channels.size() >= static_cast<std::size_t>(core::kMaxSampleChannels))
            throw core::FormatError(LineText(lineNo) + "チャンネルが多すぎます（999まで）。");
        channels.push_back(TranChannelOf(s, m));
        if (!channels.back().known && !unknownTold) {
            unknownTold = true;
            Message(sdf, std::string(kMsgTranUnknownKind) + "\n" + core::PrintableCp932(line),
                    core::MsgType::Warning);
        }
    }
    if (channels.empty()) throw core::FormatError("見出し行がありません。");
    const int nch = static_cast<int>(channels.size());
    const int64_t headingLine = lineNo;

    // The data lines: counted, each checked to hold a value per channel
    // (which also bounds the burst buffer by the file's size).
    int64_t ns = 0;
    std::string lastTime;
    core::SourceReport doubt;
    while (lines.Next(line)) {
        ++lineNo;
        RefuseTooLong(lines, lineNo);
        if (IsBlank(line)) continue;
        core::DataTransSp(line, m, s);
        // A last line without its line end may have been cut while written,
        // inside its last value perhaps: stored missing, with the values it
        // lacks; cut inside its time, it has no place.
        if (lines.LastDoubtful()) {
            doubt.CutValue = core::PrintableCp932(core::CutLineValue(line));
            doubt.CutLine = lineNo;
            doubt.CutValueAlone = m >= 2;
            if (m < 2) break;
            ++ns;
            lastTime = s[0];
            break;
        }
        if (m < nch + 1)
            throw core::FormatError(LineText(lineNo) + "値が " + std::to_string(nch) + " 個に足りません。");
        ++ns;
        lastTime = s[0];
    }
    if (ns < 2) throw core::FormatError("データ行が2行未満のため、時間間隔を求められません。");
    if (ns > INT32_MAX) throw core::FormatError("データ行が多すぎます。");
    long double T = 0;
    if (!core::TryStrToFloat(lastTime, T))
        throw core::FormatError("最後の行の時刻が数値ではありません: " + core::PrintableCp932(lastTime));
    int32_t DT = 0;
    uint8_t unit = 2;
    TranInterval(T / static_cast<long double>(ns - 1), DT, unit);

    sdf.Nch = static_cast<int16_t>(nch);
    sdf.Nch2 = 0;
    sdf.NS = static_cast<int32_t>(ns);
    sdf.DT = DT;
    sdf.SampInterUnit = unit;
    sdf.Iteration = 1;
    sdf.BurstInterval = 0;
    sdf.ReserveMemArea();
    for (int c = 0; c < nch; ++c) {
        sdf.ChItem[c] = channels[c].item;
        sdf.ChScale[c] = channels[c].unit;
        sdf.A[c] = channels[c].a;
        sdf.B[c] = 0;
    }

    in.clear();
    in.seekg(0);
    lineNo = 0;
    core::TextLineReader again(in);
    while (lineNo < headingLine && again.Next(line))
        ++lineNo;
    const long double step = DT * (unit == 2 ? 1.0L : unit == 1 ? 1e-3L : 1e-6L);
    int32_t i = 0;
    while (i < sdf.NS && again.Next(line)) {
        ++lineNo;
        RefuseTooLong(again, lineNo);
        if (IsBlank(line)) continue;
        core::DataTransSp(line, m, s);
        const bool last = lineNo == doubt.CutLine;
        if (m < nch + 1 && !last)
            throw core::FormatError(LineText(lineNo) + "ファイルが読み込み中に変わりました。");
        CheckRowTime(i, lineNo, s[0], step);
        for (int c = 0; c < nch; ++c) {
            if (last && c + 2 >= m) {
                sdf.DataInt[c][i] = core::ErrCode;
                continue;
            }
            try {
                const long double v =
                    core::StrToFloat(s[static_cast<std::size_t>(c) + 1]) * channels[c].factor;
                sdf.DataInt[c][i] = core::ToRawSample(v, sdf.A[c], 0);
            } catch (const core::Error& e) {
                throw core::FormatError(LineText(lineNo) + "チャンネル " + std::to_string(c + 1) + "（" +
                                        channels[c].item + "）: " + e.what());
            }
        }
        ++i;
    }
    if (i < sdf.NS) throw core::FormatError("ファイルが読み込み中に変わりました。");
    sdf.Comment = TranComment(FL);
    if (doubtful) *doubtful = doubt;
}

bool ConvertTranFile(core::SDFdata& sdf, const std::string& FL) {
    const std::string dir = core::ExtractFileDir(FL);
    const std::string output = dir.empty() ? std::string("trandata.sdf") : dir + "/trandata.sdf";
    core::SourceReport report;
    try {
        ReadTranFile(sdf, FL, &report);
    } catch (const std::exception& e) {
        Message(sdf, core::NamingFile(e.what(), FL) + core::OlderOutputKept(output));
        return false;
    }
    sdf.EditFileName = output;
    report.Source = FL;
    // A value stored missing is told before the header dialog, where the
    // user decides, and again with what the output holds.
    if (!report.CutValue.empty())
        Message(sdf, core::CutValueText(report) + "\n" + FL, core::MsgType::Warning);
    // A header without its burst is no file: the output appears whole or not at all.
    core::SaveSession save(sdf);
    if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) return false;
    try {
        if (!sdf.WriteBlockData(0)) return false;
        report.Output = sdf.SaveFileName;
        save.Commit();
        report.ReadBack();
    } catch (const core::FileError& e) {
        Message(sdf, e.what());
        return false;
    } catch (const std::exception& e) {
        Message(sdf, core::NamingFile(e.what(), sdf.SaveFileName));
        return false;
    }
    if (!report.CutValue.empty()) {
        Message(sdf, core::SourceReportText(report), core::MsgType::Warning);
        return true;
    }
    Message(sdf, core::WholeOutputText(kMsgTranSaved, report), core::OutputMsgType(report));
    return true;
}

} // namespace tranbooks
