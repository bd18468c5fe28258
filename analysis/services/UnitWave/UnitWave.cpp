/*
 * Turns one channel's record of water pressure or surface height into a surface elevation, a
 * near-bed velocity and their wave statistics, plus the report text and the unit and range
 * defaults around it. Run checks the 1-based range, then SetConditions fills the members that
 * every later step reads: range, bands, conversion factors and units. LoadData converts the
 * samples and takes their mean and lowest value. AnaWaveMotion has CalWaveMotion filter the
 * spectrum and transform it back, then runs zero crossings on the result, and MarkUncomputable
 * finally blanks every statistic that has no sound value. The free functions build the depth
 * messages, the report, proposed factors and default settings without touching any analysis state.
 */
#include "analysis/services/UnitWave/UnitWave.h"

#include "analysis/numerics/LinearWave.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace unitwave {

namespace {

double F(const methods::RealSetting& v) {
    return v.Value();
}
int I(const methods::IntSetting& v) {
    return v.Value();
}

// Anything above the missing limit counts as missing, not only the marker itself.
bool Missing(double v) {
    return v > static_cast<double>(core::MissingValueLimit);
}

// Asked as Yes/No in SetConditions when a pressure record would keep its high frequencies; No
// stops the run.
constexpr const char* kHighFrequencyWarning = "水深が深い所での水圧データから表面波形を求める場合\n"
                                              "高周波成分を除去する必要があります。\n"
                                              "設定はよろしいですか。";

} // namespace

// Indexed by the output-unit choice: 0 for metres, 1 for centimetres.
const char* const EtaUnits[2] = {"m", "cm"};
const char* const VelUnits[2] = {"m/s", "cm/s"};

double RoundToOneDigit(double x) {
    if (x == 0.0 || !std::isfinite(x)) return 0.001;
    const double p = std::pow(10.0, std::floor(std::log10(std::fabs(x))));
    return p * static_cast<double>(core::RoundToInteger(x / p));
}

// Only references are kept, so the prompter and both wave methods must outlive the analysis.
WaveAnalysis::WaveAnalysis(core::Prompter& prompter, numerics::TWaveProcessing& waveMethod,
                           numerics::TWaveProcessing& waveVelMethod)
    : WaveMethod(waveMethod), WaveVelMethod(waveVelMethod), prompter_(prompter) {}

// Copies just the six batch fields into Settings; every other setting keeps its value.
void WaveAnalysis::TakeBatchInput(const BatchWaveInput& in) {
    Settings.ComboBoxInputItem = in.Item;
    Settings.EditFirstData = in.FirstData;
    Settings.EditLastData = in.LastData;
    Settings.Edith_pres = in.HeightPressure;
    Settings.Edith_vel = in.HeightVelocity;
    Settings.RadioGroupDataType = in.DataType;
}

WaveRecord WaveAnalysis::Run(const WaveSettings& settings, const WaveInput& input,
                             core::ProgressSink& progress) {
    // Settings and input are copied in, so every later step reads this run's values, and the
    // failure reason starts cleared.
    Settings = settings;
    Input = input;
    LastLoadFailure = LoadFailure::None;
    WaveRecord rec;
    // The range fields are 1-based, and an empty field reads as 0, which fails the check below.
    // For example, first = 1 and last = NS is the widest accepted range; first = last is refused.
    const int first = Settings.EditFirstData.ValueOr(0);
    const int last = Settings.EditLastData.ValueOr(0);
    const int NS = Input.SampleCount ? Input.SampleCount() : 0;
    // One sample has no waves (and would divide 0 by 0): the range needs two.
    if (first - 1 < 0 || last - 1 < 0 || last <= first || last - 1 >= NS) {
        prompter_.MessageDlg("解析データ範囲の設定エラー", core::MsgType::Error, core::Buttons::Ok);
        return rec;
    }
    // A No to the high-frequency warning ends the run here, before the progress display is
    // touched.
    if (!SetConditions(first - 1, last - 1)) return rec;
    // The destructor runs on every return after this point, and on a throw. It clears the dialog
    // flag, hides the progress and settles the FFT tables when SetConditions prepared them. It is
    // declared only after SetConditions, because isFFT is decided there.
    struct Settle {
        WaveAnalysis& w;
        core::ProgressSink& progress;
        ~Settle() {
            w.DialogOnScreen = false;
            progress.Hide();
            if (w.isFFT) w.FFT_Settlement();
        }
    } settle{*this, progress};
    progress.Reset("計算中....");
    const std::size_t n = static_cast<std::size_t>(ND);
    std::vector<double> z(n);
    rec.Elevation.assign(n, 0.0);
    rec.Velocity.assign(n, 0.0);
    double MWL = 0;
    // LoadData shows its error messages only while this flag is set.
    DialogOnScreen = true;
    if (!LoadData(z, MWL)) return rec;
    // The depth is the mean converted record plus the gauge height. For example, a mean of 8.5
    // with a height of 0.5 gives 9.0.
    const double MWL0 = MWL + h_pres;
    if (!(MWL0 > 0)) {
        prompter_.MessageDlg("水深がゼロ以下になりました。", core::MsgType::Error, core::Buttons::Ok);
        return rec;
    }
    AnaWaveMotion(MWL, MWL0, z, rec.Elevation, rec.Velocity, rec.Stats);
    rec.Depth = MWL0;
    // Every earlier return hands back the record before Ok is set.
    rec.Ok = true;
    return rec;
}

