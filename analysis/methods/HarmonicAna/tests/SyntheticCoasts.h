#pragma once
// Synthetic coasts for the harmonic analysis and a user following what the
// program says on them: a refusal's advice, the note's tie of close
// constituents, the shares the note names for each value. Shared by the
// tests and the sweep over every kind of coast (bench/HarmonicAdviceSweep).
#include "analysis/methods/HarmonicAna/HarmonicFit.h"
#include "analysis/methods/HarmonicAna/HarmonicResults.h"
#include "analysis/methods/HarmonicAna/tests/HonoluluHalfMonth.h"
#include "core/DateTime.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace synthetic {

using namespace harmonic;

// A constituent of a coast: its amplitude in the record (metres) and its
// phase at the first sample, as a·cos ωt + b·sin ωt takes it (radians).
struct TPart {
    std::string sym;
    double amp = 0, phase = 0;
};

enum class TKind { Semidiurnal, Diurnal, Mixed, Shallow };

inline const char* KindName(TKind k) {
    switch (k) {
    case TKind::Semidiurnal:
        return "semidiurnal";
    case TKind::Diurnal:
        return "diurnal";
    case TKind::Mixed:
        return "mixed";
    case TKind::Shallow:
        return "shallow";
    }
    return "";
}

struct TCoast {
    std::string name;
    std::vector<TPart> parts;
    std::vector<double> y; // metres; gaps hold core::MissingValue
    double dtDays = 1.0 / 24;
    core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
    double longitude = 139.75;
    // Constituents whose truth is known: a real record knows only some.
    bool allKnown = true;
    int n() const { return static_cast<int>(y.size()); }
    double Thours() const { return RecordHours(n(), dtDays); }
    double Truth(int row) const {
        for (const TPart& p : parts)
            if (RowOfSymbol(p.sym.c_str()) == row) return p.amp;
        return 0;
    }
    bool Known(int row) const {
        if (allKnown) return true;
        return std::any_of(parts.begin(), parts.end(),
                           [row](const TPart& p) { return RowOfSymbol(p.sym.c_str()) == row; });
    }
};

struct TCoastSpec {
    TKind kind = TKind::Mixed;
    double days = 15;
    double stepMinutes = 60;
    bool redWeather = false;
    double weather = 0.01; // standard deviation, metres
    bool gaps = false;
    unsigned seed = 1;
    double startDays = 0; // after 2020-07-01
    // Amplitudes set by hand after the draw (0 takes a constituent out).
    std::vector<std::pair<std::string, double>> set = {};
};

// The main constituents of each kind (metres; the overtides of a shallow
// coast too), then the neighbours the catalogue sizes, at their species'
// level times their mean relative amplitude, and the other compound tides
// at their parents' products, each group with one factor near one.
inline std::vector<std::pair<const char*, double>> MainsOf(TKind kind) {
    switch (kind) {
    case TKind::Semidiurnal:
        return {{"M2", 0.80}, {"S2", 0.35}, {"N2", 0.16}, {"K2", 0.10},
                {"K1", 0.12}, {"O1", 0.09}, {"P1", 0.04}, {"Q1", 0.018}};
    case TKind::Diurnal:
        return {{"K1", 0.45}, {"O1", 0.32}, {"P1", 0.15},  {"Q1", 0.06},
                {"M2", 0.12}, {"S2", 0.05}, {"N2", 0.025}, {"K2", 0.014}};
    case TKind::Mixed:
        return {{"M2", 0.36},  {"S2", 0.17},  {"K1", 0.23},  {"O1", 0.18},
                {"N2", 0.075}, {"K2", 0.046}, {"P1", 0.076}, {"Q1", 0.035}};
    case TKind::Shallow:
        return {{"M2", 1.10},   {"S2", 0.45},  {"N2", 0.22},   {"K2", 0.12},  {"K1", 0.25},  {"O1", 0.18},
                {"P1", 0.08},   {"Q1", 0.035}, {"M4", 0.15},   {"MS4", 0.09}, {"MN4", 0.05}, {"MK4", 0.02},
                {"SN4", 0.015}, {"S4", 0.02},  {"SK4", 0.008}, {"M6", 0.02},  {"2MS6", 0.03}};
    }
    return {};
}

