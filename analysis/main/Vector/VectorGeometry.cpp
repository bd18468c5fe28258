/*
 * Turns east and north component samples into rotated (U, V) pairs, and those into integer pixel
 * segments that the chart layer strokes. RotateComponents runs once per burst, and VectorAxisRange
 * picks the vertical range from its Vmin and Vmax. DrawVectorFrame and DrawArrows both derive
 * their pixel scales from a VectorFrame through ScalesOf, so the base line at value 0 and the
 * roots of the arrows share one row. DrawVectors gathers everything into one VectorPicture, while
 * DrawArrows can also hand batches to a caller. Every pixel value is rounded through Near.
 */
#include "analysis/main/Vector/VectorGeometry.h"

#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>

namespace vectordisp {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Nearest whole pixel, halves away from zero; far-off values are clamped so
// that a wild scale can neither overflow nor raise.
int Near(double v) {
    // A NaN would pass through the clamp below unchanged and make the cast undefined, so it maps
    // to 0 first.
    if (std::isnan(v)) return 0;
    // For example, 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
    const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    // ±1e8 fits in an int, so infinities and huge scales still cast to a defined value.
    return static_cast<int>(std::clamp(r, -1.0e8, 1.0e8));
}

bool Present(double v) {
    return std::isfinite(v) && !core::IsMissing(v);
}

} // namespace

VectorSamples RotateComponents(int n, const std::function<double(int)>& east,
                               const std::function<double(int)>& north, double defangDeg) {
    VectorSamples s;
    // With defang 90, c = 0 and sn = 1, so u = north and v = -east.
    const double a = defangDeg * kPi / 180, c = std::cos(a), sn = std::sin(a);
    // A negative n gives empty vectors, and the loop does not run.
    const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
    // Both vectors start as missing, so a skipped sample stays missing in U and V alike.
    s.U.assign(count, core::MissingValue);
    s.V.assign(count, core::MissingValue);
    // These sentinels are only read when a present sample has replaced them (anyPresent).
    double vmin = 3.0e38, vmax = -3.0e38;
    for (int i = 0; i < n; ++i) {
        const double e = east(i), no = north(i);
        if (!Present(e) || !Present(no)) continue;
        const double u = e * c + no * sn, v = no * c - e * sn;
        s.U[static_cast<std::size_t>(i)] = u;
        s.V[static_cast<std::size_t>(i)] = v;
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
        s.anyPresent = true;
    }
    if (s.anyPresent) {
        // Vmin is pulled down to 0 so the axis always shows the base line; Vmax is not raised. For
        // example, V from 2 to 5 gives [0, 5], and V from -5 to -2 gives [-5, -2].
        s.Vmin = std::min(vmin, 0.0);
        s.Vmax = vmax;
    }
    return s;
}

AxisRange VectorAxisRange(AxisRange current, const VectorSamples& s) {
    if (!s.anyPresent) return current;
    // A range such as [0, 0] counts as never set and is always replaced, even though it would hold
    // an all-zero V.
    const bool unset = current.hi <= 0 && current.lo >= 0;
    // A range that already holds [Vmin, Vmax] is kept, so a user's wider zoom survives. Otherwise
    // it is replaced, not merged: [-10, 10] with Vmax 12 becomes [Vmin, 12].
    if (!unset && current.lo <= s.Vmin && current.hi >= s.Vmax) return current;
    AxisRange r{s.Vmin, s.Vmax};
    // For example, every V at -4 gives d = 2 and the range [-6, -2]; every V at 0 gives [-0.5,
    // 0.5].
    if (!(r.hi > r.lo)) { // all V equal and not above 0
        const double d = std::max(std::fabs(r.lo), 1.0) * 0.5;
        r.lo -= d;
        r.hi += d;
    }
    return r;
}

