// Header set-ups, calibration, practical salinity and the converters of the
// JFE Advantech raw files.
#include "editor/importers/Alec/Alec.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/QuotedText.h"
#include "core/RawSample.h"
#include "core/TimeUnits.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>

namespace alec {

using importers::TextSource;

namespace {

// Codes of the time-unit table: milliseconds, seconds, minutes, hours.
constexpr uint8_t kUnitMsec = 1, kUnitSec = 2, kUnitMin = 3, kUnitHr = 4;
constexpr const char* kAbnormalQuestion = "異常に高い値を検出しました。\n";

// The data fields of the current line.
class LineFields {
  public:
    // Room for kMaxFields fields. DataTrans fills them and counts the line's fields in m_.
    LineFields() : f_(kMaxFields) {}

    // False for a last line that may have been cut inside its time (no
    // whole value in it): it is left out and told (out), the source ends.
    // A last line whose last value may have been cut has that value, and
    // the fields it lacks, read as missing (told when read).
    bool Split(const TextSource& src, int needed, importers::ImportOutcome& out) {
        src_ = &src;
        out_ = &out;
        try {
            // A line of more than kMaxFields fields raises RangeError, which is reported as a line
            // error.
            core::DataTrans(src.Line(), m_, f_);
        } catch (const core::RangeError&) {
            Fail("項目が " + std::to_string(kMaxFields) + " 個を超えています。");
        }
        // Reset for each line, so no doubt carries over from the previous line.
        missingFrom_ = kMaxFields;
        // A non-empty CutLastValue marks a final line that may have been cut short.
        if (!src.CutLastValue().empty()) {
            // Cut inside its time: no value of it has a place.
            if (m_ < 2) return !importers::EndsAtCutLine(src, out);
            // The last field and all after it read as missing. For example, m_ = 5 makes fields 4
            // and on missing, even if needed is larger.
            missingFrom_ = m_ - 1;
            return true;
        }
        // A whole line must hold the time plus every value field the converter reads.
        if (m_ < needed)
            Fail("項目が " + std::to_string(m_) + " 個しかありません（" + std::to_string(needed) +
                 " 個必要）。");
        return true;
    }
    const std::string& Text(int k) const { return f_[static_cast<std::size_t>(k)]; }
    // Field k is the doubtful last value or after it.
    bool Missing(int k) const { return k >= missingFrom_; }
    // A NaN for a missing field (the calibration gives a missing value).
    double Int(int k) const {
        const long double v = Float(k);
        if (std::isnan(v)) return static_cast<double>(v);
        if (v != std::floor(v) || std::fabs(v) > INT32_MAX)
            Fail("'" + core::PrintableCp932(Text(k)) + "' は整数ではありません。");
        return static_cast<double>(v);
    }
    long double Float(int k) const {
        // The doubtful line is recorded in the outcome only once, when no cut value has been kept
        // yet.
        if (Missing(k)) {
            if (out_->cutValue.empty()) importers::KeepDoubtfulValue(src_->Line(), src_->LineNo(), *out_);
            return std::numeric_limits<long double>::quiet_NaN();
        }
        long double v = 0;
        // Text such as "inf" parses but is not finite, so it fails like text that is not a number.
        if (!core::TryStrToFloat(Text(k), v) || !std::isfinite(v))
            Fail("'" + core::PrintableCp932(Text(k)) + "' は数値ではありません。");
        return v;
    }
    core::TDateTime Time() const {
        core::TDateTime t = 0;
        if (!core::TryStrToDateTime(Text(0), t))
            Fail("'" + core::PrintableCp932(Text(0)) + "' は日時ではありません。");
        return t;
    }
    // The message is prefixed with the source line number, so every field error names its line.
    [[noreturn]] void Fail(const std::string& why) const {
        throw core::ConversionError(std::to_string(src_->LineNo()) + "行目: " + why);
    }