inline TCoast MakeCoast(const TCoastSpec& spec) {
    std::mt19937 gen(spec.seed);
    std::uniform_real_distribution<double> near(0.7, 1.3);
    TCoast c;
    c.name = std::string(KindName(spec.kind)) + ", " + std::to_string(static_cast<int>(spec.days)) +
             " days, " + std::to_string(static_cast<int>(spec.stepMinutes)) + " min, " +
             (spec.redWeather ? "red" : "white") + " weather" + (spec.gaps ? ", gaps" : "") + ", seed " +
             std::to_string(spec.seed);
    c.start = core::EncodeDateTime(2020, 7, 1) + spec.startDays;
    std::map<std::string, double> amp;
    // The main constituents within a tenth of their kind's, so that they keep
    // its order (K1 above O1 above P1 ...).
    std::uniform_real_distribution<double> main(0.9, 1.1);
    for (const auto& [sym, a] : MainsOf(spec.kind))
        amp[sym] = a * main(gen);
    // The level of each species: its strongest main over the catalogue's.
    const auto rel = [](const char* sym) {
        return TideConstituents[static_cast<std::size_t>(RowOfSymbol(sym))].relamp;
    };
    const double semi = amp["M2"] / rel("M2"), diur = amp["K1"] / rel("K1");
    // The neighbours keep the catalogue's ratios within their species.
    const double diurMinor = diur * near(gen), semiMinor = semi * near(gen);
    for (const char* sym : {"J1", "OO1", "χ1", "SO1", "M1", "2Q1", "σ1", "ρ1", "S1"})
        amp[sym] = diurMinor * rel(sym);
    for (const char* sym : {"2N2", "λ2", "μ2", "ν2", "L2", "T2"})
        amp[sym] = semiMinor * rel(sym);
    // P1 and K2 near their equilibrium ratio to K1 and S2, as seas keep them.
    std::uniform_real_distribution<double> close(0.9, 1.1);
    amp["P1"] = amp["K1"] * rel("P1") / rel("K1") * close(gen);
    amp["K2"] = amp["S2"] * rel("K2") / rel("S2") * close(gen);
    // The compound tides not set above at their parents' products.
    std::array<double, kSpecies> level{};
    level[1] = diur, level[2] = semi;
    const double compound = std::uniform_real_distribution<double>(0.85, 1.15)(gen);
    for (int row = 0; row < kNumTides; ++row) {
        const std::string sym = TideConstituents[static_cast<std::size_t>(row)].symbol;
        if (TideConstituents[static_cast<std::size_t>(row)].relamp == 0 && Speed(row) > 0 &&
            !amp.contains(sym))
            amp[sym] = compound * PlausibleAmplitude(row, level);
    }
    for (const auto& [sym, a] : spec.set)
        amp[sym] = a;
    // Phase lags as seas mostly have them: one per species, turning slowly
    // with speed, so that close constituents keep nearly their equilibrium
    // relation; amplitudes in the record carry the nodal factor.
    c.dtDays = spec.stepMinutes / (24.0 * 60.0);
    const int n = static_cast<int>(std::lround(spec.days * 24 * 60 / spec.stepMinutes)) + 1;
    const core::TDateTime middle = c.start + (n - 1) * c.dtDays / 2;
    const TAstroArguments astro = CalAstronomicalArguments(middle, c.longitude);
    const double toFirst = HoursFromArgumentsToFirstSample(c.start, middle);
    std::array<double, kSpecies> lag{}, turn{};
    std::uniform_real_distribution<double> lagDeg(0, 360), turnDeg(-15, 15);
    for (std::size_t sp = 0; sp < lag.size(); ++sp)
        lag[sp] = lagDeg(gen), turn[sp] = turnDeg(gen);
    const double kDeg = std::numbers::pi / 180;
    for (const auto& [sym, a] : amp) {
        if (!(a > 0)) continue;
        const auto row = static_cast<std::size_t>(RowOfSymbol(sym.c_str()));
        const auto sp = static_cast<std::size_t>(TideConstituents[row].cT);
        const double g = lag[sp] + turn[sp] * (Speed(static_cast<int>(row)) - 15.0 * static_cast<double>(sp));
        c.parts.push_back({sym, astro.f[row] * a,
                           -(astro.V_u[row] + Speed(static_cast<int>(row)) * kDeg * toFirst - g * kDeg)});
    }
    c.y.assign(static_cast<std::size_t>(n), 0.0);
    std::normal_distribution<double> noise(0, 1);
    // Red weather: a first-order process with a correlation time of a day.
    const double rho = spec.redWeather ? std::exp(-spec.stepMinutes / (24.0 * 60.0)) : 0.0;
    double w = noise(gen) * spec.weather;
    const double hoursPerSample = spec.stepMinutes / 60.0;
    std::vector<double> perSample;
    for (const TPart& p : c.parts)
        perSample.push_back(Speed(RowOfSymbol(p.sym.c_str())) * kDeg * hoursPerSample);
    for (int t = 0; t < n; ++t) {
        w = rho * w + std::sqrt(1 - rho * rho) * spec.weather * noise(gen);
        double v = 1.5 + w;
        for (std::size_t k = 0; k < c.parts.size(); ++k)
            v += c.parts[k].amp * std::cos(perSample[k] * t - c.parts[k].phase);
        c.y[static_cast<std::size_t>(t)] = std::round(v / 1e-4) * 1e-4;
    }
    if (spec.gaps) {
        // Two gaps of a tenth of the record each.
        for (const double from : {0.2, 0.6})
            for (int t = static_cast<int>(from * n); t < static_cast<int>((from + 0.1) * n); ++t)
                c.y[static_cast<std::size_t>(t)] = core::MissingValue;
    }
    return c;
}

