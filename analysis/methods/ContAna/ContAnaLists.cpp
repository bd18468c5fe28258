// The dialog's check lists: their captions and marks.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "core/Cp932.h"

#include <algorithm>

namespace contana {

using detail::U;

// ---------------------------------------------------------------- captions

const std::array<const char*, 9> kItemRowCaptions = {
    "    最大値",       "　　最小値",     "　　標準偏差",     "    平均波全振幅", "    平均波周期",
    "    有義波全振幅", "    有義波周期", "    最大波全振幅", "    最大波周期"};

// Row order is what the other code indexes by: rows 0 to 5 are velocities, 6 to 8 periods, 9 the
// principal direction and 10 to 12 the correlations between components. SetVelocityDimension
// disables rows 9 to 12 for one dimension and rows 11 to 12 for two. AddBasicVelocity picks units
// and scales from the same row numbers.
const std::array<const char*, 13> kVelocityCaptions = {"平均絶対流速　Vabs",
                                                       "２乗平均平方根(rms)流速 Vrms",
                                                       "rms軌道流速 Urms",
                                                       "有義軌道流速 Us ",
                                                       "最大流速　Vmax",
                                                       "最大変動流速 Umax",
                                                       "波周期（一次モーメント） Tr_vel",
                                                       "波周期（二次モーメント） Tz_vel",
                                                       "波周期（スペクトルピーク） Tp_vel",
                                                       "主波向 Ang_p",
                                                       "X成分とY成分の相関 <uv>",
                                                       "X成分とZ成分の相関 <uw>",
                                                       "Y成分とZ成分の相関 <vw>"};

// The order matches the short names in AddMainFluct row by row. Row 1, the angle from the Z axis,
// is the one SetVelocityDimension disables for two-dimensional velocity.
const std::array<const char*, 22> kMainFluctCaptions = {"X軸からの偏角 θ_p",
                                                        "Z軸からの偏角 φ_p",
                                                        "エネルギー集中度 r_erg_p",
                                                        "方向分散指数 γ_p",
                                                        "標準偏差 Urms_p",
                                                        "歪度 Uskew_p",
                                                        "尖度 Ukurt_p",
                                                        "波数 Nwu_p",
                                                        "平均波流速全振幅 Upp_mean_p",
                                                        "平均波岸向流速振幅 Uc_mean_p",
                                                        "平均波周期 Tu_mean_p",
                                                        "有義波流速波全振幅 Upp_1/3_p",
                                                        "有義波波岸向流速振幅 Uc_1/3_p",
                                                        "有義波流速周期 Tu_1/3_p",
                                                        "1/10最大波流速全振幅 Upp_1/10_p",
                                                        "1/10最大波岸向流速振幅 Uc_1/10_p",
                                                        "1/10最大波流速周期 Tu_1/10_p",
                                                        "最大波流速全振幅Upp_max_p",
                                                        "最大波波岸向流速振幅Uc_max_p",
                                                        "最大波流速周期Tu_max_p",
                                                        "最大波流速ピーク・ピーク時間Tu_pp_max_p",
                                                        "最大波流速ゼロ・ピーク時間Tu_zp max_p"};

// The order matches the short names in AddGivenDirection, where each name gets the typed direction
// appended, so a row here and the item it produces share one index.
const std::array<const char*, 20> kSpecDirectCaptions = {"平均流速 Umean(θ)",
                                                         "２乗平均平方根 Vrms(θ)",
                                                         "rms軌道流速 Urms(θ)",
                                                         "軌道流速の歪度 Uskew(θ)",
                                                         "軌道流速の尖度 Ukurt(θ)",
                                                         "波数 Nwu(θ)",
                                                         "平均波流速全振幅 Upp_mean(θ)",
                                                         "平均波正方向流速振幅 Uc_mean(θ)",
                                                         "平均波流速周期 Tumean(θ)",
                                                         "有義波流速全振幅 Upp_1/3(θ)",
                                                         "有義波正方向流速振幅 Uc_1/3(θ)",
                                                         "有義波流速周期 Tu_1/3(θ)",
                                                         "1/10最大波流速全振幅 Upp_1/10(θ)",
                                                         "1/10最大波正方向流速振幅 Uc_1/10(θ)",
                                                         "1/10最大波流速周期 Tu1/10(θ)",
                                                         "最大波流速全振幅Upp_max(θ)",
                                                         "最大波正方向流速振幅Uc_max(θ)",
                                                         "最大波流速周期Tu_max(θ)",
                                                         "最大波流速ピーク・ピーク時間Tu_pp_max(θ)",
                                                         "最大波流速ゼロ・ピーク時間Tu_zp_max(θ)"};

// Each of these peak rows becomes a velocity item scaled like the east component.
const std::array<const char*, 4> kPeakCaptions = {"平均 Vp_mean", "ｒｍｓ Vp_rms", "1/3最大平均　Vp_1/3",
                                                  "1/10最大平均　Vp_1/10"};

// Rows 0 and 1 are wave heights written in metres; rows 2 to 4 are velocities in the east
// component's unit.
const std::array<const char*, 5> kVelToWaveCaptions = {"２乗平均平方根波高 Hrms_vel", "有義波高 Hm0_vel",
                                                       "rms底面流速 Ubrms_vel", "rms底面流速軌道振幅 Ubm_vel",
                                                       "底面有義軌道流速 Ubs_vel"};

// The order matches AddGauge: row 0 is the mean depth, rows 16 to 24 the calculated velocities and
// rows 28 and 29 the start times, each group with its own unit and scale there.
const std::array<const char*, 30> kPresToWaveCaptions = {"平均水深 dmean",
                                                         "ｒｍｓ波高 Hrms",
                                                         "有義波高 Hm0",
                                                         "平均周期 Tav",
                                                         "ゼロクロス波周期 Tz",
                                                         "エネルギー平均周期 Te",
                                                         "ピーク周期 Tp",
                                                         "波数 Nw",
                                                         "平均波高 Hmean",
                                                         "平均波周期 Tmean",
                                                         "有義波高 H1/3",
                                                         "有義波周期 T1/3",
                                                         "1/10最大波高 H1/10",
                                                         "1/10最大波周期 T1/10",
                                                         "最大波高 Hmax",
                                                         "最大波周期 Tmax",
                                                         "計算rms軌道流速 Urms_cal",
                                                         "計算rms軌道流速振幅 Um_cal",
                                                         "計算有義流速振幅 Us_cal",
                                                         "計算有義軌道流速全振幅 Upp1/3_cal",
                                                         "計算有義軌道流速岸方向振幅 Upp1/3_c_cal",
                                                         "計算最大軌道流速全振幅 Uppmax_cal",
                                                         "計算最大軌道流速岸方向振幅 Uppmax_c_cal",
                                                         "計算最大波動流速 Ucmax_cal",
                                                         "計算最小波動流速 Utmin_cal",
                                                         "計算最大流速波形周期 Tu_max_cal",
                                                         "計算最大流速波形ピーク・ピーク時間 Tu_pp_max_cal",
                                                         "計算最大流速波形ゼロ・ピーク時間 Tu_zp_max_cal",
                                                         "最大波開始時間 tc_Hmax",
                                                         "最大流速波形開始時間 tc_Uppmax"};

namespace {

// One string per caption, in the array's order, which is the form CheckList::Reset takes.
template <std::size_t N> std::vector<std::string> Rows(const std::array<const char*, N>& a) {
    return std::vector<std::string>(a.begin(), a.end());
}

} // namespace

// ---------------------------------------------------------------- CheckList

void CheckList::Reset(const std::vector<std::string>& items) {
    // Every row starts unchecked and enabled, and the three vectors get one length, which the
    // bounds tests below rely on.
    Items = items;
    Checked.assign(items.size(), 0);
    Enabled.assign(items.size(), 1);
}

bool CheckList::IsChecked(int i) const {
    // Any index outside the rows, negative ones included, reads as unchecked, so callers can ask
    // about rows a list lacks. The bounds are tested before the vector is indexed.
    return i >= 0 && i < Count() && Checked[U(i)];
}

void CheckList::Check(int i, bool on) {
    // Enabled is not consulted, so this can mark a disabled row; out-of-range indices are ignored.
    if (i >= 0 && i < Count()) Checked[U(i)] = on ? 1 : 0;
}

void CheckList::Disable(int i) {
    if (i < 0 || i >= Count()) return;
    // Disabling also drops the mark, so a row the user cannot reach does not stay chosen and
    // BuildOutputItems does not write it.
    Checked[U(i)] = 0;
    Enabled[U(i)] = 0;
}

void CheckList::Enable(int i) {
    // Only selectability comes back; a mark cleared by Disable stays cleared.
    if (i >= 0 && i < Count()) Enabled[U(i)] = 1;
}

bool CheckList::Any() const {
    // True when at least one row is marked, whether or not it is enabled; an empty list gives
    // false.
    return std::any_of(Checked.begin(), Checked.end(), [](char c) { return c != 0; });
}

bool CheckList::AnyIn(int first, int last) const {
    // Both ends are inclusive and clamped to the list: AnyIn(-3, 2) on a list of ten rows tests
    // rows 0, 1 and 2, and a first greater than last tests nothing.
    for (int i = std::max(first, 0); i <= last && i < Count(); ++i)
        if (Checked[U(i)]) return true;
    return false;
}

void CheckList::CheckAll() {
    // Disabled rows stay unmarked, so checking all cannot bring back rows the velocity dimension
    // has switched off.
    for (std::size_t i = 0; i < Checked.size(); ++i)
        if (Enabled[i]) Checked[i] = 1;
}

void CheckList::ClearAll() {
    // Marks go, but enabling stays as it is.
    std::fill(Checked.begin(), Checked.end(), 0);
}

std::string CutBytes(const std::string& utf8, std::size_t maxBytes) {
    // The limit counts bytes of the CP932 form, not of the UTF-8 text: a kanji that takes three
    // bytes in UTF-8 counts as two here. The text is converted, cut there and converted back.
    const std::string cp = core::Utf8ToCp932(utf8);
    return core::Cp932ToUtf8(core::CutCp932(cp, maxBytes));
}

} // namespace contana
