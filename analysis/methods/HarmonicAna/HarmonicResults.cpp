/*
 * Turns a finished harmonic fit into what the window shows: a longitude read from a file comment
 * or an input field, amplitudes and phases, tidal-current ellipses, the fit's labelled terms and
 * sums over its main constituents, and the Japanese notes beside the table. Notes about refused,
 * unresolved, carried or moved constituents share one pattern: rows are grouped by the fitted term
 * that takes them up, and only the strongest few are named while the rest are counted
 * (kNamesPerCarrier, kCarriersNamed). NoteTieRefusals is the one place that fits again: it calls
 * RefusedRowsOfChoice with carried rows ticked and tied, to learn which tie offers the record
 * would refuse before a note offers them.
 */
#include "analysis/methods/HarmonicAna/HarmonicResults.h"

#include "core/Errors.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace harmonic {

namespace {

constexpr double kPi = std::numbers::pi;

// The longest run of "0123456789." ending just before byte position end,
// and where it starts.
std::string TrailingNumber(const std::string& s, std::size_t end, std::size_t& start) {
    // Scans backward over bytes, so a multi-byte mark such as the degree sign stops the run.
    // Example: s = "139.75°E" with end at the degree sign gives "139.75" and start 0.
    start = end;
    while (start > 0) {
        const char c = s[start - 1];
        if ((c >= '0' && c <= '9') || c == '.')
            --start;
        else
            break;
    }
    return s.substr(start, end - start);
}

double NumberBefore(const std::string& s, std::size_t end, std::size_t& start) {
    const std::string t = TrailingNumber(s, end, start);
    return static_cast<double>(core::StrToFloat(t)); // raises ConversionError for ""
}

bool EndsWithAt(const std::string& s, std::size_t end, const std::string& mark) {
    // The size check keeps end − mark.size() from wrapping below zero when the mark is longer than
    // what precedes end.
    return end >= mark.size() && s.compare(end - mark.size(), mark.size(), mark) == 0;
}

} // namespace

// Tries three forms in a fixed order, each found at its marker's first occurrence: decimal degrees
// before "°E", degrees and minutes before "’E", then degrees, minutes and seconds before "\"E".
// Returns 0 when no form is found or a separator is missing where the form needs it.
double ParseLongitude(const std::string& comment) {
    const std::string deg = "°";
    if (const auto pos = comment.find("°E"); pos != std::string::npos) {
        std::size_t st = 0;
        return NumberBefore(comment, pos, st);
    }
    // Example: "139°45’E" has no "°E", so this form reads 45 minutes, then 139 degrees before the
    // degree sign, giving 139.75.
    if (const auto pos = comment.find("’E"); pos != std::string::npos) {
        std::size_t st = 0;
        const double minutes = NumberBefore(comment, pos, st);
        if (!EndsWithAt(comment, st, deg)) return 0;
        const double degrees = NumberBefore(comment, st - deg.size(), st);
        return degrees + minutes / 60.0;
    }
    // Example: 139°45'30"E gives 139 + 45/60 + 30/3600 = 139.758333. Unlike the minutes-only form,
    // this form uses the ASCII apostrophe.
    if (const auto pos = comment.find("\"E"); pos != std::string::npos) {
        std::size_t st = 0;
        const double seconds = NumberBefore(comment, pos, st);
        if (!EndsWithAt(comment, st, "'")) return 0;
        // st − 1 skips the one-byte apostrophe. The degree sign is skipped by its byte length,
        // because it spans more than one byte.
        const double minutes = NumberBefore(comment, st - 1, st);
        if (!EndsWithAt(comment, st, deg)) return 0;
        const double degrees = NumberBefore(comment, st - deg.size(), st);
        return degrees + minutes / 60.0 + seconds / 3600.0;
    }
    return 0;
}

std::string LongitudeText(double longitude) {
    // 0 is ParseLongitude's result when nothing was read, and it is shown as 135°E. Other values
    // get five decimals, for example 139.75 → "139.75000°E".
    if (longitude == 0) return "135°E";
    return Fixed(longitude, 5) + "°E";
}

