#pragma once
// The quantities the harmonic analysis window derives from a fit:
// amplitude and phase of a term, current ellipses, the highest-water
// measure Hmax, the spring-tide maximum current, and the longitude read
// from a file's comment. Plain C++.
#include "analysis/methods/HarmonicAna/HarmonicFit.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace harmonic {

// The longitude the table's arguments take when the file's comment gives
// none, shown as the field's placeholder; the window asks for one before
// tying pairs, unless the user entered it.
constexpr double kDefaultLongitude = 135.0;

// Longitude in a comment: "139.75°E", "139°45’E" or 139°45'30"E; 0 when no
// mark is found or a mark's parts are not laid out as such. A mark with no
// number before it raises core::ConversionError.
double ParseLongitude(const std::string& comment);
// The longitude field's text: "139.75000°E", or "135°E" for 0.
std::string LongitudeText(double longitude);
// The field back to degrees east: a number, blanks around it and "°E", "E"
// or "°" after it allowed (cutting two characters blindly would turn "140"
// into 1); west of Greenwich as negative degrees or beyond 180. nullopt when
// the text holds no such number or it lies outside −180..360.
std::optional<double> LongitudeFromField(const std::string& text);
// Why the field's text gives no longitude, naming the field; empty when it
// gives one.
std::string LongitudeFieldRefusal(const std::string& text);

struct TAmpPhase {
    double amp = 0;
    double phaseDeg = 0; // in (-180, 180]
};
TAmpPhase AmplitudePhase(double a, double b);

struct TAxis {
    double x = 0, y = 0, radius = 0;
    double direction = 0; // radians clockwise from north
};
struct TEllipse {
    TAxis major, minor;
};
// Ellipse of u(θ) = ae cos θ + be sin θ, v(θ) = an cos θ + bn sin θ.
TEllipse CalTidalEllipse(double ae, double be, double an, double bn);

// One term of a fit in list order (solitary terms, then each pair's main
// and subordinate).
struct TTerm {
    int row = 0;
    std::string label; // symbol, "M2(主1)", "ν2(従1)"
    double ae = 0, be = 0, an = 0, bn = 0;
    // False for a subordinate whose tie gives it no share of its main (a
    // ratio of 0: its mean relative amplitude is 0): nothing of it was
    // fitted, and its zero coefficients are no amplitude or phase.
    bool fitted = true;
};
std::vector<TTerm> TermsOf(const THarmonicFit& fit);

// Sum of the amplitudes the table shows for the constituents whose mean
// relative amplitude is above 0.3 (M2, S2, K1, O1), a tied subordinate's
// as the tie gives it; nullopt when one of them is not in the fit: the
// sum of the others would pass for the four's.
std::optional<double> CalHmax(const THarmonicFit& fit);

// Spring-tide maximum current from the major axes of M2, S2, K1, O1 (and
// M4, MS4 with withQuarterDiurnal): each vector enters with the sign that
// makes the sum longer, the first negated.
struct TVec {
    double U = 0, V = 0;
};
TVec CalSpringTideMaxCurrent(const std::vector<TTerm>& terms, bool withQuarterDiurnal);

// Direction in degrees clockwise from north of an east/north vector.
double DirectionDeg(double east, double north);

// Refused rows `inseparable` that a stronger chosen row left in the fit
// lies within one cycle over Thours of: unticked, they stay in it.
// (carrier, refused row) pairs, the carrier the nearest in speed.
std::vector<std::pair<int, int>> RefusedCarriers(const std::vector<int>& inseparable,
                                                 const std::array<bool, kNumTides>& chosen, double Thours);

// The warning shown instead of amplitudes when the record cannot separate
// the rows `inseparable` from the other chosen rows over Thours: which they
// are and what would help. Where a refused row is in a pair of `offered`
// and the tie is not in use, the tie comes first (it keeps both with
// amplitudes of their own; it needs the longitude); then fewer
// constituents, saying which kept row each unticked one stays in
// (RefusedCarriers; the four carrying the strongest named, the rest
// counted); then a longer record, with the length at which each
// named row lies a whole beat period from its nearest chosen row when that
// exceeds the record.
std::string InseparableMessage(const std::vector<int>& inseparable, const std::array<bool, kNumTides>& chosen,
                               double Thours, std::span<const TPairTide> offered, bool pairsUsed);

// The note shown with the results when the fit holds pairs the record
// cannot resolve: which they are, the record length that would, and, where
// such a pair is one the tie of close constituents offers and it is not in
// use, that option. Empty when there are none.
std::string UnresolvedPairsNote(const std::vector<TUnresolvedPair>& pairs, double Thours,
                                std::span<const TPairTide> offered, bool pairsUsed);