  private:
    const TextSource* src_ = nullptr;
    importers::ImportOutcome* out_ = nullptr;
    std::vector<std::string> f_;
    int m_ = 0;
    int missingFrom_ = kMaxFields;
};

// Accepts whole non-negative values up to INT32_MAX: "600" and "600.0" give 600, while "-1" or
// "1.5" raise ConversionError with the field's name.
int32_t EditInt(const std::string& text, const char* what) {
    long double v = 0;
    if (!core::TryStrToFloat(text, v) || v != std::floor(v) || v < 0 || v > INT32_MAX)
        throw core::ConversionError(std::string(what) + " '" + core::PrintableUtf8(text) +
                                    "' は整数ではありません。");
    return static_cast<int32_t>(v);
}

long double EditFloat(const std::string& text, const char* what) {
    long double v = 0;
    // !(v > 0) rejects zero, negative numbers and NaN alike.
    if (!core::TryStrToFloat(text, v) || !(v > 0))
        throw core::ConversionError(std::string(what) + " '" + core::PrintableUtf8(text) +
                                    "' は正の数値ではありません。");
    return v;
}

void SetCommon(const TAlecHeader& h, const TAlecOptions& o, core::SDFdata& sdf) {
    sdf.Comment = o.Memo;
    sdf.StartTime = h.StartTime;
    // NS is parsed before the repeat count but checked after it. A text error in NS therefore
    // comes first, and a zero NS is reported only when the repeat count is valid.
    sdf.NS = EditInt(h.EditNS, "計測回数");
    const int32_t it = EditInt(h.EditIteration, "リピート回数");
    // The repeat count must fit a 16-bit signed field, so 1 to 32767.
    if (it < 1 || it > INT16_MAX)
        throw core::RangeError("リピート回数 " + core::PrintableUtf8(h.EditIteration) +
                               " は記録できません。");
    sdf.Iteration = static_cast<int16_t>(it);
    if (sdf.NS < 1) throw core::RangeError("計測回数が 0 です。");
}

void SetChannel(core::SDFdata& sdf, int c, const std::string& item, const std::string& unit, float a) {
    const auto i = static_cast<std::size_t>(c);
    sdf.ChItem[i] = item;
    sdf.ChScale[i] = unit;
    sdf.A[i] = a;
    sdf.B[i] = 0;
}

void SetIntervals(core::SDFdata& sdf, TInterval dt, TInterval burst) {
    // A sampling interval that rounds to zero in its unit is refused rather than written.
    if (dt.value <= 0) throw core::RangeError("計測時間間隔が 0 になります。");
    sdf.DT = dt.value;
    sdf.SampInterUnit = dt.unit;
    sdf.BurstInterval = burst.value;
    sdf.BurstInterUnit = burst.unit;
}

bool IsMissingValue(double v) {
    // NaN also counts as missing, since every comparison with NaN is false.
    return !(v < core::MissingValueLimit);
}

// Angle of the vector (x east-like, y north-like) in degrees from the y axis.
double AngleDeg(double x, double y) {
    constexpr double deg = 180.0 / std::numbers::pi;
    if (y == 0) return x == 0 ? 0 : (x > 0 ? 90 : 270);
    double a = std::atan(x / y) * deg;
    if (y < 0) a += 180;
    return a;
}

// When the instruments' samples are due: sample i of burst b at the start,
// b burst intervals and i + 0.01 sampling intervals later (a time written a
// little late still falls on its sample). A record's gaps become missing
// samples up to the one due at or after a line's time.
class SampleClock {
  public:
    // Turns the header's intervals into days through the time-unit table, so they can be compared
    // with TDateTime values.
    explicit SampleClock(const core::SDFdata& sdf)
        : start_(sdf.StartTime),
          burstDays_(static_cast<long double>(sdf.BurstInterval) * core::TimeUnitAt(sdf.BurstInterUnit).days),
          sampleDays_(static_cast<long double>(sdf.DT) * core::TimeUnitAt(sdf.SampInterUnit).days),
          ns_(sdf.NS), bursts_(sdf.Iteration) {}

    // A line of time t comes after sample i of burst b.
    bool After(core::TDateTime t, int b, int i) const {
        // The 0.01 fraction lets a line stamped slightly after its due time still count as that
        // sample, not the next.
        return t > start_ + burstDays_ * b + sampleDays_ * (i + 0.01L);
    }
    // Samples before the one a line of time t falls on (b NS + i), all
    // of them when t is after the last.
    int64_t SamplesBefore(core::TDateTime t) const {
        for (int b = 0; b < bursts_; ++b) {
            if (After(t, b, ns_ - 1)) continue;
            const long double x = (t - start_ - burstDays_ * b) / sampleDays_ - 0.01L;
            // The estimate is clamped to the burst's last sample. The two loops below then settle
            // the exact index, which the floating-point estimate may miss by one.
            int i = x > 0 ? static_cast<int>(std::min<long double>(std::ceil(x), ns_ - 1)) : 0;
            while (i > 0 && !After(t, b, i - 1))
                --i;
            while (After(t, b, i))
                ++i;
            return static_cast<int64_t>(b) * ns_ + i;
        }
        // t past every burst's last sample puts all samples before it.
        return static_cast<int64_t>(bursts_) * ns_;
    }