namespace {

// Both bounds are inclusive, so west-negative values and 0..360 east values are both accepted.
constexpr double kWestmostLongitude = -180, kEastmostLongitude = 360;

// The field's number without blanks and its mark; nullopt when it is none.
std::optional<double> LongitudeNumber(const std::string& text) {
    // Trailing blanks go first. Then the marks "E", "e" and "°" are each stripped at most once, in
    // that order, so "139.75°E" loses "E" and then "°". Leading blanks are skipped after that. An
    // empty remainder, an unreadable number or a non-finite value gives nullopt.
    std::string t = text;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!t.empty() && blank(t.back()))
        t.pop_back();
    for (const std::string mark : {"E", "e", "°"})
        if (t.size() >= mark.size() && t.compare(t.size() - mark.size(), mark.size(), mark) == 0)
            t.resize(t.size() - mark.size());
    while (!t.empty() && blank(t.back()))
        t.pop_back();
    std::size_t first = 0;
    while (first < t.size() && blank(t[first]))
        ++first;
    long double v = 0;
    if (first == t.size() || !core::TryStrToFloat(t.substr(first), v) ||
        !std::isfinite(static_cast<double>(v)))
        return std::nullopt;
    return static_cast<double>(v);
}

} // namespace

std::optional<double> LongitudeFromField(const std::string& text) {
    // LongitudeFieldRefusal uses the same reader and bounds, so a field this rejects always gets a
    // message there, and one it accepts gets an empty string.
    const std::optional<double> v = LongitudeNumber(text);
    if (!v || *v < kWestmostLongitude || *v > kEastmostLongitude) return std::nullopt;
    return v;
}

std::string LongitudeFieldRefusal(const std::string& text) {
    const std::optional<double> v = LongitudeNumber(text);
    if (!v)
        return "「経度(°)」の「" + text +
               "」は経度として読めません。\n東経を度で入力して下さい（例: 139.75°E、西経は負の値）。";
    if (*v < kWestmostLongitude || *v > kEastmostLongitude)
        return "「経度(°)」の「" + text + "」は範囲外です。\n-180～360の度で入力して下さい。";
    return {};
}

// a is the cosine coefficient and b the sine coefficient. Example: a = 0, b = 2 gives amplitude 2
// and phase 90°. Because |x| ≤ 0.5, trunc(x) is 0 here, so the phase keeps atan2's sign.
TAmpPhase AmplitudePhase(double a, double b) {
    TAmpPhase r;
    r.amp = std::hypot(a, b);
    const double x = std::atan2(b, a) / (2 * kPi);
    r.phaseDeg = 360.0 * (x - std::trunc(x));
    return r;
}

// The velocity over a cycle is (ae cos θ + be sin θ, an cos θ + bn sin θ). Its squared length is
// stationary where t·tan²θ + v·tanθ − t = 0, and both roots of that equation are used. Their
// tangents multiply to −1, so the two axes are perpendicular.
TEllipse CalTidalEllipse(double ae, double be, double an, double bn) {
    auto axisAt = [&](double th) {
        TAxis a;
        a.x = ae * std::cos(th) + be * std::sin(th);
        a.y = an * std::cos(th) + bn * std::sin(th);
        a.radius = std::hypot(a.x, a.y);
        // atan2(x, y) measures the axis direction in radians from north toward east, matching
        // DirectionDeg.
        a.direction = std::atan2(a.x, a.y);
        return a;
    };
    const double t = ae * be + an * bn;
    TAxis first, second;
    // When t is this close to zero, the general roots would divide by 2t. Example: ae = 1, bn =
    // 0.5, be = an = 0 gives an east major axis of radius 1 and a north minor axis of 0.5.
    if (std::fabs(t) < 1e-14) {
        // Cosine and sine vectors orthogonal: the axes lie along them.
        first = axisAt(0);
        second = axisAt(kPi / 2);
    } else {
        const double v = (ae * ae + an * an) - (be * be + bn * bn);
        const double root = std::sqrt(v * v + 4 * t * t);
        first = axisAt(std::atan((root - v) / (2 * t)));
        second = axisAt(std::atan((-v - root) / (2 * t)));
    }
    TEllipse e;
    // The two roots come in no fixed order, so the longer axis is made major here.
    if (second.radius > first.radius)
        e = {second, first};
    else
        e = {first, second};
    return e;
}

