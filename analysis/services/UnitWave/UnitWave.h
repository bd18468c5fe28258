#pragma once
// Waves from the record of a pressure gauge or an ultrasonic wave gauge
// near the bed: linear wave theory applied to each Fourier component gives
// the surface elevation and the orbital velocity at a chosen height, with
// spectral and zero-crossing wave statistics. Plain C++: the dialog TFrmWave
// edits WaveSettings and shows the report; batch work calls the same
// WaveAnalysis burst by burst without the dialog.
//
// Units: heights and depths in metres of water; periods in seconds;
// outputs in the chosen units ("m"/"cm", "m/s"/"cm/s"). A value that cannot
// be computed is core::MissingValue.
#include "analysis/numerics/FftPlans.h"
#include "analysis/numerics/PeakStat.h"
#include "analysis/numerics/Spectrum.h"
#include "analysis/numerics/WaveProcessing.h"
#include "analysis/services/model/MethodSettings.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {
class Prompter;
class ProgressSink;
} // namespace core

namespace unitwave {

// The settings of one analysis, named after the dialog's controls that
// edit them. Numbers keep the text they were typed as (the item name of the
// orbital velocity and the dialog show it back); a text that is no number
// raises core::ConversionError when the analysis needs it. Choices are item
// indices of their radio groups.
struct WaveSettings {
    int ComboBoxInputItem = -1; // index into the display channels
    int RadioGroupDataType = 0; // 0 "水圧式" (pressure), 1 "超音波式" (ultrasonic)
    methods::IntSetting EditFirstData = 1, EditLastData; // sample numbers from 1
    bool CheckBoxRemoveTrend = true;
    methods::IntSetting EditDimTrend = 2; // 1 to 7
    bool CheckBoxHzMax_pres = false;
    methods::RealSetting EditHzMax = 0.3; // Hz
    bool CheckBoxHzMin_pres = false;
    methods::RealSetting EditHzMin = 0.04; // Hz
    methods::RealSetting Edith_pres = 0;   // sensor height above the bed, m
    // To g/cm^2 (pressure) or to metres (ultrasonic), for readings in
    // PresFactorUnit: the unit of the channel it was proposed or typed for.
    methods::RealSetting EditPresFactor = 1;
    std::string PresFactorUnit;
    int PresFactorDataType = 0;
    bool PresFactorTyped = false; // typed by the user, not proposed
    methods::RealSetting EditGra = 9.80665;
    methods::RealSetting EditPresShift = 0;
    methods::RealSetting EditDensity = 1.025; // g/cm^3
    bool CheckBoxCutDeepWaterWave = true;
    bool CheckBoxTransferFunc = false;
    methods::RealSetting EditMaxTransferFunc = 15;
    methods::RealSetting Edith_vel = 0; // height of the orbital velocity above the bed, m
    int RadioGroupOutputEtaUnit = 0;    // "m", "cm"
    int RadioGroupOutputVelUnit = 0;    // "m/s", "cm/s"
    int RadioGroupTpSpectrum = 0;       // 0 DFT, 1 MEM
    numerics::TSmoothingSpec SmoothingKind = numerics::TSmoothingSpec::ssRect;
    methods::IntSetting EditMAWidth = 7;     // odd, from its up-down (position 3)
    methods::RealSetting EditTmin, EditTmax; // s
    methods::IntSetting EditNT_MEM;
    int RadioGroupZeroCrossMethod = 1; // 0 zero-up, 1 zero-down
    bool CheckBoxLevel = false, CheckBoxVelGivenZ = false;
};

// Where the samples come from: the display channels of the shown burst.
struct WaveInput {
    // Physical values of samples i1..i2 of display channel ich into
    // dat[0..i2-i1]; missing samples above core::MissingValueLimit.
    std::function<void(int ich, int i1, int i2, std::vector<double>& dat)> StoreData;
    // A and B of display channel ich (physical = raw × A + B).
    std::function<void(int ich, double& A, double& B)> ChannelScale;
    // Seconds between two samples of the shown series.
    std::function<double()> SamplingSeconds;
    // Polynomial trend removal (fixed order m); false leaves d unchanged.
    std::function<bool(int ND, std::uint16_t m, std::span<double> d)> RemoveTrend;
    // Samples per burst of the shown series (the range must lie within).
    std::function<int()> SampleCount;
};

// The statistics of one record.
struct WaveStats {
    double ZeroLevel = 0;
    // spectral
    double Hrms = 0, Hs = 0, Tp = 0, Tav = 0, Tz = 0, Te = 0, Ubrms = 0, Ubm = 0, Us = 0;
    // zero-crossing of the elevation
    std::int32_t NW = 0;
    double Hmean = 0, Tmean = 0, H3 = 0, T3 = 0, H10 = 0, T10 = 0, Hmax = 0, Tmax = 0;
    // zero-crossing of the velocity
    double Upp3 = 0, Upp3_c = 0, Uppmax = 0, Uppmax_c = 0, Vmax = 0, Vmin = 0;
    double Tu_max = 0, Tu_pp_max = 0, Tu_zp_max = 0;
    double st_Hmax = 0, st_Umax = 0; // s from the first analysed sample
    // No wave energy above the rounding of the record (a flat burst): the
    // elevation and the velocity are 0, every period and every value of a
    // wave has none, and there are 0 waves.
    bool Calm = false;
};

// Share of the record's largest magnitude below which the rms of its wave
// band counts as rounding: far above what the trend removal's and the
// transform's rounding leave on a flat record, far below one step of any
// recorded series.
constexpr double kRoundingShare = 1e-9;

// The wave count as written: missing when Hs has no value (as every other
// value of a wave then), else the number of waves, 0 without a wave.
double WaveCount(const WaveStats& r);

// Marks as missing every statistic that could not be computed: all of the
// elevation's when Hs has no value, the periods of a calm record, the
// zero-crossing ones without a wave, the velocity's when its spectrum has
// no value.
void MarkUncomputable(WaveStats& r);

// x rounded to one significant digit (0.0123 -> 0.01, 0.37 -> 0.4); the
// sign is kept; 0 or a value that is not finite gives 0.001.
double RoundToOneDigit(double x);

// What a batch window has chosen for the wave input.
struct BatchWaveInput {
    int Item = 0;                                        // index in the dialog's item list
    methods::IntSetting FirstData, LastData;             // sample numbers from 1
    methods::RealSetting HeightPressure, HeightVelocity; // gauge heights above the bed, m
    int DataType = 0;                                    // 0 pressure, 1 surface gauge
};

// One record analysed from the menu: its statistics, and the elevation and
// orbital velocity (output units) of samples FirstData..LastData.
struct WaveRecord {
    bool Ok = false; // false: a message said why (or the user declined)
    WaveStats Stats;
    std::vector<double> Elevation, Velocity;
    double Depth = 0; // mean depth at the gauge, m (height plus mean level)
};

// A pressure record whose mean, after the shift and the factors, is no
// water above the sensor.
inline constexpr const char* kMeanPressureNotPositive =
    "補正後の平均水圧がゼロまたは負値になりました。\n計算できません。";

// The depth linear wave theory can work in, judged alike by the dialog and
// by batch work. The depth at the site is the sensor's height above the bed
// plus the record's level (metres of water above the sensor: the corrected
// pressure of a pressure gauge, the reading of a surface gauge). Its mean
// and its lowest value must be above 0: a trough at or below the bed leaves
// no water column, and the velocity per unit of elevation, σ / sinh(k h),
// grows without bound as the depth goes to 0.
enum class DepthFault {
    None,
    MeanPressure, // a pressure gauge's corrected mean is no water above the sensor
    Shallow,      // the height plus the lowest (or the mean) level is not above 0
};
DepthFault JudgeDepth(bool pressure, double MWL, double lowest, double height);
// A surface gauge's elevation is its own record and needs no depth; a
// pressure gauge's comes through the depth's pressure response.
inline bool ElevationNeedsDepth(bool pressure) {
    return pressure;
}
// What makes the depth and where to set it, for a shallow depth of the
// gauge in use; heightField names the window's height field ("「…」").
std::string ShallowDepthAdvice(bool pressure, const std::string& heightField);
// The refusal of a shallow depth (JudgeDepth's Shallow) with the advice: a
// mean depth not above 0, or the record's lowest level (a wave's trough)
// below the bed, by how much, with the height the field holds (metres).
std::string ShallowDepthText(bool pressure, double MWL, double lowest, double height,
                             const std::string& heightField);
// The dialog's own height field.
inline constexpr const char* kDialogHeightField = "「水深を求めるための諸量」の「測定点の海底からの高さ(m)」";

class WaveAnalysis {
  public:
    // prompter: warnings and errors; WaveMethod and WaveVelMethod: the
    // zero-crossing records of the elevation and of the velocity, kept by
    // the application in its analysis parameters (other modules may change
    // them between calls). All must outlive this object.
    WaveAnalysis(core::Prompter& prompter, numerics::TWaveProcessing& waveMethod,
                 numerics::TWaveProcessing& waveVelMethod);

