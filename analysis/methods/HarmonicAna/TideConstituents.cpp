/*
 * Holds the table of tide constituents with their argument multiples, phase offsets and nodal
 * rules, finds rows by symbol, gives each constituent's speed, and computes the astronomical
 * arguments of every row for a day and a longitude. CalAstronomicalArguments first sets the mean
 * longitudes s, h, p and N. It then sets the nodal factor f and angle u of the rows that have
 * their own formulas, derives every other row from those, and last combines everything into V+u.
 * Row order of TideConstituents is the index of the f, u, V_u and speed arrays.
 */
#include "analysis/methods/HarmonicAna/TideConstituents.h"

#include <cmath>
#include <numbers>

namespace harmonic {

namespace {
using R = TNodalRule;
// Converts degrees to radians. The f and u formulas below and the phase column are written in
// degrees.
constexpr double kDeg = std::numbers::pi / 180.0;
} // namespace

// Columns are symbol, name, the multiples cT, cs, ch and cp of T, s, h and p, a phase offset in
// degrees, one further value, and the rule naming whose f and u the row takes. Order matters: Q1
// (rule O1) and P1 (rule Solar) come before OQ2 and OP2, which read their f and u in the
// derivation loop.
const std::array<TTideConstituent, kNumTides> TideConstituents{{
    {"Sa", "太陽年周潮", 0, 0, 1, 0, 0, 0.012, R::Solar},
    {"Ssa", "太陽半年周潮", 0, 0, 2, 0, 0, 0.073, R::Solar},
    {"Mm", "太陰月周潮", 0, 1, 0, -1, 0, 0.083, R::Own},
    {"MSf", "日月合成半月周潮", 0, 2, -2, 0, 0, 0, R::MinusM2},
    {"Mf", "太陰半月周潮", 0, 2, 0, 0, 0, 0.156, R::Own},
    {"2Q1", "", 1, -4, 1, 2, 270, 0.01, R::O1},
    {"σ1", "", 1, -4, 3, 0, 270, 0.012, R::O1},
    {"Q1", "主太陰日周潮", 1, -3, 1, 1, 270, 0.072, R::O1},
    {"ρ1", "", 1, -3, 3, -1, 270, 0.014, R::O1},
    {"O1", "主太陰日周潮", 1, -2, 1, 0, 270, 0.377, R::Own},
    {"MP1", "複合潮(M2 - P1)", 1, -2, 3, 0, 90, 0, R::M2},
    {"M1", "副太陰楕率潮", 1, -1, 1, 0, 90, 0.03, R::Own},
    {"χ1", "", 1, -1, 3, -1, 90, 0.006, R::J1},
    {"π1", "主太陽楕率潮", 1, 0, -2, 0, 193, 0.01, R::Solar},
    {"P1", "主太陽日周潮", 1, 0, -1, 0, 270, 0.176, R::Solar},
    {"S1", "", 1, 0, 0, 0, 180, 0.004, R::Solar},
    {"K1", "日月合成日周潮", 1, 0, 1, 0, 90, 0.531, R::Own},
    {"ψ1", "副太陽楕率潮", 1, 0, 2, 0, 167, 0.004, R::Solar},
    {"φ1", "二次太陽日周潮", 1, 0, 3, 0, 90, 0.008, R::Solar},
    {"θ1", "", 1, 1, -1, 1, 90, 0.006, R::J1},
    {"J1", "小太陰楕率潮", 1, 1, 1, -1, 90, 0.03, R::Own},
    {"SO1", "", 1, 2, -1, 0, 90, 0.005, R::J1},
    {"OO1", "二次太陰日周潮", 1, 2, 1, 0, 90, 0.016, R::Own},
    {"OQ2", "", 2, -5, 2, 1, 180, 0, R::O1Q1},
    {"MNS2", "", 2, -5, 4, 1, 0, 0, R::M2Sq},
    {"2N2", "二次太陰楕率潮", 2, -4, 2, 2, 0, 0.023, R::M2},
    {"μ2", "太陰二次差潮", 2, -4, 4, 0, 0, 0.028, R::M2},
    {"N2", "主太陰楕率潮", 2, -3, 2, 1, 0, 0.174, R::M2},
    {"ν2", "主太陰出差潮", 2, -3, 4, -1, 0, 0.033, R::M2},
    {"OP2", "", 2, -2, 0, 0, 180, 0, R::O1P1},
    {"M2", "主太陰半日周潮", 2, -2, 2, 0, 0, 0.908, R::Own},
    {"MKS2", "", 2, -2, 4, 0, 0, 0, R::M2K2},
    {"λ2", "副太陰出差潮", 2, -1, 0, 1, 180, 0.007, R::M2},
    {"L2", "副太陰楕率潮", 2, -1, 2, -1, 180, 0.026, R::Own},
    {"T2", "主太陽楕率潮", 2, 0, -1, 0, 283, 0.025, R::Solar},
    {"S2", "主太陽半日周潮", 2, 0, 0, 0, 0, 0.423, R::Solar},
    {"R2", "副太陽楕率潮", 2, 0, 1, 0, 257, 0.004, R::Solar},
    {"K2", "日月合成半日周潮", 2, 0, 2, 0, 0, 0.115, R::Own},
    {"MSN2", "", 2, 1, 0, -1, 0, 0, R::M2Sq0},
    {"KJ2", "", 2, 1, 2, -1, 180, 0, R::K1J1},
    {"2SM2", "複合潮(S4 - M2)", 2, 2, -2, 0, 0, 0, R::MinusM2},
    {"MO3", "複合潮(M4 - P1)", 3, -4, 3, 0, 270, 0, R::M2O1},
    {"M3", "", 3, -3, 3, 0, 180, 0, R::M2p15},
    {"SO3", "", 3, -2, 1, 0, 270, 0, R::O1},
    {"MK3", "複合潮(M2 + K1)", 3, -2, 3, 0, 90, 0, R::M2K1},
    {"SK3", "", 3, 0, 1, 0, 90, 0, R::K1},
    {"MN4", "複合潮(M2 + N2)", 4, -5, 4, 1, 0, 0, R::M2Sq},
    {"M4", "太陰1/4日周潮", 4, -4, 4, 0, 0, 0, R::M2Sq},
    {"SN4", "", 4, -3, 2, 1, 0, 0, R::M2},
    {"MS4", "複合潮(M2 + S2)", 4, -2, 2, 0, 0, 0, R::M2},
    {"MK4", "", 4, -2, 4, 0, 0, 0, R::M2K2},
    {"S4", "太陽1/4日周潮", 4, 0, 0, 0, 0, 0, R::Solar},
    {"SK4", "", 4, 0, 2, 0, 0, 0, R::K2},
    {"2MN6", "", 6, -7, 6, 1, 0, 0, R::M2Cube},
    {"M6", "太陰1/6日周潮", 6, -6, 6, 0, 0, 0, R::M2Cube},
    {"MSN6", "", 6, -5, 4, 1, 0, 0, R::M2Sq},
    {"2MS6", "", 6, -4, 4, 0, 0, 0, R::M2Sq},
    {"2MK6", "", 6, -4, 6, 0, 0, 0, R::M2SqK2},
    {"2SM6", "", 6, -2, 2, 0, 0, 0, R::M2},
    {"MSK6", "", 6, -2, 4, 0, 0, 0, R::M2K2},
}};

// Each of these 13 symbols is in TideConstituents, so RowOfSymbol finds a row for all of them.
const std::array<const char*, 13> MainTides{"M2", "S2", "K1",  "O1", "K2", "N2", "P1",
                                            "Q1", "M4", "MS4", "L2", "ν2", "μ2"};

// Linear search by exact string match, so Greek symbols must match the stored UTF-8 text byte for
// byte. Returns -1 when no row has the symbol.
int RowOfSymbol(const std::string& symbol) {
    for (int i = 0; i < kNumTides; ++i)
        if (symbol == TideConstituents[static_cast<std::size_t>(i)].symbol) return i;
    return -1;
}

// The remainder after truncating towards zero keeps the sign of x, so a negative remainder is
// shifted up once. -30 gives 330 and 725 gives 5, so the result is in [0, 360).
long double ReduceAngle360(double x) {
    const long double r = x - 360.0L * std::trunc(static_cast<long double>(x) / 360.0L);
    return r < 0 ? r + 360.0L : r;
}

// Degrees per hour, as the rates of T (15), s, h and p weighted by the row's multiples. For M2 (2,
// -2, 2, 0): 30 - 1.09803304 + 0.08213728 = 28.98410424. at() throws std::out_of_range for a row
// outside the table.
double Speed(int row) {
    const TTideConstituent& c = TideConstituents.at(static_cast<std::size_t>(row));
    return 15.0 * c.cT + 0.54901652 * c.cs + 0.04106864 * c.ch + 0.00464181 * c.cp;
}

// All speeds, in table order.
std::array<double, kNumTides> Speeds() {
    std::array<double, kNumTides> s{};
    for (int i = 0; i < kNumTides; ++i)
        s[static_cast<std::size_t>(i)] = Speed(i);
    return s;
}

TAstroArguments CalAstronomicalArguments(core::TDateTime date, double longitude) {
    // Only the year, month and day of date are used, so the time of day does not change the
    // result.
    const core::DateTimeParts d = core::DecodeDateTime(date);
    const int Y = d.year;
    const double t = Y - 2000;
    // L is 0 for 2000 and rises by one in each year after a multiple of 4. 2001 gives
    // trunc(2004/4) - 500 = 1, 2004 also gives 1, and 2005 gives 2.
    const int L = static_cast<int>(std::trunc((Y + 3) / 4.0)) - 500;
    const double dayStart = std::floor(core::EncodeDateTime(Y, d.month, d.day));
    // Day of year counted from 1, as whole days since Jan 1 of the same year.
    const int dayOfYear = static_cast<int>(dayStart - core::EncodeDateTime(Y, 1, 1)) + 1;
    TAstroArguments a;
    a.D = dayOfYear - 1 + L;
    const double D = a.D;
    // Mean longitudes in degrees, driven by years since 2000 and by D. For Jan 1 2000, t = 0 and D
    // = 0, so s = 211.728, h = 279.974, p = 83.298 and N = 125.071.
    a.s = static_cast<double>(ReduceAngle360(211.728 + 129.38471 * t + 13.176396 * D));
    a.h = static_cast<double>(ReduceAngle360(279.974 - 0.23871 * t + 0.985647 * D));
    a.p = static_cast<double>(ReduceAngle360(83.298 + 40.66229 * t + 0.111404 * D));
    a.N = static_cast<double>(ReduceAngle360(125.071 - 19.32812 * t - 0.052954 * D));
    const double s = a.s * kDeg, h = a.h * kDeg, p = a.p * kDeg, N = a.N * kDeg;

    auto& f = a.f;
    auto& u = a.u;
    // Takes u in degrees and stores radians. Every row with rule Own gets its f and u here or in
    // the M1 and L2 blocks below, before the loop reads them.
    auto setOwn = [&](const char* sym, double fv, double uDeg) {
        const auto k = static_cast<std::size_t>(RowOfSymbol(sym));
        f[k] = fv;
        u[k] = uDeg * kDeg;
    };
    const double cN = std::cos(N), c2N = std::cos(2 * N), c3N = std::cos(3 * N);
    const double sN = std::sin(N), s2N = std::sin(2 * N), s3N = std::sin(3 * N);
    setOwn("Mm", 1 - 0.13 * cN + 0.0013 * c2N, 0);
    setOwn("Mf", 1.0429 + 0.4135 * cN - 0.004 * c2N, -23.74 * sN + 2.68 * s2N - 0.38 * s3N);
    setOwn("O1", 1.0089 + 0.1871 * cN - 0.0147 * c2N + 0.0014 * c3N, 10.8 * sN - 1.34 * s2N + 0.19 * s3N);
    setOwn("K1", 1.006 + 0.115 * cN - 0.0088 * c2N + 0.0006 * c3N, -8.86 * sN + 0.68 * s2N - 0.07 * s3N);
    setOwn("J1", 1.0129 + 0.1676 * cN - 0.017 * c2N + 0.0016 * c3N, -12.94 * sN + 1.34 * s2N - 0.19 * s3N);
    setOwn("OO1", 1.1027 + 0.6504 * cN + 0.0317 * c2N - 0.0014 * c3N, -36.68 * sN + 4.02 * s2N - 0.57 * s3N);
    setOwn("M2", 1.0004 - 0.0373 * cN + 0.0002 * c2N, -2.14 * sN);
    setOwn("K2", 1.0241 + 0.2863 * cN + 0.0083 * c2N - 0.0015 * c3N, -17.74 * sN + 0.68 * s2N - 0.04 * s3N);
    {
        // M1's f and u are the length and angle of the vector (X, Yv). atan2 already gives radians
        // in (-π, π], so no conversion is applied.
        const double X = 2 * std::cos(p) + 0.4 * std::cos(p - N);
        const double Yv = std::sin(p) + 0.2 * std::sin(p - N);
        const auto k = static_cast<std::size_t>(RowOfSymbol("M1"));
        f[k] = std::hypot(X, Yv);
        u[k] = std::atan2(Yv, X);
    }
    {
        const double X = 1 - 0.2505 * std::cos(2 * p) - 0.1102 * std::cos(2 * p - N) -
                         0.0156 * std::cos(2 * p - 2 * N) - 0.037 * cN;
        const double Yv = -0.2505 * std::sin(2 * p) - 0.1102 * std::sin(2 * p - N) -
                          0.0156 * std::sin(2 * p - 2 * N) - 0.037 * sN;
        const auto k = static_cast<std::size_t>(RowOfSymbol("L2"));
        f[k] = std::hypot(X, Yv);
        // The plain atan of the ratio keeps L2's u within (-π/2, π/2).
        u[k] = std::atan(Yv / X);
    }

    auto at = [](const char* sym) { return static_cast<std::size_t>(RowOfSymbol(sym)); };
    const std::size_t O1 = at("O1"), Q1 = at("Q1"), P1 = at("P1"), J1 = at("J1"), K1 = at("K1"),
                      M2 = at("M2"), K2 = at("K2");
    // Own rows are skipped so they keep their values. Solar rows get f = 1 and u = 0, and the
    // other rules copy or combine Own values. The loop runs in table order, so Q1 and P1 already
    // hold their derived values when OQ2 and OP2 read them. With f[M2] = 0.97, M2Sq gives f =
    // 0.9409 and twice M2's u.
    for (std::size_t i = 0; i < TideConstituents.size(); ++i) {
        double fv = 1, uv = 0;
        switch (TideConstituents[i].rule) {
        case R::Own:
            continue;
        case R::Solar:
            break;
        case R::O1:
            fv = f[O1], uv = u[O1];
            break;
        case R::J1:
            fv = f[J1], uv = u[J1];
            break;
        case R::M2:
            fv = f[M2], uv = u[M2];
            break;
        case R::MinusM2:
            fv = f[M2], uv = -u[M2];
            break;
        case R::M2Sq:
            fv = f[M2] * f[M2], uv = 2 * u[M2];
            break;
        case R::M2Sq0:
            fv = f[M2] * f[M2], uv = 0;
            break;
        case R::M2p15:
            fv = std::pow(f[M2], 1.5), uv = 1.5 * u[M2];
            break;
        case R::M2Cube:
            fv = f[M2] * f[M2] * f[M2], uv = 3 * u[M2];
            break;
        case R::M2K2:
            fv = f[M2] * f[K2], uv = u[M2] + u[K2];
            break;
        case R::M2SqK2:
            fv = f[M2] * f[M2] * f[K2], uv = 2 * u[M2] + u[K2];
            break;
        case R::O1Q1:
            fv = f[O1] * f[Q1], uv = u[O1] + u[Q1];
            break;
        case R::O1P1:
            fv = f[O1] * f[P1], uv = u[O1] + u[P1];
            break;
        case R::K1J1:
            fv = f[K1] * f[J1], uv = u[K1] + u[J1];
            break;
        case R::M2O1:
            fv = f[M2] * f[O1], uv = u[M2] + u[O1];
            break;
        case R::M2K1:
            fv = f[M2] * f[K1], uv = u[M2] + u[K1];
            break;
        case R::K1:
            fv = f[K1], uv = u[K1];
            break;
        case R::K2:
            fv = f[K2], uv = u[K2];
            break;
        }
        f[i] = fv;
        u[i] = uv;
    }

    constexpr double twoPi = 2 * std::numbers::pi;
    for (std::size_t i = 0; i < TideConstituents.size(); ++i) {
        const TTideConstituent& c = TideConstituents[i];
        // V+u in radians: minus cT times the longitude, plus the multiples of s, h and p, the
        // phase offset and u.
        const double vu = -c.cT * longitude * kDeg + c.cs * s + c.ch * h + c.cp * p + c.phase * kDeg + u[i];
        // Subtracting the truncated turn count keeps the sign of vu, so values lie in (-2π, 2π). 7
        // rad gives about 0.717, and -7 rad gives about -0.717.
        a.V_u[i] = twoPi * (vu / twoPi - std::trunc(vu / twoPi));
    }
    return a;
}

} // namespace harmonic