// Solitary terms come first, in IDsoli order, and read coefficient index k + 1 because index 0
// holds the mean. Each pair then adds its main, at NSoli + p + 1, and its subordinate, whose
// coefficients come from the pair itself. Labels carry a main or subordinate mark and the pair's
// number counted from 1.
std::vector<TTerm> TermsOf(const THarmonicFit& fit) {
    std::vector<TTerm> terms;
    const bool current = !fit.ay.empty();
    // Missing indices read as 0, so a fit with no coefficients still yields every term, with zero
    // values.
    auto coef = [](const std::vector<double>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; };
    for (int k = 0; k < fit.NSoli(); ++k) {
        TTerm t;
        t.row = fit.IDsoli[static_cast<std::size_t>(k)];
        t.label = TideConstituents[static_cast<std::size_t>(t.row)].symbol;
        const auto i = static_cast<std::size_t>(k + 1);
        t.ae = coef(fit.ax, i), t.be = coef(fit.bx, i);
        if (current) t.an = coef(fit.ay, i), t.bn = coef(fit.by, i);
        terms.push_back(t);
    }
    for (int p = 0; p < fit.NPair(); ++p) {
        const TPairTide& pr = fit.Pairs[static_cast<std::size_t>(p)];
        const auto i = static_cast<std::size_t>(fit.NSoli() + p + 1);
        TTerm m;
        m.row = pr.TideID1;
        m.label = std::string(TideConstituents[pr.TideID1].symbol) + "(主" + std::to_string(p + 1) + ")";
        m.ae = coef(fit.ax, i), m.be = coef(fit.bx, i);
        if (current) m.an = coef(fit.ay, i), m.bn = coef(fit.by, i);
        terms.push_back(m);
        TTerm s;
        s.row = pr.TideID2;
        s.label = std::string(TideConstituents[pr.TideID2].symbol) + "(従" + std::to_string(p + 1) + ")";
        s.ae = pr.ax_sub, s.be = pr.bx_sub;
        if (current) s.an = pr.ay_sub, s.bn = pr.by_sub;
        // A subordinate tied at a ratio of 0 is listed, but marked as not fitted.
        s.fitted = !TiedAtNothing(pr);
        terms.push_back(s);
    }
    return terms;
}

// Sums the east-series amplitudes of the terms whose catalogue relamp exceeds kMainShare. If fewer
// such terms are found than the catalogue holds, the result is nullopt, so every strong
// constituent must be in the fit.
std::optional<double> CalHmax(const THarmonicFit& fit) {
    constexpr double kMainShare = 0.3;
    int strong = 0;
    for (const TTideConstituent& c : TideConstituents)
        if (c.relamp > kMainShare) ++strong;
    double h = 0;
    int found = 0;
    for (const TTerm& t : TermsOf(fit))
        if (TideConstituents[static_cast<std::size_t>(t.row)].relamp > kMainShare) {
            h += std::hypot(t.ae, t.be);
            ++found;
        }
    if (found < strong) return std::nullopt;
    return h;
}

// Adds the major-axis vectors of M2, S2, K1 and O1 (plus M4 and MS4 when asked). A major axis has
// no preferred sign, so each is added or subtracted, whichever leaves the running sum longer. The
// first term is subtracted, because minus equals plus when the sum is zero.
TVec CalSpringTideMaxCurrent(const std::vector<TTerm>& terms, bool withQuarterDiurnal) {
    TVec s;
    for (const TTerm& t : terms) {
        // The symbol is cut at '(' so that a pair's labelled main and subordinate are matched too.
        const std::string sym = t.label.substr(0, t.label.find('('));
        const bool main4 = sym == "M2" || sym == "S2" || sym == "K1" || sym == "O1";
        const bool quarter = withQuarterDiurnal && (sym == "M4" || sym == "MS4");
        if (!main4 && !quarter) continue;
        const TEllipse e = CalTidalEllipse(t.ae, t.be, t.an, t.bn);
        const double x = e.major.x, y = e.major.y;
        const double minus = (s.U - x) * (s.U - x) + (s.V - y) * (s.V - y);
        const double plus = (s.U + x) * (s.U + x) + (s.V + y) * (s.V + y);
        if (minus >= plus)
            s.U -= x, s.V -= y;
        else
            s.U += x, s.V += y;
    }
    return s;
}

double DirectionDeg(double east, double north) {
    // Degrees clockwise from north. Example: east 1, north 0 gives 90.
    return std::atan2(east, north) * 180.0 / kPi;
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A negative value that rounds to zero loses its sign. Example: −0.0004 with 3 decimals prints
    // "-0.000" and is returned as "0.000".
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1); // no "-0.000"
    return s;
}

