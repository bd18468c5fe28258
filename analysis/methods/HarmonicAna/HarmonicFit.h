#pragma once
// Harmonic analysis of one series (tide) or an east/north pair (current):
// choice of constituents by preset and record length, pairs of
// constituents too close to separate over the record (the weaker tied to
// the stronger by the equilibrium amplitude ratio and phase difference),
// the least-squares fits, predictions and RMS errors. Plain C++; time inside
// the fit is the sample index, so every fitted phase refers to the first
// sample.
#include "analysis/methods/HarmonicAna/TideConstituents.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace harmonic {

// The astronomical arguments refer to 0 h UT of their day. The files carry
// no clock of their own; the analysis window takes theirs as Japan Standard
// Time, nine hours ahead of UT.
constexpr double kFileClockAheadOfUTHours = 9.0;

struct TPairTide {
    uint8_t TideID1 = 0;   // main (larger mean relative amplitude)
    uint8_t TideID2 = 0;   // subordinate
    double w1 = 0, w2 = 0; // radians per sample, set by the fit
    double PC = 0, PS = 0; // r·cos d, r·sin d
    // Subordinate's coefficients derived after the fit (east or only, north).
    double ax_sub = 0, bx_sub = 0, ay_sub = 0, by_sub = 0;
};

// Length of the record in hours: dtDays · 24 · (NS − 1).
double RecordHours(int NS, double dtDays);

// Presets: 0 four main, 1 ten, 2 thirteen, 3 all, 4 free choice (M2 alone).
// Rows failing the record-length rule T ≥ (360/σ)·Pind are unchosen.
std::array<bool, kNumTides> SelectByPreset(int preset, double Thours, double Pind);

struct TPairSearch {
    std::vector<int> IDused; // chosen rows sorted by decreasing mean relative amplitude
    std::vector<TPairTide> Pairs;
    std::string Text; // "M2(ν2), K1(P1)" or "なし"
};

// Pairs among the chosen rows: |σi − σj|·T/360 < Proar. Each row joins at
// most one pair (the first found in the search order); a main constituent
// with relative amplitude 0 forms no pair. hoursToFirstSample: from the
// arguments' instant (0 h UT of their day) to the record's first sample,
// so that the phase difference refers to the first sample as the fit does.
TPairSearch SelectPairTides(const std::array<bool, kNumTides>& checked, double Thours, double Proar,
                            const TAstroArguments& astro, double hoursToFirstSample);

// Hours from the arguments' instant (0 h UT of the calendar day the record's
// middle has on the file's clock) to the first sample, for a file clock
// clockAheadOfUTHours ahead of UT.
// The pair's phase difference must refer to the first sample, where every
// fitted phase refers: a fixed offset from the middle day would be wrong by
// the two speeds' difference times the distance, about 30° for K1 and P1
// over half a month.
double HoursFromArgumentsToFirstSample(core::TDateTime startTime, core::TDateTime middle,
                                       double clockAheadOfUTHours = kFileClockAheadOfUTHours);

// A tie at a ratio of 0 (its subordinate's mean relative amplitude 0): it
// fits nothing of the subordinate, and no value rests on it.
inline bool TiedAtNothing(const TPairTide& p) {
    return p.PC == 0 && p.PS == 0;
}
// A constituent's amplitude relative to the others as the catalogue gives
// it (its mean relative amplitude), or, for a shallow-water or compound
// tide the catalogue gives 0, as its parents make it: a tenth of M2's per
// order of interaction, times the product of its parents' mean relative
// amplitudes and the number of ways the interaction forms it (M4 0.091,
// MS4 0.085, MK4 0.023, SN4 0.016). Used to rank and to size constituents
// only where the record cannot tell.
double PlausibleRelAmp(int row);

// Species: cycles a day, 0 (long period) to 6.
constexpr int kSpecies = 7;

// A constituent's plausible amplitude on a coast whose astronomical tides
// of each species keep the catalogue's ratios at level[cT] times their mean
// relative amplitude: that amplitude, or, for a shallow-water or compound
// tide, its parents' product at their levels as PlausibleRelAmp forms it
// (a tenth of the strongest astronomical tide per order). With every level
// 1, PlausibleRelAmp.
double PlausibleAmplitude(int row, const std::array<double, kSpecies>& level);

// The mean square of y − pred (pred empty: of y about its mean) over its
// valid samples (1 day = 1/dtDays samples) in each species' band, within
// 7.5°/h of cT·15°/h; nothing for the long periods. From its spectrum, in
// O(n log n).
std::array<double, kSpecies> BandMeanSquares(std::span<const double> y, std::span<const double> pred,
                                             double dtDays);