bool WaveAnalysis::SetConditions(int i1, int i2) {
    const WaveSettings& s = Settings;
    ich_Input = s.ComboBoxInputItem;
    DTsec = Input.SamplingSeconds ? Input.SamplingSeconds() : 0.0;
    if (i2 < i1) throw core::RangeError("Range check error: analysis range");
    FirstData = i1;
    LastData = i2;
    // The bounds are 0-based and inclusive. For example, 0 to 1023 gives ND = 1024 and ND2 = 512,
    // and takes the FFT path; ND = 1000 takes the plain DFT path.
    ND = i2 - i1 + 1;
    ND2 = ND / 2;
    // Tested on the bits: a rounded logarithm takes 2^21 + 1 for a power of two.
    isFFT = numerics::IsPowerOfTwo(ND);
    if (isFFT) tables_.FFT_Preparation(ND);
    gra = F(s.EditGra);
    isPres = s.RadioGroupDataType == 0;
    isTrend = s.CheckBoxRemoveTrend;
    m_trend = I(s.EditDimTrend);
    // The record length in seconds turns a frequency limit into a bin index. For example, with
    // 1024 samples at 0.5 s the span is 512 s, so 0.3 Hz gives round(153.6) = 154 and 0.05 Hz
    // gives 26. NhighPres never goes below 1, so bin 0 is always dropped.
    const long double span = static_cast<long double>(DTsec) * ND;
    NlowPres = ND2;
    if (s.CheckBoxHzMax_pres) NlowPres = std::min(ND2, core::RoundToInteger(F(s.EditHzMax) * span));
    NhighPres = 1;
    if (s.CheckBoxHzMin_pres) NhighPres = std::max(1, core::RoundToInteger(F(s.EditHzMin) * span));
    h_pres = F(s.Edith_pres);
    Presfactor = F(s.EditPresFactor);
    h_vel = F(s.Edith_vel);
    if (isPres) {
        // Warns when a pressure record uses none of the response limit, the deep-water cut or an
        // upper frequency, or when its upper frequency lies above 0.3 Hz.
        const bool keepsHigh =
            (!s.CheckBoxTransferFunc && !s.CheckBoxCutDeepWaterWave && !s.CheckBoxHzMax_pres) ||
            (s.CheckBoxHzMax_pres && F(s.EditHzMax) > 0.3);
        if (keepsHigh) {
            prompter_.Beep();
            if (prompter_.MessageDlg(kHighFrequencyWarning, core::MsgType::Warning, core::Buttons::YesNo) ==
                core::mrNo)
                return false;
        }
        MaxTransferFunc = F(s.EditMaxTransferFunc);
        Shift_pres = F(s.EditPresShift);
        // The entered density is multiplied by 1000 before LoadData and the scale below divide by
        // it.
        Density = F(s.EditDensity) * 1000.0;
    }
    // The display channel's own scale, also for calculated items and added
    // results (a scale of 1 would make the elevation's step about a metre).
    double A = 1, B = 0;
    if (Input.ChannelScale) Input.ChannelScale(ich_Input, A, B);
    double r = 0, b = 0;
    // On the channel's grid a sample is x = A·q + B, and LoadData's conversion maps it to r·q + b.
    // So r is the step of the converted record and b is its offset.
    if (isPres) {
        r = 10.0 * A * Presfactor / Density;
        b = (B + Shift_pres) * 10.0 * Presfactor / Density;
    } else {
        r = A * Presfactor;
        b = B * Presfactor;
    }
    RecordStep = std::fabs(r);
    channelA_ = A;
    channelB_ = B;
    MoveAve = I(s.EditMAWidth);
    SmoothingSpec = s.SmoothingKind;
    // The maximum-entropy limits are read only when that spectrum gives Tp. A period of 0 or below
    // gives a frequency of 0; for example, Tmax = 512 s gives Fmin = 1/512 Hz.
    if (s.RadioGroupTpSpectrum == 1) {
        const double tmax = F(s.EditTmax), tmin = F(s.EditTmin);
        Fmin_MEM = tmax > 0 ? 1.0 / tmax : 0.0;
        Fmax_MEM = tmin > 0 ? 1.0 / tmin : 0.0;
        NS_MEM = I(s.EditNT_MEM);
    }
    const int etaIndex = s.RadioGroupOutputEtaUnit == 1 ? 1 : 0;
    eta_factor = etaIndex == 1 ? 100.0 : 1.0;
    etaUnit = EtaUnits[etaIndex];
    // For example, r = 0.0234 gives 0.02 in metres, or 2 in centimetres.
    CoefA_eta = eta_factor * RoundToOneDigit(r);
    CoefB_eta = eta_factor * b;
    if (s.RadioGroupOutputVelUnit == 1) {
        Vel_factor = 100.0;
        CoefA_Velpres = 0.1;
        VelUnit = VelUnits[1];
    } else {
        Vel_factor = 1.0;
        CoefA_Velpres = 0.001;
        VelUnit = VelUnits[0];
    }
    return true;
}