namespace {

// Up to kNamesPerCarrier names of a carrier's group are spelt out, the
// strongest first; the rest are counted, so that a long choice stays a few lines.
constexpr std::size_t kNamesPerCarrier = 3;
// Carrying terms a note names, one line each.
constexpr std::size_t kCarriersNamed = 4;

double RelAmp(int row) {
    return TideConstituents[static_cast<std::size_t>(row)].relamp;
}

// The rows of `carried` grouped by carrier: carriers in table order, each
// group's rows strongest first (table order on a tie).
std::vector<std::pair<int, std::vector<int>>>
GroupByCarrier(const std::vector<std::pair<int, int>>& carried) {
    // Groups are built in first-seen order and then sorted by carrier. Carriers are unique, so the
    // sort compares only the carrier rows.
    std::vector<std::pair<int, std::vector<int>>> groups;
    for (const auto& [carrier, row] : carried) {
        auto it =
            std::find_if(groups.begin(), groups.end(), [c = carrier](const auto& g) { return g.first == c; });
        if (it == groups.end()) it = groups.insert(groups.end(), {carrier, {}});
        it->second.push_back(row);
    }
    std::sort(groups.begin(), groups.end());
    for (auto& g : groups)
        std::stable_sort(g.second.begin(), g.second.end(),
                         [](int a, int b) { return RelAmp(a) > RelAmp(b); });
    return groups;
}

// "P1、π1、φ1ほか3分潮": the first names of a group and how many more.
std::string GroupNames(const std::vector<int>& rows, const std::function<std::string(int)>& name) {
    // Example: five rows give the first three names joined, followed by a count of the two more.
    std::string list;
    for (std::size_t i = 0; i < rows.size() && i < kNamesPerCarrier; ++i)
        list += (i == 0 ? "" : "、") + name(rows[i]);
    if (rows.size() > kNamesPerCarrier)
        list += "ほか" + std::to_string(rows.size() - kNamesPerCarrier) + "分潮";
    return list;
}

// The groups of GroupByCarrier, those carrying the strongest constituent
// first (table order on a tie).
std::vector<std::pair<int, std::vector<int>>>
StrongestCarriedFirst(std::vector<std::pair<int, std::vector<int>>> groups) {
    // a.second[0] is the group's strongest row because GroupByCarrier has already sorted each
    // group. Every group holds at least one row.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return RelAmp(a.second[0]) > RelAmp(b.second[0]); });
    return groups;
}

// The clauses of the first kCarriersNamed groups joined by `between`, and
// how many constituents the other groups hold.
std::pair<std::string, std::size_t>
NamedCarriers(const std::vector<std::pair<int, std::vector<int>>>& groups, const std::string& between,
              const std::function<std::string(int, const std::vector<int>&)>& clause) {
    // Groups past kCarriersNamed add only their row counts. Example: six groups of two rows give
    // four clauses and more = 4.
    std::string list;
    std::size_t more = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g >= kCarriersNamed)
            more += groups[g].second.size();
        else
            list += (g == 0 ? "" : between) + clause(groups[g].first, groups[g].second);
    }
    return {list, more};
}

// Whole days a record needs, rounded up: a record of 365.0 days is not told
// that it needs 365 days when it needs 365.24.
std::string DaysNeeded(double days) {
    return Fixed(std::ceil(days - 1e-9), 0);
}

// "K1とP1（183日以上で分離）": two rows and the record length that tells them apart.
std::string PairText(int row1, int row2, double daysNeeded) {
    return std::string(TideConstituents[static_cast<std::size_t>(row1)].symbol) + "と" +
           TideConstituents[static_cast<std::size_t>(row2)].symbol + "（" + DaysNeeded(daysNeeded) +
           "日以上で分離）";
}

// The largest mean relative amplitude of the catalogue among the
// constituents of row's species (the same number of cycles a day).
double StrongestOfSpecies(int row) {
    double strongest = 0;
    for (const TTideConstituent& c : TideConstituents)
        if (c.cT == TideConstituents[static_cast<std::size_t>(row)].cT)
            strongest = std::max(strongest, c.relamp);
    return strongest;
}

// Whether the pair search, with the carried rows of `toTie` chosen beside
// the fitted ones, ties each of them to its carrier. Only which rows pair
// matters here, not the ties' ratios and phases.
bool EachPairsWithItsCarrier(const std::vector<TUnresolvedPair>& toTie, std::span<const int> fitted,
                             double Thours, double proar) {
    // The ratios and phases do not matter here, so unit nodal factors and a zero offset are enough
    // for the search. An empty toTie gives true.
    std::array<bool, kNumTides> chosen{};
    for (int row : fitted)
        chosen[static_cast<std::size_t>(row)] = true;
    for (const TUnresolvedPair& p : toTie)
        chosen[static_cast<std::size_t>(p.row2)] = true;
    TAstroArguments unit;
    unit.f.fill(1.0);
    const TPairSearch search = SelectPairTides(chosen, Thours, proar, unit, 0);
    return std::all_of(toTie.begin(), toTie.end(), [&search](const TUnresolvedPair& p) {
        return std::any_of(search.Pairs.begin(), search.Pairs.end(), [&p](const TPairTide& t) {
            return (t.TideID1 == p.row1 && t.TideID2 == p.row2) ||
                   (t.TideID1 == p.row2 && t.TideID2 == p.row1);
        });
    });
}

} // namespace