// A coast of each kind on a few days, ten days and a month, hourly and
// every 30 and 10 minutes, white and red weather, one with gaps: the
// test's small sweep (each with one preset per mode) and the benchmark's
// (each with every preset and mode).
inline std::vector<TCoast> SmallSweepCoasts() {
    std::vector<TCoast> coasts;
    unsigned seed = 100;
    for (TKind kind : {TKind::Semidiurnal, TKind::Diurnal, TKind::Mixed, TKind::Shallow})
        for (const auto& [days, step, red, gaps] :
             {std::tuple{4.0, 60.0, false, false}, std::tuple{10.0, 30.0, true, true},
              std::tuple{30.0, 10.0, false, false}})
            coasts.push_back(MakeCoast({kind, days, step, red, red ? 0.03 : 0.01, gaps, ++seed}));
    return coasts;
}

// The real Honolulu record's first `days` days (60 at most), the year's
// amplitudes of the thirteen main constituents as what is known of it.
inline TCoast Honolulu(int days) {
    TCoast c;
    c.name = "Honolulu, first " + std::to_string(days) + " days";
    for (int t = 0; t <= days * 24; ++t)
        c.y.push_back(honolulu::kTwoMonthsMillimetres[static_cast<std::size_t>(t)] / 1000.0);
    for (const auto& [sym, amp] : honolulu::kYearAmplitudes)
        c.parts.push_back({sym, amp, 0});
    c.allKnown = false;
    c.start = core::EncodeDateTime(2010, 1, 1);
    c.longitude = -157.87;
    return c;
}

// The constituents a coast holds most of, never to be dropped for a weaker
// neighbour the record cannot tell them from.
inline bool IsMain(int row) {
    for (const char* sym : {"M2", "S2", "N2", "K1", "O1", "P1", "M4"})
        if (RowOfSymbol(sym) == row) return true;
    return false;
}

// How far apart in truth two constituents must be for the plausibility rule
// to rank them: a coast keeps the catalogue's ratios within about a fifth
// (the margin the note's shares allow), and a compound tide or overtide,
// sized by a rough rule of its parents from levels a record gives to a
// tenth or two, within about a factor of two (as the refusal takes it
// beside a main constituent).
inline double RankResolution(int a, int b) {
    const auto compound = [](int row) { return TideConstituents[static_cast<std::size_t>(row)].relamp == 0; };
    return compound(a) || compound(b) ? 2.0 : 1.2;
}

// The settings the window gives for a choice, its pairs searched anew.
inline THarmonicSettings SettingsFor(const TCoast& c, const std::array<bool, kNumTides>& chosen, bool tied) {
    const double T = c.Thours();
    const core::TDateTime middle = c.start + (c.n() - 1) * c.dtDays / 2;
    THarmonicSettings s;
    s.TideChecked = chosen;
    s.PairRule = TPairRule{0.5, CalAstronomicalArguments(middle, c.longitude),
                           HoursFromArgumentsToFirstSample(c.start, middle)};
    s.Pairs = SelectPairTides(chosen, T, s.PairRule->Proar, s.PairRule->astro, s.PairRule->hoursToFirstSample)
                  .Pairs;
    s.isOdamakiUsed = tied && !s.Pairs.empty();
    s.dtDays = c.dtDays;
    s.centimetre = 0.01;
    return s;
}