void DrawNorthMark(VectorPicture& p, const PlotRect& plot, const VectorSettings& set) {
    const double a = set.defang * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double m = set.MarkSize;
    // MarkPosY counts from the bottom, so it is flipped. With left 50, width 400, top 20, height
    // 300 and the defaults 95 and 85: cx = 430 and cy = 65.
    const int cx = Near(set.MarkPosX * plot.width / 100.0) + plot.left;
    const int cy = Near((1 - set.MarkPosY / 100.0) * plot.height) + plot.top;
    // The tip lies m pixels from the centre, turned clockwise by defang. Screen y grows downward,
    // hence the minus; at defang 0 the tip is straight above the centre.
    const int tx = cx + Near(m * s), ty = cy - Near(m * c);
    const int bx = cx + Near(0.8 * m * s), by = cy - Near(0.8 * m * c);
    // The head base is at 0.8 m, and its half-width is tan 20° × 0.2 m, so each head stroke leaves
    // the tip at 20°. With m = 30, h ≈ 2.18 and ox = 2 at defang 0.
    const double h = std::tan(20 * kPi / 180) * 0.2 * m;
    const int ox = Near(h * c), oy = Near(h * s);
    p.mark.push_back({cx, cy, tx, ty});
    p.mark.push_back({bx + ox, by + oy, tx, ty});
    p.mark.push_back({bx - ox, by - oy, tx, ty});
    // A crossbar at 0.375 m along the shaft, 2 × 0.1875 m long and perpendicular to it; with m =
    // 30, mx = cx + 11 at defang 90 and the half-length is 6.
    const int mx = cx + Near(0.375 * m * s), my = cy - Near(0.375 * m * c);
    const int qx = Near(0.1875 * m * c), qy = Near(0.1875 * m * s);
    p.mark.push_back({mx + qx, my + qy, mx - qx, my - qy});
    const double f = set.FontSize;
    p.hasLetter = true;
    p.letterHeight = set.FontSize;
    // The letter sits one font height beyond the tip along the shaft, moved back by half of 0.6 ×
    // f across it. With f = 20 at defang 0, it sits 6 pixels left of the tip and 20 above it.
    p.letterX = tx + Near(f * s - 0.5 * 0.6 * f * c);
    p.letterY = ty + Near(-f * c - 0.5 * 0.6 * f * s);
    // The letter turns with the mark: defang 30 gives turn 330, that is 3300 tenths.
    double turn = -set.defang;
    if (turn < 0) turn += 360;
    p.letterAngleTenths = Near(turn * 10);
}

namespace {

// Pixel scales of the frame: the row of the value 0 when it is finite, and
// whether arrows can be placed at all.
struct Scales {
    bool baseLine = false, arrows = false;
    int y0 = 0;
    double kx = 0, ky = 0;
};

Scales ScalesOf(const VectorFrame& f) {
    Scales k;
    const PlotRect& r = f.plot;
    // A zero-width range gives an infinite or NaN scale, and that is caught below.
    k.kx = r.width / (f.bottom.hi - f.bottom.lo);
    k.ky = r.height / (f.axis.hi - f.axis.lo);
    // Screen rows grow downward, so the value 0 lies hi × ky below the top. With the axis at [-5,
    // 5], height 300 and top 20: ky = 30 and y0 = 170.
    const double y0d = k.ky * f.axis.hi + r.top;
    // Without a finite row there is neither a base line nor any arrow (arrows stays false).
    if (!std::isfinite(y0d)) return k;
    k.baseLine = true;
    k.y0 = Near(y0d);
    // SI must be positive because DrawArrows divides by it to find the first and last samples.
    k.arrows = std::isfinite(k.kx) && std::isfinite(k.ky) && k.kx > 0 && k.ky > 0 && f.SI > 0;
    return k;
}

} // namespace

VectorPicture DrawVectorFrame(const VectorFrame& f, const VectorSettings& set) {
    VectorPicture p;
    const PlotRect& r = f.plot;
    const Scales k = ScalesOf(f);
    if (k.baseLine) {
        p.hasBaseLine = true;
        p.baseLine = {r.left, k.y0, r.left + r.width, k.y0};
    }
    if (set.DirectionMark) DrawNorthMark(p, r, set);
    return p;
}

