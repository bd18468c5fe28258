// Vector settings and overlay geometry without a chart: component choice,
// rotation, axis range, sticks and heads in pixels, and the north mark.
#include "analysis/main/Vector/VectorGeometry.h"
#include "analysis/main/Vector/VectorSettings.h"

#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vectordisp::Segment;

vectordisp::VectorSamples One(double east, double north, double defang, int n = 1) {
    return vectordisp::RotateComponents(
        n, [east](int) { return east; }, [north](int) { return north; }, defang);
}

// A 100 × 100 plot at (10, 20); bottom 0..10, vector axis -1..1 (ky = 50).
vectordisp::VectorFrame Frame() {
    vectordisp::VectorFrame f;
    f.plot = {10, 20, 100, 100};
    f.bottom = {0, 10};
    f.axis = {-1, 1};
    f.x0 = 0;
    f.SI = 1;
    return f;
}

TEST(VectorGeometry, DirectionOfSticksByAngle) {
    struct Case {
        double east, north, defang;
        int dx, dy; // tip minus foot, pixels (y downwards)
    };
    const Case cases[] = {
        {1, 0, 0, 50, 0},   // east: to the right
        {0, 1, 0, 0, -50},  // north: upwards
        {0, 1, 90, 50, 0},  // north turned by 90° points right
        {1, 0, 90, 0, 50},  // east turned by 90° points down
        {-1, 0, 0, -50, 0}, // west: to the left
    };
    vectordisp::VectorSettings set;
    set.DirectionMark = false;
    for (const Case& c : cases) {
        const vectordisp::VectorPicture p =
            vectordisp::DrawVectors(One(c.east, c.north, c.defang), Frame(), set);
        ASSERT_EQ(p.arrows.size(), 3u) << c.defang;
        const Segment& stick = p.arrows[0];
        EXPECT_EQ(stick.x1, 10);
        EXPECT_EQ(stick.y1, 70); // the value 0 on the vector axis
        EXPECT_EQ(stick.x2 - stick.x1, c.dx) << c.east << " " << c.north << " " << c.defang;
        EXPECT_EQ(stick.y2 - stick.y1, c.dy) << c.east << " " << c.north << " " << c.defang;
        EXPECT_EQ(p.baseLine, (Segment{10, 70, 110, 70}));
    }
}

TEST(VectorGeometry, HeadPointsOfAnEastwardArrow) {
    vectordisp::VectorSettings set;
    set.DirectionMark = false;
    const vectordisp::VectorPicture p = vectordisp::DrawVectors(One(1, 0, 0), Frame(), set);
    ASSERT_EQ(p.arrows.size(), 3u);
    // Tip (60, 70); head base 6 px back at (54, 70); half-width 2 across.
    EXPECT_EQ(p.arrows[1], (Segment{60, 70, 54, 72}));
    EXPECT_EQ(p.arrows[2], (Segment{54, 68, 60, 70}));
}

TEST(VectorGeometry, OnlySamplesInsideTheZoomGetArrows) {
    vectordisp::VectorSettings set;
    set.DirectionMark = false;
    set.ArrowLength = 0; // sticks only
    vectordisp::VectorFrame f = Frame();
    f.bottom = {3.5, 6};
    const vectordisp::VectorPicture p = vectordisp::DrawVectors(One(0, 1, 0, 20), f, set);
    ASSERT_EQ(p.arrows.size(), 3u); // samples 4, 5, 6
    EXPECT_EQ(p.arrows.front().x1, 10 + 20);
    EXPECT_EQ(p.arrows.back().x1, 10 + 100);
}

TEST(VectorGeometry, CalendarTimesKeepTheSamplesAtTheRangesEnds) {
    // Days since 1899: the ends of a range that holds samples 0..199
    // exactly must not lose a sample to rounding.
    vectordisp::VectorSettings set;
    set.DirectionMark = false;
    set.ArrowLength = 0;
    vectordisp::VectorFrame f = Frame();
    f.plot.width = 1000; // a pixel column for every sample
    f.x0 = 45444.0;
    f.SI = 1.0 / 86400;
    for (const int last : {199, 150, 37}) {
        f.bottom = {f.x0, f.x0 + last * f.SI};
        const vectordisp::VectorPicture p = vectordisp::DrawVectors(One(0, 1, 0, 200), f, set);
        ASSERT_EQ(p.arrows.size(), static_cast<std::size_t>(last + 1)) << last;
        EXPECT_EQ(p.arrows.front().x1, 10);
        EXPECT_EQ(p.arrows.back().x1, 1010);
    }
}

TEST(VectorGeometry, BatchesKeepArrowsWholeAndRepeatsAreDrawnOnce) {
    vectordisp::VectorSettings set;
    set.DirectionMark = false;
    vectordisp::VectorFrame f = Frame();
    f.bottom = {0, 9999};
    // 10^4 equal samples on 100 pixels: one arrow per pixel column.
    std::vector<std::size_t> sizes;
    std::size_t total = 0;
    vectordisp::DrawArrows(One(1, 1, 0, 10000), f, set, 10, [&](const std::vector<Segment>& b) {
        sizes.push_back(b.size());
        total += b.size();
    });
    EXPECT_EQ(total, 101u * 3);
    for (const std::size_t n : sizes) {
        EXPECT_LE(n, 10u);
        EXPECT_EQ(n % 3, 0u);
    }
    // The batched arrows are those of the whole picture.
    EXPECT_EQ(vectordisp::DrawVectors(One(1, 1, 0, 10000), f, set).arrows.size(), total);
}

