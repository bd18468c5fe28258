#pragma once
// Hourly sea level at the Honolulu tide gauge, the first fifteen days of
// 2010 (361 values, millimetres, clock time UTC), and the amplitudes of the
// thirteen main constituents fitted to the whole year by plain least
// squares (numpy lstsq, no nodal correction) as the record's truth.
// Source: the test data of the UTide project, MIT licence,
// Copyright (c) 2014 Wesley Bowman. Permission is granted, free of charge,
// to use, copy, modify, merge, publish and distribute these values,
// provided this notice is kept with them; they are provided "as is",
// without warranty of any kind.
#include "analysis/methods/HarmonicAna/tests/HonoluluTwoMonths.h"

#include <array>
#include <cstddef>
#include <utility>

namespace honolulu {

inline constexpr std::array<int, 361> kHalfMonthMillimetres = [] {
    std::array<int, 361> first{};
    for (std::size_t t = 0; t < first.size(); ++t)
        first[t] = kTwoMonthsMillimetres[t];
    return first;
}();

inline constexpr std::array<std::pair<const char*, double>, 13> kYearAmplitudes{{
    {"Q1", 0.0121},
    {"O1", 0.0862},
    {"P1", 0.0429},
    {"K1", 0.1562},
    {"μ2", 0.0043},
    {"N2", 0.0350},
    {"ν2", 0.0072},
    {"M2", 0.1757},
    {"L2", 0.0022},
    {"S2", 0.0523},
    {"K2", 0.0178},
    {"M4", 0.0025},
    {"MS4", 0.0003},
}};

} // namespace honolulu
