// What the harmonic analysis advises on synthetic coasts and the real
// record, followed as a user does: the box keeps the member of a set the
// record cannot separate that the coast most plausibly holds, the shares
// the note names cover what they move, and every tie offered keeps its rows.
#include "analysis/methods/HarmonicAna/tests/SyntheticCoasts.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace synthetic;

namespace {

void Print(const TCoast& c, int preset, TMode mode, const TFlowResult& r) {
    std::cout << c.name << ", preset " << preset << ", " << ModeName(mode) << ":";
    for (const std::string& s : r.log)
        std::cout << " [" << s << "]";
    std::cout << (r.fit.ok ? " fit" : " no fit") << "\n";
    for (const std::string& s : r.weakerKept)
        std::cout << "  weaker kept: " << s << "\n";
    for (const std::string& s : r.beyondShares)
        std::cout << "  beyond shares: " << s << "\n";
    for (const std::string& s : r.refusedAfterOffer)
        std::cout << "  refused after offer: " << s << "\n";
    for (const std::string& s : r.sharesShort)
        std::cout << "  share short: " << s << "\n";
}

} // namespace

TEST(HarmonicAdvice, IssueFlows) {
    struct Case {
        const char* name;
        TCoast coast;
        int preset;
        TMode mode;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        {"20 days, 30 min, K1 0.10 m, every constituent",
         MakeCoast({TKind::Semidiurnal, 20, 30, false, 0.01, false, 3, 0, {{"K1", 0.10}}}),
         3,
         TMode::Untied,
         {"K1"}},
        {"5-day diurnal coast, thirteen main",
         MakeCoast({TKind::Diurnal, 5, 60, false, 0.01, false, 5}),
         2,
         TMode::Untied,
         {"M2"}},
        {"Honolulu 5 days, thirteen main, tied", Honolulu(5), 2, TMode::Tied, {"K1", "M2"}},
        // ν2 is kept in μ2's stead, then 2N2 in MNS2's: μ2, which the coast
        // holds a fifth more of than 2N2, is kept in 2N2's stead in turn.
        {"shallow coast, 25 days, every constituent",
         MakeCoast({TKind::Shallow, 25, 60, false, 0.01, false, 2}),
         3,
         TMode::Untied,
         {"MS4", "M4"}},
        // O1 refused and left out moves K1 by a quarter metre; the three days
        // lie where K1, O1 and P1 largely cancel, so the record's diurnal
        // energy is small: the share named for O1 still covers what it moves.
        {"3-day diurnal coast from 11 July, K1 0.40 m, O1 0.30 m, four main, tied",
         MakeCoast({TKind::Diurnal, 3, 60, false, 0.01, false, 2, 10, {{"K1", 0.40}, {"O1", 0.30}}}),
         0,
         TMode::Tied,
         {"K1"}},
        // N2 left out of the four: the shares M2's neighbours are sized by
        // are the record's semidiurnal level, not M2's value they moved.
        {"semidiurnal coast, 10 days, 10 min, red weather, four main, the tie taken where offered",
         MakeCoast({TKind::Semidiurnal, 10, 10, true, 0.03, false, 5}),
         0,
         TMode::TieOffered,
         {"M2"}},
        {"shallow coast, 10 days, 10 min, red weather, four main, the note's tie followed",
         MakeCoast({TKind::Shallow, 10, 10, true, 0.03, false, 41}),
         0,
         TMode::TieOffered,
         {"M2", "K1"}},
        // N2 beside OP2 on ten days: the compound's size is a rough rule of
        // its parents, N2's the catalogue's ratio to M2 at the record's
        // level; N2 is kept.
        {"diurnal coast, 10 days, 10 min, red weather, every constituent",
         MakeCoast({TKind::Diurnal, 10, 10, true, 0.03, false, 17}),
         3,
         TMode::Untied,
         {"N2", "K1", "O1"}},
        // Four days at neaps, where M2 and S2 largely cancel, on coasts
        // whose constituents depart from the catalogue's relation (lags
        // apart by some degrees, amplitudes by some tenths): S2 left out
        // moves M2 by a third of a metre, O1 moves K1 by 16 cm, N2 moves M2
        // by 23 cm; the shares named cover it.
        {"4-day semidiurnal coast from 11 July, four main, tied",
         MakeCoast({TKind::Semidiurnal, 4, 60, false, 0.01, false, 56, 10.5}),
         0,
         TMode::Tied,
         {"M2"}},
        {"4-day mixed coast from 11 July, four main, tied",
         MakeCoast({TKind::Mixed, 4, 60, false, 0.01, false, 72, 10.5}),
         0,
         TMode::Tied,
         {"M2", "K1"}},
        {"4-day shallow coast from 8 July, four main, tied",
         MakeCoast({TKind::Shallow, 4, 60, false, 0.01, false, 79, 7}),
         0,
         TMode::Tied,
         {"M2"}},
        // MSN2 (2.1 mm) and KJ2 (1.8 mm) half a year apart: compound tides
        // arise from their parents as the record holds them (M2 and K1 as
        // the fit shows them), not at levels from the bands' energy, which
        // hold the other constituents beside them; MSN2 is kept.
        {"mixed coast, 30 days, 10 min, every constituent",
         MakeCoast({TKind::Mixed, 30, 10, false, 0.01, false, 109}),
         3,
         TMode::Untied,
         {"MSN2", "M2", "K1"}},
        // OP2 of this diurnal coast's O1 and P1 moves M2 by 2.2 cm over a
        // month; its share is sized from its parents, not from M2's band.
        {"diurnal coast, 30 days, 10 min, four main",
         MakeCoast({TKind::Diurnal, 30, 10, false, 0.01, false, 20}),
         0,
         TMode::Untied,
         {"M2", "K1"}},
        // σ1 is refused beside 2Q1, which the coast holds a sixth less of;
        // but tied, σ1 pairs with Q1 and that tie is refused, and without
        // 2Q1 or Q1 the record keeps it no better: the box keeps what it
        // can of the set, no weaker member in a stronger one's stead.
        {"diurnal coast, 15 days, every constituent, tied",
         MakeCoast({TKind::Diurnal, 15, 60, false, 0.01, false, 18}),
         3,
         TMode::Tied,
         {"2Q1", "Q1", "K1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFlowResult r = Follow(c.coast, c.preset, c.mode);
        Print(c.coast, c.preset, c.mode, r);
        for (std::size_t k = 0; k < r.weakerKept.size(); ++k)
            EXPECT_FALSE(IsMain(r.weakerKeptDropped[k])) << r.weakerKept[k];
        EXPECT_TRUE(r.weakerKept.empty()) << r.weakerKept.front();
        EXPECT_TRUE(r.beyondShares.empty()) << r.beyondShares.front();
        EXPECT_TRUE(r.refusedAfterOffer.empty()) << r.refusedAfterOffer.front();
        EXPECT_TRUE(r.sharesShort.empty()) << r.sharesShort.front();
        EXPECT_EQ(r.sharesShort2cm, 0);
        for (const char* sym : c.kept)
            EXPECT_TRUE(r.chosen[static_cast<std::size_t>(RowOfSymbol(sym))]) << sym << " dropped";
        ASSERT_TRUE(r.fit.ok);
        EXPECT_GE(r.valuesChecked, 1);
        if (c.mode == TMode::TieOffered) {
            // The note offered the tie, and following it gave a fit.
            EXPECT_GE(r.offersFollowed, 1);
            EXPECT_TRUE(r.tied);
        }
    }
}

// A small sweep (bench/HarmonicAdviceSweep runs these coasts with every
// preset in every mode, and many more): a coast of each kind on a few
// days, ten days and a month, hourly and every 30 and 10 minutes, white and
// red weather, one with gaps, each with the four, the thirteen and every
// constituent, one of them untied, one with the tie taken where offered,
// one tied (each preset meets each mode on four coasts): no main
// constituent dropped for a neighbour the coast holds less of, none kept
// beside a neighbour it clearly holds more of that the record could keep
// in its stead, no value beyond its truth plus the shares named, no share
// more than 2 cm short of what its constituent moves, no offer to tie
// ending in a refusal of its rows.
TEST(HarmonicAdvice, EveryKindOfCoast) {
    const TMode modes[] = {TMode::Untied, TMode::TieOffered, TMode::Tied};
    const int presets[] = {0, 2, 3};
    int flows = 0, values = 0, offers = 0;
    const std::vector<TCoast> coasts = SmallSweepCoasts();
    for (std::size_t k = 0; k < coasts.size(); ++k)
        for (std::size_t p = 0; p < 3; ++p) {
            const TCoast& c = coasts[k];
            const int preset = presets[p];
            const TMode mode = modes[(k + p) % 3];
            SCOPED_TRACE(c.name + ", preset " + std::to_string(preset) + ", " + ModeName(mode));
            const TFlowResult r = Follow(c, preset, mode);
            ++flows;
            values += r.valuesChecked;
            offers += r.offersFollowed;
            ASSERT_TRUE(r.fit.ok);
            for (std::size_t j = 0; j < r.weakerKept.size(); ++j)
                EXPECT_FALSE(IsMain(r.weakerKeptDropped[j])) << r.weakerKept[j];
            EXPECT_TRUE(r.weakerKeptClearly.empty()) << r.weakerKeptClearly.front();
            EXPECT_TRUE(r.beyondShares.empty()) << r.beyondShares.front();
            EXPECT_TRUE(r.refusedAfterOffer.empty()) << r.refusedAfterOffer.front();
            EXPECT_TRUE(r.sharesShort.empty()) << r.sharesShort.front();
            EXPECT_EQ(r.sharesShort2cm, 0);
        }
    std::cout << flows << " flows, " << values << " values checked, " << offers
              << " offers to tie followed\n";
    EXPECT_EQ(flows, 36);
    EXPECT_GT(values, 150);
    EXPECT_GT(offers, 3);
}
