#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/main/Channels.h"
#include "analysis/numerics/FftPlans.h"
#include "analysis/numerics/FourierFilter.h"
#include "analysis/numerics/MatrixSolver.h"
#include "analysis/numerics/Spectrum.h"
#include "analysis/numerics/Statistics.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"
#include "core/workbook/Workbook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace contana {

namespace {

constexpr double kMissing = core::MissingValue;
constexpr double kPi = std::numbers::pi;

bool Missing(double x) {
    return !(x < core::MissingValueLimit) || !std::isfinite(x);
}

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// The shortest general text of a 32-bit float that reads back to it.
std::string FloatText(float x) {
    for (int digits = 7; digits < 9; ++digits) {
        const std::string t = core::FormatGeneral(x, digits);
        long double back = 0;
        if (core::TryStrToFloat(t, back) && static_cast<float>(back) == x) return t;
    }
    return core::FormatGeneral(x, 9);
}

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
const char* const kNothingSelected = "計算項目が選択されていません。\n「記録項目」，「流速ﾃﾞｰﾀ処理」"
                                     "または「波高ﾃﾞｰﾀ処理」のページで計算する項目を選んで下さい。";
const char* const kTooManyItems = "計算項目が多すぎます。\n出力項目を";
const char* const kTooManyBursts = "エクセルファイルに保存できるバースト数を超えています。\n解析対象期間を";
const char* const kBadDepth = "水深と海底からの高さは正の値にして下さい。";
const char* const kBadDepthField =
    "\n「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「水深(m)」が正の値ではありません。";
const char* const kBadHeightField =
    "\n「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「海底からの高さ(m)」が正の値ではありません。";
const char* const kBadBand = "低域遮断周波数は高域遮断周波数より小さくして下さい。";
const char* const kPartialSave = "途中までの計算結果を保存しますか。";
const char* const kDryBursts = "バーストは計算できませんでした。\n平均水深（水圧の補正後）がゼロ以下のため，"
                               "波浪の結果は欠測値にしました。";
const char* const kShowSaved = "保存した結果をみますか。";
const char* const kExcelSaved = "Excelファイルに変換しました。\nファイルを見ますか。";

} // namespace

// ---------------------------------------------------------------- captions

const std::array<const char*, 9> kItemRowCaptions = {
    "    最大値",       "　　最小値",     "　　標準偏差",     "    平均波全振幅", "    平均波周期",
    "    有義波全振幅", "    有義波周期", "    最大波全振幅", "    最大波周期"};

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

const std::array<const char*, 4> kPeakCaptions = {"平均 Vp_mean", "ｒｍｓ Vp_rms", "1/3最大平均　Vp_1/3",
                                                  "1/10最大平均　Vp_1/10"};

const std::array<const char*, 5> kVelToWaveCaptions = {"２乗平均平方根波高 Hrms_vel", "有義波高 Hm0_vel",
                                                       "rms底面流速 Ubrms_vel", "rms底面流速軌道振幅 Ubm_vel",
                                                       "底面有義軌道流速 Ubs_vel"};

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

template <std::size_t N> std::vector<std::string> Rows(const std::array<const char*, N>& a) {
    return std::vector<std::string>(a.begin(), a.end());
}

} // namespace

// ---------------------------------------------------------------- CheckList

void CheckList::Reset(const std::vector<std::string>& items) {
    Items = items;
    Checked.assign(items.size(), 0);
    Enabled.assign(items.size(), 1);
}

bool CheckList::IsChecked(int i) const {
    return i >= 0 && i < Count() && Checked[U(i)];
}

void CheckList::Check(int i, bool on) {
    if (i >= 0 && i < Count()) Checked[U(i)] = on ? 1 : 0;
}

void CheckList::Disable(int i) {
    if (i < 0 || i >= Count()) return;
    Checked[U(i)] = 0;
    Enabled[U(i)] = 0;
}

void CheckList::Enable(int i) {
    if (i >= 0 && i < Count()) Enabled[U(i)] = 1;
}

bool CheckList::Any() const {
    return std::any_of(Checked.begin(), Checked.end(), [](char c) { return c != 0; });
}

bool CheckList::AnyIn(int first, int last) const {
    for (int i = std::max(first, 0); i <= last && i < Count(); ++i)
        if (Checked[U(i)]) return true;
    return false;
}

void CheckList::CheckAll() {
    for (std::size_t i = 0; i < Checked.size(); ++i)
        if (Enabled[i]) Checked[i] = 1;
}

void CheckList::ClearAll() {
    std::fill(Checked.begin(), Checked.end(), 0);
}

std::string CutBytes(const std::string& utf8, std::size_t maxBytes) {
    const std::string cp = core::Utf8ToCp932(utf8);
    return core::Cp932ToUtf8(core::CutCp932(cp, maxBytes));
}

// ---------------------------------------------------------------- ContAna

ContAna::ContAna(Services services, numerics::TWaveProcessing& itemProcess,
                 numerics::TWaveProcessing& velProcess)
    : Svc(std::move(services)), WaveItemProcess(itemProcess), WaveVelProcess(velProcess) {
    CheckListBoxVelocity.Reset(Rows(kVelocityCaptions));
    CheckListBoxMainFluctVel.Reset(Rows(kMainFluctCaptions));
    CheckListBoxSpecDirectVel.Reset(Rows(kSpecDirectCaptions));
    CheckListBoxPeakVel.Reset(Rows(kPeakCaptions));
    CheckListBoxVelToWave.Reset(Rows(kVelToWaveCaptions));
    CheckListBoxPresToWave.Reset(Rows(kPresToWaveCaptions));
    SetVelocityDimension();
}

ContAna::~ContAna() = default;

int ContAna::NumberOfCalItems() const {
    return Svc.CalItems ? Svc.CalItems->NumberOfCalItems() : 0;
}

std::string ContAna::ItemUnit(int item) const {
    const core::SDFdata& d = *Svc.Sdf;
    if (item < d.Nch) return d.ChScale[U(item)];
    return Svc.CalItems->Item(item - d.Nch).Scale;
}

float ContAna::ItemA(int item) const {
    const core::SDFdata& d = *Svc.Sdf;
    if (item < d.Nch) return d.A[U(item)];
    return static_cast<float>(Svc.CalItems->Item(item - d.Nch).A);
}

float ContAna::ItemB(int item) const {
    const core::SDFdata& d = *Svc.Sdf;
    if (item < d.Nch) return d.B[U(item)];
    return static_cast<float>(Svc.CalItems->Item(item - d.Nch).B);
}

int16_t ContAna::RawAt(int item, int j) const {
    const core::SDFdata& d = *Svc.Sdf;
    if (item < d.Nch) return d.DataInt[U(item)][U(FirstData + j)];
    return dcal[U(item - d.Nch)][U(j)];
}

core::TDateTime ContAna::BurstStart(int k) const {
    const core::SDFdata& d = *Svc.Sdf;
    const long double days =
        d.BurstInterUnit < core::TimeUnitTable.size() ? core::TimeUnitTable[d.BurstInterUnit].days : 0.0L;
    return static_cast<core::TDateTime>(static_cast<long double>(d.StartTime) +
                                        static_cast<long double>(k) * d.BurstInterval * days);
}

std::string ContAna::BurstStartText(int k) const {
    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss", BurstStart(k));
}