double WaveAnalysis::WaveNumber(double T, double h) const {
    return numerics::WaveNumber(T, h, gra);
}

bool WaveAnalysis::LoadData(std::span<double> d, double& MWL) {
    // ND is set by SetConditions, so that must run first; a short buffer throws rather than
    // returning false.
    if (ND < 1 || d.size() < static_cast<std::size_t>(ND))
        throw core::RangeError("Range check error: record array too short");
    LastLoadFailure = LoadFailure::None;
    LastDepth = DepthFault::None;
    // The buffer is seeded missing, so any sample the source does not supply stops the load below.
    std::vector<double> v(static_cast<std::size_t>(ND), core::MissingValue);
    if (Input.StoreData) Input.StoreData(ich_Input, FirstData, LastData, v);
    double sum = 0, mn = 1e38;
    // A record on its channel's grid carries that step's rounding; values
    // computed elsewhere (calculated items) carry none we know of.
    bool onGrid = channelA_ != 0.0;
    for (int j = 0; j < ND; ++j) {
        const double x = v[static_cast<std::size_t>(j)];
        if (onGrid) {
            const double q = (x - channelB_) / channelA_;
            onGrid = std::fabs(q - std::round(q)) < 1e-3;
        }
        // The first missing sample ends the load; the samples of d before it are already written.
        if (Missing(x)) {
            LastLoadFailure = LoadFailure::Missing;
            if (DialogOnScreen)
                prompter_.MessageDlg("欠測値があるため、計算できません。", core::MsgType::Error,
                                     core::Buttons::Ok);
            return false;
        }
        const double w = isPres ? (x + Shift_pres) * 10.0 * Presfactor / Density : x * Presfactor;
        d[static_cast<std::size_t>(j)] = w;
        sum += w;
        mn = std::min(mn, w);
    }
    // MWL is the mean of the converted values, and mn, starting from 1e38, ends as their lowest.
    MWL = sum / ND;
    // The rounding is the converted step only when every sample lay on the grid, otherwise 0.
    RecordRounding = onGrid ? RecordStep : 0.0;
    // LastDepth is kept for callers even when the load goes on, as a shallow batch record does.
    LastDepth = JudgeDepth(isPres, MWL, mn, h_pres);
    if (LastDepth == DepthFault::MeanPressure) {
        LastLoadFailure = LoadFailure::MeanPressure;
        if (DialogOnScreen)
            prompter_.MessageDlg(kMeanPressureNotPositive, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // Batch work keeps what the depth leaves sound; the dialog shows one
    // record and asks for the height first.
    if (LastDepth == DepthFault::Shallow && DialogOnScreen) {
        LastLoadFailure = LoadFailure::Depth;
        prompter_.MessageDlg(ShallowDepthText(isPres, MWL, mn, h_pres, kDialogHeightField),
                             core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    return true;
}

DepthFault JudgeDepth(bool pressure, double MWL, double lowest, double height) {
    // A pressure gauge out of the water says so before any height can.
    if (pressure && !(MWL > 0.0)) return DepthFault::MeanPressure;
    // For example, a lowest value of −1.2 with a height of 1.0 gives −0.2, so the record is too
    // shallow even when its mean depth is positive.
    if (!(lowest + height > 0.0) || !(MWL + height > 0.0)) return DepthFault::Shallow;
    return DepthFault::None;
}

std::string ShallowDepthText(bool pressure, double MWL, double lowest, double height,
                             const std::string& heightField) {
    std::string why;
    // A non-positive mean depth is reported first. Otherwise the text gives how far the lowest
    // trough lies below the bed: −(lowest + height), so 0.2 in the example above.
    if (!(MWL + height > 0.0))
        why = "水深がゼロまたは負値になりました。\n";
    else
        why = "水深が記録の最も低い水位でゼロ以下になりました：波の谷が海底より" +
              core::FormatGeneral(-(lowest + height), 3) + " m下にあります（" + heightField + "：" +
              core::FormatGeneral(height, 7) + " m）。\n";
    return why + "計算できません。\n" + ShallowDepthAdvice(pressure, heightField);
}

std::string ShallowDepthAdvice(bool pressure, const std::string& heightField) {
    // The advice differs for a pressure gauge and a surface gauge; both name the height field the
    // caller passes.
    if (pressure)
        return "水圧式の波高計の水深は、" + heightField +
               "に補正後の水圧（水柱の高さ）の平均を加えたものです。\n"
               "この高さと、水圧の補正（ゲージ圧への補正量、換算係数）を確かめて下さい。";
    return "超音波式の波高計の水深は、" + heightField +
           "に観測値の平均を加えたものです。\n"
           "観測値の平均との和が観測点の水深になるよう、この高さを入れて下さい。";
}

bool WaveAnalysis::CalWaveMotion(double MWL, double MWL0, std::span<const double> z, std::span<double> d,
                                 std::span<double> u, WaveStats& r, bool withDepth) {
    const std::size_t n = static_cast<std::size_t>(ND);
    if (ND < 1 || z.size() < n || d.size() < n || u.size() < n)
        throw core::RangeError("Range check error: wave arrays too short");
    // A surface gauge can yield its elevation without a depth, but a pressure record cannot be
    // converted without one.
    if (!withDepth && isPres) throw core::RangeError("Range check error: a pressure record needs its depth");
    std::vector<double>& zz = zz_;
    // The record is copied into a member buffer that persists between calls; the loaded z itself
    // stays untouched.
    zz.assign(z.begin(), z.begin() + ND);
    // The mean taken before the fit is added back after a successful fit, so zz keeps the level
    // from which MWL is subtracted below. The order is clamped into the uint16 range the call
    // takes.
    if (isTrend && Input.RemoveTrend) {
        double mean = 0;
        for (double x : zz)
            mean += x;
        mean /= ND;
        // A failed fit leaves the record as loaded.
        if (Input.RemoveTrend(ND, static_cast<std::uint16_t>(std::clamp(m_trend, 0, 65535)), zz))
            for (double& x : zz)
                x += mean;
    }
    numerics::ComplexArray& X = X_;
    numerics::ComplexArray& X2 = X2_;
    X.resize(n);
    X2.resize(n);
    // Every other element of X2 is written below (the band, then its mirror).
    X2[0] = {};
    if (isFFT) {
        for (std::size_t i = 0; i < n; ++i)
            X[i] = {zz[i] - MWL, 0.0};
        numerics::FFT(ND, false, X);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            d[i] = zz[i] - MWL;
        numerics::DFT(ND, d, X);
    }
    const WaveSettings& s = Settings;
    // The period of a deep-water wave whose length is twice the depth (from L = gT²/2π). For
    // example, a depth of 10 with g = 9.8 gives about 3.58 s.
    const double Tcut = 2.0 * std::sqrt(std::numbers::pi * MWL0 / gra);
    // A pressure response held to the dialog's limit.
    const auto limited = [&](double sf) {
        return s.CheckBoxTransferFunc && sf > MaxTransferFunc ? MaxTransferFunc : sf;
    };
    numerics::SpectralMoments moments;
    double sU = 0;
    double sA = 0; // the kept band's energy before the pressure response
    for (int i = 1; i <= ND2; ++i) {
        numerics::TComplex& x = X[static_cast<std::size_t>(i)];
        numerics::TComplex& x2 = X2[static_cast<std::size_t>(i)];
        // Bins outside NhighPres to NlowPres are zeroed in both spectra and add nothing to the
        // moments.
        if (i < NhighPres || i > NlowPres) {
            x = {};
            x2 = {};
            continue;
        }
        // For example, 1024 samples at 0.5 s in bin 154 give a period of 512 / 154 ≈ 3.32 s.
        const double T = ND * DTsec / i;
        // A component that is cut needs no wave number (its factors are 0),
        // nor does a surface gauge's elevation without a depth.
        const bool cut = isPres && s.CheckBoxCutDeepWaterWave && T < Tcut;
        const double k = cut || !withDepth ? 0.0 : WaveNumber(T, MWL0);
        const double A2 = x.Re * x.Re + x.Im * x.Im;
        // Only the energy that is kept counts against the rounding: a record
        // whose waves all lie beyond the cut leaves round-off for the rest.
        if (!cut) sA += A2;
        double sf = 1.0;
        if (isPres) sf = limited(cut ? 0.0 : numerics::PressureResponse(k, MWL0, h_pres));
        const double v =
            sf == 0.0 || !withDepth ? 0.0 : numerics::VelocityPerElevation(T, k, MWL0, h_vel) * sf;
        // The moments use the elevation's energy after the pressure response, so the periods
        // describe the surface, not the raw record.
        moments.Add(sf * sf * A2, T);
        sU += A2 * v * v;
        // v already carries sf, so the velocity spectrum is built from the unscaled component, and
        // must be built before x is overwritten on the next line.
        x2 = {v * x.Re, v * x.Im};
        x = {sf * x.Re, sf * x.Im};
    }
    // The band's rms (Parseval: the one-sided sum holds half the record's
    // ND² · variance) against the record's own size: round-off of a flat
    // record would otherwise give periods of any length, different from run
    // to run.
    double level = 0;
    for (double v : zz)
        level = std::max(level, std::fabs(v));
    // Within half a step of a gridded record, the kept energy may be all
    // rounding (no sample's rounding exceeds half a step).
    r.Calm = !(moments.m0 > 0.0) ||
             !(std::sqrt(2.0 * sA) / ND > std::max(kRoundingShare * level, RecordRounding / 2));
    const bool anyEnergy = !r.Calm;
    // A calm record has both one-sided spectra cleared, so the inverse below yields zero elevation
    // and zero velocity.
    if (r.Calm)
        for (std::size_t i = 0; i <= static_cast<std::size_t>(ND2); ++i)
            X[i] = X2[i] = {};
    r.Tav = anyEnergy ? moments.MeanPeriod() : core::MissingValue;
    r.Tz = anyEnergy ? moments.ZeroCrossingPeriod() : core::MissingValue;
    r.Te = anyEnergy ? moments.EnergyPeriod() : core::MissingValue;
    // The velocity rms is missing without a depth and 0 for a calm record. Ubm is √2 times it, and
    // Us is twice it.
    r.Ubrms = !withDepth             ? core::MissingValue
              : ND2 > 0 && anyEnergy ? std::sqrt(sU / ND2 / ND) * Vel_factor
                                     : 0.0;
    r.Ubm = withDepth ? std::numbers::sqrt2 * r.Ubrms : core::MissingValue;
    r.Us = withDepth ? 2.0 * r.Ubrms : core::MissingValue;
    // Missing until a spectrum gives a peak.
    r.Tp = core::MissingValue;
    // From the FFT spectrum, S[j] = |X[j]|²·DTsec/ND for bins 0 to ND2.
    if (s.RadioGroupTpSpectrum == 0 && anyEnergy) {
        std::vector<double>& S = S_;
        S.resize(static_cast<std::size_t>(ND2) + 1);
        for (int j = 0; j <= ND2; ++j) {
            const numerics::TComplex& c = X[static_cast<std::size_t>(j)];
            S[static_cast<std::size_t>(j)] = (c.Re * c.Re + c.Im * c.Im) * DTsec / ND;
        }
        r.Tp = numerics::SmoothedPeakPeriod(S, ND2, SmoothingSpec, MoveAve, ND * DTsec);
    }
    // Each upper bin becomes the conjugate of its lower partner, so the inverse is real. For ND =
    // 8, j = 1 to 3 fill bins 7 to 5, and bin 4 keeps its own value.
    for (int j = 1; j < ND - j; ++j) {
        X[static_cast<std::size_t>(ND - j)] = {X[static_cast<std::size_t>(j)].Re,
                                               -X[static_cast<std::size_t>(j)].Im};
        X2[static_cast<std::size_t>(ND - j)] = {X2[static_cast<std::size_t>(j)].Re,
                                                -X2[static_cast<std::size_t>(j)].Im};
    }
    if (isFFT) {
        numerics::FFT(ND, true, X);
        numerics::FFT(ND, true, X2);
    } else {
        numerics::InvDFT(ND, X);
        numerics::InvDFT(ND, X2);
    }
    double sum = 0, sum2 = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // The inverse is divided by ND here and scaled to the output unit.
        d[k] = X[k].Re / ND * eta_factor;
        sum += d[k];
        sum2 += d[k] * d[k];
    }
    r.ZeroLevel = sum / ND;
    const double rms = std::sqrt(sum2 / ND); // about zero, not about the mean
    // For example, an rms of 0.25 gives Hs = 1.0 and Hrms ≈ 0.707. Both are 0 for a calm record.
    r.Hrms = anyEnergy ? 2.0 * std::numbers::sqrt2 * rms : 0.0;
    r.Hs = anyEnergy ? 4.0 * rms : 0.0;
    if (s.RadioGroupTpSpectrum == 1 && anyEnergy) {
        // The maximum-entropy spectrum of the record, which keeps its own
        // noise, turned into the elevation's by the same band, cut and
        // response as the components above: the elevation itself has
        // nothing beyond the cut, and an order search on it ends in
        // round-off.
        std::vector<double>& rec = rec_;
        rec.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            rec[i] = zz[i] - MWL;
        const double span = ND * DTsec;
        // Outside the band the gain is 0. A surface gauge gets only the unit factor squared; a
        // pressure record also gets its limited response squared, with 0 below the deep-water cut.
        const auto gain = [&](double F) {
            if (!(F * span >= NhighPres && F * span <= NlowPres)) return 0.0;
            if (!isPres) return eta_factor * eta_factor;
            const double T = 1.0 / F;
            if (s.CheckBoxCutDeepWaterWave && T < Tcut) return 0.0;
            const double sf = limited(numerics::PressureResponse(WaveNumber(T, MWL0), MWL0, h_pres));
            return sf * sf * eta_factor * eta_factor;
        };
        // The order search ends at the record's rounding: its step on a
        // gridded record, else what the arithmetic leaves of it.
        r.Tp = numerics::MEMPeakPeriod(
            rec, DTsec, Fmin_MEM, Fmax_MEM, NS_MEM, gain,
            std::max(numerics::RoundingVariance(RecordRounding), std::pow(kRoundingShare * level, 2)));
    }
    // Without a depth the velocity is missing throughout. The method returns true whenever it does
    // not throw.
    for (std::size_t k = 0; k < n; ++k)
        u[k] = withDepth ? X2[k].Re / ND * Vel_factor : core::MissingValue;
    return true;
}

void WaveAnalysis::AnaWaveMotion(double MWL, double MWL0, std::span<const double> z, std::span<double> d,
                                 std::span<double> u, WaveStats& r, bool withDepth) {
    CalWaveMotion(MWL, MWL0, z, d, u, r, withDepth);
    // A calm record skips both zero crossings; only the elevation statistics that CalWaveMotion
    // set remain.
    if (r.Calm) {
        // Nothing to cross: no wave, and a still water moves no particle.
        r.NW = 0;
        r.Vmax = r.Vmin = 0;
        r.Upp3 = r.Upp3_c = r.Uppmax = r.Uppmax_c = core::MissingValue;
        r.Tu_max = r.Tu_pp_max = r.Tu_zp_max = r.st_Umax = core::MissingValue;
        MarkUncomputable(r);
        return;
    }
    // An engine set from outside is used if present, else the analysis's own.
    numerics::PeakStat& eng = Engine ? *Engine : ownEngine_;
    const std::span<const double> dd = d.first(static_cast<std::size_t>(ND));
    const std::span<const double> uu = u.first(static_cast<std::size_t>(ND));
    // Only the first ND samples are crossed, though the buffers may be longer.
    const numerics::ZeroCrossing elevation = eng.ZeroCrossOnce(dd, ND, DTsec, WaveMethod);
    const numerics::TWaveStat& W = elevation.Stat;
    r.NW = elevation.NW;
    r.st_Hmax = elevation.st_Hmax;
    r.Hmean = W[numerics::wcMean].pp;
    r.Tmean = W[numerics::wcMean].T;
    r.Hmax = W[numerics::wcMax].pp;
    r.Tmax = W[numerics::wcMax].T;
    r.H3 = W[numerics::wcThird].pp;
    r.T3 = W[numerics::wcThird].T;
    r.H10 = W[numerics::wcTenth].pp;
    r.T10 = W[numerics::wcTenth].T;
    if (!withDepth) {
        // No velocity to cross: its Ubrms is missing, and so are all its
        // values once marked.
        MarkUncomputable(r);
        return;
    }
    // Both extremes start at 0, so Vmax is never below 0 and Vmin never above 0.
    r.Vmax = 0;
    r.Vmin = 0;
    for (double x : uu) {
        r.Vmax = std::max(r.Vmax, x);
        r.Vmin = std::min(r.Vmin, x);
    }
    const numerics::ZeroCrossing velocity = eng.ZeroCrossOnce(uu, ND, DTsec, WaveVelMethod);
    const numerics::TWaveStat& V = velocity.Stat;
    r.st_Umax = velocity.NW > 0 ? velocity.st_Hmax : core::MissingValue;
    const numerics::TWaveProperty& vm = V[numerics::wcMax];
    r.Upp3 = V[numerics::wcThird].pp;
    r.Upp3_c = V[numerics::wcThird].zp;
    r.Uppmax = vm.pp;
    r.Uppmax_c = vm.zp;
    r.Tu_max = vm.T;
    // Without a maximum wave the times are missing, not products of markers.
    if (Missing(vm.T) || Missing(vm.rTmax) || Missing(vm.rTmin) || Missing(vm.rTz)) {
        r.Tu_pp_max = r.Tu_zp_max = core::MissingValue;
    } else {
        // For example, rTmax = 0.3, rTmin = 0.8 and T = 10 give 5 s between the peak and the
        // trough. The zero-up method times the peak from the wave's start, and the other method
        // times it from rTz.
        r.Tu_pp_max = std::fabs(vm.rTmax - vm.rTmin) * vm.T;
        r.Tu_zp_max = WaveVelMethod.ZeroUp ? vm.rTmax * vm.T : (vm.rTmax - vm.rTz) * vm.T;
    }
    // Every path through this method ends with MarkUncomputable, so a non-finite value never
    // reaches the report.
    MarkUncomputable(r);
}

void MarkUncomputable(WaveStats& r) {
    const auto bad = [](double v) { return Missing(v) || !std::isfinite(v); };
    const double none = core::MissingValue;
    // Without an elevation (the pressure response grew past any number) the
    // spectral periods only echo the highest frequency and the zero
    // crossings find nothing: none of them has a value.
    if (bad(r.Hs) || bad(r.Hrms)) {
        r.Hs = r.Hrms = r.Tav = r.Tz = r.Te = r.Tp = none;
        r.NW = 0;
    }
    // A calm record keeps its zero heights but loses every spectral period.
    if (r.Calm) r.Tav = r.Tz = r.Te = r.Tp = none;
    if (r.NW < 0) r.NW = 0;
    if (r.NW <= 0) r.Hmean = r.Tmean = r.H3 = r.T3 = r.H10 = r.T10 = r.Hmax = r.Tmax = r.st_Hmax = none;
    // A bad velocity rms blanks every velocity statistic, along with the peak velocities and
    // times.
    if (bad(r.Ubrms)) {
        r.Ubrms = r.Ubm = r.Us = none;
        r.Upp3 = r.Upp3_c = r.Uppmax = r.Uppmax_c = r.Vmax = r.Vmin = none;
        r.Tu_max = r.Tu_pp_max = r.Tu_zp_max = r.st_Umax = none;
    }
}

// Missing when Hs is missing or non-finite; otherwise the crossing count, with a negative count
// read as 0.
double WaveCount(const WaveStats& r) {
    if (Missing(r.Hs) || !std::isfinite(r.Hs)) return core::MissingValue;
    return r.NW > 0 ? static_cast<double>(r.NW) : 0.0;
}

WaveAnalysis::RangeState WaveAnalysis::RangeChanged(int NS) {
    const int first = Settings.EditFirstData.ValueOr(0);
    const int last = Settings.EditLastData.ValueOr(0);
    // An empty field reads as 0 and leaves every member unchanged.
    if (first == 0 || last == 0) return RangeState::Skipped;
    FirstData = first - 1;
    LastData = last - 1;
    // A bad range has already moved FirstData and LastData, but not ND or the defaults.
    if (FirstData >= LastData || FirstData < 0 || LastData >= NS) return RangeState::Bad;
    ND = last - first + 1;
    const double dt = Input.SamplingSeconds ? Input.SamplingSeconds() : 0.0;
    // For example, 1024 samples at 0.5 s give Tmax = 512, Tmin = 1 (two steps) and 512 spectral
    // points.
    Settings.EditTmax =
        methods::RealSetting::FromText(core::FormatGeneral(static_cast<long double>(ND) * dt, 7));
    Settings.EditTmin = methods::RealSetting::FromText(core::FormatGeneral(2.0L * dt, 7));
    Settings.EditNT_MEM = ND / 2;
    return RangeState::Ok;
}

bool FollowUnit(WaveSettings& s, const std::string& unit, bool shown) {
    const bool pressure = s.RadioGroupDataType == 0;
    const double g = s.EditGra.ValueOr(0);
    // A pressure record without a positive g gets no proposal; a surface gauge always gets one.
    const std::string proposal =
        pressure ? (g > 0 ? ProposedFactor(true, unit, g) : std::string()) : ProposedFactor(false, unit, 0);
    const bool same = s.PresFactorUnit == unit && s.PresFactorDataType == s.RadioGroupDataType;
    // A factor typed for this same unit and data type stays. The method returns whether no factor
    // was proposed, as the paths below also do.
    if (shown && same && s.PresFactorTyped) return proposal.empty();
    const auto take = [&](const std::string& factor) {
        s.EditPresFactor = methods::RealSetting::FromText(factor);
        s.PresFactorUnit = unit;
        s.PresFactorDataType = s.RadioGroupDataType;
        s.PresFactorTyped = false;
    };
    // For example, a surface gauge in cm takes 0.01 and returns false.
    if (!proposal.empty()) {
        take(proposal);
        return false;
    }
    // With no proposal, a newly shown unit or type resets the factor to 1.
    if (shown && !same) take("1");
    return true;
}

int DefaultInputItem(const std::vector<std::string>& items) {
    // The search runs from the end, so the last item named Pressure wins. For example, Pressure,
    // Level, Pressure gives 2; with no match the result is 0, and an empty list gives −1.
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i] == "Pressure") return static_cast<int>(i);
    return items.empty() ? -1 : 0;
}

namespace {

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    std::string s = buf;
    // A small negative value is written as zero, without a sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string Val(const std::string& name, double v, int digits, const std::string& unit) {
    // A missing or non-finite value is printed as its name with the fixed uncomputable text and no
    // unit.
    if (Missing(v) || !std::isfinite(v)) return name + " = 計算不能";
    return name + " = " + Fixed(v, digits) + " " + unit;
}

} // namespace