std::vector<std::pair<int, int>> RefusedCarriers(const std::vector<int>& inseparable,
                                                 const std::array<bool, kNumTides>& chosen, double Thours) {
    std::vector<std::pair<int, int>> out;
    for (int row : inseparable) {
        int carrier = -1;
        double nearest = 0;
        for (int k = 0; k < kNumTides; ++k) {
            // Any chosen row left in the fit: the refusal keeps what the
            // record holds more of, whatever the catalogue says.
            if (!chosen[static_cast<std::size_t>(k)] ||
                std::find(inseparable.begin(), inseparable.end(), k) != inseparable.end())
                continue;
            const double d = std::fabs(Speed(k) - Speed(row));
            if (d > 0 && d * Thours / 360.0 < 1 && (carrier < 0 || d < nearest)) carrier = k, nearest = d;
        }
        if (carrier >= 0) out.emplace_back(carrier, row);
    }
    return out;
}

std::string InseparableMessage(const std::vector<int>& inseparable, const std::array<bool, kNumTides>& chosen,
                               double Thours, std::span<const TPairTide> offered, bool pairsUsed) {
    const auto symbol = [](int row) {
        return std::string(TideConstituents[static_cast<std::size_t>(row)].symbol);
    };
    std::string names;
    double hoursNeeded = 0;
    // hoursNeeded is the largest, over refused rows, of 360 divided by the smallest speed gap to
    // any other chosen row, refused rows included. Example: a gap of 1°/h needs 360 h, or 15 days.
    for (int row : inseparable) {
        if (!names.empty()) names += ", ";
        names += symbol(row);
        double nearest = 0;
        for (int j = 0; j < kNumTides; ++j) {
            if (j == row || !chosen[static_cast<std::size_t>(j)]) continue;
            const double d = std::fabs(Speed(j) - Speed(row));
            if (d > 0 && (nearest == 0 || d < nearest)) nearest = d;
        }
        if (nearest > 0) hoursNeeded = std::max(hoursNeeded, 360.0 / nearest);
    }
    // The tie relates a refused row to its partner in an offered pair: the
    // remedy that keeps both with amplitudes of their own.
    std::vector<std::pair<int, int>> tied;
    // A tie is proposed only when ties are not already in use, for offered pairs that name a
    // refused row as either member.
    if (!pairsUsed)
        for (const TPairTide& p : offered)
            if (std::find(inseparable.begin(), inseparable.end(), p.TideID2) != inseparable.end() ||
                std::find(inseparable.begin(), inseparable.end(), p.TideID1) != inseparable.end())
                tied.emplace_back(p.TideID1, p.TideID2);
    std::string text = "この観測期間（" + Fixed(Thours / 24.0, 1) +
                       "日）では、次の分潮を他の分潮と分離できません。振幅と遅角は表示しません。\n" + names +
                       "\n\n解析するには、次のいずれかを行って下さい。";
    if (!tied.empty()) {
        // The strongest pairs named, the rest counted.
        std::stable_sort(tied.begin(), tied.end(),
                         [](const auto& a, const auto& b) { return RelAmp(a.first) > RelAmp(b.first); });
        std::string rel;
        for (std::size_t i = 0; i < tied.size() && i < kNamesPerCarrier; ++i)
            rel += (i == 0 ? "" : "、") + symbol(tied[i].second) + "を" + symbol(tied[i].first) + "に";
        if (tied.size() > kNamesPerCarrier)
            rel += "、ほか" + std::to_string(tied.size() - kNamesPerCarrier) + "組も";
        text += "\n・「小田巻(1981)により角速度の近い分潮を分離」を選び、経度を入力する（" + rel +
                "関係付けて分離します）";
    }
    text += "\n・これらの分潮の選択を外す（分潮を減らす）";
    // Removing rows does not remove their signal: each refused row stays inside its nearest
    // carrier, and the note names those carriers.
    const auto carried = StrongestCarriedFirst(GroupByCarrier(RefusedCarriers(inseparable, chosen, Thours)));
    if (!carried.empty()) {
        auto [list, more] = NamedCarriers(carried, "；", [&](int carrier, const std::vector<int>& rows) {
            return symbol(carrier) + "に" + GroupNames(rows, symbol);
        });
        if (more > 0) list += "；ほか" + std::to_string(more) + "分潮";
        text += "：ただし、外した分潮は角速度の近い分潮の振幅と遅角に含まれたままになります（" + list + "）";
    }
    text += "\n・より長い観測期間のデータを用いる";
    // The days hint appears only when it asks for more than the record already holds.
    if (hoursNeeded > Thours) text += "（目安：" + DaysNeeded(hoursNeeded / 24.0) + "日以上）";
    return text;
}

