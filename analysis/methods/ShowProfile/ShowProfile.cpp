/*
 * Builds the vertical profile of one time step and turns it into pixel primitives and a
 * tab-separated table. FindHeights reads heights from channel names and, for two-component kinds,
 * pairs the u and v channels. FillValues then samples them at a step. AutoZRange or the caller's
 * own values set the z axis, and Check refuses settings that Draw would divide by or loop over, so
 * Draw should only see settings that passed Check. Draw measures every height upward from the
 * picture's bottom and converts it to an image row through its row lambda. DataText writes the
 * same profile as text.
 */
#include "analysis/methods/ShowProfile/ShowProfile.h"

#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/numerics/Statistics.h"
#include "core/DateTime.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace showprofile {
namespace {

// Placed in y whenever a kind has no second value to plot, or when Speed or Component lacks a
// valid input.
constexpr double kMissing = 1.1 * static_cast<double>(core::MissingValueLimit);

bool Valid(double v) {
    return numerics::IsValidSample(v);
}

// Every pixel coordinate in Draw goes through this rounding.
int R(double v) {
    return core::RoundToInteger(static_cast<long double>(v));
}

double Rad(double deg) {
    return deg * std::numbers::pi / 180.0;
}

// z is the corrected height; ich is the index of the name in the list given to Heights.
struct Height {
    double z;
    int ich;
};

// The heights under one prefix, sorted by increasing z.
std::vector<Height> Heights(const std::vector<std::string>& names, const std::string& prefix,
                            double zCorrection) {
    // Parallel arrays, because HeapSortIndexed reorders ich together with z.
    std::vector<double> z;
    std::vector<int32_t> ich;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // A name matches when it holds the prefix anywhere. Its number is still read from the
        // characters after the prefix's length, so "AU_3" with prefix "U_" is read from "_3".
        if (name.find(prefix) == std::string::npos) continue;
        // A tail that is empty or fails to parse leaves v at 0, which the test below rejects.
        long double v = 0;
        if (!core::TryStrToFloat(name.size() > prefix.size() ? name.substr(prefix.size()) : std::string(), v))
            v = 0;
        // The test is on the name's own number, before the correction.
        if (!(v > 0) || !std::isfinite(static_cast<double>(v))) continue;
        // The correction is added after the test, so a negative correction can still leave z at or
        // below 0.
        z.push_back(static_cast<double>(v) + zCorrection);
        ich.push_back(static_cast<int32_t>(i));
    }
    const int n = static_cast<int>(z.size());
    if (n > 0) numerics::HeapSortIndexed(true, n, z, ich);
    std::vector<Height> out;
    out.reserve(z.size());
    for (int k = 0; k < n; ++k)
        out.push_back({z[static_cast<std::size_t>(k)], ich[static_cast<std::size_t>(k)]});
    return out;
}

} // namespace

// For two-component kinds this is a merge over both sorted lists. Only exactly equal heights
// survive: u at 2.5, 5 and 10 with v at 2.5 and 10 gives two rows, at 2.5 and 10. Two u names with
// the same height pair only the first with a matching v. Other kinds keep every u height, with iv
// 0.
std::vector<TVertdata> FindHeights(const std::vector<std::string>& names, const std::string& uPrefix,
                                   const std::string& vPrefix, Kind kind, double zCorrection) {
    std::vector<TVertdata> profile;
    const std::vector<Height> u = Heights(names, uPrefix, zCorrection);
    if (!IsTwoComponent(kind)) {
        for (const Height& h : u)
            profile.push_back({h.ich, 0, h.z, 0, 0});
        return profile;
    }
    const std::vector<Height> v = Heights(names, vPrefix, zCorrection);
    std::size_t i = 0, j = 0;
    while (i < u.size() && j < v.size()) {
        if (u[i].z == v[j].z) {
            profile.push_back({u[i].ich, v[j].ich, u[i].z, 0, 0});
            ++i;
            ++j;
        } else if (u[i].z < v[j].z) {
            ++i;
        } else {
            ++j;
        }
    }
    return profile;
}

// x is always sampled. y starts as kMissing and is replaced by kind: Vector copies the v sample as
// it is, even when missing. Speed and Component need both samples valid. Component is x sin θ + v
// cos θ, so θ = 0 gives v and θ = 90 gives x.
void FillValues(std::vector<TVertdata>& profile, Kind kind, int t, double thetaDeg, const SampleAt& sample) {
    const double theta = Rad(thetaDeg);
    for (TVertdata& p : profile) {
        p.x = sample(p.iu, t);
        p.y = kMissing;
        if (!IsTwoComponent(kind)) continue;
        const double v = sample(p.iv, t);
        if (kind == Kind::Vector) {
            p.y = v;
        } else if (Valid(p.x) && Valid(v)) {
            p.y = kind == Kind::Speed ? std::sqrt(p.x * p.x + v * v)
                                      : p.x * std::sin(theta) + v * std::cos(theta);
        }
    }
}