void DrawArrows(const VectorSamples& s, const VectorFrame& f, const VectorSettings& set, std::size_t batch,
                const std::function<void(const std::vector<Segment>&)>& flush) {
    const Scales k = ScalesOf(f);
    if (!k.arrows || s.U.empty()) return;
    const PlotRect& r = f.plot;
    const int y0 = k.y0;
    const double kx = k.kx, ky = k.ky;
    batch = std::max<std::size_t>(batch, 3);
    // The samples inside the bottom range, without visiting the others. In
    // calendar mode x0 is a large day count and the indexes of the range's
    // ends may come out a hair short: one more sample on each side is
    // looked at, and the time test below decides.
    const double n = static_cast<double>(s.U.size());
    // With bottom [10, 20], x0 0 and SI 0.5: firstD = 19 and lastD = 41. The clamps then keep the
    // indexes inside U, and a range wholly off the burst gives first > last, so no sample is
    // visited.
    const double firstD = std::ceil((f.bottom.lo - f.x0) / f.SI) - 1,
                 lastD = std::floor((f.bottom.hi - f.x0) / f.SI) + 1;
    // An infinite range or x0 gives NaN here, and casting a NaN to long would be undefined.
    if (std::isnan(firstD) || std::isnan(lastD)) return;
    const long first = static_cast<long>(std::clamp(firstD, 0.0, n));
    const long last = static_cast<long>(std::clamp(lastD, -1.0, n - 1));
    const bool heads = set.ArrowLength > 0 && set.ArrowWidth > 0;
    std::vector<Segment> buf;
    // The reserve is at most one batch, however long the burst.
    buf.reserve(std::min(batch, static_cast<std::size_t>(std::max(0L, last - first + 1)) * 3));
    Segment prev[3];
    std::size_t prevCount = 0;
    for (long i = first; i <= last; ++i) {
        const double u = s.U[static_cast<std::size_t>(i)], v = s.V[static_cast<std::size_t>(i)];
        if (!Present(u) || !Present(v)) continue;
        const double t = static_cast<double>(i) * f.SI + f.x0;
        // This test drops the extra sample looked at on each side.
        if (t < f.bottom.lo || t > f.bottom.hi) continue;
        const int px = Near(kx * (t - f.bottom.lo)) + r.left;
        // Both components use the vector axis's scale ky, so U is drawn horizontally in V's units
        // and the direction of the arrow is true; a positive u points right and a positive v
        // points up.
        const int tipX = px + Near(u * ky), tipY = y0 - Near(v * ky);
        Segment a[3];
        std::size_t count = 0;
        a[count++] = {px, y0, tipX, tipY};
        // The head base is ArrowLength pixels back from the tip along the stick, and the wings
        // reach ArrowWidth pixels to each side along (v, u), the perpendicular in screen rows.
        // With u = 0 and v × ky = 40: the tip is 40 above, the base 6 below the tip, wx = 2 and wy
        // = 0.
        const double L = std::hypot(u * ky, v * ky);
        if (L > 0 && heads) {
            const int bx = px + Near((tipX - px) / L * (L - set.ArrowLength));
            const int by = y0 + Near((tipY - y0) / L * (L - set.ArrowLength));
            const int wx = Near(set.ArrowWidth / L * v * ky), wy = Near(set.ArrowWidth / L * u * ky);
            a[count++] = {tipX, tipY, bx + wx, by + wy};
            a[count++] = {bx - wx, by - wy, tipX, tipY};
        }
        // Only the arrow just before is compared, so equal arrows with different ones between them
        // are still drawn.
        if (count == prevCount && std::equal(a, a + count, prev)) continue;
        std::copy(a, a + count, prev);
        prevCount = count;
        // The batch is flushed before the strokes are added, so a stick and its head never split;
        // with batch at least 3 they always fit.
        if (buf.size() + count > batch) {
            flush(buf);
            buf.clear();
        }
        buf.insert(buf.end(), a, a + count);
    }
    if (!buf.empty()) flush(buf);
}

VectorPicture DrawVectors(const VectorSamples& s, const VectorFrame& f, const VectorSettings& set) {
    VectorPicture p = DrawVectorFrame(f, set);
    DrawArrows(s, f, set, 4096,
               [&p](const std::vector<Segment>& b) { p.arrows.insert(p.arrows.end(), b.begin(), b.end()); });
    return p;
}

} // namespace vectordisp