inline std::string Sym(int row) {
    return TideConstituents[static_cast<std::size_t>(row)].symbol;
}

// What a flow met, for the counts of the sweep.
struct TFlowResult {
    THarmonicFit fit;
    std::array<bool, kNumTides> chosen{};
    bool tied = false;
    int refusals = 0;
    // A refused row kept out for a carrier the coast holds less of:
    // "K1 for φ1 (0.10 > 0.00)".
    std::vector<std::string> weakerKept;
    std::vector<int> weakerKeptDropped; // the dropped rows of weakerKept
    // Refused rows whose carrier the coast holds less of, but which the
    // record keeps neither in its stead nor in a weaker neighbour's: only
    // in a stronger one's, or in none ("σ1 beside 2Q1: kept in no kept
    // neighbour's stead"). Not counted in weakerKept; a main constituent
    // always is.
    std::vector<std::string> notForTheCarrier;
    // Of weakerKept, those the plausibility rule could have ranked (their
    // truths further apart than RankResolution) and whose dropped row the
    // record keeps in the carrier's stead: what the box should not do.
    std::vector<std::string> weakerKeptClearly;
    // The others: a near tie in truth, or a dropped row the record cannot
    // keep in the carrier's stead (it refuses it again), so that the box
    // keeps the carrier for the rest's sake.
    int nearTies = 0, notKeepable = 0;
    // Offers of the tie followed that ended in a refusal of a row they named.
    std::vector<std::string> refusedAfterOffer;
    int offersFollowed = 0;
    // Values shown further from the truth than 3 cm or 10 % plus the shares named.
    std::vector<std::string> beyondShares;
    // Shares named (or not) more than 3 cm short of what their constituent,
    // left out, moves the value by: "K1: O1 moves 0.276, named 0.143".
    std::vector<std::string> sharesShort;
    int sharesShort2cm = 0; // of them and the others, those 2 cm or more short
    int valuesChecked = 0;
    int weatherValues = 0; // long-period values the weather note qualifies
    int tieValues = 0;     // values said to rest on a tie the record cannot confirm
    std::vector<std::string> log;
};

enum class TMode { Untied, TieOffered, Tied };

inline const char* ModeName(TMode m) {
    switch (m) {
    case TMode::Untied:
        return "untied";
    case TMode::TieOffered:
        return "tie offered";
    case TMode::Tied:
        return "tied";
    }
    return "";
}

// The fit's least squares of each constituent of the coast left out of it
// (at least 1 cm, beyond the long periods) alone: row, its coefficients.
struct TLeftOutFit {
    int row = 0;
    std::vector<double> a, b;
};
inline std::vector<TLeftOutFit> LeftOutFits(const THarmonicFit& f, const TCoast& c) {
    std::vector<TLeftOutFit> out;
    if (!c.allKnown) return out;
    const double perSample = std::numbers::pi / 180 * 24 * c.dtDays;
    for (const TPart& part : c.parts) {
        const int left = RowOfSymbol(part.sym.c_str());
        if (std::find(f.IDsoli.begin(), f.IDsoli.end(), left) != f.IDsoli.end() ||
            std::any_of(f.Pairs.begin(), f.Pairs.end(),
                        [left](const TPairTide& p) { return p.TideID1 == left || p.TideID2 == left; }) ||
            part.amp < 0.01 || TideConstituents[static_cast<std::size_t>(left)].cT == 0)
            continue;
        std::vector<double> y(c.y.size());
        for (std::size_t t = 0; t < y.size(); ++t)
            y[t] = c.y[t] < core::MissingValueLimit
                       ? part.amp * std::cos(Speed(left) * perSample * static_cast<double>(t) - part.phase)
                       : core::MissingValue;
        TLeftOutFit lf;
        lf.row = left;
        if (HarmonicLeastSquares(f.omega, f.Pairs, c.n(), y, lf.a, lf.b)) out.push_back(std::move(lf));
    }
    return out;
}