TEST(VectorGeometry, AxisRangeRules) {
    // All V equal: a finite range with a span, and finite points.
    const vectordisp::VectorSamples flat = One(0, -2, 0, 5);
    const vectordisp::AxisRange r = vectordisp::VectorAxisRange({0, 0}, flat);
    EXPECT_LT(r.lo, -2);
    EXPECT_GT(r.hi, -2);
    vectordisp::VectorFrame f = Frame();
    f.axis = r;
    vectordisp::VectorSettings set;
    const vectordisp::VectorPicture p = vectordisp::DrawVectors(flat, f, set);
    EXPECT_EQ(p.arrows.size(), 15u);
    // A set range that holds [Vmin, Vmax] stays; one that does not is replaced.
    const vectordisp::VectorSamples s = One(0, 3, 0, 2);
    EXPECT_DOUBLE_EQ(vectordisp::VectorAxisRange({-5, 5}, s).hi, 5);
    EXPECT_DOUBLE_EQ(vectordisp::VectorAxisRange({-1, 1}, s).hi, 3);
    EXPECT_DOUBLE_EQ(vectordisp::VectorAxisRange({-1, 1}, s).lo, 0);
    // Nothing present: the range stays and only the base line is drawn.
    const vectordisp::VectorSamples none = One(core::MissingValue, 1, 0, 4);
    EXPECT_FALSE(none.anyPresent);
    EXPECT_DOUBLE_EQ(vectordisp::VectorAxisRange({-1, 2}, none).hi, 2);
    set.DirectionMark = false;
    const vectordisp::VectorPicture q = vectordisp::DrawVectors(none, Frame(), set);
    EXPECT_TRUE(q.arrows.empty());
    EXPECT_TRUE(q.hasBaseLine);
    // A scale that is not finite: no arrows, no exception.
    f.bottom = {5, 5};
    EXPECT_TRUE(vectordisp::DrawVectors(s, f, set).arrows.empty());
}

TEST(VectorGeometry, NorthMarkPointsAtZeroAndNinetyDegrees) {
    struct Case {
        double defang;
        std::vector<Segment> strokes;
        int letterX, letterY, angle;
    };
    // Plot 200 × 100 at (0, 0): centre (190, 15), size 30, letter 20.
    const Case cases[] = {
        {0, {{190, 15, 190, -15}, {192, -9, 190, -15}, {188, -9, 190, -15}, {196, 4, 184, 4}}, 184, -35, 0},
        {90, {{190, 15, 220, 15}, {214, 17, 220, 15}, {214, 13, 220, 15}, {201, 21, 201, 9}}, 240, 9, 2700},
    };
    for (const Case& c : cases) {
        vectordisp::VectorSettings set;
        set.defang = c.defang;
        vectordisp::VectorPicture p;
        vectordisp::DrawNorthMark(p, {0, 0, 200, 100}, set);
        EXPECT_EQ(p.mark, c.strokes) << c.defang;
        EXPECT_EQ(p.letterX, c.letterX) << c.defang;
        EXPECT_EQ(p.letterY, c.letterY) << c.defang;
        EXPECT_EQ(p.letterAngleTenths, c.angle) << c.defang;
    }
}

TEST(VectorSettings, ComponentsPreselectedKeptOrSearchedAgain) {
    vectordisp::VectorSettings set;
    set.Initialize({"Time", "Veast", "Vnorth", "Temp"});
    EXPECT_EQ(set.ich_Vnorth, 2);
    EXPECT_EQ(set.ich_Veast, 1);
    // The user's choice survives a file with the same names.
    set.ich_Vnorth = 3;
    set.ich_Veast = 0;
    set.Initialize({"Time", "Veast", "Vnorth", "Temp"});
    EXPECT_EQ(set.ich_Vnorth, 3);
    EXPECT_EQ(set.ich_Veast, 0);
    // Another name at the remembered place: the search again.
    set.Initialize({"Vnorth", "Veast", "X", "Other"});
    EXPECT_EQ(set.ich_Vnorth, 0);
    EXPECT_EQ(set.ich_Veast, 1);
    EXPECT_EQ(set.NorthList.size(), 4u);
    // No such names: both 0.
    set.Initialize({"a", "b"});
    EXPECT_EQ(set.ich_Vnorth + set.ich_Veast, 0);
}

TEST(VectorSettings, DefaultAxisAndMarkChecks) {
    vectordisp::VectorSettings set;
    set.DefaultVector(false, velmora::TVertAxis::Left, velmora::TVertAxis::Right);
    EXPECT_EQ(set.AxisChoice, vectordisp::VectorAxisChoice::Right);
    set.DefaultVector(true, velmora::TVertAxis::Left, velmora::TVertAxis::Right);
    EXPECT_EQ(set.AxisChoice, vectordisp::VectorAxisChoice::Left);
    set.AxisChoice = vectordisp::VectorAxisChoice::Hidden;
    set.DefaultVector(false, velmora::TVertAxis::Both, velmora::TVertAxis::Both);
    EXPECT_EQ(set.AxisChoice, vectordisp::VectorAxisChoice::Hidden);
    EXPECT_TRUE(set.CheckMark().empty());
    set.MarkPosX = 101;
    EXPECT_FALSE(set.CheckMark().empty());
    set.MarkPosX = 50;
    set.FontSize = 5;
    EXPECT_FALSE(set.CheckMark().empty());
}

} // namespace