std::string UnresolvedPairsNote(const std::vector<TUnresolvedPair>& pairs, double Thours,
                                std::span<const TPairTide> offered, bool pairsUsed) {
    if (pairs.empty()) return {};
    std::string list;
    bool tieHelps = false;
    // tieHelps becomes true when any listed pair matches an offered pair, in either order, while
    // ties are off.
    for (const TUnresolvedPair& p : pairs) {
        if (!list.empty()) list += "、";
        list += PairText(p.row1, p.row2, p.daysNeeded);
        for (const TPairTide& o : offered)
            if ((o.TideID1 == p.row1 && o.TideID2 == p.row2) || (o.TideID1 == p.row2 && o.TideID2 == p.row1))
                tieHelps = tieHelps || !pairsUsed;
    }
    std::string text = "注：この観測期間（" + Fixed(Thours / 24.0, 1) +
                       "日）では次の分潮の組を分離できず、それぞれの振幅と遅角は互いの分を含みます：" + list +
                       "。";
    if (tieHelps)
        text += "「小田巻(1981)"
                "により角速度の近い分潮を分離」を選ぶと、組の従分潮を主分潮に関係付けて解析します。";
    return text;
}

std::string UnconfirmedTiesNote(const THarmonicFit& fit, double Thours) {
    std::string list;
    for (int p : fit.UnconfirmedTies) {
        const TPairTide& pr = fit.Pairs[static_cast<std::size_t>(p)];
        if (!list.empty()) list += "、";
        // Days come from the pair's own speeds: 360 / |Δσ| hours, divided by 24.
        list +=
            PairText(pr.TideID1, pr.TideID2, 360.0 / std::fabs(Speed(pr.TideID1) - Speed(pr.TideID2)) / 24.0);
    }
    if (list.empty()) return {};
    return "注：この観測期間（" + Fixed(Thours / 24.0, 1) +
           "日）では、次の組の関係付けを記録から確かめられません。それぞれの振幅と遅角は、従分潮が関係付けの"
           "とおりであるとした値です：" +
           list + "。";
}

std::vector<TUnresolvedPair>
NamedCarriedNeighbours(const THarmonicFit& fit, const std::array<bool, kNumTides>& offered, double Thours) {
    // The search is run with every row offered, so constituents the user never ticked are found
    // too. Each one is kept if it is offered, or if its relamp is positive and reaches
    // kNamedShareOfSpecies of its species' strongest.
    std::array<bool, kNumTides> every{};
    every.fill(true);
    std::vector<TUnresolvedPair> out;
    for (const TUnresolvedPair& p : CarriedNeighbours(fit, every, Thours))
        if (offered[static_cast<std::size_t>(p.row2)] ||
            (RelAmp(p.row2) > 0 && RelAmp(p.row2) >= kNamedShareOfSpecies * StrongestOfSpecies(p.row2)))
            out.push_back(p);
    return out;
}

// Offers a tie only for carried rows less than proar cycles from their carrier, which is the pair
// search's own rule, and not already refused. Example: T = 360 h and Δσ = 0.4°/h give 0.4 cycles,
// inside a proar of 0.5.
std::vector<TUnresolvedPair> NoteTieOffer(const std::vector<TUnresolvedPair>& carried, double Thours,
                                          double proar, bool pairsUsed, std::span<const int> refusedTies,
                                          std::span<const int> fitted) {
    std::vector<TUnresolvedPair> toTie;
    if (pairsUsed) return toTie;
    for (const TUnresolvedPair& p : carried)
        if (std::fabs(Speed(p.row1) - Speed(p.row2)) * Thours / 360.0 < proar &&
            std::find(refusedTies.begin(), refusedTies.end(), p.row2) == refusedTies.end())
            toTie.push_back(p);
    // When a carried row would pair with something other than its carrier, the whole offer is
    // dropped, not just that row.
    if (!toTie.empty() && !fitted.empty() && !EachPairsWithItsCarrier(toTie, fitted, Thours, proar))
        toTie.clear();
    return toTie;
}