// What each constituent left out (LeftOutFits) moves the value of `row` (a
// term of its own) by, against the share the note names for it.
inline void CheckShares(const THarmonicFit& f, const std::vector<TLeftOutFit>& leftOut, int row,
                        const TMovedValue* value, TFlowResult& r) {
    int term = -1;
    for (int k = 0; k < f.NSoli(); ++k)
        if (f.IDsoli[static_cast<std::size_t>(k)] == row) term = k + 1;
    for (int p = 0; p < f.NPair(); ++p)
        if (f.Pairs[static_cast<std::size_t>(p)].TideID1 == row) term = f.NSoli() + p + 1;
    if (term < 0) return;
    for (const TLeftOutFit& lf : leftOut) {
        const double moves =
            std::hypot(lf.a[static_cast<std::size_t>(term)], lf.b[static_cast<std::size_t>(term)]);
        double named = 0;
        if (value)
            for (const TShare& share : value->shares)
                if (share.row == lf.row) named = share.amount;
        if (moves > named + 0.02) ++r.sharesShort2cm;
        if (moves > named + 0.03)
            r.sharesShort.push_back(Sym(row) + ": " + Sym(lf.row) + " moves " + std::to_string(moves) +
                                    ", named " + std::to_string(named));
    }
}

// Each value the fit shows (a term's amplitude, or the joint amplitude of
// rows the record cannot resolve shown untied) against the truth: those
// further from it than 3 cm or 10 % plus the shares the note names.
inline void CheckValues(const THarmonicFit& f, const TCoast& c, TFlowResult& r) {
    const double tm = (c.n() - 1) / 2.0;
    const double perSample = 24.0 * std::numbers::pi / 180 * c.dtDays;
    const auto atMiddle = [&](int row, double a, double b) {
        return std::complex<double>(a, -b) * std::polar(1.0, Speed(row) * perSample * tm);
    };
    const auto truth = [&](int row) {
        for (const TPart& p : c.parts)
            if (RowOfSymbol(p.sym.c_str()) == row)
                return atMiddle(row, p.amp * std::cos(p.phase), p.amp * std::sin(p.phase));
        return std::complex<double>(0);
    };
    std::map<int, std::complex<double>> shown;
    for (const TTerm& t : TermsOf(f))
        if (t.fitted) shown[t.row] = atMiddle(t.row, t.ae, t.be);
    std::map<int, const TMovedValue*> moved;
    for (const TMovedValue& v : f.Moved)
        for (int row : v.rows)
            moved[row] = &v;
    const std::vector<TLeftOutFit> leftOut = LeftOutFits(f, c);
    std::vector<std::vector<int>> values;
    for (const auto& [row, z] : shown)
        if (!moved.contains(row))
            values.push_back({row});
        else if (moved[row]->rows.front() == row)
            values.push_back(moved[row]->rows);
    for (const std::vector<int>& rows : values) {
        if (!std::all_of(rows.begin(), rows.end(), [&](int row) { return c.Known(row); })) continue;
        std::complex<double> s = 0, t = 0;
        std::string label;
        for (int row : rows) {
            s += shown[row];
            t += truth(row);
            label += (label.empty() ? "" : "+") + Sym(row);
        }
        double named = 0;
        if (moved.contains(rows.front()))
            for (const TShare& share : moved[rows.front()]->shares)
                named += share.amount;
        const double off = std::fabs(std::abs(s) - std::abs(t));
        ++r.valuesChecked;
        const bool onTheTie = std::any_of(f.UnconfirmedTies.begin(), f.UnconfirmedTies.end(), [&](int p) {
            const TPairTide& pr = f.Pairs[static_cast<std::size_t>(p)];
            return std::count(rows.begin(), rows.end(), pr.TideID1) +
                       std::count(rows.begin(), rows.end(), pr.TideID2) >
                   0;
        });
        // Values of a tie the record cannot confirm are said to rest on it
        // (UnconfirmedTiesNote).
        if (onTheTie) {
            ++r.tieValues;
            --r.valuesChecked;
            continue;
        }
        // Long-period terms on records shorter than a year are said to
        // carry the weather (WeatherNote): their values are no tide's.
        if (std::any_of(rows.begin(), rows.end(),
                        [](int row) { return TideConstituents[static_cast<std::size_t>(row)].cT == 0; }) &&
            !WeatherNote(f, c.Thours()).empty()) {
            ++r.weatherValues;
            --r.valuesChecked;
            continue;
        }
        if (rows.size() == 1)
            CheckShares(f, leftOut, rows.front(),
                        moved.contains(rows.front()) ? moved[rows.front()] : nullptr, r);
        if (off > std::max(0.03, 0.1 * std::abs(t)) + named + 1e-12)
            r.beyondShares.push_back(label + " shows " + std::to_string(std::abs(s)) + " for " +
                                     std::to_string(std::abs(t)) + ", named " + std::to_string(named));
    }
}

