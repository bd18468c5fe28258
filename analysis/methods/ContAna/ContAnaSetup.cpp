// Preparation from the loaded file: the item lists, the proposals of the
// gauge and the velocity components, the default names and ranges, the
// pages of the chosen velocity dimension.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/main/Channels.h"
#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace contana {

using detail::U;

namespace {

// The shortest general text of a 32-bit float that reads back to it.
std::string FloatText(float x) {
    // Tries 7 and then 8 significant digits and keeps the first text that parses back to the same
    // float. Nine digits, enough to bring back any float, is the last resort.
    for (int digits = 7; digits < 9; ++digits) {
        const std::string t = core::FormatGeneral(x, digits);
        long double back = 0;
        if (core::TryStrToFloat(t, back) && static_cast<float>(back) == x) return t;
    }
    return core::FormatGeneral(x, 9);
}

template <std::size_t N> std::vector<std::string> Rows(const std::array<const char*, N>& a) {
    return std::vector<std::string>(a.begin(), a.end());
}

} // namespace

// ---------------------------------------------------------------- ContAna

ContAna::ContAna(Services services, numerics::TWaveProcessing& itemProcess,
                 numerics::TWaveProcessing& velProcess)
    : Svc(std::move(services)), WaveItemProcess(itemProcess), WaveVelProcess(velProcess) {
    // The fixed lists get their captions here, while the item list waits for Initialize. The
    // dimension rules are then applied so that the rows' enabling matches the present setting.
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
    // Indices below d.Nch are file channels, and the rest are calculated items counted from zero
    // after them. With Nch 4, item 6 is calculated item 2, and CalItems must then be set; ItemA
    // and ItemB split the same way.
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

core::TDateTime ContAna::BurstStart(int k) const {
    const core::SDFdata& d = *Svc.Sdf;
    // Burst k starts k intervals after StartTime, with the interval turned into days through its
    // unit. An unknown unit index gives 0 days, so every burst then starts at StartTime.
    const long double days =
        d.BurstInterUnit < core::TimeUnitTable.size() ? core::TimeUnitTable[d.BurstInterUnit].days : 0.0L;
    return static_cast<core::TDateTime>(static_cast<long double>(d.StartTime) +
                                        static_cast<long double>(k) * d.BurstInterval * days);
}

std::string ContAna::BurstStartText(int k) const {
    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss", BurstStart(k));
}

// Rows that already hold an item's captions keep their marks, so loading a
// file of the same layout keeps the user's choices.
void ContAna::LayOutItemRows() {
    const core::SDFdata& d = *Svc.Sdf;
    // One block of kItemRows rows per item comes first, then one row per Nch2 channel: 3 items and
    // Nch2 2 give 3 * kItemRows + 2 rows.
    const int rows = NumberOfChannels * kItemRows + Nch2;
    CheckList& L = CheckListBoxItem;
    // A change of count blanks every row to a single space, which matches no caption, so every
    // block below is rewritten.
    if (L.Count() != rows) L.Reset(std::vector<std::string>(U(rows), " "));
    int cursor = 0;
    for (int i = 0; i < NumberOfChannels; ++i, cursor += kItemRows) {
        const std::string first = ItemNames[U(i)] + "の平均(mean)";
        // Only the first caption is compared, because the rest of a block are the fixed statistic
        // captions: an item of the same name keeps the marks of its whole block.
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
}

// Velocity components by name. "Vel_x" is proposed as the north component:
// such items are instrument axes, and the proposal is shown in the dialog
// for the user to change.
void ContAna::ProposeVelocityComponents() {
    // -1 means not found yet, and kinds counts the components found, up to 3. A later matching
    // item replaces an earlier one. The tests run north, east, up, so a name matching two patterns
    // goes to the first.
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
    // A component that is not found falls back to item 0.
    ich_Vnorth = std::max(ich_Vnorth, 0);
    ich_Veast = std::max(ich_Veast, 0);
    ich_Vup = std::max(ich_Vup, 0);
    // The proposed setting is kinds - 1, and DimVel is that plus one, so finding north and east
    // gives 1, two dimensions. North and east on the same item, as when neither is found, gives
    // one dimension.
    if (ich_Vnorth != ich_Veast) {
        VelocityTabVisible = true;
        Settings.RadioGroupDim = std::max(kinds - 1, 0);
    } else {
        Settings.RadioGroupDim = 0;
    }
    Settings.ComboBoxVeast = ich_Veast;
    Settings.ComboBoxVnorth = ich_Vnorth;
    Settings.ComboBoxVup = ich_Vup;
}

double ContAna::SamplingSeconds() const {
    const core::SDFdata& d = *Svc.Sdf;
    // DT is multiplied by the unit's factor; an unknown unit index gives 0.
    return d.SampInterUnit < core::TimeUnitTable.size()
               ? static_cast<double>(d.DT * core::TimeUnitTable[d.SampInterUnit].factor)
               : 0.0;
}

// Svc.Sdf must be loaded. Calculated items are appended after the file's channels, so these
// indices match ItemUnit, ItemA and ItemB.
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

    // Wave items are the file channels only, not the calculated items.
    WaveItemNames.assign(ItemNames.begin(), ItemNames.begin() + d.Nch);
    int pressure = -1;
    // The last channel named exactly "Pressure" is chosen. With none, item 0 is proposed and the
    // depth-from-wave-meter flag is left as it was.
    for (int i = 0; i < d.Nch; ++i)
        if (WaveItemNames[U(i)] == "Pressure") pressure = i;
    Settings.ComboBoxWaveItem = std::max(pressure, 0);
    WaveItemChanged();
    if (pressure >= 0) Settings.CheckBoxDepthFromWaveMeter = true;
    Nch2 = d.Nch2;

    // The order matters here. Nch2 is set before the rows are laid out, and the dimension and
    // east-unit steps read the settings the proposal has just written.
    LayOutItemRows();
    ProposeVelocityComponents();
    SetVelocityDimension();
    VeastChanged();
    SetDefaultParameters();

    // Default band of the filter: from twice the sampling interval up to the
    // longest power-of-two span of a burst.
    DTsec = SamplingSeconds();
    // k is log2 of NS rounded down: with DT 0.5 s and NS 3000, k is 11, Tlow is 1 s and Thigh is
    // 2048 s. NS 0 gives k 0 and a Thigh equal to Tlow.
    const int k = d.NS > 0 ? static_cast<int>(std::trunc(std::log2(static_cast<double>(d.NS)))) : 0;
    Tlow = static_cast<float>(2.0 * DTsec);
    Thigh = static_cast<float>(std::ldexp(static_cast<double>(Tlow), k));
    // When the method service is present, its filter periods get the shortest texts that read back
    // to these floats.
    if (Svc.Methods) {
        // The periods as the method dialog shows them.
        Svc.Methods->Settings.Filter.LowPassPeriod = methods::RealSetting::FromText(FloatText(Tlow));
        Svc.Methods->Settings.Filter.HighPassPeriod = methods::RealSetting::FromText(FloatText(Thigh));
    }
}

std::string ContAna::DefaultName(int form) const {
    // Any form other than CSV or Excel gets the SDF name.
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
    // The input's name without its extension, whichever it is (an SDF or a
    // TSD file): two inputs of one folder get names of their own. The
    // extension is looked for in the file's name only, so that a folder
    // named "x.sdf.d" does not cut the path.
    const std::string prefix = core::ChangeFileExt(d.SDFfile, "");
    // With input "run1.tsd" the three names are run1-sts.sdf, run1-sts.csv and run1-sts.xlsx.
    DefaultSDFfilename = prefix + "-sts.sdf";
    DefaultCSVfilename = prefix + "-sts.csv";
    DefaultExcelfilename = prefix + "-sts.xlsx";
    FileFormChanged();
    Settings.ScrollBar1 = 0;
    // Work over every burst stops at the whole bursts the file holds.
    Settings.ScrollBar2 = std::max(d.BurstsInFile() - 1, 0);
    Settings.Memo1 = d.Comment;
    // The data range is one-based, so 1 to NS covers the whole burst.
    Settings.EditFirstData = 1;
    Settings.EditLastData = d.NS;
}

void ContAna::FileFormChanged() {
    Settings.EditFileName = DefaultName(Settings.RadioGroupFileForm);
}

void ContAna::VeastChanged() {
    // The choice is stored even when it is out of range. The velocity unit radio changes only for
    // a valid item: 1 when its unit contains "cm/s", 0 otherwise.
    ich_Veast = Settings.ComboBoxVeast;
    if (ich_Veast < 0 || ich_Veast >= NumberOfChannels) return;
    Settings.RadioGroupUnitVel = ItemUnit(ich_Veast).find("cm/s") != std::string::npos ? 1 : 0;
}

void ContAna::WaveItemChanged() {
    if (Svc.Wave) Svc.Wave->Settings.ComboBoxInputItem = Settings.ComboBoxWaveItem;
}

void ContAna::SetVelocityDimension() {
    // The setting 0 to 2 gives DimVel 1 to 3; values outside that range are clamped first.
    DimVel = std::clamp(Settings.RadioGroupDim, 0, 2) + 1;
    CheckList& V = CheckListBoxVelocity;
    // In one dimension there are no direction or correlation rows, the direction pages are
    // disabled with their marks cleared, the angle is zero and no wave direction comes from
    // pressure.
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
    // Each page row is enabled again before the two-dimensional rule below disables row 1, so
    // going from two to three dimensions brings that row back.
    for (int r = 0; r < CheckListBoxMainFluctVel.Count(); ++r)
        CheckListBoxMainFluctVel.Enable(r);
    for (int r = 0; r < CheckListBoxSpecDirectVel.Count(); ++r)
        CheckListBoxSpecDirectVel.Enable(r);
    // In two dimensions the rows that need the Z component are disabled: the X–Z and Y–Z
    // correlations and the angle from Z.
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
    // The up component and the second angle show only in three dimensions. The angle field hides
    // when the direction comes from pressure.
    v.UpVisible = v.EditSpecAng2Visible = DimVel == 3;
    v.EditSpecAng1Enabled = true;
    v.PressureWaveDirectionVisible = true;
    v.EditAngleVisible = !Settings.CheckBoxPressureWaveDirection;
    return v;
}

// ---------------------------------------------------------------- messages

bool ContAna::Ask(const std::string& text, core::MsgType type) {
    // Returns true only for Yes; Svc.Prompter must be set.
    return Svc.Prompter->MessageDlg(text, type, core::Buttons::YesNo) == core::mrYes;
}

void ContAna::Error(const std::string& text) {
    Svc.Prompter->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

void ContAna::ShowState(const std::string& text) {
    if (Svc.Progress) Svc.Progress->Reset(text);
}

} // namespace contana
