/*
 * Exercises the window's plain geometry without any widget. Channel names are turned into a
 * height-sorted profile, and sample values are filled in per kind. The settings are checked before
 * drawing, and per-kind defaults supply the field texts. Draw then turns settings and a profile
 * into lines, circles and texts at pixel positions, and those positions are checked against traced
 * coordinates. The tab-separated text of the copy command is also checked, including how missing
 * values appear in it.
 */
#include "analysis/methods/ShowProfile/ShowProfile.h"

#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

using namespace showprofile;

// Lies above the missing-value limit, so any sample with this value counts as missing.
constexpr double kGap = 1.1 * static_cast<double>(core::MissingValueLimit);

std::vector<double> Zs(const std::vector<TVertdata>& p) {
    std::vector<double> z;
    for (const auto& v : p)
        z.push_back(v.z);
    return z;
}

// A name counts only if it starts with the prefix and has a nonzero number after it. The
// correction is added after that test, so U_0.5 with -1 is kept at -0.5. In the vector kind, only
// heights that both prefixes share are kept.
TEST(ShowProfileHeights, ChannelsNamedByPrefixAndHeight) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        Kind kind;
        double corr;
        std::vector<double> z;
    };
    const std::vector<Case> cases = {
        {"three vector heights", {"U_1", "U_2", "U_3", "V_1", "V_2", "V_3"}, Kind::Vector, 0, {1, 2, 3}},
        {"only the common height", {"U_1", "U_2", "V_2", "V_3"}, Kind::Vector, 0, {2}},
        {"no number or zero", {"U_bottom", "U_0", "U_4"}, Kind::Scalar, 0, {4}},
        {"correction after the test", {"U_0.5", "U_2"}, Kind::Scalar, -1, {-0.5, 1}},
        {"sorted by height", {"U_30", "temp", "U_2.5", "U_10"}, Kind::Scalar, 0, {2.5, 10, 30}},
        {"no channel", {"temp", "sal"}, Kind::Speed, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Zs(FindHeights(c.names, "U_", "V_", c.kind, c.corr)), c.z);
    }
    // Channel numbers travel with the sort.
    const auto p = FindHeights({"V_2", "U_2", "x", "U_1", "V_1"}, "U_", "V_", Kind::Vector, 0);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].iu, 3);
    EXPECT_EQ(p[0].iv, 4);
    EXPECT_EQ(p[1].iu, 1);
    EXPECT_EQ(p[1].iv, 0);
}

// TVertdata is laid out as {iu, iv, z, x, y}. For the speed, point 0 combines channels 0 and 1,
// giving sqrt(1² + 2²). Point 1 reads the missing channel 3, so its value stays missing.
TEST(ShowProfileValues, KindsAndMissingSamples) {
    // Channel c holds c + 1 at every step, channel 3 is missing.
    const SampleAt sample = [](int ich, int) { return ich == 3 ? kGap : ich + 1.0; };
    std::vector<TVertdata> p = {{0, 1, 1, 0, 0}, {2, 3, 2, 0, 0}};
    FillValues(p, Kind::Speed, 0, 0, sample);
    EXPECT_DOUBLE_EQ(p[0].y, std::sqrt(1.0 + 4.0));
    EXPECT_GE(p[1].y, core::MissingValueLimit);
    FillValues(p, Kind::Component, 0, 90, sample); // east: the U value
    EXPECT_NEAR(p[0].y, 1.0, 1e-12);
    FillValues(p, Kind::Component, 0, 0, sample); // north: the V value
    EXPECT_NEAR(p[0].y, 2.0, 1e-12);
}