void ContAna::Initialize() {
    const core::SDFdata& d = *Svc.Sdf;
    const int ncal = NumberOfCalItems();
    NumberOfChannels = d.Nch + ncal;
    ItemNames.clear();
    for (int i = 0; i < d.Nch; ++i)
        ItemNames.push_back(d.ChItem[U(i)]);
    for (int k = 0; k < ncal; ++k)
        ItemNames.push_back(Svc.CalItems->Item(k).Title);
    PretreatedItem.Reset(ItemNames);

    WaveItemNames.assign(ItemNames.begin(), ItemNames.begin() + d.Nch);
    int pressure = -1;
    for (int i = 0; i < d.Nch; ++i)
        if (WaveItemNames[U(i)] == "Pressure") pressure = i;
    Settings.ComboBoxWaveItem = std::max(pressure, 0);
    WaveItemChanged();
    if (pressure >= 0) Settings.CheckBoxDepthFromWaveMeter = true;
    Nch2 = d.Nch2;

    // Rows that already hold an item's captions keep their marks, so loading
    // a file of the same layout keeps the user's choices.
    const int rows = NumberOfChannels * kItemRows + Nch2;
    CheckList& L = CheckListBoxItem;
    if (L.Count() != rows) L.Reset(std::vector<std::string>(U(rows), " "));
    int cursor = 0;
    for (int i = 0; i < NumberOfChannels; ++i, cursor += kItemRows) {
        const std::string first = ItemNames[U(i)] + "の平均(mean)";
        if (L.Items[U(cursor)] == first) continue;
        L.Items[U(cursor)] = first;
        L.Checked[U(cursor)] = 0;
        L.Enabled[U(cursor)] = 1;
        for (int r = 1; r < kItemRows; ++r) {
            L.Items[U(cursor + r)] = kItemRowCaptions[U(r - 1)];
            L.Checked[U(cursor + r)] = 0;
            L.Enabled[U(cursor + r)] = 1;
        }
    }
    for (int i = 0; i < Nch2; ++i, ++cursor) {
        const std::string& name = d.ChItem[U(d.Nch + i)];
        if (L.Items[U(cursor)] == name) continue;
        L.Items[U(cursor)] = name;
        L.Checked[U(cursor)] = 0;
        L.Enabled[U(cursor)] = 1;
    }

    // Velocity components by name. "Vel_x" is proposed as the north
    // component: such items are instrument axes, and the proposal is shown
    // in the dialog for the user to change.
    ich_Vnorth = ich_Veast = ich_Vup = -1;
    int kinds = 0;
    for (int i = 0; i < NumberOfChannels; ++i) {
        const std::string& n = ItemNames[U(i)];
        auto has = [&n](const char* s) { return n.find(s) != std::string::npos; };
        if (has("Vnorth") || has("Vel_x")) {
            if (ich_Vnorth < 0) ++kinds;
            ich_Vnorth = i;
        } else if (has("Veast") || has("Vel_y")) {
            if (ich_Veast < 0) ++kinds;
            ich_Veast = i;
        } else if (has("Vup") || has("Vel_z")) {
            if (ich_Vup < 0) ++kinds;
            ich_Vup = i;
        }
    }
    ich_Vnorth = std::max(ich_Vnorth, 0);
    ich_Veast = std::max(ich_Veast, 0);
    ich_Vup = std::max(ich_Vup, 0);
    if (ich_Vnorth != ich_Veast) {
        VelocityTabVisible = true;
        Settings.RadioGroupDim = std::max(kinds - 1, 0);
    } else {
        Settings.RadioGroupDim = 0;
    }
    Settings.ComboBoxVeast = ich_Veast;
    Settings.ComboBoxVnorth = ich_Vnorth;
    Settings.ComboBoxVup = ich_Vup;
    SetVelocityDimension();
    VeastChanged();
    SetDefaultParameters();

    // Default band of the filter: from twice the sampling interval up to the
    // longest power-of-two span of a burst.
    DTsec = d.SampInterUnit < core::TimeUnitTable.size()
                ? static_cast<double>(d.DT * core::TimeUnitTable[d.SampInterUnit].factor)
                : 0.0;
    const int k = d.NS > 0 ? static_cast<int>(std::trunc(std::log2(static_cast<double>(d.NS)))) : 0;
    Tlow = static_cast<float>(2.0 * DTsec);
    Thigh = static_cast<float>(std::ldexp(static_cast<double>(Tlow), k));
    if (Svc.Methods) {
        // The periods as the method dialog shows them.
        Svc.Methods->Settings.Filter.LowPassPeriod = methods::RealSetting::FromText(FloatText(Tlow));
        Svc.Methods->Settings.Filter.HighPassPeriod = methods::RealSetting::FromText(FloatText(Thigh));
    }
}

std::string ContAna::DefaultName(int form) const {
    switch (form) {
    case ffCSV:
        return DefaultCSVfilename;
    case ffExcel:
        return DefaultExcelfilename;
    default:
        return DefaultSDFfilename;
    }
}

void ContAna::SetDefaultParameters() {
    const core::SDFdata& d = *Svc.Sdf;
    // ".SDF" is looked for in the file's name only: a folder named "x.sdf.d"
    // must not cut the path. Without it the names go to the input's folder.
    const std::string dir = core::ExtractFileDir(d.SDFfile);
    const std::string name = core::ExtractFileName(d.SDFfile);
    const std::size_t at = core::UpperCase(name).find(".SDF");
    std::string prefix = dir.empty() ? std::string() : dir + "/";
    if (at != std::string::npos) prefix += name.substr(0, at);
    DefaultSDFfilename = prefix + "-sts.sdf";
    DefaultCSVfilename = prefix + "-sts.csv";
    DefaultExcelfilename = prefix + "-sts.xlsx";
    FileFormChanged();
    Settings.ScrollBar1 = 0;
    // Work over every burst stops at the whole bursts the file holds.
    Settings.ScrollBar2 = std::max(d.BurstsInFile() - 1, 0);
    Settings.Memo1 = d.Comment;
    Settings.EditFirstData = 1;
    Settings.EditLastData = d.NS;
}

void ContAna::FileFormChanged() {
    Settings.EditFileName = DefaultName(Settings.RadioGroupFileForm);
}

void ContAna::VeastChanged() {
    ich_Veast = Settings.ComboBoxVeast;
    if (ich_Veast < 0 || ich_Veast >= NumberOfChannels) return;
    Settings.RadioGroupUnitVel = ItemUnit(ich_Veast).find("cm/s") != std::string::npos ? 1 : 0;
}

void ContAna::WaveItemChanged() {
    if (Svc.Wave) Svc.Wave->Settings.ComboBoxInputItem = Settings.ComboBoxWaveItem;
}

void ContAna::SetVelocityDimension() {
    DimVel = std::clamp(Settings.RadioGroupDim, 0, 2) + 1;
    CheckList& V = CheckListBoxVelocity;
    if (DimVel == 1) {
        Settings.EditSpecAng1 = 0;
        for (int r = 9; r <= 12; ++r)
            V.Disable(r);
        CheckListBoxMainFluctVel.ClearAll();
        CheckListBoxSpecDirectVel.ClearAll();
        CheckListBoxMainFluctVel.PageEnabled = CheckListBoxSpecDirectVel.PageEnabled = false;
        Settings.CheckBoxPressureWaveDirection = false;
        return;
    }
    V.Enable(9);
    V.Enable(10);
    CheckListBoxMainFluctVel.PageEnabled = CheckListBoxSpecDirectVel.PageEnabled = true;
    for (int r = 0; r < CheckListBoxMainFluctVel.Count(); ++r)
        CheckListBoxMainFluctVel.Enable(r);
    for (int r = 0; r < CheckListBoxSpecDirectVel.Count(); ++r)
        CheckListBoxSpecDirectVel.Enable(r);
    if (DimVel == 2) {
        V.Disable(11);
        V.Disable(12);
        CheckListBoxMainFluctVel.Disable(1);
    } else {
        V.Enable(11);
        V.Enable(12);
    }
}

VelocityView ContAna::ViewOfVelocity() const {
    VelocityView v;
    if (DimVel == 1) {
        v.LabelVeast = "流速項目：";
        return v;
    }
    v.LabelVeast = "X(東方)成分：";
    v.NorthVisible = true;
    v.UpVisible = v.EditSpecAng2Visible = DimVel == 3;
    v.EditSpecAng1Enabled = true;
    v.PressureWaveDirectionVisible = true;
    v.EditAngleVisible = !Settings.CheckBoxPressureWaveDirection;
    return v;
}

// ---------------------------------------------------------------- messages

bool ContAna::Ask(const std::string& text, core::MsgType type) {
    return Svc.Prompter->MessageDlg(text, type, core::Buttons::YesNo) == core::mrYes;
}

