// The settings check before a run: every refusal names what to change.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/OverwriteQuestion.h"

#include <algorithm>

namespace contana {

using detail::FieldPlace;
using detail::kPi;
using detail::U;

namespace {

const char* const kOverwrite = "同名のファイルが存在します。\n上書きしてよろしいですか。";
const char* const kCsvNoMemo = "CSV形式ではメモは保存されません。よろしいですか。";
const char* const kFilterMissing = "前処理における欠測値の補間は指定された方法ではできません。";
const char* const kBadRange = "解析対象のデータ範囲がおかしいです。";
const char* const kBadBurstRange = "解析対象期間の最初の時刻が最後の時刻より後になっています。";
const char* const kMaxComplemented = "「平滑化処理を行う欠測値の最大発生率」は100%より小さくして下さい。";
const char* const kFilterSetting = "フィルターの設定異常！";
const char* const kWaveConditions = "波高データ処理の条件設定エラー";
const char* const kTrendOfGauge = "前処理で波高データのトレンド除去が設定されています。\nトレンド除去は「波高"
                                  "データの処理」で設定して下さい。";
const char* const kBadDepth = "水深と海底からの高さは正の値にして下さい。";
const char* const kBadDepthField =
    "\n「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「水深(m)」が正の値ではありません。";
const char* const kBadHeightField =
    "\n「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「海底からの高さ(m)」が正の値ではありません。";
const char* const kBadBand = "低域遮断周波数は高域遮断周波数より小さくして下さい。";

} // namespace

// A refusal of the Items list yields empty text, so its message names no place.
const char* detail::FieldPlace(ContAna::Field f) {
    using F = ContAna::Field;
    switch (f) {
    case F::MaxComplemented:
        return "「前処理」の「平滑化処理を行う欠測値の最大発生率(%)」";
    case F::HzMax:
        return "「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「高域遮断周波数」";
    case F::HzMin:
        return "「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「低域遮断周波数」";
    case F::Depth:
        return "「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「水深(m)」";
    case F::Height:
        return "「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「海底からの高さ(m)」";
    case F::SpecAng1:
        return "「流速ﾃﾞｰﾀ処理」の「指定方向流速」にある「X軸からの偏角θ」";
    case F::SpecAng2:
        return "「流速ﾃﾞｰﾀ処理」の「指定方向流速」にある「Z軸からの偏角φ」";
    case F::PeakThreshold:
        return "「流速ﾃﾞｰﾀ処理」の「ピーク流速」にある「ﾋﾟｰｸ値の閾値」";
    case F::PeriodCoefA:
        return "「出力」の「保存データの精度」にある「周期(s)」";
    case F::Angle:
        return "「流速ﾃﾞｰﾀ処理」の「北から時計回りの沖方向角（゜）」";
    case F::HeightPressure:
        return "「波高ﾃﾞｰﾀ処理」の「海底からのセンサーの高さ(m)」";
    case F::HeightVelocity:
        return "「波高ﾃﾞｰﾀ処理」の「軌道流速の底面高さ(m)」";
    case F::None:
    case F::Items:
        break;
    }
    return "";
}

bool ContAna::IsNumber(const methods::NumberSetting<double>& n, Field f) {
    try {
        // Called only for its throw; the value itself is discarded.
        n.Value();
        return true;
    } catch (const core::ConversionError& e) {
        RefusedField = f;
        Error(std::string(FieldPlace(f)) + "が数値ではありません。\n" + e.what());
        return false;
    }
}

// ---------------------------------------------------------------- check

// The band, depth and height of the waves from the velocity.
bool ContAna::CheckVelocityToWave() {
    const ContAnaSettings& s = Settings;
    // A field is checked only when the run will read it, so an unchecked band limit, or a depth
    // taken from the gauge, may hold any text. Short-circuiting means only the first bad field is
    // reported.
    if ((s.CheckBoxHzMax_vel && !IsNumber(s.EditHzMax_vel, Field::HzMax)) ||
        (s.CheckBoxHzMin_vel && !IsNumber(s.EditHzMin_vel, Field::HzMin)) ||
        (!s.CheckBoxDepthFromWaveMeter && !IsNumber(s.EditDepth, Field::Depth)) ||
        !IsNumber(s.Ediths, Field::Height))
        return false;
    // Band limits become FFT bin indices: the upper cut is capped at ND/2 and the lower cut is at
    // least 1. Example: ND 1024, DTsec 0.5, 0.3 Hz gives round(153.6) = 154, and 0.04 Hz gives
    // round(20.48) = 20.
    const int half = ND / 2;
    NlowVel = s.CheckBoxHzMax_vel ? std::min(core::RoundToInteger(s.EditHzMax_vel.Value() * DTsec * ND), half)
                                  : half;
    NhighVel =
        s.CheckBoxHzMin_vel ? std::max(core::RoundToInteger(s.EditHzMin_vel.Value() * DTsec * ND), 1) : 1;
    // The order test uses the typed frequencies, not the rounded bins, and applies only when both
    // limits are on; equal limits are refused.
    if (s.CheckBoxHzMax_vel && s.CheckBoxHzMin_vel && !(s.EditHzMin_vel.Value() < s.EditHzMax_vel.Value())) {
        Error(kBadBand);
        return false;
    }
    const bool depthFromGauge = s.CheckBoxDepthFromWaveMeter;
    if (!depthFromGauge) Depth_vel = s.EditDepth.Value();
    hs_vel = s.Ediths.Value();
    // The !(x > 0) form also refuses NaN; when both values are bad, the depth is named.
    if ((!depthFromGauge && !(Depth_vel > 0)) || !(hs_vel > 0)) {
        const bool depth = !depthFromGauge && !(Depth_vel > 0);
        RefusedField = depth ? Field::Depth : Field::Height;
        Error(std::string(kBadDepth) + (depth ? kBadDepthField : kBadHeightField));
        return false;
    }
    // The cm/s choice gives a factor of 0.01, and m/s gives 1.
    Velfactor = s.RadioGroupUnitVel == 1 ? 0.01 : 1.0;
    return true;
}

// The wave dialog prepared for the gauge record, and the gauge item.
bool ContAna::CheckWaveGauge() {
    const ContAnaSettings& s = Settings;
    const methods::MethodSettings& m = Svc.Methods->Settings;
    // isPresUsed must be set by CheckSettings before this call.
    if (isPresUsed) {
        if (!IsNumber(s.Edith_pres, Field::HeightPressure) ||
            !IsNumber(s.Edith_velcal, Field::HeightVelocity))
            return false;
        unitwave::WaveAnalysis& w = *Svc.Wave;
        w.TakeBatchInput({s.ComboBoxWaveItem, s.EditFirstData, s.EditLastData, s.Edith_pres, s.Edith_velcal,
                          s.RadioGroupDataType});
        w.isOnlySetConditions = true;
        if (!w.SetConditions(FirstData, LastData)) {
            Error(kWaveConditions);
            return false;
        }
    }
    if (isPresToWave) {
        ich_Pressure = s.ComboBoxWaveItem;
        // Trend removal on the gauge item during pretreatment is refused; the message points to
        // the wave-data page instead.
        if (PretreatedItem.IsChecked(ich_Pressure) && m.Filter.RemoveTrend) {
            Error(kTrendOfGauge);
            return false;
        }
    }
    return true;
}

bool ContAna::CheckSettings() {
    const core::SDFdata& d = *Svc.Sdf;
    ContAnaSettings& s = Settings;
    methods::MethodSettings& m = Svc.Methods->Settings;
    const bool anyPretreat = PretreatedItem.Any();

    // The question names the file it would replace.
    if (core::FileExists(s.EditFileName) &&
        !Ask(core::OverwriteQuestion(kOverwrite, s.EditFileName), core::MsgType::Warning))
        return false;
    if (s.RadioGroupFileForm == ffCSV && !Ask(kCsvNoMemo, core::MsgType::Confirmation)) return false;
    if (anyPretreat && s.CheckBoxTreatMissingData && m.Method == methods::smDigitalFilter) {
        Error(kFilterMissing);
        return false;
    }
    // ValueOr(0) turns an empty or non-numeric field into -1, which fails the range test. Typed
    // 1..1024 with NS 2048 gives FirstData 0, LastData 1023, ND 1024, so at least two samples are
    // needed.
    FirstData = s.EditFirstData.ValueOr(0) - 1;
    LastData = s.EditLastData.ValueOr(0) - 1;
    if (!(0 <= FirstData && FirstData < LastData && LastData < d.NS)) {
        Error(kBadRange);
        return false;
    }
    // Bursts are 0-based, and a range of a single burst is allowed.
    if (s.ScrollBar1 > s.ScrollBar2 || s.ScrollBar1 < 0 || s.ScrollBar2 >= d.BurstsInFile()) {
        Error(kBadBurstRange);
        return false;
    }
    ND = LastData - FirstData + 1;
    DTsec = SamplingSeconds();
    // This is the offset of the analysis range in seconds; it is added later to the times of the
    // maxima.
    STsec = FirstData * DTsec;
    if (anyPretreat) {
        if (!IsNumber(s.EditMaxComplemented, Field::MaxComplemented)) return false;
        const double pct = s.EditMaxComplemented.Value();
        // Refuses 100 and NaN; a setting of 5 becomes a ratio of 0.05.
        if (!(pct < 100.0)) {
            Error(kMaxComplemented);
            return false;
        }
        ComplementRatio = pct / 100.0;
        // Prepared for the length that is smoothed: a filter set up for the
        // analysis range would cut the wrong band of a whole burst.
        Svc.Smoothing->SetSmoothingParameters(s.RadioGroupPretreatmentRange == 0 ? d.NS : ND);
    }
    // Wave results from velocity or from the gauge always need the filter bins, even without a
    // filtering pretreatment.
    isFilter = anyPretreat && m.Method == methods::smDigitalFilter && (m.Filter.LowPass || m.Filter.HighPass);
    isVelToWave = CheckListBoxVelToWave.Any();
    if (isVelToWave) isFilter = true;
    isPresToWave = s.CheckBoxPressureWaveDirection || CheckListBoxPresToWave.Any();
    if (isPresToWave) {
        isFilter = true;
        WaveItemChanged();
    }
    // The transforms serve every length, so no length needs a question.
    if (isFilter && !Svc.Methods->SetFilterRange(static_cast<float>(DTsec), ND, Nhigh, Nlow)) {
        Error(kFilterSetting);
        return false;
    }
    ich_Vnorth = s.ComboBoxVnorth;
    ich_Veast = s.ComboBoxVeast;
    ich_Vup = s.ComboBoxVup;
    // Clamping keeps DimVel within 1..3 even for an out-of-range radio index.
    DimVel = std::clamp(s.RadioGroupDim, 0, 2) + 1;
    isVelocity = CheckListBoxVelocity.Any();
    isMainFluctVel = CheckListBoxMainFluctVel.Any();
    isSpecDirectVel = CheckListBoxSpecDirectVel.Any();
    isPeakCal = CheckListBoxPeakVel.Any();
    // Any checked velocity-derived list means the velocity is read too.
    isVelocity = isVelocity || isMainFluctVel || isSpecDirectVel || isPeakCal;
    isVelPeriod = CheckListBoxVelocity.AnyIn(6, 8);
    if (isVelToWave) {
        isVelocity = true;
        if (!CheckVelocityToWave()) return false;
    }
    // The gauge depth needs the gauge record only when velocity-to-wave is on. CheckWaveGauge
    // reads isPresUsed, so it must be set first.
    const bool depthFromGauge = isVelToWave && s.CheckBoxDepthFromWaveMeter;
    isPresUsed = depthFromGauge || isPresToWave || s.CheckBoxPressureWaveDirection;
    if (!CheckWaveGauge()) return false;
    // AnyIn clips, so 99 reaches the end of each list.
    isZeroCross = CheckListBoxMainFluctVel.AnyIn(7, 99) || CheckListBoxSpecDirectVel.AnyIn(5, 99);
    if (isSpecDirectVel &&
        (!IsNumber(s.EditSpecAng1, Field::SpecAng1) || !IsNumber(s.EditSpecAng2, Field::SpecAng2)))
        return false;
    if (isPeakCal && !IsNumber(s.EditPeakthreshold, Field::PeakThreshold)) return false;
    if (!IsNumber(s.EditPeriodCoefA, Field::PeriodCoefA) || !IsNumber(s.EditAngle, Field::Angle))
        return false;
    if (isSpecDirectVel) {
        SpecAng1 = s.EditSpecAng1.Value() / 180.0 * kPi;
        SpecAng2 = s.EditSpecAng2.Value() / 180.0 * kPi;
    }
    if (isPeakCal) PeakThreshold = s.EditPeakthreshold.Value();
    PeriodCoefA = static_cast<float>(s.EditPeriodCoefA.Value());
    // Bearings become radians within (-π, π]. Example: 270° gives -π/2 offshore and an onshore
    // angle of 0.
    Ang_offshore = s.EditAngle.Value() / 180.0 * kPi;
    if (Ang_offshore > kPi) Ang_offshore -= 2 * kPi;
    Ang_onshore = -Ang_offshore - kPi / 2;
    if (Ang_onshore > kPi) Ang_onshore -= 2 * kPi;
    if (Ang_onshore < -kPi) Ang_onshore += 2 * kPi;
    const int ncal = NumberOfCalItems();
    // One row of ND samples per calculated item, every sample starting as ErrCode, which the
    // statistics skip as missing.
    dcal.assign(U(ncal), std::vector<int16_t>(U(ND), core::ErrCode));
    return true;
}

} // namespace contana