// The defaults pass, and each case changes one setting and expects the refusal to point at one
// field. The message is compared only where a case gives one.
TEST(ShowProfileChecks, RefusedBeforeDrawing) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> change;
        Field field;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"increment 0", [](Settings& s) { s.incText = "0"; }, Field::Increment, ""},
        {"increment -1", [](Settings& s) { s.incText = "-1"; }, Field::Increment, ""},
        {"empty range", [](Settings& s) { s.umax = s.umin; }, Field::RangeTo, ""},
        {"vector range above 0", [](Settings& s) { s.umin = 0.5; }, Field::RangeFrom,
         "ベクトル表示の場合は、数値軸の範囲にゼロが含まれるように設定して下さい。"},
        {"vector range below 0", [](Settings& s) { s.umin = -2, s.umax = -1; }, Field::RangeTo, ""},
        {"z top 0", [](Settings& s) { s.zmax = 0; }, Field::ZMax, ""},
        {"z increment 0", [](Settings& s) { s.zinc = 0; }, Field::ZIncrement, ""},
        {"z increment not below the top", [](Settings& s) { s.autoZ = false, s.zinc = 80; },
         Field::ZIncrement, "z軸目盛増分値はz軸の最大値より小さくして下さい。"},
        {"axes folded back", [](Settings& s) { s.alphaDeg = 180, s.betaDeg = 100; }, Field::Alpha, ""},
    };
    EXPECT_FALSE(Check(Settings{}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        c.change(s);
        const Refusal r = Check(s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.field, c.field);
        if (!c.message.empty()) {
            EXPECT_EQ(r.message, c.message);
        }
    }
    // A range above 0 is fine for the scalar kinds.
    Settings scalar;
    scalar.kind = Kind::Scalar;
    scalar.umin = 2, scalar.umax = 4;
    EXPECT_FALSE(Check(scalar));
}

// The range and the increment follow the unit, cm/s giving ±100 in steps of 50 and m/s giving 0 to
// 1. The speed kind fixes the lower end at 0.
TEST(ShowProfileKinds, FieldDefaultsByKindAndUnit) {
    using showprofile::DefaultsForKind;
    const auto vec = DefaultsForKind(Kind::Vector, "cm/s");
    EXPECT_EQ(vec.umin, "-100");
    EXPECT_EQ(vec.umax, "100");
    EXPECT_EQ(vec.increment, "50");
    EXPECT_EQ(vec.alpha, "-5");
    EXPECT_TRUE(vec.alphaEditable && vec.showBeta && vec.showZScale && vec.titleAtEnd);
    EXPECT_EQ(vec.margin, "5");
    const auto speed = DefaultsForKind(Kind::Speed, "m/s");
    EXPECT_EQ(speed.umin, "0");
    EXPECT_FALSE(speed.uminEditable);
    EXPECT_EQ(speed.umax, "1");
    EXPECT_TRUE(speed.showV);
    const auto scalar = DefaultsForKind(Kind::Scalar, "degC");
    EXPECT_EQ(scalar.umin, "-1");
    EXPECT_EQ(scalar.alpha, "0");
    EXPECT_FALSE(scalar.showV || scalar.showBeta || scalar.alphaEditable || scalar.titleAtEnd);
    EXPECT_EQ(scalar.x0, "0.15");
    EXPECT_EQ(scalar.margin, "40");
}

// Heights 3 and 37 round up to a top of 40 with steps of 10. The label's decimals follow those of
// the increment text: "0.5" gives one, so -1 reads "-1.0". A tiny negative value prints as "0.0",
// not "-0.0".
TEST(ShowProfileAxis, AutomaticZAndLabels) {
    double zmax = 0, zinc = 0;
    AutoZRange({{0, 0, 3, 0, 0}, {0, 0, 37, 0, 0}}, zmax, zinc);
    EXPECT_DOUBLE_EQ(zmax, 40);
    EXPECT_DOUBLE_EQ(zinc, 10);
    struct Case {
        double q;
        const char* inc;
        const char* text;
    };
    for (const Case& c : {Case{-1, "0.5", "-1.0"}, Case{0, "0.5", "0.0"}, Case{-1e-17, "0.5", "0.0"},
                          Case{-100, "50", "-100"}, Case{50, "50", "50"}, Case{0.25, "0.25", "0.25"}})
        EXPECT_EQ(ValueLabel(c.q, c.inc), c.text) << c.q << " " << c.inc;
}

// Tick labels of one axis are told apart by their drawing angle.
std::vector<std::string> TickLabels(const Picture& pic, double angle) {
    std::vector<std::string> out;
    for (const Text& t : pic.texts)
        if (t.font == FontRole::Tick && t.angle == angle) out.push_back(t.text);
    return out;
}