    WaveSettings Settings;
    WaveInput Input;
    numerics::PeakStat* Engine = nullptr; // zero-crossing engine; a private one when null
    bool DialogOnScreen = false;          // LoadData shows its messages only then

    // ---- public fields
    int FirstData = 0, LastData = 0;
    bool isOnlySetConditions = false;
    int NlowPres = 0, NhighPres = 1;
    double CoefA_Velpres = 0.001, CoefA_eta = 0.001, CoefB_eta = 0;
    double h_pres = 0, h_vel = 0, MaxTransferFunc = 15;
    std::string VelUnit = "m/s", etaUnit = "m";
    numerics::TWaveProcessing& WaveMethod;
    numerics::TWaveProcessing& WaveVelMethod;

    // The batch window's choice of input into the settings.
    void TakeBatchInput(const BatchWaveInput& in);
    // Analyses samples EditFirstData..EditLastData (from 1) of the input
    // item with settings: the conditions, the record, the waves; Settings
    // and Input become these. Errors (a bad range, a missing sample, a depth
    // not above 0) are told through the prompter. progress shows the work;
    // one record is not cancelled.
    WaveRecord Run(const WaveSettings& settings, const WaveInput& input, core::ProgressSink& progress);
    // Reads every setting for samples i1..i2 (from 0) and prepares the
    // transforms. False only when the user declines the warning about high
    // frequencies kept from a pressure record.
    bool SetConditions(int i1, int i2);
    // Wave number (rad/m) of period T (s) at depth h (m). Refuses g, T or
    // h not above 0 and a solve that does not settle in 100 steps
    // (core::RangeError).
    double WaveNumber(double T, double h) const;
    // Samples FirstData..LastData of the input item as metres of water
    // above the sensor into d[0..ND-1] (d.size() >= ND); MWL their mean and
    // LastDepth the judgement of their depth (JudgeDepth). False at the
    // first missing sample, for a pressure gauge whose MWL is not above 0,
    // and, while the dialog is on screen, for a shallow depth; each said
    // only while the dialog is on screen. Batch work reads LastDepth to
    // keep what a shallow depth leaves sound.
    bool LoadData(std::span<double> d, double& MWL);
    // Why the last LoadData gave false.
    enum class LoadFailure { None, Missing, Depth, MeanPressure };
    LoadFailure LastLoadFailure = LoadFailure::None;
    DepthFault LastDepth = DepthFault::None;
    // Elevation d and velocity u (ND values each, output units) of record z
    // about the level MWL, at the mean depth MWL0 (> 0), with the spectral
    // statistics. A record whose wave band holds no energy above its
    // rounding (kRoundingShare) gives d and u all 0, Hs 0, no period and
    // r.Calm. withDepth false (a surface gauge only; a pressure gauge's
    // elevation needs the depth): MWL0 is not a depth linear wave theory
    // can take, the elevation and its statistics come from the record alone
    // and the velocity and its statistics are missing. Always true.
    bool CalWaveMotion(double MWL, double MWL0, std::span<const double> z, std::span<double> d,
                       std::span<double> u, WaveStats& r, bool withDepth = true);
    // CalWaveMotion, then the zero-crossing statistics of d and u.
    void AnaWaveMotion(double MWL, double MWL0, std::span<const double> z, std::span<double> d,
                       std::span<double> u, WaveStats& r, bool withDepth = true);
    // The range edits changed (or a range label was clicked): Skipped when
    // either is 0 or no number, Bad when the range does not lie within the
    // NS samples of a burst, else FirstData, LastData and ND are set and the
    // MEM edits get their defaults.
    enum class RangeState { Skipped, Bad, Ok };
    RangeState RangeChanged(int NS);
    // Releases the transform tables of the range.
    void FFT_Settlement() { tables_.FFT_Settlement(); }