// The level of each species on a coast whose astronomical tides keep the
// catalogue's ratios and hold `meanSquare` in its band: √(2·ms / Σ relamp²)
// over the species' rows (0 where the catalogue has none).
std::array<double, kSpecies> SpeciesLevels(const std::array<double, kSpecies>& meanSquare);

// Index of the pair naming row (IsMain: as its main), -1 when none.
int FindPairTide(std::span<const TPairTide> pairs, int row, bool& IsMain);

// Fits y(t) = a0 + Σ a_k cos ω_k t + b_k sin ω_k t (t = 0..n−1) over the
// samples below MissingValueLimit, the solitary terms from omega and, for
// every pair, the two tied terms C_p, S_p; a[0] is the mean, a[k], b[k] the
// terms, the pairs following the solitary ones. False, a and b untouched,
// when the system is singular or no sample is valid.
bool HarmonicLeastSquares(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                          std::span<const double> y, std::vector<double>& a, std::vector<double>& b);

// A column of the normal equations (scaled to unit length) whose part not
// explained by the columns kept before it is below this share cannot be
// told apart from them. The share is the square root of the double's
// epsilon (2^-26): below it the normal equations keep fewer than half of the
// double's digits for that coefficient, and any misfit of the record (noise,
// a tied pair the sea does not obey) returns as metres of amplitude.
constexpr double kLeastSeparation = 0x1p-26;

// How strongly the record holds each term of a fit (solitary terms, then
// pairs, at their main's speed; `rows` their table rows): the amplitude of
// the term fitted alone with the mean over the valid samples, in the data's
// unit. Terms whose speeds the record cannot tell apart (a term fitted
// alone takes up half or more of the other, directly or through a chain)
// share the strongest of them in proportion to PlausibleAmplitude at the
// species' `levels`: the catalogue decides only there. One pass over the
// samples.
std::vector<double> RecordStrengths(std::span<const double> omega, std::span<const TPairTide> pairs,
                                    std::span<const int> rows, int n, std::span<const double> y,
                                    const std::array<double, kSpecies>& levels);

// Terms of the fit (0-based: the solitary terms, then the pairs, as in a
// and b) that the valid samples of y[0..n−1] cannot separate from the
// constant and from stronger terms: terms are taken in order of decreasing
// strength[k] (ties in term order), each kept when both its columns add more
// than kLeastSeparation of their own and the fit of the terms kept so far
// with it gives no amplitude above the record's range (max − min of the
// valid samples; a pair's subordinate counted too): only terms cancelling
// each other, which the record does not tell apart, go beyond it. The
// others are returned in that order. Empty when every term separates or no
// sample is valid.
std::vector<int> InseparableTerms(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                                  std::span<const double> y, std::span<const double> strength);

// A term whose coefficients take up more than this many times the misfit a
// term orthogonal to all others would (the square root of the diagonal of
// the inverse of the unit-scaled normal matrix) is entangled with others.
// Well-posed fits stay below about 15; terms that the record cannot tell
// apart reach thousands and more.
constexpr double kMaxAmplification = 20;
// An entangled term is undetermined when its error bound (the residual's
// standard deviation carried through the inverse normal matrix) exceeds
// this share of the record's range. A record the terms fit exactly (a
// synthetic one) determines them all the same.
constexpr double kLargestErrorShare = 0.01;

// A term closer than one cycle over the record to another kept term and
// whose amplification exceeds this is not determined, whatever the
// residual: such a cluster takes up between its terms whatever the record
// holds about their speeds (a constituent left out turns into centimetres
// in each). Five times the limit of an entangled term; well-posed fits stay
// below about 15, pairs the record does not resolve among them (M2 and S2
// on three days, K1 and P1 on half a month or a month) too.
constexpr double kFarBeyondDetermined = 5 * kMaxAmplification;

// A tied pair the record does not resolve whose subordinate's column the
// fit's other terms leave less than this share of unexplained cannot be
// judged by how far its main moves: the subordinate freed moves those terms
// instead. Such ties reach 0.04 and less (every constituent chosen on half
// a month, P1 amid π1, φ1, ρ1 tied to their own mains); ties the check
// sees lie at 0.11 and more.
constexpr double kBlindTie = 0.07;