// An empty profile leaves zmax and zinc untouched. The last height is the largest because Heights
// sorts. bottom starts at 0 and n at 5, and the call may change all three. The increment is the
// resulting span over n, or top itself when n is not positive.
void AutoZRange(const std::vector<TVertdata>& profile, double& zmax, double& zinc) {
    if (profile.empty()) return;
    double top = profile.back().z;
    double bottom = 0;
    int n = 5;
    chartdlg::OptimizeTickInterval(bottom, top, n);
    zmax = top;
    zinc = n > 0 ? (top - bottom) / n : top;
}

// The tests run in order and the first failure is returned, so the vector range-from test comes
// first. DrawCommand relies on that when it calls Check early.
Refusal Check(const Settings& s) {
    const bool vector = s.kind == Kind::Vector;
    if (vector && s.umin > 0)
        return {Field::RangeFrom, "ベクトル表示の場合は、数値軸の範囲にゼロが含まれるように設定して下さい。"};
    long double inc = 0;
    if (!core::TryStrToFloat(s.incText, inc) || !(inc > 0))
        return {Field::Increment, "数値軸目盛の増分値には正の数値を入力して下さい。"};
    if (!(s.umax > s.umin))
        return {Field::RangeTo, "数値軸の範囲は、終わりの値を始めの値より大きくして下さい。"};
    if (vector && !(s.umax > 0))
        return {Field::RangeTo, "ベクトル表示の場合は、数値軸の範囲の終わりを正の値にして下さい。"};
    if (!(s.zmax > 0)) return {Field::ZMax, "z軸の最大値には正の数値を入力して下さい。"};
    if (!(s.zinc > 0)) return {Field::ZIncrement, "z軸目盛増分値には正の数値を入力して下さい。"};
    // With autoZ the increment comes from AutoZRange and is not tested against the maximum.
    if (!s.autoZ && s.zinc >= s.zmax)
        return {Field::ZIncrement, "z軸目盛増分値はz軸の最大値より小さくして下さい。"};
    // cos α + cos β is the divisor of the axis length L in Draw's vector layout.
    if (vector && !(std::cos(Rad(s.alphaDeg)) + std::cos(Rad(s.betaDeg)) > 0))
        return {Field::Alpha, "x軸とy軸の角度は、cos α + cos β が正になるように設定して下さい。"};
    return {};
}

// The number of decimals is the count of characters after the first dot of the increment text,
// ignoring trailing spaces and capped at 30. Example: "0.25" gives 2, so 0.5 is written "0.50";
// "50" gives 0 decimals.
std::string ValueLabel(double q, const std::string& incText) {
    const auto dot = incText.find('.');
    int decimals = 0;
    if (dot != std::string::npos) {
        std::size_t end = incText.size();
        while (end > dot + 1 && incText[end - 1] == ' ')
            --end;
        decimals = static_cast<int>(std::min<std::size_t>(end - dot - 1, 30));
    }
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, q);
    std::string s = buf;
    // A value that rounds to zero is written without a sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// Heights are measured upward from the bottom; row(h) turns them into image rows. Non-vector kinds