bool HasLine(const Picture& pic, int x1, int y1, int x2, int y2) {
    return std::any_of(pic.lines.begin(), pic.lines.end(),
                       [&](const Line& l) { return l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2; });
}

const Text* FindText(const Picture& pic, const std::string& text) {
    for (const Text& t : pic.texts)
        if (t.text == text) return &t;
    return nullptr;
}

// Picture 400 x 400 with the defaults: origin (200, 80 above the bottom),
// L = 185 / (cos 45° + cos 5°) = 108.6126, z axis 305 - R(sin 45° L) = 228.
TEST(ShowProfileGeometry, VectorKind) {
    // The x axis spans cos 5° · L ≈ 108 on each side of x = 200 and tilts sin 5° · L ≈ 9 about y =
    // 320, giving 92..308 and 311..329. The y axis spans cos 45° · L ≈ 77, giving 123..277 and
    // 397..243.
    Settings s;
    s.xTitle = "U (m/s)";
    s.yTitle = "V (m/s)";
    std::vector<TVertdata> p = {{0, 1, 40, 0.5, 0.5}, {2, 3, 90, 0.5, 0.5}, {4, 5, 60, kGap, 0.5}};
    const Picture pic = Draw(s, p, 0);
    EXPECT_TRUE(HasLine(pic, 92, 311, 308, 329));  // x axis from L0 = -L
    EXPECT_TRUE(HasLine(pic, 123, 397, 277, 243)); // y axis
    EXPECT_TRUE(HasLine(pic, 200, 320, 200, 92));  // z axis
    // The stick at z = 40 of 80 (level 80 + 114); z = 90 is above the axis,
    // z = 60 has a missing U: neither is drawn.
    EXPECT_TRUE(HasLine(pic, 200, 206, 293, 172));
    // Counting the lines in the stick colour proves the other two points are skipped.
    int sticks = 0;
    for (const Line& l : pic.lines)
        sticks += l.color == s.vectorColor;
    EXPECT_EQ(sticks, 1);
    // The tick at 0.5 on the x axis runs along β, its label below it along α.
    EXPECT_TRUE(HasLine(pic, 254, 325, 258, 321));
    const auto xLabels = TickLabels(pic, -5);
    EXPECT_EQ(xLabels, (std::vector<std::string>{"-1.0", "-0.5", "0.0", "0.5", "1.0"}));
    EXPECT_EQ(TickLabels(pic, 45), xLabels);
    // ... and on the y axis along α, its label anchored at the bottom.
    EXPECT_TRUE(HasLine(pic, 238, 282, 243, 282));
    const Text* title = FindText(pic, "U (m/s)");
    ASSERT_TRUE(title);
    EXPECT_EQ(std::make_pair(title->x, title->y), std::make_pair(307, 343));
    EXPECT_EQ(title->align, 0);
    title = FindText(pic, "V (m/s)");
    ASSERT_TRUE(title);
    EXPECT_EQ(std::make_pair(title->x, title->y), std::make_pair(267, 233));
    EXPECT_EQ(title->align, 1);
    // The z scale at x = 40 carries the z labels and title.
    EXPECT_TRUE(HasLine(pic, 40, 320, 40, 92));
    EXPECT_EQ(TickLabels(pic, 90), (std::vector<std::string>{"0", "20", "40", "60", "80"}));
    title = FindText(pic, "z (m)");
    ASSERT_TRUE(title);
    EXPECT_EQ(std::make_pair(title->x, title->y), std::make_pair(17, 92));
}

