#pragma once
// The catalogue of 60 tidal constituents, their angular speeds and the
// astronomical arguments (nodal factor f, nodal angle u, argument V+u) of
// one calendar day at one east longitude. Plain C++.
#include "core/DateTime.h"

#include <array>
#include <cstddef>
#include <string>

namespace harmonic {

constexpr int kNumTides = 60;

// How a row's nodal factor and angle are formed.
enum class TNodalRule {
    Solar,   // f = 1, u = 0
    Own,     // its own series in N (Mm, Mf, O1, K1, J1, OO1, M2, K2, M1, L2)
    O1,      // f(O1), u(O1)
    J1,      // f(J1), u(J1)
    M2,      // f(M2), u(M2)
    MinusM2, // f(M2), -u(M2)
    M2Sq,    // f(M2)^2, 2u(M2)
    M2Sq0,   // f(M2)^2, u = 0: M2 + S2 - N2, whose M2 and N2 angles cancel
    M2p15,   // f(M2)^1.5, 1.5u(M2)
    M2Cube,  // f(M2)^3, 3u(M2)
    M2K2,
    M2SqK2,
    O1Q1,
    O1P1,
    K1J1,
    M2O1,
    M2K1,
    K1,
    K2,
};

struct TTideConstituent {
    const char* symbol; // UTF-8, Greek letters where the symbol has them
    const char* name;   // display name, may be empty
    double cT, cs, ch, cp;
    double phase;  // degrees
    double relamp; // mean relative amplitude; 0 for shallow-water and compound tides
    TNodalRule rule;
};

// Row index = the constituent's identity everywhere in the analysis.
extern const std::array<TTideConstituent, kNumTides> TideConstituents;

// The 13 main constituents; the presets take the first 4, 10 or 13.
extern const std::array<const char*, 13> MainTides;

// Row of a symbol, -1 when none.
int RowOfSymbol(const std::string& symbol);

// x reduced to [0, 360) degrees.
long double ReduceAngle360(double x);

// Angular speed in degrees per hour of every row.
double Speed(int row);
std::array<double, kNumTides> Speeds();

struct TAstroArguments {
    double s = 0, h = 0, p = 0, N = 0; // mean longitudes, degrees in [0, 360)
    int D = 0;                         // days since 2000-01-01 by the four-year rule
    std::array<double, kNumTides> f{};
    std::array<double, kNumTides> u{};   // radians
    std::array<double, kNumTides> V_u{}; // radians, in (-2π, 2π)
};

// Arguments of the calendar day of `date` (the time of day is ignored) at
// east longitude `longitude` in degrees.
TAstroArguments CalAstronomicalArguments(core::TDateTime date, double longitude);

} // namespace harmonic