std::string CarriedNeighboursNote(const std::vector<TUnresolvedPair>& carried, double Thours, double proar,
                                  bool pairsUsed, std::span<const int> refusedTies,
                                  std::span<const int> fitted) {
    if (carried.empty()) return {};
    std::vector<std::pair<int, int>> rows;
    // Rows are collected here only if they are inside proar and already refused. The sentence
    // about them is added only when some other tie is still offered.
    std::string refusedHere; // carried rows whose tie this record refused
    for (const TUnresolvedPair& p : carried) {
        rows.emplace_back(p.row1, p.row2);
        if (!pairsUsed && std::fabs(Speed(p.row1) - Speed(p.row2)) * Thours / 360.0 < proar &&
            std::find(refusedTies.begin(), refusedTies.end(), p.row2) != refusedTies.end())
            refusedHere += (refusedHere.empty() ? "" : "、") +
                           std::string(TideConstituents[static_cast<std::size_t>(p.row2)].symbol);
    }
    const bool tieHelps = !NoteTieOffer(carried, Thours, proar, pairsUsed, refusedTies, fitted).empty();
    // Looks up the record length a carried row needs from its own entry. A row not in carried
    // gives an empty name.
    const auto withDays = [&carried](int row) {
        for (const TUnresolvedPair& p : carried)
            if (p.row2 == row)
                return std::string(TideConstituents[static_cast<std::size_t>(row)].symbol) + "（" +
                       DaysNeeded(p.daysNeeded) + "日以上で分離）";
        return std::string();
    };
    // One clause per carrying term, those carrying the strongest first, each
    // naming the strongest of what it carries; the rest are counted, so that
    // the note leaves the table in view.
    auto [list, more] = NamedCarriers(
        StrongestCarriedFirst(GroupByCarrier(rows)), "", [&](int carrier, const std::vector<int>& group) {
            return "\n" + std::string(TideConstituents[static_cast<std::size_t>(carrier)].symbol) + "は" +
                   GroupNames(group, withDays) + "を含みます。";
        });
    if (more > 0) list += "\nほか" + std::to_string(more) + "分潮も、それぞれ角速度の近い分潮に含まれます。";
    std::string text =
        "注：この観測期間（" + Fixed(Thours / 24.0, 1) +
        "日）では、選択していない次の分潮を角速度の近い分潮から分離できず、その振幅と遅角は近い"
        "分潮の値に含まれます：" +
        list;
    if (tieHelps)
        text += "\n含まれる分潮を選び、「小田巻(1981)"
                "により角速度の近い分潮を分離」を選ぶと、従分潮を主分潮に関係付けて解析します。";
    if (tieHelps && !refusedHere.empty())
        text += "ただし、" + refusedHere + "の関係付けは、このデータでは認められませんでした。";
    return text;
}

namespace {

std::string Symbol(int row) {
    return TideConstituents[static_cast<std::size_t>(row)].symbol;
}

bool Among(std::span<const int> rows, int row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// "0.079 m": an amount in the data's unit, two significant digits.
std::string Amount(double v, const std::string& unit) {
    // Amounts of 1 or more keep three significant digits.
    return core::FormatGeneral(v, v >= 1 ? 3 : 2) + (unit.empty() ? "" : " " + unit);
}

// "J1 0.079 m、OO1 0.050 m、ほか2分潮 計0.021 m".
std::string SharesText(const std::vector<TShare>& shares, const std::string& unit) {
    // Names the first kNamesPerCarrier shares and sums the rest. Example: five shares give three
    // named amounts, then a count of two with their total.
    std::string list;
    double more = 0;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        if (i >= kNamesPerCarrier) {
            more += shares[i].amount;
            continue;
        }
        list += (i == 0 ? "" : "、") + Symbol(shares[i].row) + " " + Amount(shares[i].amount, unit);
    }
    if (shares.size() > kNamesPerCarrier)
        list += "、ほか" + std::to_string(shares.size() - kNamesPerCarrier) + "分潮 計" + Amount(more, unit);
    return list;
}

} // namespace

// Returns the carried rows whose tie offer the record would refuse, so that the notes stop
// offering them. Nothing is checked when ties are already used, when there is no pair rule, or
// when the fit failed.
std::vector<int> NoteTieRefusals(const THarmonicSettings& s, const THarmonicFit& fit,
                                 const std::array<bool, kNumTides>& offered, std::span<const int> refusedTies,
                                 std::span<const double> y1, std::span<const double> y2) {
    std::vector<int> out;
    if (s.isOdamakiUsed || !s.PairRule || !fit.ok) return out;
    const int n = static_cast<int>(y1.size());
    const double T = RecordHours(n, s.dtDays);
    std::vector<int> fitted(fit.IDsoli.begin(), fit.IDsoli.end());
    // Both rows of each fitted pair count as fitted when checking that carried rows pair with
    // their carriers.
    for (const TPairTide& p : fit.Pairs)
        fitted.insert(fitted.end(), {p.TideID1, p.TideID2});
    const std::vector<TUnresolvedPair> carried = NamedCarriedNeighbours(fit, offered, T);
    // Each refusal leaves out the rows it names and the offer is checked
    // again on what is left, a few times; then nothing is offered.
    for (int round = 0;; ++round) {
        std::vector<int> refused(refusedTies.begin(), refusedTies.end());
        refused.insert(refused.end(), out.begin(), out.end());
        const std::vector<TUnresolvedPair> toTie =
            NoteTieOffer(carried, T, s.PairRule->Proar, false, refused, fitted);
        if (toTie.empty()) return out;
        // Ticks the carried rows, turns ties on and forms the pairs anew by the window's rule,
        // then asks which rows this choice would refuse.
        THarmonicSettings tied = s;
        for (const TUnresolvedPair& p : toTie)
            tied.TideChecked[static_cast<std::size_t>(p.row2)] = true;
        tied.isOdamakiUsed = true;
        tied.Pairs = SelectPairTides(tied.TideChecked, T, s.PairRule->Proar, s.PairRule->astro,
                                     s.PairRule->hoursToFirstSample)
                         .Pairs;
        const std::vector<int> again = RefusedRowsOfChoice(tied, y1, y2);
        std::vector<int> bad;
        for (const TUnresolvedPair& p : toTie)
            if (Among(again, p.row1) || Among(again, p.row2)) bad.push_back(p.row2);
        if (bad.empty()) return out;
        // Rounds 0 and 1 add the failing rows and try again with the rest. If the third check
        // still fails, every row offered is refused, so at most three refits run.
        if (round >= 2) {
            for (const TUnresolvedPair& p : toTie)
                out.push_back(p.row2);
            return out;
        }
        out.insert(out.end(), bad.begin(), bad.end());
    }
}

