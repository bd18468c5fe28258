// JMA hourly weather tables and hourly tide files.
#include "editor/main/ServiceData/ServiceCommon.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"
#include "editor/importers/TextSource.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace servicedata {

using namespace detail;

namespace {

const char* const kAbnormal = "ファイルが異常です。";
// The layout the weather converter reads, and where other layouts go.
const char* const kWeatherLayout =
    "このコマンドが読むのは、1行目に「データ種別,地点名,期間区分,表示期間」の見出しがあり、"
    "項目ごとに1列の時別値の表です。\n";
const char* const kWeatherElsewhere =
    "気象庁の現在のダウンロード形式（1行目が「ダウンロードした時刻：」）などの時刻付きの表は、"
    "「データ変換 > Excel/テキストデータファイル > 時刻付カンマ区切りファイル」で読み込めます。";
// Columns of one day's line of a tide file: 24 hours, the date, the station.
constexpr std::size_t kTideLineBytes = 80;

struct WeatherItem {
    std::string name, unit;
    bool direction = false;
    float A = 1;
};

// "気温(℃)" → 気温, ℃; the unit runs to the last ")".
WeatherItem ParseWeatherHeading(const std::string& field) {
    WeatherItem it;
    const std::string h = Unquote(field);
    const std::size_t open = h.find('(');
    if (open == std::string::npos) {
        it.name = Trim(h);
        return it;
    }
    it.name = Trim(h.substr(0, open));
    const std::size_t close = h.rfind(')');
    it.unit = Trim(h.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                 : close - open - 1));
    if (it.unit == "方位") {
        it.direction = true;
        it.unit = "deg";
        it.A = 0.1f;
    }
    return it;
}

int DecimalPlaces(const std::string& field) {
    const std::size_t dot = field.find('.');
    if (dot == std::string::npos) return -1;
    return static_cast<int>(field.size() - dot - 1);
}

// Whether a value of 0 to 99 written in two columns, right-aligned with a
// blank or zero before a single digit, may begin with `cols`.
bool TwoColumnsBeginWith(int v, std::string_view cols) {
    if (!cols.empty() && (v < 10 ? cols[0] != ' ' && cols[0] != '0' : cols[0] != '0' + v / 10)) return false;
    return cols.size() < 2 || cols[1] == '0' + v % 10;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The date of a tide day's line whose date columns were cut while written
// (`cut`: what the line holds of them, fewer than their six), where only
// one date can stand there: one that the columns left may begin and that
// comes after the day before (`previous`). None where several can.
std::optional<core::TDateTime> OnlyDateFitting(std::string_view cut, core::TDateTime previous) {
    const auto part = [cut](std::size_t at) {
        return at < cut.size() ? cut.substr(at, 2) : std::string_view();
    };
    std::optional<core::TDateTime> only;
    for (int yy = 0; yy <= 99; ++yy) {
        if (!TwoColumnsBeginWith(yy, part(0))) continue;
        const int year = yy <= 60 ? 2000 + yy : 1900 + yy;
        for (int mm = 1; mm <= 12; ++mm) {
            if (!TwoColumnsBeginWith(mm, part(2))) continue;
            for (int dd = 1; dd <= DaysInMonth(year, mm); ++dd) {
                if (!TwoColumnsBeginWith(dd, part(4))) continue;
                const core::TDateTime date = core::EncodeDateTime(year, mm, dd);
                if (date <= previous) continue;
                if (only) return std::nullopt;
                only = date;
            }
        }
    }
    return only;
}

bool CompassDegrees(const std::string& name, float& deg) {
    for (const auto& p : CompassPoints)
        if (name == p.name) {
            deg = p.deg;
            return true;
        }
    return false;
}

} // namespace