  private:
    core::TDateTime start_;
    long double burstDays_, sampleDays_;
    int ns_, bursts_;
};

// Progress of the current-meter and wave-gauge conversions: the bar on
// bursts written, the time text of the line.
void LineProgress(importers::BurstWriter& w, const LineFields& f, long long& lines) {
    // Refreshes on every 256th line and at each burst's first sample, which keeps redraws rare on
    // long files.
    if ((lines++ & 255) == 0 || w.Sample() == 0) w.ShowBurstProgress(f.Text(0));
}

} // namespace

// ---- interval rules

TInterval SamplingRuleA(long double x) {
    // Whole seconds stay in seconds; anything else goes to milliseconds, so 0.5 s becomes 500 ms.
    if (x == std::floor(x)) return {core::RoundToInteger(x), kUnitSec};
    return {core::RoundToInteger(x * 1000), kUnitMsec};
}

// 0 becomes 0 hours. 7200 s becomes 2 hours, 90 s stays 90 s, and 600 s becomes 10 minutes.
TInterval BurstRuleA(int s) {
    if (s == 0) return {0, kUnitHr};
    if (s % 3600 == 0) return {s / 3600, kUnitHr};
    if (s % 60 != 0) return {s, kUnitSec};
    return {s / 60, kUnitMin};
}

TInterval SamplingRuleB(long double x) {
    const int32_t s = core::RoundToInteger(x);
    // A value more than 0.01 % from a whole second is kept in milliseconds: 0.25 s becomes 250. x
    // is positive here, because EditFloat refuses anything else.
    if (std::fabs(x - s) / x > 1e-4L) return {core::RoundToInteger(x * 1000), kUnitMsec};
    if (s % 60 == 0) {
        if (s % 3600 == 0) return {s / 3600, kUnitHr};
        return {s / 60, kUnitMin};
    }
    return {s, kUnitSec};
}

TInterval BurstRuleInst(int s) {
    // Unlike BurstRuleA, 0 is written as 0 minutes, and 90 s stays in seconds.
    if (s % 60 == 0) return {s / 60, kUnitMin};
    return {s, kUnitSec};
}

// ---- set-ups

void SetEMHeader(const TAlecHeader& h, const TAlecOptions& o, core::SDFdata& sdf) {
    SetCommon(h, o, sdf);
    // All three channel scales are set even when only two channels are stored per sample. The
    // per-burst temperature uses A[2] and B[2].
    SetChannel(sdf, 0, "Vnorth", "cm/s", 0.1f);
    SetChannel(sdf, 1, "Veast", "cm/s", 0.1f);
    SetChannel(sdf, 2, "Temp", "deg", 0.01f);
    if (o.TempPerBurst) {
        // Nch2 = 1 keeps temperature once per burst in DataInt2, filled by ConvertEMData;
        // otherwise it becomes a third channel.
        sdf.Nch = 2;
        sdf.Nch2 = 1;
    } else {
        sdf.Nch = 3;
        sdf.Nch2 = 0;
    }
    SetIntervals(sdf, SamplingRuleA(EditFloat(h.EditDT, "計測時間間隔")), BurstRuleA(h.BurstInterval));
}

void SetWHHeader(const TAlecHeader& h, const TAlecOptions& o, int kind, core::SDFdata& sdf) {
    SetCommon(h, o, sdf);
    sdf.Nch2 = 0;
    if (kind == 1) {
        // Infinity-WH needs at least three named channels: pressure, level and voltage.
        if (h.NumOfChannels < 3 || h.ChName.size() < 3) throw core::FormatError("ヘッダー情報が不正です。");
        sdf.Nch = 3;
        SetChannel(sdf, 0, h.ChName[0], "hPa", 0.1f);
        SetChannel(sdf, 1, h.ChName[1], "m", 0.001f);
        SetChannel(sdf, 2, h.ChName[2], "V", 0.01f);
    } else {
        sdf.Nch = 1;
        SetChannel(sdf, 0, h.ChName.empty() ? "Pressure" : h.ChName[0], "g/cm^2", 0.1f);
    }
    SetIntervals(sdf, SamplingRuleA(EditFloat(h.EditDT, "計測時間間隔")), BurstRuleA(h.BurstInterval));
}

void SetInstHeader(const TAlecHeader& h, const TAlecOptions& o, core::SDFdata& sdf) {
    SetCommon(h, o, sdf);
    // A channel needs both a name and a unit. The count the header states must lie within 1 and
    // the number of name–unit pairs.
    const int n = static_cast<int>(std::min(h.ChName.size(), h.ChUnit.size()));
    if (h.NumOfChannels < 1 || h.NumOfChannels > n) throw core::FormatError("ヘッダー情報が不正です。");
    sdf.Nch = static_cast<int16_t>(h.NumOfChannels);
    sdf.Nch2 = 0;
    for (int c = 0; c < sdf.Nch; ++c) {
        const std::string& item = h.ChName[static_cast<std::size_t>(c)];
        SetChannel(sdf, c, item, h.ChUnit[static_cast<std::size_t>(c)],
                   item == "Turbidity" || item == "Chlorophyl" ? 0.1f : 0.01f);
    }
    const int32_t bint = EditInt(h.EditBInt, "バースト時間間隔");
    SetIntervals(sdf, SamplingRuleB(EditFloat(h.EditDT, "計測時間間隔")), BurstRuleInst(bint));
}

// ---- calibration and salinity

double CalibratedValue(const TCoef& coef, int ch, double x) {
    // Powers of x are built up term by term. For example, coefficients 1, 3, 0.5 with x = 2 give 1
    // + 6 + 2 = 9. A NaN x gives NaN and so the missing marker.
    if (ch < 0 || ch >= kCoefRows) return core::MissingValue;
    const auto& c = coef[static_cast<std::size_t>(ch)];
    double y = c[0], p = 1;
    for (int i = 1; i <= 5; ++i) {
        p *= x;
        y += c[static_cast<std::size_t>(i)] * p;
    }
    return std::isfinite(y) ? y : core::MissingValue;
}

double PracticalSalinity(double C, double T, double P) {
    if (IsMissingValue(C) || IsMissingValue(T) || !std::isfinite(C) || !std::isfinite(T) || !std::isfinite(P))
        return core::MissingValue;
    static constexpr double a[6] = {0.0080, -0.1692, 25.3851, 14.0941, -7.0261, 2.7081};
    static constexpr double b[6] = {0.0005, -0.0056, -0.0066, -0.0375, 0.0636, -0.0144};
    constexpr double k = 0.0162;
    constexpr double c0 = 0.6766097, c1 = 2.00564e-2, c2 = 1.104259e-4, c3 = -6.9698e-7, c4 = 1.0031e-9;
    constexpr double d1 = 3.426e-2, d2 = 4.464e-4, d3 = 4.215e-1, d4 = -3.107e-3;
    constexpr double e1 = 2.070e-5, e2 = -6.370e-10, e3 = 3.989e-15;
    // 42.914 mS/cm: standard seawater of salinity 35 at 15 deg C and zero pressure.
    const double R = C / 42.914;
    const double rt = c0 + T * (c1 + T * (c2 + T * (c3 + T * c4)));
    // The denominator of the pressure correction. A zero here, or in rt, would divide by zero, so
    // those cases return missing.
    const double den = 1 + d1 * T + d2 * T * T + (d3 + d4 * T) * R;
    if (den == 0 || rt == 0) return core::MissingValue;
    const double Rp = 1 + P * (e1 + P * (e2 + P * e3)) / den;
    if (Rp == 0) return core::MissingValue;
    const double Rt = R / (rt * Rp);
    // Catches negative and NaN ratios before the square root.
    if (!(Rt >= 0)) return core::MissingValue;
    const double dT = T - 15;
    const double kd = 1 + k * dT;
    if (kd == 0) return core::MissingValue;
    const double sq = std::sqrt(Rt);
    double sa = 0, sb = 0, p = 1;
    // Both series run over powers 0 to 5 of the square root of Rt.
    for (int j = 0; j < 6; ++j) {
        sa += a[j] * p;
        sb += b[j] * p;
        p *= sq;
    }
    // The temperature term vanishes at 15 °C, where dT is 0.
    const double S = sa + dT / kd * sb;
    return std::isfinite(S) ? S : core::MissingValue;
}

// ---- converters

void ConvertEMData(TextSource& src, const TAlecHeader& h, const TAlecOptions& o, double declination,
                   core::SDFdata& sdf, importers::BurstWriter& w, importers::ImportOutcome& out) {
    constexpr double rad = std::numbers::pi / 180;
    LineFields f;
    long long lines = 0;
    double tSum = 0;
    int tCount = 0;
    while (!w.Done()) {
        if (!src.ReadLine()) {
            out.sourceEnded = true;
            return;
        }
        // Seven fields: the time, then the five calibrated values and one more integer.
        if (!f.Split(src, 7, out)) return;
        double x[7] = {};
        for (int k = 1; k <= 5; ++k)
            x[k] = f.Int(k);
        // The sixth value is only checked to be an integer. Its doubt, when the line is cut, costs
        // nothing.
        if (!f.Missing(6)) (void)f.Int(6); // an integer, not used
        // Coefficient row 0 calibrates temperature, rows 1 and 2 a direction pair (p, q) and rows
        // 3 and 4 the velocity pair (X, Y).
        const double T = CalibratedValue(h.Coef, 0, x[1]);
        const double p = CalibratedValue(h.Coef, 1, x[2]), q = CalibratedValue(h.Coef, 2, x[3]);
        const double X = CalibratedValue(h.Coef, 3, x[4]), Y = CalibratedValue(h.Coef, 4, x[5]);
        double north = core::MissingValue, east = core::MissingValue;
        if (!IsMissingValue(p) && !IsMissingValue(q) && !IsMissingValue(X) && !IsMissingValue(Y)) {
            const double r2 = X * X + Y * Y;
            // When X = Y = 0 the speed is 0, which avoids dividing by r2 = 0. Otherwise AlphaData
            // scales a term that is largest when |X| = |Y|.
            const double speed =
                r2 == 0 ? 0 : std::sqrt(r2) * (1 + 4 * h.AlphaData * (X * Y) * (X * Y) / (r2 * r2));
            // The sum of the two angles and BetaData, minus the declination. A single wrap in each
            // direction brings it back into 0 to 360 when it is off by less than one turn.
            double theta = AngleDeg(X, Y) + AngleDeg(p, q) + h.BetaData - declination;
            if (theta > 360) theta -= 360;
            if (theta < 0) theta += 360;
            north = speed * std::cos(theta * rad);
            east = speed * std::sin(theta * rad);
            // Overflow in the components stores both as missing, never just one.
            if (!std::isfinite(north) || !std::isfinite(east)) north = east = core::MissingValue;
        }
        try {
            w.PutValue(0, north);
            w.PutValue(1, east);
            if (o.TempPerBurst) {
                // Missing temperatures are left out of the mean. A burst with none stores the
                // missing value.
                if (!IsMissingValue(T)) tSum += T, ++tCount;
                // The mean so far, so that a cut burst carries the mean of
                // the samples read.
                sdf.DataInt2[0] = core::ToRawSampleOrMissing(tCount > 0 ? tSum / tCount : core::MissingValue,
                                                             sdf.A[2], sdf.B[2]);
            } else {
                w.PutValue(2, T);
            }
        } catch (const core::Error& e) {
            // Errors from the writer, such as a value with no raw sample, are raised again with
            // the line number.
            f.Fail(e.what());
        }
        // When NextSample returns true, the running temperature mean starts over.
        if (w.NextSample()) tSum = 0, tCount = 0;
        LineProgress(w, f, lines);
        if (w.Cancelled()) {
            out.cancelled = true;
            return;
        }
    }
}

void ConvertWHData(TextSource& src, const TAlecHeader& h, int kind, importers::BurstWriter& w,
                   importers::ImportOutcome& out) {
    LineFields f;
    long long lines = 0;
    // Compact-WH reads one value per line, Infinity-WH three.
    const int fields = kind == 1 ? 3 : 1;
    while (!w.Done()) {
        if (!src.ReadLine()) {
            out.sourceEnded = true;
            return;
        }
        if (!f.Split(src, fields + 1, out)) return;
        double x[4] = {};
        for (int k = 1; k <= fields; ++k)
            x[k] = f.Int(k);
        try {
            if (kind == 0) {
                const double a = CalibratedValue(h.Coef, 0, x[1]);
                // Calibrated pressure times 1.025 × 100, written in g/cm^2.
                w.PutValue(0, IsMissingValue(a) ? core::MissingValue : 1.025 * a * 100); // g/cm^2
            } else {
                const double a = CalibratedValue(h.Coef, 0, x[1]), b = CalibratedValue(h.Coef, 1, x[2]);
                const bool missing = IsMissingValue(a) || IsMissingValue(b);
                // The two calibrated values are summed. A sum of 0.1 gives 1000 hPa and 0.1e6 /
                // 1025 / 9.80665 ≈ 9.95 m. Either one missing makes both channels missing.
                w.PutValue(0, missing ? core::MissingValue : (a + b) * 10000);                // hPa
                w.PutValue(1, missing ? core::MissingValue : (a + b) * 1e6 / 1025 / 9.80665); // m
                w.PutValue(2, CalibratedValue(h.Coef, 2, x[3]));                              // V
            }
        } catch (const core::Error& e) {
            f.Fail(e.what());
        }
        w.NextSample();
        LineProgress(w, f, lines);
        if (w.Cancelled()) {
            out.cancelled = true;
            return;
        }
    }
}

namespace {

// Stores the line's values of the instruments: missing values as missing,
// abnormal ones (no 16-bit raw sample) as missing after the question.
class InstStore {
  public:
    InstStore(const TAlecHeader& h, core::SDFdata& sdf, core::Prompter& prompter, const char* closing)
        : h_(h), sdf_(sdf), prompter_(prompter), closing_(closing) {}