// Scalar defaults of the kind step: origin (60, 40 above the bottom), margin
// 40: value axis 300 pixels, z axis 320, titles in the middle.
TEST(ShowProfileGeometry, ScalarAndSpeedKinds) {
    // The origin is 0.15 · 400 = 60 from the left and 0.1 · 400 = 40 above the bottom (y 360). The
    // value axis is 400 - 60 - 40 = 300 pixels long. On the range -1..1, a value of 0.5 lands at
    // 60 + 1.5/2 · 300 = 285, and z = 40 of 80 lands at 360 - 160 = 200.
    Settings s;
    s.kind = Kind::Scalar;
    s.x0b = 0.15, s.y0h = 0.1, s.margin = 40, s.alphaDeg = 0;
    s.zScale = false;
    s.titleAtEnd = false;
    s.xTitle = "T";
    std::vector<TVertdata> p = {{0, 0, 40, 0.5, 0}, {1, 0, 50, kGap, 0}};
    Picture pic = Draw(s, p, 0);
    EXPECT_TRUE(HasLine(pic, 60, 40, 60, 360));   // z axis from the top margin
    EXPECT_TRUE(HasLine(pic, 60, 360, 360, 360)); // value axis
    ASSERT_EQ(pic.circles.size(), 1u);
    EXPECT_EQ(std::make_pair(pic.circles[0].cx, pic.circles[0].cy), std::make_pair(285, 200));
    EXPECT_EQ(pic.circles[0].r, 4);
    EXPECT_TRUE(HasLine(pic, 210, 360, 210, 355)); // tick at 0 runs up
    const Text* t = FindText(pic, "0.0");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::make_pair(t->x, t->y), std::make_pair(210, 362));
    t = FindText(pic, "T");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::make_pair(t->x, t->y), std::make_pair(210, 374));
    t = FindText(pic, "z (m)");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::make_pair(t->x, t->y), std::make_pair(37, 200));
    EXPECT_EQ(TickLabels(pic, 90), (std::vector<std::string>{"0", "20", "40", "60", "80"}));

    // Speed: the range starts at 0, the plotted value is the speed.
    s.kind = Kind::Speed;
    // On the range 0..1 the stored y of 0.5 is plotted at 60 + 0.5 · 300 = 210, and the x of 0.3
    // plays no part.
    s.umin = 0;
    p = {{0, 1, 40, 0.3, 0.5}};
    pic = Draw(s, p, 0);
    ASSERT_EQ(pic.circles.size(), 1u);
    EXPECT_EQ(pic.circles[0].cx, 210);
    s.incText = "50";
    s.umin = -100, s.umax = 100;
    s.kind = Kind::Scalar;
    EXPECT_EQ(TickLabels(Draw(s, p, 0), 0), (std::vector<std::string>{"-100", "-50", "0", "50", "100"}));
}

// Very small increments for the value and z axes must not produce unbounded ticks. The line count
// stays within kMaxTicks plus two per axis, so the loop is capped.
TEST(ShowProfileGeometry, TicksAreBoundedAndTimeIsLabelled) {
    Settings s;
    s.incText = "0.000001";
    s.zinc = 1e-9;
    s.timeFormat = "yyyy/mm/dd hh:nn";
    // The third argument is the time printed with the time format at the time position.
    const Picture pic = Draw(s, {}, 45292.5); // 2024/01/01 12:00
    EXPECT_LE(pic.lines.size(), 4u * (kMaxTicks + 2));
    const Text* t = FindText(pic, "2024/01/01 12:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::make_pair(t->x, t->y), std::make_pair(160, 4));
}

// A missing value leaves its cell empty, and z is printed without trailing zeros. The z top of 2
// does not drop the rows at 2.5 and 3. The speed kind writes only z and the y value.
TEST(ShowProfileData, CopiedTexts) {
    Settings s;
    s.xTitle = "U (cm/s)";
    s.yTitle = "V (cm/s)";
    s.zmax = 2;
    const std::vector<TVertdata> p = {{0, 1, 1, 12.5, -3}, {2, 3, 2.5, kGap, 4}, {4, 5, 3, 1, kGap}};
    EXPECT_EQ(DataText(s, p), "z (m)\tU (cm/s)\tV (cm/s)\r\n1\t12.5\t-3\r\n2.5\t\t4\r\n3\t1\t");
    s.kind = Kind::Speed;
    s.xTitle = "Flow Speed (cm/s)";
    const std::vector<TVertdata> speed = {{0, 1, 1, 3, 5}, {2, 3, 2, kGap, kGap}};
    EXPECT_EQ(DataText(s, speed), "z (m)\tFlow Speed (cm/s)\r\n1\t5\r\n2\t");
}

} // namespace