// reuse the oblique code with α = 0 and β = 90, so the value axis runs right and the z axis runs
// up.
Picture Draw(const Settings& s, const std::vector<TVertdata>& profile, double timeOfStep) {
    Picture pic;
    pic.width = s.wc;
    pic.height = s.hc;
    const bool vector = s.kind == Kind::Vector;
    const int X0 = R(s.wc * s.x0b);
    const int Y0 = R(s.hc * s.y0h);
    const int S = s.margin;
    const int k = s.tickLength;
    const int g1 = s.gapTickLabel, g2 = s.gapTitle;
    const auto row = [&](int h) { return s.hc - h; };
    double alphaDeg = s.alphaDeg, betaDeg = s.betaDeg;
    double L = 0;
    int w = 0;
    if (vector) {
        const double a = Rad(alphaDeg), b = Rad(betaDeg);
        // L is chosen so that L cos α + L cos β fills the room right of the origin. Example: wc
        // 400, X0 200, S 15, α -5, β 45 gives L = 185 / 1.703 ≈ 108.6.
        L = (s.wc - X0 - S) / (std::cos(b) + std::cos(a));
        // L0 is where umin sits on each axis; it is negative when umin is below 0, so both axes
        // reach back past the origin.
        const double L0 = L * s.umin / s.umax;
        // The z axis is shortened by the y axis's rise, so the y axis tip still fits. With hc 400,
        // Y0 80 and the example above, w = 305 − 77 = 228.
        w = (s.hc - Y0 - S) - R(std::sin(b) * L);
        for (double ang : {a, b})
            pic.lines.push_back({X0 + R(std::cos(ang) * L0), row(Y0 + R(std::sin(ang) * L0)),
                                 X0 + R(std::cos(ang) * L), row(Y0 + R(std::sin(ang) * L)), s.axisWidth,
                                 s.axisColor});
        pic.lines.push_back({X0, row(Y0), X0, row(Y0 + w), s.axisWidth, s.axisColor});
    } else {
        // Non-vector: a vertical z axis from the top margin down to the origin, and a horizontal
        // value axis reaching to the right margin.
        w = s.hc - Y0 - S;
        L = s.wc - X0 - S;
        pic.lines.push_back({X0, S, X0, row(Y0), s.axisWidth, s.axisColor});
        pic.lines.push_back({X0, row(Y0), s.wc - S, row(Y0), s.axisWidth, s.axisColor});
        alphaDeg = 0;
        betaDeg = 90;
    }
    const double a = Rad(alphaDeg), b = Rad(betaDeg);

    // The profile.
    for (const TVertdata& p : profile) {
        // Heights above zmax and invalid x values get no mark.
        if (!(p.z <= s.zmax) || !Valid(p.x)) continue;
        const int h = Y0 + R(w * p.z / s.zmax);
        if (vector) {
            if (!Valid(p.y)) continue;
            // The stick starts on the z axis at its height and is scaled by L/umax per unit along
            // the two oblique axes.
            pic.lines.push_back({X0, row(h), X0 + R(L / s.umax * (p.x * std::cos(a) + p.y * std::cos(b))),
                                 row(h + R(L / s.umax * (p.x * std::sin(a) + p.y * std::sin(b)))),
                                 s.stickWidth, s.vectorColor});
        } else {
            const double q = s.kind == Kind::Scalar ? p.x : p.y;
            if (!Valid(q)) continue;
            // The circle centre is placed linearly between umin at X0 and umax at X0 + L.
            pic.circles.push_back({X0 + R(L * (q - s.umin) / (s.umax - s.umin)), row(h), s.radius,
                                   s.symbolWidth, s.symbolColor});
        }
    }

    if (s.showTime)
        pic.texts.push_back({core::FormatDateTime(s.timeFormat, timeOfStep), R(s.wc * s.timeXb),
                             R(s.hc * s.timeYh), 0, 3, FontRole::Time});

    // Value-axis ticks.
    const double inc = static_cast<double>(core::StrToFloat(s.incText));
    for (int i = 0; i < kMaxTicks; ++i) {
        const double q = s.umin + i * inc;
        // The 1.001 allowance keeps the tick at umax despite accumulated error. Example: umin -1,
        // inc 0.5, umax 1 gives ticks at -1, -0.5, 0, 0.5 and 1.
        if (!(q <= 1.001 * s.umax)) break;
        // In the vector view value 0 sits at the origin; otherwise umin does.
        const double d = vector ? L * q / s.umax : L * (q - s.umin) / (s.umax - s.umin);
        const int fx = X0 + R(std::cos(a) * d), fh = Y0 + R(std::sin(a) * d);
        // Each tick points along the other axis, and its label is pushed off by g1 perpendicular
        // to its own axis.
        pic.lines.push_back(
            {fx, row(fh), fx + R(k * std::cos(b)), row(fh + R(k * std::sin(b))), s.tickWidth, s.axisColor});
        pic.texts.push_back({ValueLabel(q, s.incText), fx + R(g1 * std::sin(a)),
                             row(fh) + R(g1 * std::cos(a)), alphaDeg, 0, FontRole::Tick});
    }
    if (vector) {
        // The y axis gets the same ticks, with labels on the opposite side and anchored at bottom
        // centre.
        for (int i = 0; i < kMaxTicks; ++i) {
            const double q = s.umin + i * inc;
            if (!(q <= 1.001 * s.umax)) break;
            const double d = L * q / s.umax;
            const int fx = X0 + R(std::cos(b) * d), fh = Y0 + R(std::sin(b) * d);
            pic.lines.push_back({fx, row(fh), fx + R(k * std::cos(a)), row(fh + R(k * std::sin(a))),
                                 s.tickWidth, s.axisColor});
            pic.texts.push_back({ValueLabel(q, s.incText), fx - R(g1 * std::sin(b)),
                                 row(fh) + R(g1 * std::cos(b)), betaDeg, 1, FontRole::Tick});
        }
    }

    // z axis ticks, and the z scale beside the picture.
    for (int i = 0; i < kMaxTicks; ++i) {
        // Without a separate z scale the labels sit beside the z axis itself.
        const double z = i * s.zinc;
        if (!(z <= 1.001 * s.zmax)) break;
        const int h = Y0 + R(w * z / s.zmax);
        pic.lines.push_back({X0, row(h), X0 + k, row(h), s.tickWidth, s.axisColor});
        if (!s.zScale)
            pic.texts.push_back({core::FormatGeneral(z, 5), X0 - g1, row(h), 90, 1, FontRole::Tick});
    }
    const int xs = R(s.wc * s.zScaleXb);
    if (s.zScale) {
        pic.lines.push_back({xs, row(Y0), xs, row(Y0 + w), s.axisWidth, s.axisColor});
        for (int i = 0; i < kMaxTicks; ++i) {
            const double z = i * s.zinc;
            // This loop has no 1.001 allowance, so a tick that lands just above zmax is left off
            // the separate scale.
            if (!(z <= s.zmax)) break;
            const int h = Y0 + R(w * z / s.zmax);
            pic.lines.push_back({xs, row(h), xs + k, row(h), s.tickWidth, s.axisColor});
            pic.texts.push_back({core::FormatGeneral(z, 7), xs - g1, row(h), 90, 1, FontRole::Tick});
        }
    }

    // Titles.
    const int fs = s.tickFontSize;
    // G is the offset of a title from its axis: the tick font height plus both gaps.
    const double G = fs + g1 + g2;
    const double D = s.titleAtEnd ? L : L * 0.5;
    // The z title goes left of whichever z axis carries the labels, at its top or at its middle.
    pic.texts.push_back({"z (m)", (s.zScale ? xs : X0) - 2 * fs - g1 - g2,
                         row(s.titleAtEnd ? Y0 + w : Y0 + R(w * 0.5)), 90, 1, FontRole::Title});
    pic.texts.push_back({s.xTitle, X0 + R(std::cos(a) * D + std::sin(a) * G),
                         row(Y0 + R(std::sin(a) * D - std::cos(a) * G)), alphaDeg, 0, FontRole::Title});
    if (vector)
        pic.texts.push_back({s.yTitle, X0 + R(std::cos(b) * D - std::sin(b) * G),
                             row(Y0 + R(std::sin(b) * D + std::cos(b) * G)), betaDeg, 1, FontRole::Title});
    return pic;
}

