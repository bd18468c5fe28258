// What the analysis window derives from a fit: longitude from a comment,
// amplitudes and phases, ellipses, Hmax and the spring-tide maximum current.
#include "analysis/methods/HarmonicAna/HarmonicResults.h"
#include "core/DateTime.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using namespace harmonic;

TEST(HarmonicLongitude, MarksInTheComment) {
    EXPECT_DOUBLE_EQ(ParseLongitude("Station X 139.75°E 35.1°N"), 139.75);
    EXPECT_DOUBLE_EQ(ParseLongitude("Station X 139°45’E"), 139.75);
    EXPECT_NEAR(ParseLongitude("St 139°45'30\"E"), 139.758333, 1e-6);
    EXPECT_EQ(ParseLongitude("no position here"), 0.0);
    EXPECT_EQ(ParseLongitude("139 45’E"), 0.0); // minutes not after a degree sign
    EXPECT_THROW(ParseLongitude("139 °E"), core::ConversionError);
    EXPECT_EQ(LongitudeText(139.75), "139.75000°E");
    EXPECT_EQ(LongitudeText(0), "135°E");
}

// What the longitude field takes: the degrees a user types, with or without
// the mark, 135 as any other; a text that is no longitude is named with the
// field, never read as a default.
TEST(HarmonicLongitude, TheFieldTakesTheDegreesTyped) {
    const struct {
        const char* text;
        std::optional<double> degrees;
        const char* refusal; // start of the refusal, "" when taken
    } cases[] = {
        {"139.75000°E", 139.75, ""},
        {"139.75", 139.75, ""}, // no mark: nothing cut
        {"135°E", 135, ""},
        {"135", 135, ""},
        {" 135 E ", 135, ""},
        {"135°", 135, ""},
        {"-157.5", -157.5, ""},
        {"202.25°E", 202.25, ""},
        {"east", std::nullopt, "「経度(°)」の「east」は経度として読めません。"},
        {"", std::nullopt, "「経度(°)」の「」は経度として読めません。"},
        {"°E", std::nullopt, "「経度(°)」の「°E」は経度として読めません。"},
        {"1350°E", std::nullopt, "「経度(°)」の「1350°E」は範囲外です。"},
        {"-200", std::nullopt, "「経度(°)」の「-200」は範囲外です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LongitudeFromField(c.text), c.degrees);
        const std::string refusal = LongitudeFieldRefusal(c.text);
        EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal);
        EXPECT_EQ(refusal.empty(), c.degrees.has_value()) << refusal;
    }
}

TEST(HarmonicResults, AmplitudeAndPhase) {
    const TAmpPhase p = AmplitudePhase(-1, 0);
    EXPECT_DOUBLE_EQ(p.amp, 1);
    EXPECT_DOUBLE_EQ(p.phaseDeg, 180);
    EXPECT_NEAR(AmplitudePhase(0, -2).phaseDeg, -90, 1e-12);
    EXPECT_EQ(Fixed(-0.0001, 3), "0.000");
    EXPECT_EQ(Fixed(180, 3), "180.000");
}

TEST(HarmonicResults, EllipseAxes) {
    // Pure east-west oscillation.
    TEllipse e = CalTidalEllipse(2, 0, 0, 0);
    EXPECT_DOUBLE_EQ(e.major.radius, 2);
    EXPECT_NEAR(e.minor.radius, 0, 1e-12);
    EXPECT_NEAR(std::fabs(e.major.direction), std::numbers::pi / 2, 1e-12);
    // Orthogonal cosine and sine vectors: axes along them, the longer major.
    e = CalTidalEllipse(0, 1, 3, 0);
    EXPECT_DOUBLE_EQ(e.major.radius, 3);
    EXPECT_DOUBLE_EQ(e.minor.radius, 1);
    EXPECT_NEAR(e.major.direction, 0, 1e-12);
    // A tilted ellipse: radii are the extremes of |u(θ)|.
    e = CalTidalEllipse(1, 0.5, 0.8, -0.3);
    double hi = 0, lo = 1e9;
    for (int i = 0; i < 3600; ++i) {
        const double th = i * std::numbers::pi / 1800;
        const double r =
            std::hypot(std::cos(th) + 0.5 * std::sin(th), 0.8 * std::cos(th) - 0.3 * std::sin(th));
        hi = std::max(hi, r), lo = std::min(lo, r);
    }
    EXPECT_NEAR(e.major.radius, hi, 1e-5);
    EXPECT_NEAR(e.minor.radius, lo, 1e-5);
}