bool ConvertJMAWeatherData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx) {
    ProgressScope progress(ctx, "データのチェック中");
    importers::TextSource src = importers::TextSource::FromFile(file);

    static const std::array<std::string, 4> kLabels{"データ種別", "地点名", "期間区分", "表示期間"};
    std::vector<std::string> f;
    // The last line, when its last value is stored missing.
    std::string doubtfulLine;
    int doubtfulLineNo = 0;
    bool labelled = src.ReadLine();
    if (labelled) {
        f = CsvFields(src.Line());
        labelled = f.size() >= 4 &&
                   std::equal(kLabels.begin(), kLabels.end(), f.begin(),
                              [](const std::string& a, const std::string& b) { return a == Unquote(b); });
    }
    if (!labelled) {
        // JMA's download page now writes another layout (a download time on
        // line 1, several columns per item): the user is pointed to the
        // importer that reads it.
        const bool download =
            src.LineNo() >= 1 && core::Cp932ToUtf8(src.Line()).rfind("ダウンロードした時刻", 0) == 0;
        ctx.Prompter.MessageDlg(file + "\nは気象庁の気象観測データではありません。\n" + kWeatherLayout +
                                    (download ? "このファイルは気象庁の現在のダウンロード形式です。\n" : "") +
                                    kWeatherElsewhere,
                                core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    std::vector<WeatherItem> items;
    std::vector<std::vector<std::string>> rows; // the data lines' fields, read once
    std::vector<int> lineNos;
    core::TDateTime start = 0;
    std::string comment, periodText;
    std::optional<core::TDateTime> periodEnd;
    try {
        if (!src.ReadLine()) throw core::FormatError(kAbnormal);
        f = CsvFields(src.Line());
        if (f.size() < 4) throw core::FormatError(kAbnormal);
        comment = "データ：" + Unquote(f[0]) + "," + "観測地点：" + Unquote(f[1]);
        const std::string period = Unquote(f[3]);
        const std::size_t tilde = period.find("～");
        start = JpDateStrToDateTime(period.substr(0, tilde));
        if (tilde != std::string::npos) {
            try {
                periodEnd = JpDateStrToDateTime(period.substr(tilde + std::string_view("～").size()));
            } catch (const core::Error&) {
                periodEnd.reset(); // a period without a readable end announces no count
            }
        }
        periodText = period;
        if (Unquote(f[2]) != "時別値") {
            ctx.Prompter.MessageDlg("時別値以外のデータには対応していません。", core::MsgType::Error,
                                    core::Buttons::Ok);
            return false;
        }
        if (!src.ReadLine()) throw core::FormatError(kAbnormal);
        f = CsvFields(src.Line());
        if (f.size() < 2 || f.size() - 1 > static_cast<std::size_t>(core::kMaxSampleChannels))
            throw core::FormatError(kAbnormal);
        for (std::size_t j = 1; j < f.size(); ++j)
            items.push_back(ParseWeatherHeading(f[j]));

        while (src.ReadLine()) {
            if (IsBlankLine(src.Line())) break;
            rows.push_back(CsvFields(src.Line()));
            lineNos.push_back(src.LineNo());
            auto& r = rows.back();
            // A last line without its line end whose last value may have
            // been cut while written: that value, and those the line lacks,
            // are stored missing, the rest kept, and it is told. Cut inside
            // its time (which is not read: a line's hour is its place), its
            // hour is there with every value missing.
            if (!src.CutLastValue().empty()) {
                if (r.size() > 1) r.back().clear();
                doubtfulLine = src.Line();
                doubtfulLineNo = src.LineNo();
            }
            // A line with fewer fields than items is the end of a file cut
            // short: its missing values are not missing observations.
            if (r.size() < items.size() + 1 && doubtfulLineNo == 0) {
                ctx.Prompter.MessageDlg(CutLineMessage(src.LineNo(), file), core::MsgType::Error,
                                        core::Buttons::Ok);
                return false;
            }
            for (std::size_t j = 0; j < items.size() && j + 1 < r.size(); ++j) {
                if (items[j].direction) continue;
                const int d = DecimalPlaces(r[j + 1]);
                if (d >= 0) items[j].A = std::min(items[j].A, static_cast<float>(std::pow(10.0L, -d)));
            }
        }
    } catch (const core::Error&) {
        ctx.Prompter.MessageDlg(AbnormalFileMessage(file), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    if (rows.empty()) {
        ctx.Prompter.MessageDlg(AbnormalFileMessage(file), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    // Fewer hours than the display period announces is most often a file
    // cut at a line end: the user decides before the series ends early.
    if (periodEnd) {
        const double announced = std::round((*periodEnd - start) * 24) + 1;
        if (announced > static_cast<double>(rows.size()) && announced < 1e9) {
            ctx.Progress.Hide(); // no box over the progress window
            const std::string question = "表示期間（" + periodText + "）は" +
                                         std::to_string(static_cast<long long>(announced)) +
                                         "時間分ですが、データは" + std::to_string(rows.size()) +
                                         "行しかありません。\nファイルが途中で切れている可能性があります。"
                                         "このまま変換しますか。\n" +
                                         file;
            if (ctx.Prompter.MessageDlg(question, core::MsgType::Warning, core::Buttons::YesNo) !=
                core::mrYes)
                return false;
        }
    }

    progress.Caption("ファイルの読み取り");
    RawColumns cols(static_cast<int>(items.size()));
    cols.Grow(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        for (std::size_t j = 0; j < items.size(); ++j) {
            const WeatherItem& it = items[j];
            const std::string field = j + 1 < r.size() ? r[j + 1] : std::string();
            int16_t raw = core::ErrCode;
            long double value = 0;
            float deg = 0;
            if (it.direction) {
                if (CompassDegrees(field, deg) &&
                    !ToRaw(deg, it.A, 0, it.name, lineNos[i], file, ctx.Prompter, raw))
                    return false;
            } else if (core::TryStrToFloat(field, value) && std::isfinite(value)) {
                if (!ToRaw(value, it.A, 0, it.name, lineNos[i], file, ctx.Prompter, raw)) return false;
            }
            cols.Set(static_cast<int>(j), i, raw);
        }
        if (i % 1024 == 0) {
            progress.Bar(static_cast<int>((i + 1) * 100 / rows.size()));
            if (progress.Cancelled()) return false;
        }
    }

    sdf.Comment = comment;
    for (std::size_t j = 0; j < items.size(); ++j) {
        sdf.ChItem[j] = items[j].name;
        sdf.ChScale[j] = items[j].unit;
        sdf.A[j] = items[j].A;
        sdf.B[j] = 0;
    }
    StoreAllChannels(cols, rows.size(), sdf);
    sdf.DT = 1;
    sdf.SampInterUnit = kUnitHr;
    sdf.StartTime = start;
    FinishOneBurst(sdf);
    sdf.EditFileName = core::ChangeFileExt(file, ".sdf");
    // A time "2020/1/1 3:00" holds a blank: only commas end its values.
    if (doubtfulLineNo > 0) TellDoubtfulValue(ctx, doubtfulLine, doubtfulLineNo, file, ",");
    return true;
}

bool ConvertJMATideData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx) {
    ProgressScope progress(ctx, core::ExtractFileName(file) + "の処理中");
    const importers::TextSource whole = importers::TextSource::FromFile(file);

    RawColumns cols(1);
    std::size_t n = 0;
    std::string symbol, station;
    long double datum = 0;
    core::TDateTime first = 0, previous = 0;
    bool any = false;
    try {
        // The whole file is checked before the datum is asked: a file of
        // another kind or one cut short is refused without a question.
        for (int pass = 0; pass < 2; ++pass) {
            const bool store = pass == 1;
            importers::TextSource src = whole;
            any = false;
            while (src.ReadLine()) {
                if (IsBlankLine(src.Line())) continue;
                const std::string_view line = src.Line();
                // Every line holds the whole day; a shorter one is another
                // kind of file (the first line) or the end of a file cut
                // short. A last line without its line end may have been cut
                // while written: its hours are whole (they stand before its
                // date), its day known where its date is whole or where one
                // date only can begin as the columns left do after the day
                // before; its station's symbol, cut, as far as it goes.
                const bool cutLast = any && line.size() < kTideLineBytes && src.LastUnended();
                if (line.size() < kTideLineBytes && !cutLast) {
                    ctx.Prompter.MessageDlg(any ? CutLineMessage(src.LineNo(), file)
                                                : file + "\nは気象庁の潮位観測データではありません（1行" +
                                                      std::to_string(kTideLineBytes) +
                                                      "桁の日ごとの行がありません）。",
                                            core::MsgType::Error, core::Buttons::Ok);
                    return false;
                }
                constexpr std::size_t kHoursBytes = 72, kDateEnd = 78;
                std::optional<core::TDateTime> date;
                if (line.size() >= kDateEnd) {
                    const int yy = src.Int(73, 74, 0, 99);
                    date = core::EncodeDateTime(yy <= 60 ? 2000 + yy : 1900 + yy, src.Int(75, 76, 1, 12),
                                                src.Int(77, 78, 1, 31));
                } else if (line.size() >= kHoursBytes) {
                    date = OnlyDateFitting(line.substr(kHoursBytes), previous);
                }
                if (!date) {
                    // No one can say which day the line's hours are of: left
                    // out, the days before converted.
                    if (!store)
                        TellUnplacedLastLine(
                            ctx,
                            line.size() > kHoursBytes
                                ? "日付が" + QuotedCut(line.substr(kHoursBytes)) + "で"
                                : "日付の前の" + QuotedCut(line.substr((line.size() - 1) / 3 * 3)) + "で",
                            LinePlace::Day, src.LineNo(), file);
                    break;
                }
                const std::string sym = src.Text(79, 80);
                if (!any) {
                    symbol = sym;
                } else if (cutLast ? symbol.rfind(sym, 0) != 0 : sym != symbol) {
                    ctx.Prompter.MessageDlg(std::to_string(src.LineNo()) +
                                                "行目のデータで観測地点が変わりました。\n" +
                                                "ここで変換を終了します。\n" + file,
                                            core::MsgType::Error, core::Buttons::Ok);
                    return false;
                }
                if (!any)
                    first = *date;
                else if (*date <= previous) {
                    ctx.Prompter.MessageDlg(std::to_string(src.LineNo()) +
                                                "行目の日付が前の行の日付より後ではありません。\n" +
                                                "ここで変換を終了します。\n" + file,
                                            core::MsgType::Error, core::Buttons::Ok);
                    return false;
                }
                previous = *date;
                any = true;
                n = static_cast<std::size_t>(core::RoundToInteger(*date - first)) * 24 + 24;
                if (store) {
                    cols.Grow(n);
                    for (int h = 0; h < 24; ++h) {
                        const int v = core::StrToIntDef(src.Bytes(3 * h + 1, 3 * h + 3), INT32_MIN);
                        if (v == INT32_MIN) continue; // unreadable hours stay missing
                        int16_t raw = core::ErrCode;
                        if (!ToRaw(v + datum, 0.1f, 0, "tide", src.LineNo(), file, ctx.Prompter, raw))
                            return false;
                        cols.Set(0, n - 24 + static_cast<std::size_t>(h), raw);
                    }
                }
                if (progress.Cancelled()) return false;
            }
            if (store || !any) break;
            station = "不明";
            for (const auto& st : TideStations)
                if (symbol == st.symbol) station = st.name;
            ctx.Progress.Hide(); // no box over the progress window
            std::string answer = ctx.InputBox ? ctx.InputBox("観測地点(" + station + ")における観測基準面",
                                                             "高さをcm単位で入力して下さい", "0")
                                              : "0";
            if (!core::TryStrToFloat(answer, datum) || !std::isfinite(datum)) {
                ctx.Prompter.MessageDlg("観測基準面の高さが数値ではありません: " + answer,
                                        core::MsgType::Error, core::Buttons::Ok);
                return false;
            }
        }
    } catch (const core::Error& e) {
        ctx.Prompter.MessageDlg(std::string(e.what()) + "\n" + AbnormalFileMessage(file),
                                core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    if (!any) {
        ctx.Prompter.MessageDlg(AbnormalFileMessage(file), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    sdf.Comment = "気象庁観測潮位（観測地点：" + station + "）";
    sdf.ChItem[0] = "tide";
    sdf.ChScale[0] = "cm";
    sdf.A[0] = 0.1f;
    sdf.B[0] = 0;
    StoreChannels(cols, {0}, n, sdf);
    sdf.StartTime = first;
    sdf.DT = 1;
    sdf.SampInterUnit = kUnitHr;
    FinishOneBurst(sdf);
    sdf.EditFileName = core::ChangeFileExt(file, ".sdf");
    return true;
}

} // namespace servicedata