// The rows the note's tie would tick again beside their carriers, as the
// window offers it ("含まれる分潮を選び、…関係付けて解析します"): empty when the
// note makes no such offer.
inline std::vector<int> NoteTieRows(const THarmonicFit& f, const TCoast& c,
                                    const std::array<bool, kNumTides>& chosen,
                                    const std::array<bool, kNumTides>& offered, bool tied,
                                    const std::vector<int>& refusedTies, std::string* note = nullptr) {
    const double T = c.Thours();
    std::vector<int> fitted(f.IDsoli.begin(), f.IDsoli.end());
    for (const TPairTide& p : f.Pairs)
        fitted.insert(fitted.end(), {p.TideID1, p.TideID2});
    const std::vector<TUnresolvedPair> carried = NamedCarriedNeighbours(f, offered, T);
    std::vector<int> refused = refusedTies;
    const std::vector<int> more =
        NoteTieRefusals(SettingsFor(c, chosen, tied), f, offered, refusedTies, c.y, {});
    refused.insert(refused.end(), more.begin(), more.end());
    const std::string text = CarriedNeighboursNote(carried, T, 0.5, tied, refused, fitted);
    if (note) *note = text;
    std::vector<int> rows;
    if (text.find("含まれる分潮を選び") == std::string::npos) return rows;
    for (const TUnresolvedPair& p : NoteTieOffer(carried, T, 0.5, tied, refused, fitted))
        rows.push_back(p.row2);
    return rows;
}