namespace {

THarmonicFit FitOf(std::vector<int> rows, std::vector<double> ax, std::vector<double> bx,
                   std::vector<double> ay = {}, std::vector<double> by = {}) {
    THarmonicFit f;
    f.IDsoli = std::move(rows);
    f.ax = std::move(ax), f.bx = std::move(bx), f.ay = std::move(ay), f.by = std::move(by);
    f.ok = true;
    return f;
}

} // namespace

TEST(HarmonicResults, HmaxSumsTheFourMainAmplitudes) {
    std::vector<int> rows;
    std::vector<double> ax{0}, bx{0};
    double expected = 0;
    for (const char* sym : {"O1", "P1", "K1", "N2", "M2", "S2", "K2"}) {
        rows.push_back(RowOfSymbol(sym));
        ax.push_back(0.3 * static_cast<double>(rows.size()));
        bx.push_back(0.4 * static_cast<double>(rows.size()));
        if (std::string(sym) == "O1" || std::string(sym) == "K1" || std::string(sym) == "M2" ||
            std::string(sym) == "S2")
            expected += 0.5 * static_cast<double>(rows.size());
    }
    EXPECT_NEAR(CalHmax(FitOf(rows, ax, bx)).value(), expected, 1e-12);
}

// The row is the four's sum: a tied subordinate among them counts with the
// amplitude the tie gives it, and without one of them there is no such sum
// (the three would pass for the four).
TEST(HarmonicResults, HmaxIsTheFourOrNone) {
    // M2, K1 and O1 alone: S2 unticked after a refusal.
    const THarmonicFit three =
        FitOf({RowOfSymbol("M2"), RowOfSymbol("K1"), RowOfSymbol("O1"), RowOfSymbol("N2")},
              {0, 0.3, 0.2, 0.1, 0.05}, {0, 0.4, 0, 0.1, 0});
    EXPECT_FALSE(CalHmax(three).has_value());
    // Three days tied: S2 and O1 the subordinates of M2 and K1.
    THarmonicFit tied = FitOf({}, {0, 0.3, 0.2}, {0, 0.4, 0});
    TPairTide m2s2, k1o1;
    m2s2.TideID1 = static_cast<uint8_t>(RowOfSymbol("M2")),
    m2s2.TideID2 = static_cast<uint8_t>(RowOfSymbol("S2"));
    m2s2.ax_sub = 0.06, m2s2.bx_sub = 0.08;
    k1o1.TideID1 = static_cast<uint8_t>(RowOfSymbol("K1")),
    k1o1.TideID2 = static_cast<uint8_t>(RowOfSymbol("O1"));
    k1o1.ax_sub = 0.15;
    tied.Pairs = {m2s2, k1o1};
    EXPECT_NEAR(CalHmax(tied).value(), 0.5 + 0.1 + 0.2 + 0.15, 1e-12);
}