namespace {
// Where each number field of the dialog stands, as a message names it.
const char* FieldPlace(ContAna::Field f) {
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
} // namespace

bool ContAna::IsNumber(const methods::NumberSetting<double>& n, Field f) {
    try {
        n.Value();
        return true;
    } catch (const core::ConversionError& e) {
        RefusedField = f;
        Error(std::string(FieldPlace(f)) + "が数値ではありません。\n" + e.what());
        return false;
    }
}

void ContAna::Error(const std::string& text) {
    Svc.Prompter->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

void ContAna::ShowState(const std::string& text) {
    if (Svc.Progress) Svc.Progress->Reset(text);
}

// ---------------------------------------------------------------- check

bool ContAna::CheckSettings() {
    const core::SDFdata& d = *Svc.Sdf;
    ContAnaSettings& s = Settings;
    methods::MethodSettings& m = Svc.Methods->Settings;
    const bool anyPretreat = PretreatedItem.Any();

    if (core::FileExists(s.EditFileName) && !Ask(kOverwrite, core::MsgType::Warning)) return false;
    if (s.RadioGroupFileForm == ffCSV && !Ask(kCsvNoMemo, core::MsgType::Confirmation)) return false;
    if (anyPretreat && s.CheckBoxTreatMissingData && m.Method == methods::smDigitalFilter) {
        Error(kFilterMissing);
        return false;
    }
    FirstData = s.EditFirstData.ValueOr(0) - 1;
    LastData = s.EditLastData.ValueOr(0) - 1;
    if (!(0 <= FirstData && FirstData < LastData && LastData < d.NS)) {
        Error(kBadRange);
        return false;
    }
    if (s.ScrollBar1 > s.ScrollBar2 || s.ScrollBar1 < 0 || s.ScrollBar2 >= d.BurstsInFile()) {
        Error(kBadBurstRange);
        return false;
    }
    ND = LastData - FirstData + 1;
    DTsec = d.SampInterUnit < core::TimeUnitTable.size()
                ? static_cast<double>(d.DT * core::TimeUnitTable[d.SampInterUnit].factor)
                : 0.0;
    STsec = FirstData * DTsec;
    if (anyPretreat) {
        if (!IsNumber(s.EditMaxComplemented, Field::MaxComplemented)) return false;
        const double pct = s.EditMaxComplemented.Value();
        if (!(pct < 100.0)) {
            Error(kMaxComplemented);
            return false;
        }
        ComplementRatio = pct / 100.0;
        // Prepared for the length that is smoothed: a filter set up for the
        // analysis range would cut the wrong band of a whole burst.
        Svc.Smoothing->SetSmoothingParameters(s.RadioGroupPretreatmentRange == 0 ? d.NS : ND);
    }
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
    DimVel = std::clamp(s.RadioGroupDim, 0, 2) + 1;
    isVelocity = CheckListBoxVelocity.Any();
    isMainFluctVel = CheckListBoxMainFluctVel.Any();
    isSpecDirectVel = CheckListBoxSpecDirectVel.Any();
    isPeakCal = CheckListBoxPeakVel.Any();
    isVelocity = isVelocity || isMainFluctVel || isSpecDirectVel || isPeakCal;
    isVelPeriod = CheckListBoxVelocity.AnyIn(6, 8);
    bool depthFromGauge = false;
    if (isVelToWave) {
        isVelocity = true;
        if ((s.CheckBoxHzMax_vel && !IsNumber(s.EditHzMax_vel, Field::HzMax)) ||
            (s.CheckBoxHzMin_vel && !IsNumber(s.EditHzMin_vel, Field::HzMin)) ||
            (!s.CheckBoxDepthFromWaveMeter && !IsNumber(s.EditDepth, Field::Depth)) ||
            !IsNumber(s.Ediths, Field::Height))
            return false;
        const int half = ND / 2;
        NlowVel = s.CheckBoxHzMax_vel
                      ? std::min(core::RoundToInteger(s.EditHzMax_vel.Value() * DTsec * ND), half)
                      : half;
        NhighVel =
            s.CheckBoxHzMin_vel ? std::max(core::RoundToInteger(s.EditHzMin_vel.Value() * DTsec * ND), 1) : 1;
        if (s.CheckBoxHzMax_vel && s.CheckBoxHzMin_vel &&
            !(s.EditHzMin_vel.Value() < s.EditHzMax_vel.Value())) {
            Error(kBadBand);
            return false;
        }
        depthFromGauge = s.CheckBoxDepthFromWaveMeter;
        if (!depthFromGauge) Depth_vel = s.EditDepth.Value();
        hs_vel = s.Ediths.Value();
        if ((!depthFromGauge && !(Depth_vel > 0)) || !(hs_vel > 0)) {
            const bool depth = !depthFromGauge && !(Depth_vel > 0);
            RefusedField = depth ? Field::Depth : Field::Height;
            Error(std::string(kBadDepth) + (depth ? kBadDepthField : kBadHeightField));
            return false;
        }
        Velfactor = s.RadioGroupUnitVel == 1 ? 0.01 : 1.0;
    }
    isPresUsed = depthFromGauge || isPresToWave || s.CheckBoxPressureWaveDirection;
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
        if (PretreatedItem.IsChecked(ich_Pressure) && m.Filter.RemoveTrend) {
            Error(kTrendOfGauge);
            return false;
        }
    }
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
    Ang_offshore = s.EditAngle.Value() / 180.0 * kPi;
    if (Ang_offshore > kPi) Ang_offshore -= 2 * kPi;
    Ang_onshore = -Ang_offshore - kPi / 2;
    if (Ang_onshore > kPi) Ang_onshore -= 2 * kPi;
    if (Ang_onshore < -kPi) Ang_onshore += 2 * kPi;
    const int ncal = NumberOfCalItems();
    dcal.assign(U(ncal), std::vector<int16_t>(U(ND), core::ErrCode));
    return true;
}

// ---------------------------------------------------------------- run

namespace {

// A file cut short, told with the one message that says what was saved of
// it: its whole bursts were the ones processed. Empty for a whole file.
std::string CutNote(const core::SDFdata& input) {
    const int held = input.BurstsInFile();
    if (held >= input.Iteration) return {};
    return core::CutShortText(input.SDFfile, input.Iteration, held) + "\nファイルにある" +
           std::to_string(held) + "バーストのうち、指定の範囲を処理しました。\n";
}

} // namespace

RunResult ContAna::Run(const ContAnaSettings& settings, core::SDFdata& input, core::ProgressSink& progress) {
    Settings = settings;
    Svc.Sdf = &input;
    Svc.Progress = &progress;
    RunResult r;
    RefusedField = Field::None;
    if (!CheckSettings()) return r;
    isIgnoredErrors = false;
    r.Output = Settings.EditFileName;
    r.Ran = true;
    r.Ok = ProcessBursts();
    dcal.clear();
    // One message says what was saved, a cut source with it (a workbook's
    // in its question).
    const std::string cut = CutNote(input);
    if (r.Ok && Settings.RadioGroupFileForm == ffSDF)
        r.ShowResult =
            Svc.Prompter->MessageDlg(cut + core::SourceOutputText(Saved) + "\n" + kShowSaved,
                                     core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes;
    else if (r.Ok && Settings.RadioGroupFileForm == ffCSV)
        Svc.Prompter->MessageDlg(cut + core::SourceOutputText(Saved),
                                 cut.empty() ? core::MsgType::Information : core::MsgType::Warning,
                                 core::Buttons::Ok);
    return r;
}

bool ContAna::ProcessBursts() {
    core::SDFdata& d = *Svc.Sdf;

    std::vector<OutputItem> items = BuildOutputItems();
    NItem = static_cast<int>(items.size());
    if (NItem == 0) {
        RefusedField = Field::Items;
        Error(kNothingSelected);
        return false;
    }
    const int first = Settings.ScrollBar1, last = Settings.ScrollBar2;
    const int bursts = last - first + 1;
    const int limit = Settings.RadioGroupFileForm == ffExcel ? kMaxItems : core::kMaxSampleChannels;
    if (NItem > limit) {
        Error(std::string(kTooManyItems) + std::to_string(limit) + "個以下にして下さい。");
        return false;
    }
    if (Settings.RadioGroupFileForm == ffExcel && bursts > kMaxWorkbookRows) {
        Error(std::string(kTooManyBursts) + std::to_string(kMaxWorkbookRows) + "個以下にして下さい。");
        return false;
    }
    // The table is allocated once for the whole range.
    dstat.assign(U(bursts) * U(NItem), static_cast<float>(kMissing));
    std::size_t index = 0;
    BlockCount = 0;
    DryBursts = 0;
    core::ProgressSink* progress = Svc.Progress;
    ShowState("計算中....");
    bool ok = true;
    auto cancelled = [progress] { return progress && progress->IsCancelled(); };
    for (int k = first; k <= last; ++k) {
        const std::string time = BurstStartText(k);
        if (progress) {
            progress->SetComment(std::to_string(k - first + 1) + "/" + std::to_string(bursts) + " " + time);
            progress->BarPosition(static_cast<int>(100LL * (k - first) / bursts));
        }
        bool loaded = false;
        try {
            loaded = d.isFileKind == core::flkdTSD ? d.LoadTSDData(k) : d.LoadSDFData(k);
        } catch (const core::Error&) {
            loaded = false;
        }
        if (!loaded) {
            Error(time + "でデータの読込みエラーが発生しました。");
            ok = false;
            break;
        }
        if (cancelled()) break;
        try {
            if (NumberOfCalItems() > 0 && !ComputeCalculatedItems())
                throw core::Error("calculated items declined");
            PretreatItems();
            AnalyseBurst(index);
            ++BlockCount;
        } catch (const std::exception&) {
            const std::size_t end = U(BlockCount + 1) * U(NItem);
            while (index < end)
                dstat[index++] = static_cast<float>(kMissing);
            ++BlockCount;
            if (!isIgnoredErrors) {
                const int a = Svc.Prompter->MessageDlg(
                    time + "で計算エラーが発生しました。" + "\n" + "計算を中止しますか。" + "\n" +
                        "無視を選択すると、以降のエラーを無視して計算を継続します。",
                    core::MsgType::Error, core::Buttons::YesNoIgnore);
                if (a == core::mrIgnore) isIgnoredErrors = true;
                if (a == core::mrYes) break;
            }
        }
        if (cancelled()) break;
    }
    if (DryBursts > 0)
        Svc.Prompter->MessageDlg(std::to_string(DryBursts) + kDryBursts, core::MsgType::Warning,
                                 core::Buttons::Ok);
    if (ok && BlockCount < bursts && !Ask(kPartialSave, core::MsgType::Confirmation)) ok = false;
    if (ok) {
        ok = SaveStatisticsFile(items);
        if (ok) ShowState("終了");
    }
    if (progress) progress->Hide();
    dstat.clear();
    dstat.shrink_to_fit();
    return ok;
}

bool ContAna::ComputeCalculatedItems() {
    const int ncal = NumberOfCalItems();
    for (int i = 0; i < ncal; ++i) {
        const velmora::TCalItem it = Svc.CalItems->Item(i);
        std::vector<int16_t>& row = dcal[U(i)];
        for (int j = 0; j < ND; ++j) {
            const double x = Svc.CalItems->CalItemValue(i, FirstData + j);
            if (Missing(x)) {
                row[U(j)] = core::ErrCode;
                continue;
            }
            try {
                row[U(j)] = core::ToRawSample(x, static_cast<float>(it.A), static_cast<float>(it.B));
            } catch (const core::Error&) {
                if (!isIgnoredErrors) {
                    const int a = Svc.Prompter->MessageDlg(
                        "計算項目" + it.Title + "の計算で範囲外のデータが発生しました。" + "\n" +
                            "計算項目の係数A,Bの値を修正する必要があります。" + "\n" + "このまま続けますか。",
                        core::MsgType::Error, core::Buttons::YesNo);
                    if (a != core::mrYes) return false;
                    isIgnoredErrors = true;
                }
                row[U(j)] = core::ErrCode;
            }
        }
    }
    return true;
}

void ContAna::PretreatItems() {
    core::SDFdata& d = *Svc.Sdf;
    const bool whole = Settings.RadioGroupPretreatmentRange == 0;
    const int L = whole ? d.NS : ND;
    const int i0 = whole ? 0 : FirstData;
    for (int ich = 0; ich < NumberOfChannels && ich < PretreatedItem.Count(); ++ich) {
        if (!PretreatedItem.IsChecked(ich)) continue;
        work_.assign(U(L), kMissing);
        int valid = 0;
        const bool channel = ich < d.Nch;
        for (int s = 0; s < L; ++s) {
            double x;
            if (channel)
                x = core::PhysicalValue(d.DataInt[U(ich)][U(i0 + s)], d.A[U(ich)], d.B[U(ich)]);
            else
                x = Svc.CalItems->CalItemValue(ich - d.Nch, i0 + s);
            work_[U(s)] = x;
            if (!Missing(x)) ++valid;
        }
        const int gaps = L - valid;
        // A series without gaps is always taken, whatever the limit; an
        // interpolation that finds nothing to fill keeps the samples.
        bool ok = gaps == 0 || ComplementRatio > static_cast<double>(gaps) / L;
        if (ok) {
            ok = Svc.Smoothing->ExecSmoothing(L, work_);
            if (!ok && Svc.Smoothing->LastFailure == smoothing::Failure::NothingToFill) ok = true;
        }
        const float a = ItemA(ich), b = ItemB(ich);
        for (int j = 0; j < ND; ++j) {
            int16_t& raw = channel ? d.DataInt[U(ich)][U(FirstData + j)] : dcal[U(ich - d.Nch)][U(j)];
            if (!ok) {
                raw = core::ErrCode;
                continue;
            }
            if (Settings.CheckBoxTreatMissingData && raw != core::ErrCode) continue;
            const double x = work_[U(whole ? FirstData + j : j)];
            try {
                raw = core::ToRawSampleOrMissing(x, a, b);
            } catch (const core::Error&) {
                raw = core::ErrCode;
            }
        }
    }
}

// ---------------------------------------------------------------- per burst

void ContAna::Put(std::size_t& index, double value) {
    if (index >= dstat.size()) throw core::RangeError("Range check error: statistics table");
    // Values beyond the 32-bit float range are no results either.
    dstat[index++] = !(std::fabs(value) < core::MissingValueLimit) ? static_cast<float>(kMissing)
                                                                   : static_cast<float>(value);
}

std::array<float, kItemRows> ContAna::ComputeItemStatistics(int item) {
    std::array<float, kItemRows> r;
    r.fill(static_cast<float>(kMissing));
    const float a = ItemA(item), b = ItemB(item);
    work_.assign(U(ND), kMissing);
    long n = 0;
    double sum = 0, sq = 0, mn = kMissing, mx = -kMissing;
    for (int j = 0; j < ND; ++j) {
        const int16_t raw = RawAt(item, j);
        if (raw == core::ErrCode) continue;
        const double x = static_cast<double>(static_cast<long double>(raw) * a + static_cast<long double>(b));
        work_[U(j)] = x;
        ++n;
        sum += x;
        sq += x * x;
        mn = std::min(mn, x);
        mx = std::max(mx, x);
    }
    double mean = kMissing;
    if (n > 0) {
        mean = sum / static_cast<double>(n);
        r[0] = static_cast<float>(mean);
        r[1] = static_cast<float>(mx);
        r[2] = static_cast<float>(mn);
    }
    if (n >= 2) {
        const double v = (sq - static_cast<double>(n) * mean * mean) / static_cast<double>(n - 1);
        r[3] = static_cast<float>(v > 0 ? std::sqrt(v) : 0.0);
    }
    if (CheckListBoxItem.AnyIn(item * kItemRows + 4, item * kItemRows + 9)) {
        numerics::TWaveProcessing method = WaveItemProcess;
        if (!method.SetZeroLevel) method.ZeroLevel = mean;
        numerics::PeakStat& e = *Svc.Engine;
        std::int32_t NW = 0;
        numerics::TWaveStat ws{};
        double Hrms = 0, st = 0;
        e.PrepZeroCross(ND);
        e.ZeroCross(work_, 0, ND - 1, DTsec, DTsec, method, NW, ws, Hrms, st);
        e.CeaseZeroCross();
        auto f = [](double x) { return Missing(x) ? static_cast<float>(kMissing) : static_cast<float>(x); };
        r[4] = f(ws[numerics::wcMean].pp);
        r[5] = f(ws[numerics::wcMean].T);
        r[6] = f(ws[numerics::wcThird].pp);
        r[7] = f(ws[numerics::wcThird].T);
        r[8] = f(ws[numerics::wcMax].pp);
        r[9] = f(ws[numerics::wcMax].T);
    }
    return r;
}

void ContAna::AnalyseBurst(std::size_t& index) {
    const core::SDFdata& d = *Svc.Sdf;
    for (int i = 0; i < NumberOfChannels; ++i) {
        const int row0 = i * kItemRows;
        if (!CheckListBoxItem.AnyIn(row0, row0 + kItemRows - 1)) continue;
        const std::array<float, kItemRows> st = ComputeItemStatistics(i);
        for (int r = 0; r < kItemRows; ++r)
            if (CheckListBoxItem.IsChecked(row0 + r)) Put(index, st[U(r)]);
    }
    for (int i = 0; i < Nch2; ++i) {
        if (!CheckListBoxItem.IsChecked(NumberOfChannels * kItemRows + i)) continue;
        const std::size_t c = U(d.Nch + i);
        Put(index, core::PhysicalValue(d.DataInt2[U(i)], d.A[c], d.B[c]));
    }
    std::vector<double> x;
    bool failed = false;
    double MWL = 0;
    if (isPresUsed) {
        x.assign(U(ND), 0.0);
        // A record with a missing sample does not load: its results are
        // missing rather than computed from a padded record.
        failed = !Svc.Wave->LoadData(x, MWL);
        // No water above the sensor: a setting or the record is wrong, which
        // the run says once at its end (a gap is expected and is not told).
        const bool dry = failed
                             ? Svc.Wave->LastLoadFailure == unitwave::WaveAnalysis::LoadFailure::MeanPressure
                             : !(MWL + Svc.Wave->h_pres > 0);
        if (dry) ++DryBursts;
    }
    if (isVelocity) AnalyseVelocity(index, x, failed, MWL);
    if (isPresToWave) AnalyseWaveGauge(index, x, failed, MWL);
}

void ContAna::AnalyseWaveGauge(std::size_t& index, std::span<const double> x, bool failed, double MWL) {
    // The gauge may serve only the direction of the velocity.
    if (!CheckListBoxPresToWave.Any()) return;
    unitwave::WaveAnalysis& w = *Svc.Wave;
    double dmean = 0;
    if (!failed) {
        dmean = MWL + w.h_pres;
        if (!(dmean > 0)) failed = true;
    }
    const CheckList& L = CheckListBoxPresToWave;
    if (failed) {
        for (int r = 0; r < L.Count(); ++r)
            if (L.IsChecked(r)) Put(index, kMissing);
        return;
    }
    std::vector<double> dd(U(ND)), uu(U(ND));
    unitwave::WaveStats s;
    w.AnaWaveMotion(MWL, dmean, x, dd, uu, s);
    const std::array<double, 30> v = {dmean,
                                      s.Hrms,
                                      s.Hs,
                                      s.Tav,
                                      s.Tz,
                                      s.Te,
                                      s.Tp,
                                      unitwave::WaveCount(s),
                                      s.Hmean,
                                      s.Tmean,
                                      s.H3,
                                      s.T3,
                                      s.H10,
                                      s.T10,
                                      s.Hmax,
                                      s.Tmax,
                                      s.Ubrms,
                                      s.Ubm,
                                      s.Us,
                                      s.Upp3,
                                      s.Upp3_c,
                                      s.Uppmax,
                                      s.Uppmax_c,
                                      s.Vmax,
                                      s.Vmin,
                                      s.Tu_max,
                                      s.Tu_pp_max,
                                      s.Tu_zp_max,
                                      Missing(s.st_Hmax) ? kMissing : s.st_Hmax + STsec,
                                      Missing(s.st_Umax) ? kMissing : s.st_Umax + STsec};
    for (int r = 0; r < L.Count(); ++r)
        if (L.IsChecked(r)) Put(index, v[U(r)]);
}

namespace {

// The wave values of one zero-crossing analysis in the order of the
// principal-axis and given-direction rows that follow the wave count.
std::array<double, 15> WaveRows(std::int32_t NW, const numerics::TWaveStat& ws) {
    using namespace numerics;
    auto prod = [](double T, double a, double b) {
        return Missing(T) || Missing(a) || Missing(b) ? kMissing : T * (a - b);
    };
    const TWaveProperty& mx = ws[wcMax];
    return {static_cast<double>(std::max(NW, 0)),
            ws[wcMean].pp,
            ws[wcMean].zp,
            ws[wcMean].T,
            ws[wcThird].pp,
            ws[wcThird].zp,
            ws[wcThird].T,
            ws[wcTenth].pp,
            ws[wcTenth].zp,
            ws[wcTenth].T,
            mx.pp,
            mx.zp,
            mx.T,
            prod(mx.T, mx.rTmax, mx.rTmin),
            prod(mx.T, mx.rTmax, mx.rTz)};
}

// The wave rows of a zero-crossing analysis of d[0..nd) about `level`,
// unless the method sets its own zero level.
std::array<double, 15> ZeroCrossRows(numerics::PeakStat& engine, std::span<const double> d, int nd,
                                     double DTsec, numerics::TWaveProcessing method, double level) {
    if (!method.SetZeroLevel) method.ZeroLevel = level;
    std::int32_t NW = 0;
    numerics::TWaveStat ws{};
    double Hrms = 0, t0 = 0;
    engine.PrepZeroCross(nd);
    engine.ZeroCross(d, 0, nd - 1, DTsec, DTsec, method, NW, ws, Hrms, t0);
    engine.CeaseZeroCross();
    return WaveRows(NW, ws);
}

struct Moments {
    double mean = 0, skew = kMissing, kurt = kMissing, sumD2 = 0;
};

Moments MomentsOf(std::span<const double> z, int n) {
    Moments m;
    double s = 0;
    for (int j = 0; j < n; ++j)
        s += z[U(j)];
    m.mean = s / n;
    double s2 = 0, s3 = 0, s4 = 0;
    for (int j = 0; j < n; ++j) {
        const double d = z[U(j)] - m.mean;
        s2 += d * d;
        s3 += d * d * d;
        s4 += d * d * d * d;
    }
    m.sumD2 = s2;
    if (n > 1 && s2 > 0) {
        const double sd = std::sqrt(s2 / (n - 1));
        m.skew = (s3 / n) / (sd * sd * sd);
        m.kurt = (s4 / n) / (sd * sd * sd * sd) - 3.0;
    }
    return m;
}

} // namespace

void ContAna::AnalyseVelocity(std::size_t& index, std::span<const double> x, bool failed, double MWL) {
    const int nd = ND;
    const std::array<const CheckList*, 5> lists = {&CheckListBoxVelocity, &CheckListBoxMainFluctVel,
                                                   &CheckListBoxSpecDirectVel, &CheckListBoxPeakVel,
                                                   &CheckListBoxVelToWave};
    auto writeMissing = [&](const CheckList& L) {
        for (int r = 0; r < L.Count(); ++r)
            if (L.IsChecked(r)) Put(index, kMissing);
    };
    auto write = [&](const CheckList& L, std::span<const double> v) {
        for (int r = 0; r < L.Count(); ++r)
            if (L.IsChecked(r)) Put(index, v[U(r)]);
    };

    // 1. components; one missing sample makes the burst's velocity missing
    u_.assign(U(nd), 0.0);
    v_.assign(U(nd), 0.0);
    w_.assign(U(nd), 0.0);
    auto load = [&](int item, std::vector<double>& out) {
        const float a = ItemA(item), b = ItemB(item);
        for (int j = 0; j < nd; ++j) {
            const int16_t raw = RawAt(item, j);
            if (raw == core::ErrCode) return false;
            out[U(j)] = static_cast<double>(static_cast<long double>(raw) * a + static_cast<long double>(b));
        }
        return true;
    };
    bool complete = load(ich_Veast, u_);
    if (complete && DimVel >= 2) complete = load(ich_Vnorth, v_);
    if (complete && DimVel == 3) complete = load(ich_Vup, w_);
    if (!complete) {
        for (const CheckList* L : lists)
            writeMissing(*L);
        return;
    }

    // 2. current
    double su = 0, sv = 0, sw = 0, sV2 = 0, sV = 0, Vmax = 0;
    for (int j = 0; j < nd; ++j) {
        const double a = u_[U(j)], b = v_[U(j)], c = w_[U(j)];
        su += a;
        sv += b;
        sw += c;
        const double v2 = a * a + b * b + c * c;
        sV2 += v2;
        const double V = std::sqrt(v2);
        sV += V;
        Vmax = std::max(Vmax, V);
    }
    const double Vrms = std::sqrt(sV2 / nd), Vabs = sV / nd;
    const double mu = su / nd, mv = sv / nd, mw = sw / nd;

    // 3. one spectrum of the components serves the periods and the waves
    const int half = nd / 2;
    if (isVelPeriod || isVelToWave) {
        S_.assign(U(half + 1), 0.0);
        std::shared_ptr<const numerics::FftPlanSet> plans = numerics::FftPlansFor(nd);
        numerics::ComplexArray X(U(half + 1));
        auto addPower = [&](const std::vector<double>& series) {
            plans->RealForward(series.data(), X.data());
            for (int j = 0; j <= half; ++j)
                S_[U(j)] += X[U(j)].Re * X[U(j)].Re + X[U(j)].Im * X[U(j)].Im;
        };
        addPower(u_);
        if (DimVel >= 2) addPower(v_);
        if (DimVel == 3) addPower(w_);
    }

    // 4. fluctuations
    double suu = 0, svv = 0, sww = 0, suv = 0, suw = 0, svw = 0, Umax = 0;
    for (int j = 0; j < nd; ++j) {
        const double a = u_[U(j)] - mu, b = DimVel >= 2 ? v_[U(j)] - mv : 0.0,
                     c = DimVel == 3 ? w_[U(j)] - mw : 0.0;
        suu += a * a;
        svv += b * b;
        sww += c * c;
        suv += a * b;
        suw += a * c;
        svw += b * c;
        Umax = std::max(Umax, std::sqrt(a * a + b * b + c * c));
    }
    const double sumSq = suu + svv + sww;
    const double Urms = sumSq > 0 ? std::sqrt(sumSq / nd) : 0.0;

    // 5. spectral periods
    double Tr = kMissing, Tz = kMissing, Tp = kMissing;
    const CheckList& VL = CheckListBoxVelocity;
    if (VL.IsChecked(6) || VL.IsChecked(7)) {
        double m0 = 0, m1 = 0, m2 = 0;
        for (int j = 1; j <= half; ++j) {
            const double T = nd * DTsec / j;
            m0 += S_[U(j)];
            m1 += S_[U(j)] / T;
            m2 += S_[U(j)] / (T * T);
        }
        if (m1 > 0) Tr = m0 / m1;
        if (m2 > 0) Tz = std::sqrt(m0 / m2);
    }
    // 6. the peak period from a smoothed copy: the wave rows use the raw
    // spectrum whether or not the peak period is chosen
    if (VL.IsChecked(8)) {
        S2_ = S_;
        if (half >= 5) numerics::SmoothingSpec(numerics::TSmoothingSpec::ssRect, 5, half, S2_);
        double best = 0;
        int jb = -1;
        for (int j = 3; j <= half - 2; ++j)
            if (S2_[U(j)] > best) {
                best = S2_[U(j)];
                jb = j;
            }
        if (jb > 0) Tp = nd * DTsec / jb;
    }

    // 7. principal axis and its direction
    double Ang_p = 0, theta_p = 0, phi_p = 0;
    bool angMissing = false;
    z_.assign(U(nd), 0.0);
    if (DimVel == 1) {
        for (int j = 0; j < nd; ++j)
            z_[U(j)] = u_[U(j)] - mu;
    } else {
        const int n = DimVel;
        numerics::TMatrix C(n, n), V;
        C(0, 0) = suu / nd;
        C(1, 1) = svv / nd;
        C(0, 1) = C(1, 0) = suv / nd;
        if (n == 3) {
            C(2, 2) = sww / nd;
            C(0, 2) = C(2, 0) = suw / nd;
            C(1, 2) = C(2, 1) = svw / nd;
        }
        if (!numerics::JacobiEigen(n, C, V)) {
            angMissing = true;
        } else {
            int kb = 0;
            for (int k = 1; k < n; ++k)
                if (C(k, k) > C(kb, kb)) kb = k;
            const double e = V(0, kb), nn = V(1, kb), zz = n == 3 ? V(2, kb) : 0.0;
            Ang_p = std::atan2(-e, -nn);
            if (n == 3) phi_p = std::acos(std::clamp(zz, -1.0, 1.0));
            for (int j = 0; j < nd; ++j) {
                double s = (u_[U(j)] - mu) * e + (v_[U(j)] - mv) * nn;
                if (n == 3) s += (w_[U(j)] - mw) * zz;
                z_[U(j)] = s;
            }
            if (Settings.CheckBoxPressureWaveDirection) {
                if (failed) {
                    angMissing = true;
                } else {
                    eta_.assign(U(nd), 0.0);
                    for (int j = 0; j < nd; ++j)
                        eta_[U(j)] = x[U(j)] - MWL;
                    numerics::BandPassFilter(eta_, nd, Svc.Wave->NhighPres, Svc.Wave->NlowPres);
                    double K = 0;
                    for (int j = 0; j < nd; ++j)
                        K += z_[U(j)] * eta_[U(j)];
                    if (K > 0) {
                        theta_p = std::atan2(nn, e);
                    } else {
                        for (double& q : z_)
                            q = -q;
                        theta_p = std::atan2(-nn, -e);
                        if (n == 3) {
                            phi_p += kPi;
                            if (phi_p > 2 * kPi) phi_p -= 2 * kPi;
                        }
                    }
                    Ang_p = 1.5 * kPi - theta_p;
                    if (Ang_p > kPi) Ang_p -= 2 * kPi;
                }
            } else {
                if (std::cos(Ang_onshore) * e + std::sin(Ang_onshore) * nn < 0) {
                    Ang_p -= kPi;
                    if (Ang_p < -kPi) Ang_p += 2 * kPi;
                    for (double& q : z_)
                        q = -q;
                }
                theta_p = -kPi / 2 - Ang_p;
            }
        }
    }

    // 8. basic rows
    const double deg = 180.0 / kPi;
    const std::array<double, 13> basic = {
        Vabs,     Vrms,     Urms,    2 * Urms, Vmax, Umax, Tr, Tz, Tp, angMissing ? kMissing : Ang_p * deg,
        suv / nd, suw / nd, svw / nd};
    write(VL, basic);

    // 9. principal-axis series
    if (angMissing) {
        writeMissing(CheckListBoxMainFluctVel);
    } else if (isMainFluctVel) {
        const Moments mo = MomentsOf(z_, nd);
        const double Urms_p = std::sqrt(mo.sumD2 / nd);
        double r_erg = kMissing, gamma = kMissing;
        if (Urms > 0 && Urms_p > 0) {
            r_erg = Urms_p * Urms_p / (Urms * Urms);
            gamma = std::sqrt(std::max(0.0, Urms * Urms - Urms_p * Urms_p)) / Urms_p;
        }
        std::array<double, 15> wr;
        wr.fill(kMissing);
        if (isZeroCross) wr = ZeroCrossRows(*Svc.Engine, z_, nd, DTsec, WaveVelProcess, mo.mean);
        std::array<double, 22> v{};
        v[0] = theta_p * deg;
        v[1] = DimVel == 3 ? phi_p * deg : kMissing;
        v[2] = r_erg;
        v[3] = gamma;
        v[4] = Urms_p;
        v[5] = mo.skew;
        v[6] = mo.kurt;
        for (std::size_t k = 0; k < wr.size(); ++k)
            v[7 + k] = wr[k];
        write(CheckListBoxMainFluctVel, v);
    }

    // 10. given direction
    if (isSpecDirectVel) {
        const double ct = std::cos(SpecAng1), st = std::sin(SpecAng1);
        const double sp = std::sin(SpecAng2), cp = std::cos(SpecAng2);
        for (int j = 0; j < nd; ++j) {
            const double a = u_[U(j)], b = v_[U(j)], c = w_[U(j)];
            z_[U(j)] = DimVel == 1   ? a * ct
                       : DimVel == 2 ? a * ct + b * st
                                     : a * sp * ct + b * sp * st + c * cp;
        }
        double s1 = 0, s2 = 0;
        for (int j = 0; j < nd; ++j) {
            s1 += z_[U(j)];
            s2 += z_[U(j)] * z_[U(j)];
        }
        const Moments mo = MomentsOf(z_, nd);
        const double mean = s1 / nd;
        std::array<double, 15> wr;
        wr.fill(kMissing);
        if (isZeroCross) wr = ZeroCrossRows(*Svc.Engine, z_, nd, DTsec, Svc.Wave->WaveVelMethod, mean);
        std::array<double, 20> v{};
        v[0] = mean;
        v[1] = std::sqrt(s2 / nd);
        v[2] = std::sqrt(std::max(0.0, s2 / nd - mean * mean));
        v[3] = mo.skew;
        v[4] = mo.kurt;
        for (std::size_t k = 0; k < wr.size(); ++k)
            v[5 + k] = wr[k];
        write(CheckListBoxSpecDirectVel, v);
    }

    // 11. peaks of the speed
    if (isPeakCal) {
        for (int j = 0; j < nd; ++j) {
            const double a = u_[U(j)], b = v_[U(j)], c = w_[U(j)];
            z_[U(j)] = DimVel == 1 ? std::fabs(a) : std::sqrt(a * a + b * b + c * c);
        }
        const numerics::ThresholdPeaks p = numerics::PeakStatistics(z_, 0, nd - 1, PeakThreshold);
        const std::array<double, 4> v = {p.Pmean, p.Prms, p.Ps, p.P10};
        write(CheckListBoxPeakVel, v);
    }

    // 12. wave height and bottom velocity by linear theory
    if (isVelToWave) {
        std::array<double, 5> v;
        v.fill(kMissing);
        double depth = Depth_vel;
        bool usable = true;
        if (Settings.CheckBoxDepthFromWaveMeter) {
            depth = MWL + Svc.Wave->h_pres;
            usable = !failed;
        }
        if (usable && depth > 0 && hs_vel > 0) {
            double Se = 0, Sb = 0;
            try {
                for (int j = std::max(NhighVel, 1); j <= std::min(NlowVel, half); ++j) {
                    const double T = nd * DTsec / j;
                    const double k = Svc.Wave->WaveNumber(T, depth);
                    const double sigma = 2 * kPi / T;
                    const double ch = std::cosh(k * hs_vel);
                    const double G = sigma * ch / std::sinh(k * depth);
                    Se += S_[U(j)] / (G * G);
                    Sb += S_[U(j)] / (ch * ch);
                }
            } catch (const core::RangeError&) {
                usable = false;
            }
            if (usable && std::isfinite(Se) && std::isfinite(Sb)) {
                const double se = std::sqrt(2 * Se) * Velfactor / nd, sb = std::sqrt(2 * Sb) / nd;
                v = {2 * std::sqrt(2.0) * se, 4 * se, sb, std::sqrt(2.0) * sb, 2 * sb};
            }
        }
        write(CheckListBoxVelToWave, v);
    }
}

// ---------------------------------------------------------------- outputs

std::vector<OutputItem> ContAna::BuildOutputItems() const {
    const core::SDFdata& d = *Svc.Sdf;
    std::vector<OutputItem> items;
    auto add = [&items](const std::string& name, const std::string& unit, double a, double b) {
        items.push_back(
            {CutBytes(name, 16), CutBytes(unit, 8), static_cast<float>(a), static_cast<float>(b)});
    };
    const std::string periodUnit = "s";
    const double pa = PeriodCoefA;
    for (int i = 0; i < NumberOfChannels; ++i) {
        const std::string& item = ItemNames[U(i)];
        const std::string unit = ItemUnit(i);
        const double a = ItemA(i), b = ItemB(i);
        static const std::array<const char*, kItemRows> prefix = {
            "Mean ",    "Max ",      "Min ",   "SD ",         "Amp_mean of ",
            "Tmean of", "Amp_s of ", "Ts of ", "Amp_max of ", "Tmax of "};
        for (int r = 0; r < kItemRows; ++r) {
            if (!CheckListBoxItem.IsChecked(i * kItemRows + r)) continue;
            const bool period = r == 5 || r == 7 || r == 9;
            if (period)
                add(prefix[U(r)] + item, periodUnit, pa, 0);
            else
                add(prefix[U(r)] + item, unit, a, b);
        }
    }
    for (int i = 0; i < Nch2; ++i) {
        if (!CheckListBoxItem.IsChecked(NumberOfChannels * kItemRows + i)) continue;
        const std::size_t c = U(d.Nch + i);
        add(d.ChItem[c], d.ChScale[c], d.A[c], d.B[c]);
    }
    if (isVelocity) {
        const bool valid = ich_Veast >= 0 && ich_Veast < NumberOfChannels;
        const std::string vu = valid ? ItemUnit(ich_Veast) : std::string();
        const double va = valid ? ItemA(ich_Veast) : 1.0;
        const std::string blank(8, ' ');
        static const std::array<const char*, 13> basic = {"Vabs", "Vrms",   "Urms",   "Us",     "Vmax",
                                                          "Umax", "Tr_vel", "Tz_vel", "Tp_vel", "Ang_p",
                                                          "<uv>", "<uw>",   "<vw>"};
        for (int r = 0; r < 13; ++r) {
            if (!CheckListBoxVelocity.IsChecked(r)) continue;
            if (r <= 5)
                add(basic[U(r)], vu, va, 0);
            else if (r <= 8)
                add(basic[U(r)], periodUnit, pa, 0);
            else if (r == 9)
                add(basic[U(r)], "deg", 0.1, 0);
            else
                add(basic[U(r)], vu == "m/s" ? "m^2/s^2" : "cm^2/s^2", va * va, 0);
        }
        static const std::array<const char*, 22> mf = {
            "θ_p",      "φ_p",      "r_erg_p",     "γ_p",        "Urms_p",    "Uskew_p",
            "Ukurt_p",  "Nwu_p",    "Upp_mean_p",  "Uc_mean_p",  "Tu_mean_p", "Upp_1/3_p",
            "Uc1/3_p",  "T1/3_p",   "Upp_1/10_p",  "Uc1/10_p",   "T1/10_p",   "Upp_max_p",
            "Uc_max_p", "Tu_max_p", "Tu_pp_max_p", "Tu_zp_max_p"};
        for (int r = 0; r < 22; ++r) {
            if (!CheckListBoxMainFluctVel.IsChecked(r)) continue;
            switch (r) {
            case 0:
            case 1:
                add(mf[U(r)], "deg", 0.1, 0);
                break;
            case 2:
            case 3:
                add(mf[U(r)], blank, 0.0001, 0);
                break;
            case 5:
            case 6:
                add(mf[U(r)], blank, 0.001, 0);
                break;
            case 7:
                add(mf[U(r)], blank, 1.0, 0);
                break;
            case 10:
            case 13:
            case 16:
            case 19:
            case 20:
            case 21:
                add(mf[U(r)], periodUnit, pa, 0);
                break;
            default:
                add(mf[U(r)], vu, va, 0);
                break;
            }
        }
        static const std::array<const char*, 20> sd = {
            "Umean",   "Vrms",    "Urms",    "Uskew",  "Ukurt",     "Nwu",      "Upp_mean",
            "Uc_mean", "Tumean",  "Upp_1/3", "Uc_1/3", "T1/3",      "Upp_1/10", "Uc1/10",
            "T1/10",   "Upp_max", "Uc_max",  "Tu_max", "Tu_pp_max", "Tu_zp_max"};
        for (int r = 0; r < 20; ++r) {
            if (!CheckListBoxSpecDirectVel.IsChecked(r)) continue;
            const bool six = r == 0 || r == 1 || r == 3 || r == 4 || r == 5;
            const std::string name = std::string(sd[U(r)]) + "(θ=" + Settings.EditSpecAng1.Text() + ")" +
                                     std::string(six ? 6 : 9, ' ');
            switch (r) {
            case 3:
            case 4:
                add(name, blank, 0.001, 0);
                break;
            case 5:
                add(name, blank, 1.0, 0);
                break;
            case 8:
            case 11:
            case 14:
            case 17:
            case 18:
            case 19:
                add(name, periodUnit, pa, 0);
                break;
            default:
                add(name, vu, va, 0);
                break;
            }
        }
        static const std::array<const char*, 4> pk = {"Vp_mean", "Vp_rms", "Vp_1/3", "Vp_1/10"};
        for (int r = 0; r < 4; ++r)
            if (CheckListBoxPeakVel.IsChecked(r)) add(pk[U(r)], vu, va, 0);
        static const std::array<const char*, 5> vw = {"Hrms_vel", "Hm0_vel", "Ubrms_vel", "Ubm_vel",
                                                      "Ubs_vel"};
        for (int r = 0; r < 5; ++r) {
            if (!CheckListBoxVelToWave.IsChecked(r)) continue;
            if (r < 2)
                add(vw[U(r)], "m", 0.001, 0);
            else
                add(vw[U(r)], vu, va, 0);
        }
    }
    if (isPresToWave) {
        const unitwave::WaveAnalysis& w = *Svc.Wave;
        static const std::array<const char*, 30> pw = {
            "dmean",     "Hrms",       "Hm0",           "Tav",           "Tz",           "Te",
            "Tp",        "Nw",         "Hmean",         "Tmean",         "H1/3",         "T1/3",
            "H1/10",     "T1/10",      "Hmax",          "Tmax",          "urms_cal",     "Um_cal",
            "Us_cal",    "Upp1/3_cal", "Upp1/3_c_cal",  "Uppmax_cal",    "Uppmax_c_cal", "Ucmax_cal",
            "Utmin_cal", "Tu_max_cal", "Tu_pp_max_cal", "Tu_zp_max_cal", "tc_Hmax",      "tc_Uppmax"};
        const int NS = d.NS;
        // The start times must cover a whole burst within the 16-bit range.
        double tcA = DTsec;
        if (static_cast<long long>(NS) * 10 < 32767)
            tcA = 0.1 * DTsec;
        else if (NS >= 32767)
            tcA = DTsec * std::ceil(static_cast<double>(NS) / 32766.0);
        for (int r = 0; r < 30; ++r) {
            if (!CheckListBoxPresToWave.IsChecked(r)) continue;
            switch (r) {
            case 0:
                add(pw[U(r)], w.etaUnit, w.CoefA_eta, w.CoefB_eta);
                break;
            case 1:
            case 2:
            case 8:
            case 10:
            case 12:
            case 14:
                add(pw[U(r)], w.etaUnit, w.CoefA_eta, 0);
                break;
            case 7:
                add(pw[U(r)], std::string(8, ' '), 1.0, 0);
                break;
            case 28:
            case 29:
                add(pw[U(r)], "s", tcA, 0);
                break;
            default:
                if (r >= 16 && r <= 24)
                    add(pw[U(r)], w.VelUnit, w.CoefA_Velpres, 0);
                else
                    add(pw[U(r)], periodUnit, pa, 0);
                break;
            }
        }
    }
    return items;
}

namespace {

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

bool ContAna::SaveStatisticsFile(std::vector<OutputItem>& items) {
    const core::SDFdata& in = *Svc.Sdf;
    const int form = Settings.RadioGroupFileForm;
    const std::string path = Settings.EditFileName;
    const std::size_t n = items.size();
    const int rows = BlockCount;
    auto at = [&](int b, std::size_t c) { return static_cast<double>(dstat[U(b) * n + c]); };

    if (form != ffExcel) {
        ShowState("範囲チェック中....");
        for (std::size_t c = 0; c < n; ++c) {
            double mn = kMissing, mx = -kMissing;
            bool any = false;
            for (int b = 0; b < rows; ++b) {
                const double v = at(b, c);
                if (Missing(v)) continue;
                any = true;
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            if (!any) continue;
            OutputItem& it = items[c];
            if (it.A != 0) {
                const double lo = (mn - it.B) / it.A, hi = (mx - it.B) / it.A;
                if (!(std::min(lo, hi) < -32768.0) && !(std::max(lo, hi) > 32767.0)) continue;
            }
            const std::string q = TrimRight(it.Name) + "のデータが整数化可能な範囲を超えました。" + "\n" +
                                  "範囲:" + core::FormatGeneral(mn, 7) + "～" + core::FormatGeneral(mx, 7) +
                                  "\n" +
                                  "係数AとBの値を自動修正し、すべてのデータを変換できるようにしますか。";
            if (!Ask(q, core::MsgType::Confirmation)) continue;
            if (mx > mn) {
                it.A = static_cast<float>((mx - mn) / 65532.0);
                it.B = static_cast<float>(mx - static_cast<double>(it.A) * 32766.0);
            } else {
                // Equal values: any scale holds them; the value becomes the offset.
                if (it.A == 0) it.A = 1;
                it.B = static_cast<float>(mx);
            }
        }
    }

    core::SDFdata out;
    out.SetPrompter(Svc.Prompter);
    out.Comment = Settings.Memo1;
    core::TDateTime start = BurstStart(Settings.ScrollBar1);
    core::TryStrToDateTime(BurstStartText(Settings.ScrollBar1), start);
    out.StartTime = start;
    out.DT = in.BurstInterval;
    out.SampInterUnit = in.BurstInterUnit;
    out.NS = rows;
    out.Nch = static_cast<int16_t>(std::min<std::size_t>(n, core::kMaxChannels));
    out.Nch2 = 0;
    out.Iteration = 1;
    out.BurstInterval = in.BurstInterval;
    out.BurstInterUnit = in.BurstInterUnit;
    for (std::size_t c = 0; c < n && c < core::kMaxChannels; ++c) {
        out.ChItem[c] = TrimRight(items[c].Name);
        out.ChScale[c] = TrimRight(items[c].Unit);
        out.A[c] = items[c].A;
        out.B[c] = items[c].B;
    }
    ShowState("保存中....");
    if (form == ffExcel) return SaveExcel(path, items);

    out.ReserveMemArea();
    int errors = 0;
    std::string lines;
    const long double step = core::TimeUnitAt(out.SampInterUnit).days * out.DT;
    for (int b = 0; b < rows; ++b)
        for (std::size_t c = 0; c < n; ++c) {
            const double v = at(b, c);
            int16_t raw = core::ErrCode;
            if (!Missing(v)) {
                try {
                    raw = core::ToRawSample(v, out.A[c], out.B[c]);
                } catch (const core::Error&) {
                    if (++errors <= 10)
                        lines += "\n" +
                                 core::FormatDateTime("yyyy/mm/dd hh:nn:ss",
                                                      static_cast<double>(start + b * step)) +
                                 ", " + out.ChItem[c] + "の値=" + core::FormatGeneral(v, 5);
                }
            }
            out.DataInt[c][U(b)] = raw;
        }
    if (errors > 0)
        Svc.Prompter->MessageDlg(
            std::to_string(errors) +
                "個のデータで整数変換エラーが発生しました。\n係数A, Bの値を修正する必要があります。" + lines,
            core::MsgType::Warning, core::Buttons::Ok);
    // Each row of the table is one burst of the range analysed.
    Saved = core::SourceReport{};
    Saved.Announced = Saved.Held = Settings.ScrollBar2 - Settings.ScrollBar1 + 1;
    Saved.WillWrite(path, rows);
    if (form == ffCSV) {
        try {
            out.SaveDataInCSVWithTime(path);
        } catch (const core::Error& e) {
            Error(e.what());
            return false;
        }
        return true; // told when the run ends
    }
    // The new file is complete before it replaces one of the same name.
    try {
        core::SaveSession save(out);
        out.BeginSave(path);
        if (!out.SaveSDFHeader(path)) {
            Error(out.HeaderWriteFailure(path));
            return false;
        }
        out.SaveFileName = path;
        if (!out.WriteSDFData(0)) {
            Error(core::WriteFailureText(path, 0));
            return false;
        }
        save.Commit();
    } catch (const core::Error& e) {
        Error(e.what());
        return false;
    }
    return true;
}

bool ContAna::SaveExcel(const std::string& path, const std::vector<OutputItem>& items) {
    const std::size_t n = items.size();
    const int rows = BlockCount;
    try {
        std::unique_ptr<workbook::WorkbookWriter> wb =
            Svc.NewWorkbook ? Svc.NewWorkbook() : workbook::NewWorkbook();
        while (wb->SheetCount() < 2)
            wb->AddSheet();
        wb->SetSheetName(1, "memo");
        wb->SetCell(1, 1, 1, workbook::CellValue::Text(Settings.Memo1));
        wb->SetColumnWidth(1, 1, 100);
        wb->AutoFitColumn(1, 1);
        wb->SetRowHeight(1, 1, 50);
        wb->AutoFitRow(1, 1);
        wb->SetSheetName(2, "data");
        wb->SetCell(2, 1, 1, workbook::CellValue::Text("Time"));
        for (std::size_t c = 0; c < n; ++c) {
            const std::string name = TrimRight(items[c].Name), unit = TrimRight(items[c].Unit);
            wb->SetCell(2, 1, static_cast<int>(c) + 2,
                        workbook::CellValue::Text(unit.empty() ? name : name + " (" + unit + ")"));
        }
        for (int b = 0; b < rows; ++b) {
            wb->SetCell(2, b + 2, 1, workbook::CellValue::Date(BurstStart(Settings.ScrollBar1 + b)));
            for (std::size_t c = 0; c < n; ++c) {
                const double v = dstat[U(b) * n + c];
                // Missing values stay empty cells.
                if (!Missing(v))
                    wb->SetCell(2, b + 2, static_cast<int>(c) + 2, workbook::CellValue::Float(v));
            }
        }
        const char* format = "yyyy/m/d hh:mm:ss";
        switch (Svc.Sdf->BurstInterUnit) {
        case 0:
        case 1:
            format = "yyyy/m/d hh:mm:ss.000";
            break;
        case 3:
        case 4:
            format = "yyyy/m/d hh:mm";
            break;
        case 5:
        case 6:
            format = "yyyy/m/d";
            break;
        case 7:
        case 8:
            format = "yyyy";
            break;
        default:
            break;
        }
        if (rows > 0) wb->SetNumberFormat(2, 2, 1, rows + 1, 1, format);
        wb->AutoFitColumns(2);
        wb->Activate(1);
        if (workbook::FileFormatFor(path) == workbook::kFormatXls && !xlsToldOnce_) {
            workbook::XlsNotice notice;
            notice.TellOnce(path, *Svc.Prompter);
            xlsToldOnce_ = true;
        }
        wb->SaveAs(path);
    } catch (const core::Error& e) {
        Error(std::string("ファイルを保存できませんでした。\n") + e.what());
        return false;
    }
    if (Svc.Prompter->MessageDlg(CutNote(*Svc.Sdf) + kExcelSaved, core::MsgType::Confirmation,
                                 core::Buttons::YesNo) == core::mrYes &&
        Svc.OpenInDesktop)
        Svc.OpenInDesktop(path);
    return true;
}

} // namespace contana