// Every height is written, also those above zmax. For Speed and Component the value column is y,
// and it is empty when x is invalid.
std::string DataText(const Settings& s, const std::vector<TVertdata>& profile) {
    const bool vector = s.kind == Kind::Vector;
    const auto value = [](double v) { return Valid(v) ? core::FormatGeneral(v, 7) : std::string(); };
    std::string out = "z (m)\t" + s.xTitle;
    if (vector) out += "\t" + s.yTitle;
    for (const TVertdata& p : profile) {
        out += "\r\n" + core::FormatGeneral(p.z, 7) + "\t";
        // Speed and component: the plotted value, under its own title.
        out += value(s.kind == Kind::Scalar || vector ? p.x : (Valid(p.x) ? p.y : kMissing));
        if (vector) out += "\t" + value(p.y);
    }
    return out;
}

KindDefaults DefaultsForKind(Kind k, const std::string& unit) {
    const bool vector = k == Kind::Vector;
    // Example: Speed with unit "cm/s" gives a range of 0 to 100 with increment 50; Vector without
    // cm/s gives -1 to 1 with increment 0.5.
    const bool cms = unit.find("cm/s") != std::string::npos;
    KindDefaults d;
    d.umin = k == Kind::Speed ? "0" : cms ? "-100" : "-1";
    d.umax = cms ? "100" : "1";
    d.increment = cms ? "50" : "0.5";
    d.uminEditable = k != Kind::Speed;
    d.alpha = vector ? "-5" : "0";
    d.alphaEditable = vector;
    d.x0 = vector ? "0.5" : "0.15";
    d.y0 = vector ? "0.2" : "0.1";
    d.margin = vector ? "5" : "40";
    d.showV = k != Kind::Scalar;
    d.showBeta = vector;
    d.showYTitle = vector;
    d.showZScale = vector;
    d.titleAtEnd = vector;
    return d;
}

} // namespace showprofile