TEST(HarmonicResults, SpringTideMaximumAndMeanCurrentDirection) {
    const THarmonicFit f = FitOf({RowOfSymbol("M2")}, {0, 0.6}, {0, 0.1}, {0, 0.3}, {0, -0.2});
    const std::vector<TTerm> terms = TermsOf(f);
    ASSERT_EQ(terms.size(), 1u);
    const TEllipse e = CalTidalEllipse(0.6, 0.1, 0.3, -0.2);
    const TVec v = CalSpringTideMaxCurrent(terms, false);
    EXPECT_DOUBLE_EQ(v.U, -e.major.x);
    EXPECT_DOUBLE_EQ(v.V, -e.major.y);
    EXPECT_NEAR(DirectionDeg(1, 0), 90, 1e-12);
    EXPECT_EQ(Fixed(DirectionDeg(0, -1), 3), "180.000");
    EXPECT_NEAR(DirectionDeg(-1, 0), -90, 1e-12);
}

TEST(HarmonicResults, SpringTideMaximumTakesTheQuarterDiurnalOnlyWhenAsked) {
    const THarmonicFit f = FitOf({RowOfSymbol("M2"), RowOfSymbol("M4")}, {0, 0.6, 0.2}, {0, 0.0, 0.0},
                                 {0, 0.0, 0.0}, {0, 0.1, 0.05});
    const std::vector<TTerm> terms = TermsOf(f);
    const TVec four = CalSpringTideMaxCurrent(terms, false);
    const TVec six = CalSpringTideMaxCurrent(terms, true);
    EXPECT_DOUBLE_EQ(four.U, -0.6);
    // M4's major axis (0.2 east) joins with the sign that lengthens the sum.
    EXPECT_DOUBLE_EQ(six.U, -0.8);
    EXPECT_NEAR(six.V, 0, 1e-12);
}