    // ---- state of the last SetConditions (read by tests and callers)
    int ND = 0, ND2 = 0;
    int ich_Input = -1;
    int m_trend = 2;
    int NS_MEM = 0, MoveAve = 3;
    numerics::TSmoothingSpec SmoothingSpec = numerics::TSmoothingSpec::ssRect;
    double RecordStep = 0; // one raw step of the record, in metres of water (or of surface)
    // RecordStep when the last record loaded lies on its channel's grid, else 0.
    double RecordRounding = 0;
    double Fmin_MEM = 0, Fmax_MEM = 0, gra = 9.80665, DTsec = 0;
    double Presfactor = 1, Shift_pres = 0, Density = 1025;
    double Vel_factor = 1, eta_factor = 1;
    bool isPres = true, isFFT = false, isTrend = true;

  private:
    core::Prompter& prompter_;
    numerics::FftTables tables_;
    numerics::PeakStat ownEngine_;
    // Working arrays kept between bursts: fresh megabyte arrays per call
    // cost more in page faults than the transforms.
    numerics::ComplexArray X_, X2_;
    std::vector<double> zz_, S_, rec_;
    double channelA_ = 0, channelB_ = 0;
};

// Values of the two unit choices.
extern const char* const EtaUnits[2]; // "m", "cm"
extern const char* const VelUnits[2]; // "m/s", "cm/s"

// The factor as it follows the unit of the input item. shown: the dialog is
// shown or another file is: a factor that belongs to another unit or gauge
// type gives way to the proposal for this one, or to 1 when the unit is not
// known, while a factor the user typed for this same unit and type stays.
// Otherwise (item or gauge type changed in the dialog) a known unit gets
// its proposal and an unknown one leaves the factor as it stands. True when
// the unit is not known: the user must check the factor.
bool FollowUnit(WaveSettings& s, const std::string& unit, bool shown);

// Index of the last item named exactly "Pressure", else 0 (-1 when empty).
int DefaultInputItem(const std::vector<std::string>& items);

// The 20-line report of one analysis, lines separated by CR LF.
std::string WaveReport(const WaveStats& r, const std::string& etaUnit, const std::string& velUnit);

// The pressure factor the dialog proposes for unit (to g/cm^2 for a
// pressure gauge, to metres for an ultrasonic one) at gravity g; empty when
// the unit is not known (the user must check the factor).
std::string ProposedFactor(bool pressure, const std::string& unit, double g);

} // namespace unitwave
