// JODC coastal marine weather and the fishing-port wave database.
#include "editor/main/ServiceData/ServiceCommon.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/QuotedText.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "editor/importers/TextSource.h"

#include <cmath>
#include <cstdint>

namespace servicedata {

using namespace detail;

namespace {

const char* const kAbnormal = "ファイルが異常です。";

bool KnownJODCStation(const std::string& code) {
    for (const char* p : {"LTF", "TOKY", "OSAK", "AONO", "KURU"})
        if (code.rfind(p, 0) == 0) return true;
    return false;
}

// A field of a coastal weather line as a physical value; false when it
// does not convert.
bool JODCValue(int item, const std::string& field, long double& v) {
    switch (item) {
    case 0: // weather letters; an unknown one is 0
        v = 0;
        for (std::size_t i = 0; i < WeatherLetters.size(); ++i)
            if (field == WeatherLetters[i]) {
                v = static_cast<long double>(i + 1);
                break;
            }
        return true;
    case 3: // wind direction; calm is 0, an unknown name missing
        if (field == "C") {
            v = 0;
            return true;
        }
        v = core::MissingValue;
        for (const auto& p : CompassPoints)
            if (field == p.name) v = p.deg;
        return true;
    case 5:
    case 7: { // classes
        const int i = core::StrToIntDef(field, INT32_MIN);
        v = i;
        return i != INT32_MIN;
    }
    default:
        return core::TryStrToFloat(field, v) && std::isfinite(v);
    }
}

// Whether the last value of a coastal weather line, item `item` (`above`
// the same field of the line before), is whole though no line end follows
// it: a name no longer name begins with, a class of one digit, a number
// with the decimals of the one above.
bool JODCValueClosed(int item, std::string_view value, std::string_view above) {
    std::vector<std::string_view> names;
    switch (item) {
    case 0:
        for (const char* w : WeatherLetters)
            names.push_back(w);
        return core::ClosedByNames(value, names);
    case 3:
        names.push_back("C");
        for (const auto& p : CompassPoints)
            names.push_back(p.name);
        return core::ClosedByNames(value, names);
    case 5:
    case 7:
        return core::ClosedByRange(value, above, 0, 9);
    default:
        return false;
    }
}

} // namespace

bool ConvertJODCCoastalWeather(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx) {
    ProgressScope progress(ctx, core::ExtractFileName(file) + "の処理中");
    importers::TextSource src = importers::TextSource::FromFile(file);
    constexpr int kItems = static_cast<int>(JODCWeatherItems.size());

    RawColumns cols(kItems);
    std::array<bool, JODCWeatherItems.size()> present{};
    std::size_t c = 0;
    int lines = 0;
    core::TDateTime start = 0;
    double d = 0;
    std::string comment;
    auto lineError = [&] {
        ctx.Prompter.MessageDlg("ファイル：" + file + "\n" + std::to_string(src.LineNo()) +
                                    "行のデータ変換でエラー発生\n" + core::PrintableCp932(src.Line()) +
                                    "\n中止します。",
                                core::MsgType::Error, core::Buttons::Ok);
        return false;
    };
    // A line with fewer fields than the one before it, at the end of the
    // file, is a file cut short: its last field is a cut number.
    std::size_t fieldsBefore = 0;
    int shortLine = 0;
    auto CutLine = [&](int line) {
        ctx.Prompter.MessageDlg(CutLineMessage(line, file), core::MsgType::Error, core::Buttons::Ok);
        return false;
    };
    std::vector<std::string> above; // the line before
    // The last line's last value, when no line end follows it and it may
    // have been cut while written: stored missing, the rest kept, told.
    std::size_t doubtful = SIZE_MAX;
    std::string doubtfulLine;
    int doubtfulLineNo = 0;
    while (src.ReadLine()) {
        if (IsBlankLine(src.Line())) continue;
        std::vector<std::string> f;
        core::TDateTime t = 0;
        try {
            f = CsvFields(src.Line(), 11);
            if (!src.CutLastValue().empty()) {
                const std::size_t k = f.size() - 1;
                // Cut inside its time or station: no value of it has a
                // sure place. Left out and told where lines came before.
                if (k < 3 && lines == 0) return CutLine(src.LineNo());
                if (k < 3) {
                    TellUnplacedLastLine(ctx, QuotedCut(core::CutLineValue(src.Line())) + "で",
                                         LinePlace::Time, src.LineNo(), file);
                    break;
                }
                if (!JODCValueClosed(static_cast<int>(k) - 3, f[k],
                                     k < above.size() ? above[k] : std::string()))
                    doubtful = k, doubtfulLine = src.Line(), doubtfulLineNo = src.LineNo();
                fieldsBefore = 0; // the fields it lacks are missing
            }
            shortLine = f.size() < fieldsBefore ? src.LineNo() : 0;
            fieldsBefore = f.size();
            if (f.size() < 3) return shortLine ? CutLine(shortLine) : lineError();
            t = core::StrToDateTime(f[1] + " " + f[2]);
        } catch (const core::Error&) {
            return lineError();
        }
        if (!KnownJODCStation(f[0]) &&
            ctx.Prompter.MessageDlg("地点コードは" + core::PrintableUtf8(f[0]) + "です。\n大丈夫ですか。",
                                    core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes)
            return false;
        comment = "沿岸海上気象データ,地点コード:" + f[0];
        ++lines;
        if (lines == 1) {
            start = t;
        } else if (lines == 2) {
            d = t - start;
            if (!(d > 0)) return lineError();
        } else {
            const long double q = (static_cast<long double>(t) - start) / d;
            if (!(q < INT32_MAX)) return lineError();
            const int32_t p = core::RoundToInteger(q);
            if (p < static_cast<int32_t>(c)) return lineError(); // back in time
            c = static_cast<std::size_t>(p);
        }
        cols.Grow(c + 1);
        for (int k = 0; k < kItems; ++k) {
            const std::size_t fi = static_cast<std::size_t>(k) + 3;
            if (fi >= f.size() || f[fi].empty()) continue;
            present[static_cast<std::size_t>(k)] = true;
            if (fi == doubtful) continue;
            long double v = 0;
            if (!JODCValue(k, f[fi], v)) return lineError();
            int16_t raw = core::ErrCode;
            if (v < core::MissingValueLimit &&
                !ToRaw(v, static_cast<float>(JODCWeatherItems[static_cast<std::size_t>(k)].A), 0,
                       JODCWeatherItems[static_cast<std::size_t>(k)].name, src.LineNo(), file, ctx.Prompter,
                       raw))
                return false;
            cols.Set(k, c, raw);
        }
        ++c;
        if (progress.Cancelled()) return false;
        above = std::move(f);
    }
    if (shortLine) return CutLine(shortLine);
    if (c == 0) {
        ctx.Prompter.MessageDlg(AbnormalFileMessage(file), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    std::vector<int> which;
    for (int k = 0; k < kItems; ++k) {
        if (!present[static_cast<std::size_t>(k)]) continue;
        const std::size_t o = which.size();
        const auto& it = JODCWeatherItems[static_cast<std::size_t>(k)];
        sdf.ChItem[o] = it.name;
        sdf.ChScale[o] = it.scale;
        sdf.A[o] = static_cast<float>(it.A);
        sdf.B[o] = 0;
        which.push_back(k);
    }
    sdf.Comment = comment;
    StoreChannels(cols, which, c, sdf);
    sdf.StartTime = start;
    int32_t dt = 0;
    uint8_t unit = kUnitHr;
    core::DaysToInterval(d, dt, unit);
    sdf.DT = dt;
    sdf.SampInterUnit = unit;
    FinishOneBurst(sdf);
    sdf.EditFileName = core::ChangeFileExt(file, ".sdf");
    if (doubtfulLineNo > 0) TellDoubtfulValue(ctx, doubtfulLine, doubtfulLineNo, file);
    return true;
}

namespace {

struct PortItem {
    const char* name;
    double A;
};
constexpr std::array<PortItem, 19> kPortItems{{{"最大波高", 0.01},
                                               {"1/10最大波高", 0.01},
                                               {"有義波高", 0.01},
                                               {"平均波高", 0.01},
                                               {"最大波周期", 0.1},
                                               {"1/10最大波周期", 0.1},
                                               {"有義波周期", 0.1},
                                               {"平均波周期", 0.1},
                                               {"波数", 1},
                                               {"波向", 1},
                                               {"主波向", 1},
                                               {"上層流速", 0.01},
                                               {"中層流速", 0.01},
                                               {"下層流速", 0.01},
                                               {"上層流向", 1},
                                               {"中層流向", 1},
                                               {"下層流向", 1},
                                               {"水位", 0.01},
                                               {"水温", 0.1}}};

// Name and unit of a heading: "1/3最大(有義)波高(m)" → 有義波高, m.
void PortHeading(const std::string& heading, std::string& name, std::string& unit) {
    static const std::string kSignificant = "1/3最大(有義)";
    const std::string h = Unquote(heading);
    std::size_t from = 0;
    const std::size_t sig = h.find(kSignificant);
    if (sig != std::string::npos) from = sig + kSignificant.size();
    const std::size_t open = h.find('(', from);
    name = Trim(h.substr(0, open));
    unit.clear();
    if (open != std::string::npos) {
        const std::size_t close = h.find(')', open);
        unit = Trim(h.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    }
    if (name == kSignificant + "波高")
        name = "有義波高";
    else if (name == kSignificant + "波周期")
        name = "有義波周期";
}

// The port name as part of a file name: no folder steps, no control characters.
std::string SafePortName(std::string port) {
    std::string out;
    for (char ch : port)
        if (ch != '/' && ch != '\\' && static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) out += ch;
    for (std::size_t p; (p = out.find("..")) != std::string::npos;)
        out.erase(p, 2);
    return Trim(out);
}

core::TDateTime PortTime(const std::vector<std::string>& f) {
    if (f.size() < 5) throw core::FormatError(kAbnormal);
    const int hour = core::StrToInt(f[4]);
    const core::TDateTime day =
        core::EncodeDateTime(core::StrToInt(f[1]), core::StrToInt(f[2]), core::StrToInt(f[3]));
    if (hour == 24) return day + 1;
    return day + core::EncodeDateTime(1899, 12, 30, hour);
}

} // namespace

bool ConvertFishingPortWaveData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx) {
    importers::TextSource src = importers::TextSource::FromFile(file);
    if (!src.ReadLine()) return false;
    const std::vector<std::string> head = CsvFields(src.Line());
    if (head.size() < 6 || Unquote(head[1]) != "年" || Unquote(head[2]) != "月" || Unquote(head[3]) != "日" ||
        Unquote(head[4]) != "時")
        return false;
    const std::size_t nch = head.size() - 5;
    if (nch > static_cast<std::size_t>(core::kMaxSampleChannels)) {
        ctx.Prompter.MessageDlg(kAbnormal, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    const std::string h0 = Unquote(head[0]);
    std::string port;
    if (const std::size_t open = h0.find('('); open != std::string::npos) {
        const std::size_t close = h0.find(')', open);
        port = h0.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    std::string safe = SafePortName(port);
    if (safe.empty()) safe = core::ChangeFileExt(core::ExtractFileName(file), "");
    const std::string output = InFolder(core::ExtractFileDir(file), "Wave_" + safe + ".sdf");

    // Checking pass: the series runs from the first line's time to the last
    // line counted; counting stops at a line not later than the start.
    std::vector<std::vector<std::string>> rows;
    std::vector<core::TDateTime> times;
    std::vector<int> lineNos;
    int stopLine = 0;
    // The last line, no line end after it, whose last value may have been
    // cut while written: that value is stored missing, the rest kept, told.
    std::string doubtfulLine;
    int doubtfulLineNo = 0;
    try {
        while (src.ReadLine()) {
            if (IsBlankLine(src.Line())) continue;
            std::vector<std::string> f = CsvFields(src.Line());
            const bool unended = !src.CutLastValue().empty();
            if (unended && f.size() > 5) {
                // A direction (0 to 360 degrees) from 37 on has no longer value.
                const std::size_t k = f.size() - 1;
                std::string name, unit;
                if (k < head.size()) PortHeading(head[k], name, unit);
                const bool direction = name.find("向") != std::string::npos;
                if (!(direction && !rows.empty() && k < rows.back().size() &&
                      core::ClosedByRange(f[k], rows.back()[k], 0, 360))) {
                    doubtfulLine = src.Line();
                    doubtfulLineNo = src.LineNo();
                    f[k].clear(); // missing
                }
            }
            // A last line without its line end cut inside its time: no one
            // can say when its values were observed. Left out and told
            // where lines came before.
            if (unended && f.size() <= 5 && !rows.empty()) {
                TellUnplacedLastLine(ctx, QuotedCut(core::CutLineValue(src.Line())) + "で", LinePlace::Time,
                                     src.LineNo(), file);
                break;
            }
            // Such a line alone, or one with fewer fields than the line
            // before, was cut while written: its last number may be cut
            // inside its digits.
            if ((unended && f.size() <= 5) ||
                (!unended && !rows.empty() && f.size() < rows.back().size() && [&] {
                    importers::TextSource rest = src;
                    while (rest.ReadLine())
                        if (!IsBlankLine(rest.Line())) return false;
                    return true;
                }())) {
                ctx.Prompter.MessageDlg(core::CutLineRefusal(src.LineNo(), file, output),
                                        core::MsgType::Error, core::Buttons::Ok);
                return false;
            }
            const core::TDateTime t = PortTime(f);
            if (!times.empty() && !(t > times.front())) {
                stopLine = src.LineNo();
                break;
            }
            rows.push_back(std::move(f));
            times.push_back(t);
            lineNos.push_back(src.LineNo());
        }
    } catch (const core::Error&) {
        ctx.Prompter.MessageDlg(AbnormalFileMessage(file, output), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    if (rows.empty()) {
        ctx.Prompter.MessageDlg(AbnormalFileMessage(file, output), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    const core::TDateTime start = times.front();
    const long double span = (static_cast<long double>(times.back()) - start) * 24 + 1;
    if (!(span < INT32_MAX)) {
        ctx.Prompter.MessageDlg(kAbnormal, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    const std::size_t ns = static_cast<std::size_t>(core::RoundToInteger(span));

    ProgressScope progress(ctx, "ファイルの読み取り");
    std::vector<float> a(nch);
    for (std::size_t j = 0; j < nch; ++j) {
        std::string name, unit;
        PortHeading(head[j + 5], name, unit);
        const PortItem* item = nullptr;
        for (const auto& p : kPortItems)
            if (name == p.name) item = &p;
        if (!item) {
            ctx.Prompter.MessageDlg(name + "は登録されていない項目です。", core::MsgType::Error,
                                    core::Buttons::Ok);
            return false;
        }
        sdf.ChItem[j] = name;
        sdf.ChScale[j] = unit;
        sdf.A[j] = a[j] = static_cast<float>(item->A);
        sdf.B[j] = 0;
    }

    RawColumns cols(static_cast<int>(nch));
    cols.Grow(ns);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int32_t p = core::RoundToInteger((static_cast<long double>(times[i]) - start) * 24);
        if (p < 0 || static_cast<std::size_t>(p) >= ns) continue;
        for (std::size_t j = 0; j < nch; ++j) {
            long double v = 0;
            if (j + 5 >= rows[i].size() || !core::TryStrToFloat(rows[i][j + 5], v) || !std::isfinite(v))
                continue;
            int16_t raw = core::ErrCode;
            if (!ToRaw(v, a[j], 0, sdf.ChItem[j], lineNos[i], file, ctx.Prompter, raw)) return false;
            cols.Set(static_cast<int>(j), static_cast<std::size_t>(p), raw);
        }
        progress.Bar(
            static_cast<int>((static_cast<long double>(p) * 100 + 100) / static_cast<long double>(ns)));
        if (progress.Cancelled()) return false;
    }
    if (stopLine > 0)
        ctx.Prompter.MessageDlg(std::to_string(stopLine) + "行目の時刻が開始時刻より後ではありません。\n" +
                                    "この行以降は変換しません。",
                                core::MsgType::Warning, core::Buttons::Ok);

    sdf.Comment = "漁港波浪データベース／漁港名：" + port;
    StoreAllChannels(cols, ns, sdf);
    sdf.StartTime = start;
    sdf.DT = 1;
    sdf.SampInterUnit = kUnitHr;
    FinishOneBurst(sdf);
    sdf.EditFileName = output;
    if (doubtfulLineNo > 0) TellDoubtfulValue(ctx, doubtfulLine, doubtfulLineNo, file);
    return true;
}

} // namespace servicedata