// Calculates the preset and follows what the program says, as a user does,
// up to six times: untied, a refusal's rows unticked; tie offered, the tie
// taken where the box or the note offers it (the note's with its rows
// ticked again), else the rows unticked; tied, the tie chosen from the start.
inline TFlowResult Follow(const TCoast& c, int preset, TMode mode) {
    TFlowResult r;
    const double T = c.Thours();
    r.chosen = SelectByPreset(preset, T, 0.5);
    std::array<bool, kNumTides> offered = r.chosen;
    r.tied = mode == TMode::Tied;
    std::vector<int> refusedTies, offerRows;
    THarmonicFit f;
    for (int step = 0; step < 6; ++step) {
        f = FitHarmonics(SettingsFor(c, r.chosen, r.tied), c.y, {});
        if (!offerRows.empty()) {
            for (int row : f.Inseparable)
                if (std::find(offerRows.begin(), offerRows.end(), row) != offerRows.end())
                    r.refusedAfterOffer.push_back(Sym(row));
            offerRows.clear();
        }
        if (!f.ok && f.Inseparable.empty()) break;
        if (f.ok) {
            if (mode != TMode::TieOffered || r.tied) break;
            const std::string pairsNote = UnresolvedPairsNote(UnresolvedPairs(f, T), T, f.TieOffer, r.tied);
            if (pairsNote.find("小田巻") != std::string::npos) {
                for (const TPairTide& p : f.TieOffer)
                    offerRows.insert(offerRows.end(), {p.TideID1, p.TideID2});
                r.tied = true;
                ++r.offersFollowed;
                r.log.push_back("note: tie");
                continue;
            }
            const std::vector<int> rows = NoteTieRows(f, c, r.chosen, offered, r.tied, refusedTies);
            if (rows.empty()) break;
            for (int row : rows) {
                r.chosen[static_cast<std::size_t>(row)] = offered[static_cast<std::size_t>(row)] = true;
                offerRows.push_back(row);
            }
            r.tied = true;
            ++r.offersFollowed;
            r.log.push_back("note: tick and tie");
            continue;
        }
        ++r.refusals;
        std::string names;
        for (int row : f.Inseparable)
            names += (names.empty() ? "" : ", ") + Sym(row);
        r.log.push_back("refusal: " + names);
        if (r.tied) refusedTies.insert(refusedTies.end(), f.Inseparable.begin(), f.Inseparable.end());
        const std::string box = InseparableMessage(f.Inseparable, r.chosen, T, f.TieOffer, r.tied);
        if (mode == TMode::TieOffered && !r.tied && box.find("小田巻") != std::string::npos) {
            for (const TPairTide& p : f.TieOffer)
                offerRows.insert(offerRows.end(), {p.TideID1, p.TideID2});
            r.tied = true;
            ++r.offersFollowed;
            continue;
        }
        for (const auto& [carrier, row] : RefusedCarriers(f.Inseparable, r.chosen, T))
            if (c.Known(carrier) && c.Known(row) && c.Truth(carrier) < c.Truth(row)) {
                r.weakerKept.push_back(Sym(row) + " for " + Sym(carrier) + " (" +
                                       std::to_string(c.Truth(row)) + " > " +
                                       std::to_string(c.Truth(carrier)) + ")");
                // The box's choice with the dropped row kept in the carrier's
                // stead, the other named rows unticked.
                std::array<bool, kNumTides> instead = r.chosen;
                for (int named : f.Inseparable)
                    instead[static_cast<std::size_t>(named)] = false;
                instead[static_cast<std::size_t>(row)] = true;
                instead[static_cast<std::size_t>(carrier)] = false;
                const std::vector<int> again = RefusedRowsOfChoice(SettingsFor(c, instead, r.tied), c.y, {});
                const bool nearTie = c.Truth(row) <= RankResolution(row, carrier) * c.Truth(carrier);
                const bool keepable = std::find(again.begin(), again.end(), row) == again.end();
                // Where the record cannot keep it in the carrier's stead,
                // the kept neighbours in whose stead (alone, or with the
                // carrier) it does keep it are what it was dropped for. None
                // of them weaker, it was not dropped for a weaker member: a
                // stronger one kept, or none (the record keeps it in no
                // neighbour's stead: σ1 beside 2Q1 and Q1 on half a month,
                // tied, pairs with Q1 and that tie is refused; the carrier
                // is what stays of the set).
                if (!keepable) {
                    int stronger = -1;
                    bool weakerInstead = false;
                    for (int k = 0; k < kNumTides; ++k) {
                        if (k == carrier || k == row || !instead[static_cast<std::size_t>(k)] ||
                            !(std::fabs(Speed(k) - Speed(row)) * T / 360.0 < 1))
                            continue;
                        for (const bool withCarrier : {false, true}) {
                            std::array<bool, kNumTides> inK = instead;
                            inK[static_cast<std::size_t>(carrier)] = !withCarrier;
                            inK[static_cast<std::size_t>(k)] = false;
                            const std::vector<int> kAgain =
                                RefusedRowsOfChoice(SettingsFor(c, inK, r.tied), c.y, {});
                            if (std::find(kAgain.begin(), kAgain.end(), row) != kAgain.end()) continue;
                            if (c.Known(k) && c.Truth(k) >= c.Truth(row)) {
                                if (stronger < 0 || c.Truth(k) > c.Truth(stronger)) stronger = k;
                            } else {
                                weakerInstead = true;
                            }
                            break;
                        }
                    }
                    if (!weakerInstead && !IsMain(row)) {
                        r.weakerKept.pop_back();
                        r.notForTheCarrier.push_back(
                            Sym(row) + " beside " + Sym(carrier) + ": " +
                            (stronger >= 0 ? "kept only in the stead of " + Sym(stronger) + " (" +
                                                 std::to_string(c.Truth(stronger)) +
                                                 " >= " + std::to_string(c.Truth(row)) + ")"
                                           : std::string("kept in no kept neighbour's stead")));
                        continue;
                    }
                }
                r.weakerKeptDropped.push_back(row);
                r.nearTies += nearTie ? 1 : 0;
                r.notKeepable += keepable ? 0 : 1;
                if (!nearTie && keepable) r.weakerKeptClearly.push_back(r.weakerKept.back());
                r.weakerKept.back() += std::string(nearTie ? ", a near tie" : "") +
                                       (keepable ? "" : ", not kept by the record in its stead");
            }
        for (int row : f.Inseparable)
            r.chosen[static_cast<std::size_t>(row)] = false;
    }
    r.fit = f;
    if (f.ok) CheckValues(f, c, r);
    return r;
}

} // namespace synthetic