    // A missing value is stored as the error code. A value with no raw sample (RangeError) is
    // counted as abnormal and also stored as the error code.
    void Put(importers::BurstWriter& w, int ch, double v) {
        const auto c = static_cast<std::size_t>(ch);
        if (IsMissingValue(v)) {
            w.Put(ch, core::ErrCode);
            return;
        }
        try {
            w.Put(ch, core::ToRawSample(v, sdf_.A[c], sdf_.B[c]));
            return;
        } catch (const core::RangeError&) {
        }
        // Only the first abnormal value asks the user. Any answer but Yes sets stop, but this
        // line's remaining channels are still stored.
        if (abnormal++ == 0) {
            char value[64];
            std::snprintf(value, sizeof value, "%.1f", v);
            // The header's name for the channel is used when there is one, and the SDF item
            // otherwise.
            const std::string item = c < h_.ChName.size() ? h_.ChName[c] : sdf_.ChItem[c];
            if (prompter_.MessageDlg(std::string(kAbnormalQuestion) + item + "=" + value + "\n" + closing_,
                                     core::MsgType::Error, core::Buttons::YesNo) != core::mrYes)
                stop = true;
        }
        w.Put(ch, core::ErrCode);
    }

    int abnormal = 0;
    bool stop = false; // "No": end after this line