std::string WaveReport(const WaveStats& r, const std::string& etaUnit, const std::string& velUnit) {
    // Centimetre units get 1 decimal, metre units get 3, and periods always get 2.
    const int he = etaUnit == "cm" ? 1 : 3;
    const int ve = velUnit == "cm/s" ? 1 : 3;
    const auto H = [&](const char* n, double v) { return Val(n, v, he, etaUnit); };
    const auto U = [&](const char* n, double v) { return Val(n, v, ve, velUnit); };
    const auto T = [&](const char* n, double v) { return Val(n, v, 2, "s"); };
    const std::vector<std::string> lines{
        H("Hrms", r.Hrms) + ", " + H("Hs", r.Hs),
        T("Tav", r.Tav),
        T("Tz", r.Tz),
        T("Te", r.Te),
        T("Tp", r.Tp),
        "ゼロクロス法による解析",
        Missing(WaveCount(r)) ? std::string("Nw = 計算不能")
                              : "Nw = " + std::to_string(static_cast<long long>(WaveCount(r))),
        H("Hmean", r.Hmean) + ", " + T("Tmean", r.Tmean),
        H("H1/3", r.H3) + ", " + T("T1/3", r.T3),
        H("H1/10", r.H10) + ", " + T("T1/10", r.T10),
        H("Hmax", r.Hmax) + ", " + T("Tmax", r.Tmax),
        U("Ubrms_cal", r.Ubrms) + ", " + U("Ubm_cal", r.Ubm),
        U("Us_cal", r.Us),
        U("Upp1/3_cal", r.Upp3) + ", " + U("Upp1/3_c_cal", r.Upp3_c),
        U("Uppmax_cal", r.Uppmax) + ", " + U("Uppmax_c_cal", r.Uppmax_c),
        U("Ucmax_cal", r.Vmax) + ", " + U("Utmin_cal", r.Vmin),
        T("Tu_max_cal", r.Tu_max),
        T("Tu_pp_max_cal", r.Tu_pp_max),
        T("Tu_zp_max_cal", r.Tu_zp_max),
        T("st_Hmax", r.st_Hmax) + ", " + T("st_Uppmax", r.st_Umax),
    };
    std::string text;
    // Lines are joined by CRLF with no break after the last one.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::string ProposedFactor(bool pressure, const std::string& unit, double g) {
    if (!pressure) return unit == "cm" ? "0.01" : "1";
    // A substring match, so any unit text containing g/cm2 or g/cm^2 gives 1.
    if (unit.find("g/cm2") != std::string::npos || unit.find("g/cm^2") != std::string::npos) return "1";
    // Scaled by g. For example, g = 9.8 gives about 102.04 for dbar and 1.0204 for hPa.
    if (unit == "dbar") return core::FormatGeneral(1000.0L / g, 5);
    if (unit == "hPa") return core::FormatGeneral(10.0L / g, 5);
    // Pascals, the unit pressure loggers write: 1 g/cm^2 is 10 g Pa.
    if (unit == "Pa") return core::FormatGeneral(0.1L / g, 5);
    if (unit == "kPa") return core::FormatGeneral(100.0L / g, 5);
    // An unknown pressure unit gives an empty string, which FollowUnit reads as no proposal.
    return {};
}

} // namespace unitwave