// The refusal tells where what it asks to untick stays, and offers the tie
// of close constituents first where it relates a refused one to a kept one:
// unticked, P1 stays in K1 and K2 in S2 on half a month.
TEST(HarmonicResults, RefusalSaysWhereUntickedConstituentsStayAndOffersTheTieFirst) {
    const auto rows = [](std::initializer_list<const char*> syms) {
        std::array<bool, kNumTides> a{};
        for (const char* s : syms)
            a[static_cast<std::size_t>(RowOfSymbol(s))] = true;
        return a;
    };
    const auto ids = [](std::initializer_list<const char*> syms) {
        std::vector<int> v;
        for (const char* s : syms)
            v.push_back(RowOfSymbol(s));
        return v;
    };
    const auto pair = [](const char* main, const char* sub) {
        TPairTide p;
        p.TideID1 = static_cast<uint8_t>(RowOfSymbol(main));
        p.TideID2 = static_cast<uint8_t>(RowOfSymbol(sub));
        return p;
    };
    const std::vector<TPairTide> offered{pair("K1", "P1"), pair("S2", "K2")};
    const double half = 15 * 24;
    const struct Case {
        const char* name;
        std::array<bool, kNumTides> chosen;
        std::vector<int> refused;
        bool tied;
        std::vector<const char*> present, absent;
    } cases[] = {
        {"untied: the tie first, with the longitude",
         rows({"M2", "S2", "K1", "O1", "K2", "P1"}),
         ids({"P1", "K2"}),
         false,
         {"「小田巻(1981)"
          "により角速度の近い分潮を分離」を選び、経度を入力する（P1をK1に、K2をS2に関係付けて分離します）",
          "（K1にP1；S2にK2）"},
         {}},
        {"tied: the tie refused, P1 stays in K1",
         rows({"M2", "S2", "K1", "O1", "K2", "P1"}),
         ids({"P1"}),
         true,
         {"（K1にP1）"},
         {"小田巻", "S2に"}},
        {"nothing kept within a cycle",
         rows({"M2", "M4"}),
         ids({"M4"}),
         false,
         {},
         {"含まれたまま", "小田巻"}},
        {"many in one carrier: the strongest three named",
         rows({"K1", "P1", "π1", "S1", "ψ1", "φ1"}),
         ids({"P1", "π1", "S1", "ψ1", "φ1"}),
         true,
         {"（K1にP1、π1、φ1ほか2分潮）"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = InseparableMessage(c.refused, c.chosen, half, offered, c.tied);
        for (const char* s : c.present)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const char* s : c.absent)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        // The tie, where offered, before fewer constituents; a longer record last.
        const std::size_t tie = text.find("小田巻"), fewer = text.find("選択を外す"),
                          longer = text.find("より長い観測期間");
        ASSERT_NE(fewer, std::string::npos);
        if (tie != std::string::npos) {
            EXPECT_LT(tie, fewer);
        }
        EXPECT_LT(fewer, longer);
    }
}

// The note under the table offers the tie for a carried constituent only
// where this record did not refuse that constituent's tie: there the tie
// leads back to the refusal.
TEST(HarmonicResults, CarriedNoteOffersNoTieTheRecordRefused) {
    const auto carried = [](const char* carrier, const char* sub) {
        return TUnresolvedPair{RowOfSymbol(carrier), RowOfSymbol(sub), 183};
    };
    const std::vector<TUnresolvedPair> both{carried("K1", "P1"), carried("S2", "K2")};
    const double half = 15 * 24;
    const struct Case {
        const char* name;
        std::vector<TUnresolvedPair> carried;
        std::vector<int> refusedTies;
        bool tieOffered;
        const char* exception; // the refused ties named beside the offer, or nullptr
    } cases[] = {
        {"no tie refused", both, {}, true, nullptr},
        {"K2's tie refused, P1's not", both, {RowOfSymbol("K2")}, true, "ただし、K2の関係付けは"},
        {"both ties refused", both, {RowOfSymbol("K2"), RowOfSymbol("P1")}, false, nullptr},
        {"K2 alone, its tie refused", {carried("S2", "K2")}, {RowOfSymbol("K2")}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string note = CarriedNeighboursNote(c.carried, half, 0.5, false, c.refusedTies);
        EXPECT_NE(note.find("\nS2はK2（183日以上で分離）"), std::string::npos) << note;
        EXPECT_EQ(note.find("小田巻") != std::string::npos, c.tieOffered) << note;
        EXPECT_EQ(note.find("ただし"), c.exception ? note.find(c.exception) : std::string::npos) << note;
        if (c.exception) {
            EXPECT_NE(note.find(c.exception), std::string::npos) << note;
        }
    }
}

// The note under the table also names the strong constituents never chosen
// that a fitted term takes up (within one cycle over the record of it, at
// least a tenth of the strongest of their species): N2, K2, P1 and Q1 beside
// the four main on a few days, P1 and K2 on a month of five. The weak ones
// (L2, ν2, T2, μ2) stay unnamed, and a record resolving its terms from every
// strong one (a month of the thirteen main, a year of any preset) has no
// note. The tie is offered only where choosing the named rows pairs each
// with its carrier: on a few days M2 would pair with S2, not N2.
TEST(HarmonicResults, TheNoteNamesStrongNeighboursNeverChosen) {
    const auto rows = [](std::initializer_list<const char*> syms) {
        std::vector<int> out;
        for (const char* s : syms)
            out.push_back(RowOfSymbol(s));
        return out;
    };
    const auto fitOf = [](const std::vector<int>& solitary,
                          std::vector<std::pair<const char*, const char*>> tied) {
        THarmonicFit f;
        f.IDsoli = solitary;
        for (const auto& [main, sub] : tied) {
            TPairTide p;
            p.TideID1 = static_cast<uint8_t>(RowOfSymbol(main));
            p.TideID2 = static_cast<uint8_t>(RowOfSymbol(sub));
            f.Pairs.push_back(p);
        }
        return f;
    };
    const auto chosen = [](const std::vector<int>& r) {
        std::array<bool, kNumTides> a{};
        for (int row : r)
            a[static_cast<std::size_t>(row)] = true;
        return a;
    };
    const auto presetRows = [](int preset, double hours) {
        const std::array<bool, kNumTides> a = SelectByPreset(preset, hours, 0.5);
        std::vector<int> out;
        for (int r = 0; r < kNumTides; ++r)
            if (a[static_cast<std::size_t>(r)]) out.push_back(r);
        return out;
    };
    const std::vector<int> four = rows({"M2", "S2", "K1", "O1"});
    const std::vector<const char*> fourNamed{
        "\nM2はN2（28日以上で分離）を含みます。", "\nS2はK2（183日以上で分離）を含みます。",
        "\nK1はP1（183日以上で分離）を含みます。", "\nO1はQ1（28日以上で分離）を含みます。"};
    const double year = 365 * 24 - 1; // a year of hourly samples
    const struct Case {
        const char* name;
        THarmonicFit fit;
        std::vector<int> offered; // ticked at some time
        double hours;
        bool tied;
        std::vector<const char*> present, absent;
        bool tieOffered;
    } cases[] = {
        {"3 days, four main", fitOf(four, {}), four, 72, false, fourNamed, {"L2", "ν2", "T2", "μ2"}, false},
        // Following the tie of the pairs note: S2 refused and unticked, K1
        // and O1 tied. M2 holds S2, N2 and K2; K1 holds O1's neighbour too.
        {"3 days, four main, S2 refused with the tie and unticked",
         fitOf(rows({"M2"}), {{"K1", "O1"}}),
         four,
         72,
         true,
         {"\nM2はS2（15日以上で分離）、N2（28日以上で分離）、K2（14日以上で分離）を含みます。",
          "\nK1はP1（183日以上で分離）、Q1（28日以上で分離）を含みます。"},
         {"L2", "ν2", "O1は"},
         false},
        {"7 days, four main",
         fitOf(four, {}),
         four,
         7 * 24,
         false,
         fourNamed,
         {"L2", "ν2", "T2", "μ2"},
         false},
        {"29.5 days, M2 S2 N2 K1 O1",
         fitOf(rows({"M2", "S2", "N2", "K1", "O1"}), {}),
         rows({"M2", "S2", "N2", "K1", "O1"}),
         29.5 * 24,
         false,
         {"\nK1はP1（183日以上で分離）を含みます。", "\nS2はK2（183日以上で分離）を含みます。"},
         {"ν2", "μ2", "L2", "T2", "M2は", "N2は", "O1は"},
         true},
        // Sa and Ssa lie nearer the mean than Mm: the mean takes them up, not Mm.
        {"30 days, every constituent",
         fitOf(presetRows(3, 720), {}),
         presetRows(3, 720),
         720,
         false,
         {},
         {"Sa", "Ssa"},
         false},
        {"30 days, thirteen main",
         fitOf(presetRows(2, 720), {}),
         presetRows(2, 720),
         720,
         false,
         {},
         {},
         false},
        {"a year, four main",
         fitOf(presetRows(0, year), {}),
         presetRows(0, year),
         year,
         false,
         {},
         {},
         false},
        {"a year, ten main", fitOf(presetRows(1, year), {}), presetRows(1, year), year, false, {}, {}, false},
        {"a year, thirteen main",
         fitOf(presetRows(2, year), {}),
         presetRows(2, year),
         year,
         false,
         {},
         {},
         false},
        {"a year, every constituent",
         fitOf(presetRows(3, year), {}),
         presetRows(3, year),
         year,
         false,
         {},
         {},
         false},
        {"a year, M2 alone", fitOf(rows({"M2"}), {}), rows({"M2"}), year, false, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> fitted = c.fit.IDsoli;
        for (const TPairTide& p : c.fit.Pairs)
            fitted.insert(fitted.end(), {p.TideID1, p.TideID2});
        const std::string note = CarriedNeighboursNote(
            NamedCarriedNeighbours(c.fit, chosen(c.offered), c.hours), c.hours, 0.5, c.tied, {}, fitted);
        EXPECT_EQ(note.empty(), c.present.empty()) << note;
        for (const char* s : c.present)
            EXPECT_NE(note.find(s), std::string::npos) << s << "\n" << note;
        for (const char* s : c.absent)
            EXPECT_EQ(note.find(s), std::string::npos) << s << "\n" << note;
        EXPECT_EQ(note.find("小田巻") != std::string::npos, c.tieOffered) << note;
    }
}

// Two months of M2, S2, K1 and O1 with MKS2 chosen beside M2 and tied to
// it: MKS2's mean relative amplitude is 0, so the tie gives it no share of
// M2 and nothing of it is fitted. Its term says so instead of showing the
// zeros its coefficients hold as an amplitude of 0 and a phase; the main's
// and the other terms keep their values.
TEST(HarmonicResults, ASubordinateTiedAtNothingIsNoFittedTerm) {
    const double kDeg = std::numbers::pi / 180;
    const int n = 24 * 60 + 1;
    const core::TDateTime start = core::EncodeDateTime(2010, 1, 1);
    const core::TDateTime middle = start + (n - 1) / 24.0 / 2;
    std::array<bool, kNumTides> chosen{};
    std::vector<double> y(static_cast<std::size_t>(n), 1.4);
    const std::pair<const char*, double> parts[] = {{"M2", 0.17}, {"S2", 0.07}, {"K1", 0.16}, {"O1", 0.08}};
    for (const auto& [sym, amp] : parts) {
        chosen[static_cast<std::size_t>(RowOfSymbol(sym))] = true;
        for (int t = 0; t < n; ++t)
            y[static_cast<std::size_t>(t)] += amp * std::cos(Speed(RowOfSymbol(sym)) * kDeg * t - amp * 10);
    }
    chosen[static_cast<std::size_t>(RowOfSymbol("MKS2"))] = true;
    THarmonicSettings s;
    s.TideChecked = chosen;
    s.dtDays = 1.0 / 24;
    s.isOdamakiUsed = true;
    s.PairRule = TPairRule{0.5, CalAstronomicalArguments(middle, -157.87),
                           HoursFromArgumentsToFirstSample(start, middle)};
    s.Pairs = SelectPairTides(chosen, n - 1, 0.5, s.PairRule->astro, s.PairRule->hoursToFirstSample).Pairs;
    ASSERT_EQ(s.Pairs.size(), 1u);
    ASSERT_EQ(s.Pairs[0].TideID2, RowOfSymbol("MKS2"));
    const THarmonicFit f = FitHarmonics(s, y, {});
    ASSERT_TRUE(f.ok);
    for (const TTerm& t : TermsOf(f)) {
        SCOPED_TRACE(t.label);
        EXPECT_EQ(t.fitted, t.label != "MKS2(従1)");
        if (!t.fitted) continue;
        for (const auto& [sym, amp] : parts)
            if (t.row == RowOfSymbol(sym)) {
                EXPECT_NEAR(AmplitudePhase(t.ae, t.be).amp, amp, 1e-3);
            }
    }
}

// A year of hourly samples (365 days less an hour, shown as 365.0 days)
// cannot resolve Sa from Ssa, which needs 365.24 days: the note says 366
// days, not the 365 the record already has.
TEST(HarmonicResults, TheDaysNeededAreRoundedUp) {
    const double T = 8759;
    const int sa = RowOfSymbol("Sa"), ssa = RowOfSymbol("Ssa");
    const double days = 360.0 / std::fabs(Speed(ssa) - Speed(sa)) / 24.0;
    ASSERT_GT(days, T / 24);
    const std::string note = UnresolvedPairsNote({{ssa, sa, days}}, T, {}, false);
    EXPECT_NE(note.find("（365.0日）"), std::string::npos) << note;
    EXPECT_NE(note.find("SsaとSa（366日以上で分離）"), std::string::npos) << note;
    EXPECT_EQ(note.find("365日以上"), std::string::npos) << note;
}