// A constituent never chosen is named with the term that takes it up when
// its mean relative amplitude is at least this share of the strongest of its
// species in the catalogue (M2 for the semidiurnal, K1 for the diurnal):
// N2 and K2 beside M2 and S2, P1 and Q1 beside K1 and O1, which move those
// terms by a tenth of the species' largest tide or more. The weaker ones (T2,
// ν2, L2, M1 ...) stay within what a record's weather makes of a term, and
// naming them would fill the note on every month.
constexpr double kNamedShareOfSpecies = 0.1;

// What fitted terms take up (CarriedNeighbours, with row2 in table order):
// the constituents of `offered` left out of the fit, and those never chosen
// that kNamedShareOfSpecies names, within one cycle over Thours of a
// fitted term.
std::vector<TUnresolvedPair>
NamedCarriedNeighbours(const THarmonicFit& fit, const std::array<bool, kNumTides>& offered, double Thours);

// The note shown with the results when fitted terms take up constituents
// left out of the fit (NamedCarriedNeighbours): which term carries which
// (the four carrying the strongest, the strongest three of each, the rest
// counted), the record length that would separate them, and, where the tie
// of close constituents (within proar cycles) would relate them and it is
// not in use, that option, unless the tie of each such constituent was
// refused on this record (`refusedTies`: the rows whose tie was refused),
// where it would lead back to the refusal. With the rows of the fit
// (`fitted`), the tie is offered only where choosing the carried rows
// within proar cycles of their carriers pairs each with its carrier: a
// term can be tied to one neighbour only, and one left unpaired beside it
// is refused. Empty when there are none.
// The carried rows the note offers to tie to their carriers (within proar
// cycles, the tie not in use, none of `refusedTies`, each pairing with its
// carrier when `fitted` is given): the rows a user ticks again before
// choosing the tie. Empty when the note offers no tie.
std::vector<TUnresolvedPair> NoteTieOffer(const std::vector<TUnresolvedPair>& carried, double Thours,
                                          double proar, bool pairsUsed, std::span<const int> refusedTies = {},
                                          std::span<const int> fitted = {});

// The note's offer followed before it is made: the carried rows the fit
// of `s` names (NamedCarriedNeighbours with `offered`) ticked again beside
// the fit's, the tie chosen, its pairs formed anew. The rows whose tie
// the record then refuses (a row of their pair refused), to be counted
// with `refusedTies` so that the note offers only a tie it keeps; every
// row offered when a few rounds do not settle it. Empty when the tie is
// in use or the fit has no pair rule.
std::vector<int> NoteTieRefusals(const THarmonicSettings& s, const THarmonicFit& fit,
                                 const std::array<bool, kNumTides>& offered, std::span<const int> refusedTies,
                                 std::span<const double> y1, std::span<const double> y2);

std::string CarriedNeighboursNote(const std::vector<TUnresolvedPair>& carried, double Thours, double proar,
                                  bool pairsUsed, std::span<const int> refusedTies = {},
                                  std::span<const int> fitted = {});

// The note shown with the results when the fit holds tied pairs whose tie
// the record cannot confirm (THarmonicFit::UnconfirmedTies): which they are
// and the record length that would resolve them; their values rest on the
// tie. Empty when there are none.
std::string UnconfirmedTiesNote(const THarmonicFit& fit, double Thours);

// The note shown with the results for the fit's Moved values: for each
// pair shown untied that the record cannot resolve, that the split between
// the two is undetermined and either may exceed their joint amplitude
// (shown, in `unit`); for each value, the constituents left out whose
// shares may move it (the three largest named with their share, the rest
// counted with their sum). Empty when there are none.
std::string MovedValuesNote(const std::vector<TMovedValue>& moved, double Thours, const std::string& unit);

// A long-period term (Sa, Ssa, Mm, MSf, Mf) needs this many days of record
// before the weather's slow changes leave it: over a year they average out.
// A record's days count as the note shows them (to a tenth): a year of
// hourly samples spans 365 days less an hour, and is a year.
constexpr double kLongPeriodDays = 365;

// The note shown with the results when the fit shows long-period terms on
// a record shorter than kLongPeriodDays: they carry the weather. Empty
// when there are none.
std::string WeatherNote(const THarmonicFit& fit, double Thours);

// One centimetre in a unit of length or speed ("m", "cm", "mm", "m/s",
// "cm/s", ...); 0 for any other unit.
double CentimetreIn(const std::string& unit);

// "0.000"-style fixed text.
std::string Fixed(double v, int decimals);

} // namespace harmonic