// Per term of a fit (solitary terms, then pairs): its amplification and its
// error bound in the data's unit, with the residual's standard deviation.
// Empty vectors when no sample is valid; infinite values when the system is
// singular.
// The error bound of an entangled term also holds what it takes up of the
// constituents `leftOut` (speeds, radians per sample) beside it, and a
// pair's tieMisfit how far its main moves when its subordinate is fitted
// on its own (0 for solitary terms): both beyond what noise alone makes.
struct TTermCheck {
    std::vector<double> amplification, errorBound, tieMisfit;
    // Per term sharing its band (closer than one cycle over the record) with
    // a tied pair, or a tied pair sharing it with another term: the most it
    // takes up of a constituent `leftOut` farther than a cycle from it,
    // beyond what noise alone makes (0 for the other terms).
    std::vector<double> clusterLeak;
    // Per tied pair the record does not resolve: the share (0..1) of its
    // subordinate's column left unexplained by the fit's terms other than
    // the pair; near 0 the subordinate freed moves those terms, not the
    // main, and tieMisfit cannot judge the tie (1 for the other terms).
    std::vector<double> tieSight;
    // Per tied pair whose tieSight is below kBlindTie: its subordinate's
    // amplitude as the tie gives it, in the data's unit (0 for the others).
    std::vector<double> blindTie;
    // Per tied pair the record does not resolve: the largest, over the
    // solitary terms, of twice the standard deviation (the residual's carried
    // through the fit) of their change when the pair's subordinate is fitted
    // on its own, in the data's unit; how far a misfit of the tie the noise
    // hides from tieMisfit moves the terms without a tie. Where the fit's terms hold the subordinate's
    // column whole, for a tie not below kBlindTie, the largest change of a
    // solitary term were the tie off by its subordinate's amplitude (0 for
    // the other terms).
    std::vector<double> tieReach;
    // Per tied pair the record does not resolve: how far its main may move,
    // were its subordinate fitted on its own, without the check taking it
    // for a misfit of the tie (twice the noise carried through), in the
    // data's unit; infinite where the fit's columns hold the subordinate's
    // column whole (0 for the other terms). Above kLargestErrorShare of the
    // range, the record cannot confirm the tie: the pair's values rest on it.
    std::vector<double> tieHidden;
    double residual = 0;
};
TTermCheck CheckTerms(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                      std::span<const double> y, std::span<const double> leftOut = {});

// Terms (indices as in InseparableTerms) that the fit of all terms except
// `refused` cannot determine, found on the whole system: while an entangled
// term's error bound is too large, the weakest term entangled (amplification
// above half the limit; the more entangled on a tie) is taken out and the
// rest checked again; then, while a pair's tie moves its main by more than
// that share of the range, the tie most moved is returned as its pair's
// index plus the number of terms (its subordinate is the one to drop) and
// its main checked on alone, the subordinate left out beside it; so is,
// next, a tie the check cannot judge (blindTie) whose subordinate as the
// tie gives it exceeds that share of the range, the largest first; so is,
// next, a tie whose tieReach exceeds that share, the largest first; then,
// while a band shared by a tied pair and another kept term takes up more
// than that share of the range from a constituent `leftOut` farther than a
// cycle (clusterLeak), the weakest term of that band is taken out; then,
// unless the terms fit the record to the double's rounding, while a term
// closer than one cycle over the record to another kept one has an
// amplification above kFarBeyondDetermined, the weakest such term is taken
// out. Returned in the order taken out; `refused` may hold such indices too.
// `last`, when given, receives the check of the terms left at the end (the
// whole system when nothing is refused or taken out).
std::vector<int> UndeterminedTerms(std::span<const double> omega, std::span<const TPairTide> pairs, int n,
                                   std::span<const double> y, std::span<const double> strength,
                                   std::span<const int> refused, std::span<const double> leftOut = {},
                                   TTermCheck* last = nullptr);

// Out[First + t] for t = 0..Last−First from the fit; every other entry of
// Out holds 1.1 × MissingValueLimit.
void PredictHarmonics(std::span<const double> omega, std::span<const TPairTide> pairs,
                      std::span<const double> a, std::span<const double> b, int First, int Last,
                      std::span<double> Out);

// RMS of yp − y over First..Last where both are valid; MissingValue when none.
double CalRMSError(int First, int Last, std::span<const double> y, std::span<const double> yp);

// How the pairs of a choice are formed (SelectPairTides' inputs besides
// the choice and the record's length).
struct TPairRule {
    double Proar = 0.5;
    TAstroArguments astro;
    double hoursToFirstSample = 0;
};

// What the calculation needs besides the series.
struct THarmonicSettings {
    std::array<bool, kNumTides> TideChecked{};
    bool isOdamakiUsed = false;
    std::vector<TPairTide> Pairs; // from SelectPairTides; used when isOdamakiUsed
    double dtDays = 0;            // sampling interval in days
    // The rule Pairs came from. With it, a refusal is checked against the
    // pairs the window forms once the named rows are unticked (a row may
    // then pair with another partner); without it, against Pairs less the
    // pairs losing a row.
    std::optional<TPairRule> PairRule;
    // One centimetre in the data's unit (0.01 for metres), for the shares
    // a fit names; 0 when the unit is none of length or speed: 3 % of the
    // record's range then stands for 3 cm.
    double centimetre = 0;
};

