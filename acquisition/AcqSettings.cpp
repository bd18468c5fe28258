/*
 * Checks the acquisition window's texts and turns them into the record header and the device plan.
 * CheckFieldText tests one field with the same bounds and messages that CheckParameters uses at
 * Start. CheckParameters walks the form in a fixed order and stops at the first bad value,
 * returning the message with the page, and for the channel table the grid cell, to show. Apart
 * from the file name, it writes the header and plan only after every check has passed. OutputPath,
 * FormatNameRefusal and ComputeDisplayUnit are the helpers it uses for the file name and the chart
 * axis.
 */
#include "acquisition/AcqSettings.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace dravelin {

// Every one of the kMaxAcqChannels rows gets a default label ("Ch.1", "Ch.2", …), the unit "mV", A
// = 1 and B = 0, so rows beyond Nch still hold defined values.
TAcqHeader::TAcqHeader() {
    for (int n = 0; n < kMaxAcqChannels; ++n) {
        ChItem[n] = "Ch." + std::to_string(n + 1);
        ChScale[n] = "mV";
        A[n] = 1;
        B[n] = 0;
    }
}

namespace {

// Page numbers go into TCheckResult.Page so that the window can open the page that holds the
// refused field.
constexpr int kPageParameters = 1;
constexpr int kPageChannels = 2;
constexpr int kPageSaving = 3;

// Builds a failing result. Page -1 means no page to open, and the default type is an error rather
// than a warning.
TCheckResult Refuse(std::string message, int page = -1, core::MsgType type = core::MsgType::Error) {
    TCheckResult r;
    r.Ok = false;
    r.Message = std::move(message);
    r.Page = page;
    r.Type = type;
    return r;
}

// A text that core::StrToInt rejects with core::Error becomes false instead of an exception, so
// each check can chain it with its range test.
bool ToInt(const std::string& text, long long& out) {
    try {
        out = core::StrToInt(text);
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

// A parsed infinity or NaN is refused here, so every later range test works on a finite number.
bool ToFloat(const std::string& text, long double& out) {
    return core::TryStrToFloat(text, out) && std::isfinite(static_cast<double>(out));
}

// The later float casts stay finite only for values that pass this test. For example, 1e39 is
// refused, while -3.4e38 passes.
bool FitsSingle(long double v) {
    return std::fabs(static_cast<double>(v)) <= std::numeric_limits<float>::max();
}

// These messages are shared by CheckFieldText and CheckParameters, so a value refused while typing
// is refused at Start with the same text.
constexpr const char* kMsgNS = "サンプリング個数は1以上の整数で設定して下さい。";
constexpr const char* kMsgIteration = "バースト記録回数は1から32767までの整数で設定して下さい。";
constexpr const char* kMsgLevel = "トリガーレベルが間違っています。";
constexpr const char* kMsgWait = "計測待ち時間が間違っています。";
constexpr const char* kMsgBurstInterval = "バースト時間間隔は0以上の整数で設定して下さい。";
constexpr const char* kMsgSInterval = "サンプリング時間間隔は1以上の整数で設定して下さい。";

} // namespace

// Each case uses the same bounds as CheckParameters. The wait is in seconds and must fit in int32
// once turned into milliseconds, so the largest wait is 2147483.647 s. Iteration runs from 1 to
// 32767. An enum value with no case gets no refusal.
std::string CheckFieldText(TAcqField field, const std::string& text) {
    long long i = 0;
    long double x = 0;
    switch (field) {
    case TAcqField::WaitTime:
        return ToFloat(text, x) && x >= 0 && x * 1000 <= std::numeric_limits<int32_t>::max() ? "" : kMsgWait;
    case TAcqField::TriggerLevel:
        return ToFloat(text, x) && FitsSingle(x) ? "" : kMsgLevel;
    case TAcqField::Iteration:
        return ToInt(text, i) && i >= 1 && i <= std::numeric_limits<int16_t>::max() ? "" : kMsgIteration;
    case TAcqField::BurstInterval:
        return ToInt(text, i) && i >= 0 && i <= std::numeric_limits<int32_t>::max() ? "" : kMsgBurstInterval;
    case TAcqField::SInterval:
        return ToInt(text, i) && i >= 1 && i <= std::numeric_limits<int32_t>::max() ? "" : kMsgSInterval;
    case TAcqField::DataNum:
        return ToInt(text, i) && i >= 1 && i <= std::numeric_limits<int32_t>::max() ? "" : kMsgNS;
    }
    return "";
}

// The unit indices run 0 μs, 1 ms, 2 s, 3 min, 4 hr, and factors are in seconds. Example: NS=512,
// DT=100 in ms gives 51.2 s. At u=1 that is 51200 ms, so the step is 100 ms. At u=2 it is 51.2 s,
// so the step is 0.1 s. At u=3 it is under 10 minutes, so the loop stops with a step of 0.1 and
// the unit sec.
void ComputeDisplayUnit(int32_t NS, int32_t DT, int sampInterUnit, double& step, std::string& unit) {
    const long double unitSec = core::TimeUnitAt(sampInterUnit).factor;
    const long double length = static_cast<long double>(NS) * DT * unitSec; // seconds
    step = DT;
    unit = core::TimeUnitAt(sampInterUnit).item;
    for (int u = sampInterUnit; u <= 4; ++u) {
        const long double f = core::TimeUnitAt(u).factor;
        if (length / f < 10) break;
        step = static_cast<double>(DT * unitSec / f);
        unit = core::TimeUnitAt(u).item;
    }
}

std::string OutputPath(const std::string& dataPath, const std::string& name) {
    // A name typed in full is the file it names: joined onto the folder it
    // would name another, in a folder of folders no one asked for.
    const std::string path = std::filesystem::path(name).is_absolute() ? name : dataPath + name;
    // An empty name with no folder stays empty. If the path cannot be made absolute, the joined
    // text is returned unchanged. Otherwise "." and ".." are collapsed, so "d/../x.sdf" becomes
    // "<working folder>/x.sdf".
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

std::string FormatNameRefusal(int fileType, const std::string& file) {
    // The extension is upper-cased before the compare, so "run.Sdf" passes for ftSDF. Every type
    // other than SDF and TSD is checked as Excel.
    const std::string ext = core::UpperCase(core::ExtractFileExt(file));
    const char* wanted = nullptr;
    switch (fileType) {
    case ftSDF:
        if (ext != ".SDF") wanted = "バイナリ形式のファイル名は「.sdf」で終わる名前にしてください。";
        break;
    case ftTSD:
        if (ext != ".TSD") wanted = "テキスト形式のファイル名は「.tsd」で終わる名前にしてください。";
        break;
    default:
        if (ext != ".XLSX" && ext != ".XLS")
            wanted = "エクセル形式のファイル名は「.xlsx」か「.xls」で終わる名前にしてください。";
        break;
    }
    if (!wanted) return {};
    // Another program reads a file by its name's extension: a file of one
    // format under another's name would be read as that other one.
    return std::string("ファイル名の拡張子が保存形式と合いません。") + wanted +
           "（保存形式を選び直すと、拡張子もそれに合わせて変わります）\n" + file;
}

// The numbered steps follow the order in which refusals are checked. The first bad value decides
// the message, page and cell.
TCheckResult CheckParameters(const TAcqForm& f, TAcqHeader& h, TAcqPlan& plan) {
    // 1. names and counts
    h.FileName = OutputPath(f.DataPath, f.FileNameText);
    if (f.Nch < 1 || f.Nch > kMaxAcqChannels)
        return Refuse("計測チャンネル数が間違っています。", kPageChannels);
    long long ns = 0;
    // ns is held in 64 bits so that ns × Nch can be compared with kMaxBurstValues before any
    // narrowing.
    if (!ToInt(f.NSText, ns) || ns < 1) return Refuse(kMsgNS, kPageParameters);

    // 2. burst size, in 64 bits so that no product wraps
    if (ns * f.Nch > kMaxBurstValues)
        return Refuse("サンプリング数が多過ぎます。\nサンプリング個数×チャンネル数を" +
                      std::to_string(kMaxBurstValues) + "以下にして下さい。");

    // 3. bursts; a workbook holds one burst only
    long long iteration = 0;
    if (!ToInt(f.IterationText, iteration) || iteration < 1 ||
        iteration > std::numeric_limits<int16_t>::max())
        return Refuse(kMsgIteration, kPageParameters);
    // Excel with more than one burst is a warning and opens no page. The extension check comes
    // after it.
    if (f.FileType == ftExcel && iteration != 1)
        return Refuse("この形式はバースト記録回数が1以外では利用できません。", -1, core::MsgType::Warning);
    if (std::string refusal = FormatNameRefusal(f.FileType, h.FileName); !refusal.empty())
        return Refuse(std::move(refusal), kPageSaving);

    // 4. level trigger
    TAcqPlan p;
    // The form's channel is 1-based and the plan's is 0-based. The level text is checked for every
    // start condition, not only the level trigger.
    p.TriggerChannel = static_cast<short>(f.TriggerChannel - 1);
    long double level = 0;
    if (!ToFloat(f.TriggerLevelText, level) || !FitsSingle(level)) return Refuse(kMsgLevel, kPageParameters);
    p.TriggerLevel = static_cast<float>(level);
    p.TriggerDirection = 1;
    if (f.TriggerChoice == tcLevel && (p.TriggerChannel < 0 || p.TriggerChannel >= f.Nch))
        return Refuse("トリガーチャンネルは計測チャンネルでなければなりません。\nトリガーチャンネルか計測チャ"
                      "ンネル数を変更して下さい。",
                      kPageParameters);

    // 5. start condition
    p.WaitTimeMs = 0;
    // Any choice other than elapsed time or TTL becomes the driver's level start (3).
    switch (f.TriggerChoice) {
    case tcElapsedTime: {
        p.TriggerKind = 0;
        long double wait = 0;
        if (!ToFloat(f.WaitTimeText, wait) || wait < 0 || wait * 1000 > std::numeric_limits<int32_t>::max())
            return Refuse(kMsgWait, kPageParameters);
        // Seconds are rounded to milliseconds, so "1.5" gives 1500. The bound above keeps the
        // result within int32.
        p.WaitTimeMs = core::RoundToInteger(wait * 1000);
        break;
    }
    case tcTtl:
        p.TriggerKind = 1;
        break;
    default:
        p.TriggerKind = 3;
        break;
    }

    // 6. burst interval
    long long bi = 0;
    if (!ToInt(f.BurstIntervalText, bi) || bi < 0 || bi > std::numeric_limits<int32_t>::max())
        return Refuse(kMsgBurstInterval, kPageParameters);
    // Only form indices 0 to 2 map onto time units, so anything else is refused with the
    // interval's message.
    if (f.BurstUnitIndex < 0 || f.BurstUnitIndex > 2) return Refuse(kMsgBurstInterval, kPageParameters);

    // 7. sampling interval
    long long dt = 0;
    if (!ToInt(f.SIntervalText, dt) || dt < 1 || dt > std::numeric_limits<int32_t>::max())
        return Refuse(kMsgSInterval, kPageParameters);
    if (f.SampUnitIndex < 0 || f.SampUnitIndex > 2) return Refuse(kMsgSInterval, kPageParameters);

    // 12 (checked before anything is stored). The channel table.
    std::array<float, kMaxAcqChannels> a{}, b{};
    for (int n = 0; n < f.Nch; ++n) {
        const TAcqForm::Row row = n < static_cast<int>(f.Rows.size()) ? f.Rows[n] : TAcqForm::Row{};
        long double x = 0;
        for (int col = 3; col <= 4; ++col) {
            if (!ToFloat(col == 3 ? row.A : row.B, x) || !FitsSingle(x)) {
                TCheckResult r = Refuse("チャンネルパラメータが間違っています。", kPageChannels);
                r.Row = n + 1;
                r.Col = col;
                return r;
            }
            (col == 3 ? a : b)[n] = static_cast<float>(x);
        }
    }

    // All settings are valid: fill the header and the plan.
    h.Nch = static_cast<int16_t>(f.Nch);
    h.Nch2 = 0;
    h.NS = static_cast<int32_t>(ns);
    h.Iteration = static_cast<int16_t>(iteration);
    h.FileType = f.FileType;
    h.BurstInterval = static_cast<int32_t>(bi);
    // Form index 0 sec, 1 min or 2 hr becomes time-unit index 2, 3 or 4.
    h.BurstInterUnit = static_cast<uint8_t>(f.BurstUnitIndex + 2);
    h.DT = static_cast<int32_t>(dt);
    // 8.
    p.BurstIntervalMs = static_cast<double>(core::TimeUnitAt(h.BurstInterUnit).factor * bi * 1000);
    // 9.
    switch (f.SampUnitIndex) {
    // The device clock is in microseconds: 2 sec gives 2,000,000, and 100 msec gives 100,000.
    case 0:
        h.SampInterUnit = 2;
        p.AiDT = static_cast<float>(dt * 1000000.0);
        break;
    case 1:
        h.SampInterUnit = 1;
        p.AiDT = static_cast<float>(dt * 1000.0);
        break;
    default:
        h.SampInterUnit = 0;
        p.AiDT = static_cast<float>(dt);
        break;
    }
    // 10.
    ComputeDisplayUnit(h.NS, h.DT, h.SampInterUnit, p.DisplayStep, p.DisplayUnit);
    // 11.
    h.Comment.clear();
    // Memo lines are joined with CRLF between them, with none after the last line.
    for (std::size_t i = 0; i < f.MemoLines.size(); ++i) {
        if (i > 0) h.Comment += "\r\n";
        h.Comment += f.MemoLines[i];
    }
    // 12.
    for (int n = 0; n < f.Nch; ++n) {
        const TAcqForm::Row row = n < static_cast<int>(f.Rows.size()) ? f.Rows[n] : TAcqForm::Row{};
        h.ChItem[n] = row.Item;
        h.ChScale[n] = row.Unit;
        h.A[n] = a[n];
        h.B[n] = b[n];
    }
    // 13. the burst buffer of this run
    h.Data.assign(static_cast<std::size_t>(ns) * static_cast<std::size_t>(f.Nch), 0);
    plan = p;
    return {};
}

} // namespace dravelin
