#pragma once
// Least-squares pieces of the ten-day tables: Gaussian elimination on an
// augmented matrix of 80-bit floats and the harmonic prediction of daily
// values from period means.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// n rows of n + 1 columns; the last column is the right-hand side and,
// after solving, the solution.
using TMatrix = std::vector<std::vector<long double>>;

extern const char* const kMsgZeroPivot;

// Solves M in place without row exchanges. A pivot (as a double) below
// 1e-14 in magnitude, or not a number, calls `tell` with kMsgZeroPivot and
// gives false. M must hold n rows of at least n + 1 columns.
bool GaussElimination(int n, TMatrix& M, const std::function<void(const std::string&)>& tell = {});

// One value per day of the periods (days[i] days each, means[i] in raw
// units, -32768 missing), from a least-squares fit of (k - 1) / 2 annual
// harmonics to the k valid means, each basis averaged over its period's
// window and weighted by its day count. daily gets the sum of days values.
// False (daily all missing) when the elimination fails. `harmonics`, when
// given, receives the number of harmonics fitted; `coefficients` the fitted
// a_0, a_1 (cos 1), a_2 (sin 1), ...
bool PredictDailyValues(int n, const std::vector<uint16_t>& days, const std::vector<double>& means,
                        std::vector<double>& daily, const std::function<void(const std::string&)>& tell = {},
                        int* harmonics = nullptr, std::vector<long double>* coefficients = nullptr);

// 2π / 365.2425: the annual angular frequency per day.
constexpr double kAnnualOmega = 0.01720277707873423;

} // namespace quillon