std::string MovedValuesNote(const std::vector<TMovedValue>& moved, double Thours, const std::string& unit) {
    std::string split, shares;
    for (const TMovedValue& v : moved) {
        // Rows that share a joint amplitude are listed with "、" between names and "と" before the
        // last one, and the value is shown to four significant digits.
        if (v.rows.size() > 1) {
            std::string names;
            for (std::size_t i = 0; i < v.rows.size(); ++i)
                names += (i == 0 ? "" : i + 1 == v.rows.size() ? "と" : "、") + Symbol(v.rows[i]);
            split += "\n" + names + "：合計振幅 " + core::FormatGeneral(v.value, 4) +
                     (unit.empty() ? "" : " " + unit);
            if (!v.shares.empty()) split += "（" + SharesText(v.shares, unit) + "で動くことがあります）";
            continue;
        }
        // A value with one row lists only its shares. A value with no rows adds nothing.
        if (!v.rows.empty()) shares += "\n" + Symbol(v.rows[0]) + "：" + SharesText(v.shares, unit);
    }
    std::string text;
    if (!split.empty())
        text =
            "注：この観測期間（" + Fixed(Thours / 24.0, 1) +
            "日）では次の組を分離できず、組の中での振幅の分け方は定まりません。それぞれの振幅は組の合計振幅"
            "（記録の中央での値）を超えることもあります。" +
            split;
    if (!shares.empty())
        text += std::string(text.empty() ? "" : "\n") +
                "注：次の振幅は、選択していない分潮により、その推定振幅に"
                "この分潮の組合せでの影響の倍率を掛けた程度まで動くことがあります：" +
                shares;
    return text;
}

std::string WeatherNote(const THarmonicFit& fit, double Thours) {
    // The record length is compared after rounding to 0.1 day, so 29.96 days counts as 30.0. A NaN
    // length also returns empty.
    if (!(std::round(Thours / 24.0 * 10) / 10 < kLongPeriodDays)) return {};
    std::string list;
    for (const TTerm& t : TermsOf(fit)) {
        // Only long-period terms (species 0) that were actually fitted are named. A subordinate
        // tied at nothing is skipped.
        if (!t.fitted || TideConstituents[static_cast<std::size_t>(t.row)].cT != 0) continue;
        list += (list.empty() ? "" : "、") + Symbol(t.row);
    }
    if (list.empty()) return {};
    return "注：長周期の分潮（" + list + "）の振幅と遅角は、この観測期間（" + Fixed(Thours / 24.0, 1) +
           "日）では気象などによる長周期の変動を含みます（分離には" + Fixed(kLongPeriodDays, 0) +
           "日以上の観測期間が目安です）。";
}

// Returns how many data units make one centimetre, after removing spaces and lowercasing. Example:
// "m/s" gives 0.01, "mm" gives 10, and "km" or "m/h" give 0 because any speed must be per second.
double CentimetreIn(const std::string& unit) {
    std::string u;
    for (char c : unit)
        if (c != ' ') u += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string length = u.substr(0, u.find('/'));
    const bool speed = u.find('/') != std::string::npos;
    if (speed && u.substr(u.find('/')) != "/s") return 0;
    if (length == "m") return 0.01;
    if (length == "cm") return 1;
    if (length == "mm") return 10;
    return 0;
}

} // namespace harmonic