  private:
    const TAlecHeader& h_;
    core::SDFdata& sdf_;
    core::Prompter& prompter_;
    const char* closing_;
};

void InstProgress(importers::BurstWriter& w, core::SDFdata& sdf, const LineFields& f, int& last) {
    // A single-burst record shows progress by samples, a multi-burst one by bursts. The display is
    // redrawn only when the percentage changes.
    const int pct = sdf.Iteration == 1 ? importers::BurstPercent(w.Sample(), sdf.NS)
                                       : importers::BurstPercent(w.Burst(), sdf.Iteration);
    if (pct != last) {
        last = pct;
        w.ShowProgress(pct, f.Text(0));
    }
}

} // namespace

TInstResult ConvertInstrumentData(TextSource& src, const TAlecHeader& h, double pressureDbar,
                                  core::Prompter& prompter, core::SDFdata& sdf, importers::BurstWriter& w,
                                  importers::ImportOutcome& out) {
    const int nch = sdf.Nch;
    // Salinity channels read no field. The others take consecutive coefficient rows and fields.
    // Names Temperature, Conductivity, Salinity, Depth give rows 0, 1, -1, 2, so a line needs 4
    // fields.
    std::vector<int> calRow(static_cast<std::size_t>(nch), -1); // -1: salinity
    int cond = -1, temp = -1, fields = 0;
    for (int c = 0; c < nch; ++c) {
        const std::string& item = h.ChName[static_cast<std::size_t>(c)];
        if (item == "Salinity") continue;
        calRow[static_cast<std::size_t>(c)] = fields++;
        // Only the first Conductivity and the first Temperature channels feed the salinity.
        if (item == "Conductivity" && cond < 0) cond = c;
        if (item == "Temperature" && temp < 0) temp = c;
    }
    // DEFI2-T raw values are divided by 64 before calibration.
    const double scale = h.SondeName == "DEFI2-T" ? 1.0 / 64 : 1.0;
    const SampleClock clock(sdf);

    InstStore store(h, sdf, prompter, "欠測値に変換しますか。");
    LineFields f;
    std::vector<double> value(static_cast<std::size_t>(nch));
    int last = -1;
    // Bursts past the announced count have no place in the file.
    while (!w.Done()) {
        if (!src.ReadLine()) {
            out.sourceEnded = true;
            break;
        }
        if (!f.Split(src, fields + 1, out)) break;
        const core::TDateTime t = f.Time();
        // A gap in the record becomes missing samples, into the next burst
        // when it runs past this one's end.
        while (clock.After(t, w.Burst(), w.Sample())) {
            for (int c = 0; c < nch; ++c)
                w.Put(c, core::ErrCode);
            w.NextSample();
            if (w.Done()) break;
        }
        // A line whose time lies beyond the record's last sample is not stored.
        if (w.Done()) break;
        for (int c = 0; c < nch; ++c) {
            const int row = calRow[static_cast<std::size_t>(c)];
            // Field row + 1, since field 0 is the time.
            if (row >= 0)
                value[static_cast<std::size_t>(c)] =
                    CalibratedValue(h.Coef, row, static_cast<double>(f.Float(row + 1)) * scale);
        }
        // Salinity after the line's other channels.
        const double C = cond >= 0 ? value[static_cast<std::size_t>(cond)] : core::MissingValue;
        const double T = temp >= 0 ? value[static_cast<std::size_t>(temp)] : core::MissingValue;
        // Salinity is computed from this line's calibrated conductivity and temperature and the
        // fixed pressure.
        for (int c = 0; c < nch; ++c)
            if (calRow[static_cast<std::size_t>(c)] < 0)
                value[static_cast<std::size_t>(c)] = PracticalSalinity(C, T, pressureDbar);
        for (int c = 0; c < nch; ++c)
            store.Put(w, c, value[static_cast<std::size_t>(c)]);
        w.NextSample();
        InstProgress(w, sdf, f, last);
        if (store.stop || w.Cancelled()) {
            out.cancelled = true;
            break;
        }
    }
    return {store.abnormal};
}

// Reads fixed fields: time, then three raw values. It writes temperature, conductivity and
// salinity as channels 0 to 2, with no gap filling by time.
TInstResult ConvertInfinityInstData(TextSource& src, const TAlecHeader& h, double pressureDbar,
                                    core::Prompter& prompter, core::SDFdata& sdf, importers::BurstWriter& w,
                                    importers::ImportOutcome& out) {
    InstStore store(h, sdf, prompter, "欠測値に変換して続けますか。");
    LineFields f;
    int last = -1;
    while (!w.Done()) {
        if (!src.ReadLine()) {
            out.sourceEnded = true;
            break;
        }
        if (!f.Split(src, 4, out)) break;
        const double f1 = static_cast<double>(f.Float(1)), f2 = static_cast<double>(f.Float(2)),
                     f3 = static_cast<double>(f.Float(3));
        // Temperature is calibrated from field 1 divided by 640.
        const double T = CalibratedValue(h.Coef, 0, f1 / 640);
        // Conductivity is calibrated from the ratio of fields 3 and 2. A zero field 2 gives
        // missing instead of dividing by zero.
        const double C = f2 == 0 ? core::MissingValue : CalibratedValue(h.Coef, 1, f3 / f2);
        store.Put(w, 0, T);
        store.Put(w, 1, C);
        store.Put(w, 2, PracticalSalinity(C, T, pressureDbar));
        w.NextSample();
        InstProgress(w, sdf, f, last);
        if (store.stop || w.Cancelled()) {
            out.cancelled = true;
            break;
        }
    }
    return {store.abnormal};
}

// ---- the importer

bool AlecImporter::LoadHeader(TAlecReader reader, const std::string& FL) {
    std::optional<TAlecHeader> h;
    try {
        TextSource src = TextSource::LeavingOutLongLines(FL);
        h = ReadAlecHeader(reader, src, prompter_);
    } catch (const core::Error&) {
        core::RethrowNamingFile(FL);
    }
    if (!h) return false;
    header_ = std::move(*h);
    // The form's options are reset from the new header. The per-burst temperature always starts
    // on.
    Options.Memo = header_.Memo;
    Options.TransVel = header_.TransVel;
    Options.TempPerBurst = true;
    SetFLSource(FL);
    return true;
}

void AlecImporter::SetSDFHeader() {
    switch (header_.Page) {
    case TAlecPage::CompactEM:
        SetEMHeader(header_, Options, sdf_);
        break;
    case TAlecPage::CompactWH:
        SetWHHeader(header_, Options, header_.IsInfinityWH() ? 1 : 0, sdf_);
        break;
    case TAlecPage::MDS5:
    case TAlecPage::Infinity:
        // A CTW file with any other sensor type is refused before the set-up.
        if (IsCTW() && header_.SensorType != "T1C1C2B0")
            throw core::FormatError("センサータイプは" + core::PrintableCp932(header_.SensorType) + "です。" +
                                    "\n" + "T1C1C2B0でないために変換できません。" + "\n" +
                                    "作業を中止します。");
        SetInstHeader(header_, Options, sdf_);
        break;
    }
    // When the file's size cannot be read, the sample-count check against the source is skipped.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(FLSource(), ec);
    if (!ec) importers::CheckSamplesAgainstSource(sdf_.NS, static_cast<long long>(bytes), FLSource());
}

std::optional<importers::SourceScan> AlecImporter::ScanSource() const {
    TextSource src = TextSource::LeavingOutLongLines(FLSource());
    SkipToData(src);
    const TextSource::Rest rest = src.RestOfText();
    // The fields of the last line, as the conversion splits them.
    std::vector<std::string> f(kMaxFields);
    int m = 0;
    try {
        // The last whole line is split as the conversion will split it, so both agree on how many
        // samples it yields.
        core::DataTrans(rest.lastWhole, m, f);
    } catch (const core::RangeError&) {
        m = 0; // the conversion says what is wrong with it
    }
    std::string cutValue = rest.cutValue;
    bool alone = true;
    int64_t samples = rest.whole;
    // Mirrors Split: a line cut inside its time is left out, so it counts one sample fewer.
    if (!cutValue.empty() && m < 2) {
        // Cut inside its time: the line is left out.
        alone = false;
        --samples;
    } else if (header_.Page == TAlecPage::CompactEM && m >= 7) {
        // The current meters' sixth field enters no sample: its doubt costs none.
        cutValue.clear();
    }
    // Non-CTW instruments fill gaps from line times, so the record reaches at least to the sample
    // on which the last line's time falls.
    if (IsInstrument() && !IsCTW() && rest.whole > 0 && alone) {
        // A record's gaps are filled with missing samples: its last line's
        // time tells how far it reaches.
        core::TDateTime t = 0;
        if (m > 0 && core::TryStrToDateTime(f[0], t))
            samples = std::max(samples, SampleClock(sdf_).SamplesBefore(t) + 1);
    }
    return importers::ScanOfSamples(samples, sdf_.NS, cutValue, rest.cutLine, alone);
}

void AlecImporter::Convert(importers::BurstWriter& w, importers::ImportOutcome& out) {
    inst_ = {};
    const TAlecHeader& h = header_;
    // Pressure stays 0 unless a channel is named Salinity. Then it is asked in bar, default 1.00,
    // giving 10 dbar.
    double pressure = 0;
    if (IsInstrument()) {
        bool salinity = false;
        for (int c = 0; c < sdf_.Nch && c < static_cast<int>(h.ChName.size()); ++c)
            salinity |= h.ChName[static_cast<std::size_t>(c)] == "Salinity";
        if (salinity) {
            std::string text = "1.00";
            if (Services.InputValue) Services.InputValue("圧力の入力", "P(bar)=", "1.00", text);
            long double bar = 0;
            if (!core::TryStrToFloat(text, bar) || !std::isfinite(bar))
                throw core::ConversionError("圧力 '" + core::PrintableUtf8(text) +
                                            "' は数値ではありません。");
            // The pressure is typed in bar; the salinity scale takes decibar.
            pressure = static_cast<double>(bar * 10);
        }
    }
    TextSource src = TextSource::LeavingOutLongLines(FLSource());
    SkipToData(src);
    switch (h.Page) {
    case TAlecPage::CompactEM:
        ConvertEMData(src, h, Options,
                      Options.TransVel && Services.Declination ? Services.Declination() : 0.0, sdf_, w, out);
        break;
    case TAlecPage::CompactWH:
        ConvertWHData(src, h, h.IsInfinityWH() ? 1 : 0, w, out);
        break;
    case TAlecPage::MDS5:
    case TAlecPage::Infinity:
        // CTW files use the fixed three-channel converter, all other instruments the name-driven
        // one with gap filling.
        inst_ = IsCTW() ? ConvertInfinityInstData(src, h, pressure, prompter_, sdf_, w, out)
                        : ConvertInstrumentData(src, h, pressure, prompter_, sdf_, w, out);
        break;
    }
}

importers::ImportOutcome AlecImporter::Run() {
    importers::ImportOutcome out = Next();
    // An output the user did not confirm is returned with no closing message.
    if (!out.confirmed) return out;
    // A whole output is told in the same words as a partial one: which
    // file, how many bursts, what it replaced.
    const std::string saved = core::SourceOutputText(out.report);
    // Current meters and wave gauges get the plain report.
    if (!IsInstrument()) {
        core::TellSourceReport(prompter_, out.report, saved);
    } else if (inst_.abnormal > 0) {
        core::TellSourceReport(prompter_, out.report, saved, core::MsgType::Information,
                               std::to_string(inst_.abnormal) + "個のデータを欠測値に変換しました。");
    } else {
        core::TellSourceReport(prompter_, out.report,
                               core::WholeOutputText("正常に保存しました。", out.report),
                               core::MsgType::Confirmation);
    }
    return out;
}

} // namespace alec