// A constituent left out of a fit, or beside a term the record cannot
// resolve, and how far it may move a value shown: its plausible amplitude
// (the catalogue's, scaled to the record's level of its species, with the
// margin coasts depart from the catalogue by; a compound tide's or
// overtide's from its parents as the record holds them) times the gain the
// fit's design gives it at that value.
struct TShare {
    int row = 0;
    double amount = 0; // in the data's unit
};
// A value of the fit's table the shares above move: the amplitude of one
// row, or, with more rows, their joint amplitude (rows shown untied that
// the record cannot resolve from one another, one by one or through a
// chain; at the record's middle), whose split among them the record does
// not determine.
struct TMovedValue {
    std::vector<int> rows; // the strongest in the catalogue first
    double value = 0;
    // The shares named, largest first: those beyond half of 3 cm or 10 %
    // of the value, and as many more as keep the rest together within it.
    std::vector<TShare> shares;
    double tolerance = 0; // 3 cm or 10 % of the value, the larger
};

struct THarmonicFit {
    bool ok = false;
    int Ntide = 0;
    std::vector<int> IDsoli;
    std::vector<TPairTide> Pairs; // with w1, w2 and the subordinates' coefficients
    std::vector<double> omega;    // solitary terms, radians per sample
    std::vector<double> ax, bx, ay, by;
    std::vector<double> pred1, pred2;
    double RMSerr1 = 0, RMSerr2 = 0;
    // Table rows the record cannot separate (a pair's two rows together), in
    // table order; the fit is then refused (ok false, no coefficients). The
    // list is complete: the choice without these rows, its pairs formed
    // anew, fits without refusal.
    std::vector<int> Inseparable;
    // Pairs (indices into Pairs) whose tie the record cannot confirm (their
    // tieHidden above kLargestErrorShare of the range, in either series):
    // the subordinate's value, and the main's beside it, rest on the tie.
    std::vector<int> UnconfirmedTies;
    // Without the tie: the offered pairs (of the settings' Pairs) naming a
    // refused row, or, for a fit, every pair of the choice, where the
    // record, the tie chosen, keeps every pair it forms (no row of them
    // refused then); empty otherwise. Without a pair rule, every offered
    // pair naming a refused row.
    std::vector<TPairTide> TieOffer;
    // The shown values that constituents left out or unresolved may move
    // by more than a share the note need not name, and the pairs shown
    // untied whose split the record does not determine (MovedValues).
    std::vector<TMovedValue> Moved;
    int NSoli() const { return static_cast<int>(IDsoli.size()); }
    int NPair() const { return static_cast<int>(Pairs.size()); }
};

// The whole calculation: y2 empty for a tide. ok false when a fit fails or
// when the record cannot separate the chosen constituents (Inseparable).
THarmonicFit FitHarmonics(const THarmonicSettings& s, std::span<const double> y1, std::span<const double> y2);

// The rows a refusal of the choice `s` names, in table order (what
// FitHarmonics puts in Inseparable); empty when the choice fits.
std::vector<int> RefusedRowsOfChoice(const THarmonicSettings& s, std::span<const double> y1,
                                     std::span<const double> y2);

// What FitHarmonics stores in Moved: for every term of a fit shown on its
// own, and for the joint amplitude of every set of rows UnresolvedPairs
// links (its members then get no value of their own), the shares of the
// constituents left out of the fit that may move it. One solve of the
// fit's normal equations beside those of the left-out speeds (closed
// forms; the pairs' columns summed over the samples as the fit does).
// `rule`, when given, places the record in time (its astronomical
// arguments and the hours to the first sample): the nodal factors, and, on
// records too short for a species' constituents to pass each other, the
// envelope they make over the record.
std::vector<TMovedValue> MovedValues(const THarmonicFit& fit, std::span<const double> y1,
                                     std::span<const double> y2, double dtDays, double centimetre,
                                     const TPairRule* rule = nullptr);

// Two terms of a fit (a tied pair's two rows count as one term) closer in
// speed than one cycle over the record: the fit shows both, but each
// carries part of the other. Days: the record length at which they are one
// cycle apart.
struct TUnresolvedPair {
    int row1 = 0, row2 = 0; // table rows, row1 the larger mean relative amplitude
    double daysNeeded = 0;
};
std::vector<TUnresolvedPair> UnresolvedPairs(const THarmonicFit& fit, double Thours);

// Constituents of `offered` left out of the fit (refused, or unticked) that
// lie closer than one cycle over the record to a fitted term, and nearer it
// than to the mean: that term, the nearest in speed, takes them up. row1 the
// fitted row (a tied pair's main when the nearest is its subordinate: the
// tie moves both with the main), row2 the one left out, in table order of
// the left-out rows; days from the nearest fitted row.
std::vector<TUnresolvedPair> CarriedNeighbours(const THarmonicFit& fit,
                                               const std::array<bool, kNumTides>& offered, double Thours);

} // namespace harmonic
