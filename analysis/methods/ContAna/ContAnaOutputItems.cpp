// The output items of the checked rows: names, units and 16-bit scales.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/services/UnitWave/UnitWave.h"

#include <cmath>

namespace contana {

using detail::U;

namespace {

// Every period item takes this unit, with the period scale pa passed in by BuildOutputItems.
const char* const periodUnit = "s";

// Adds an item with its name and unit cut to the SDF file's fields.
struct Adder {
    // Items are appended to the caller's vector in call order, so the order of calls in
    // BuildOutputItems is the order of the output items.
    std::vector<OutputItem>& items;
    // Names are cut to 16 and units to 8 CP932 bytes, and both coefficients are narrowed to float.
    void operator()(const std::string& name, const std::string& unit, double a, double b) const {
        items.push_back(
            {CutBytes(name, 16), CutBytes(unit, 8), static_cast<float>(a), static_cast<float>(b)});
    }
};

// The velocity rows are scaled by the east component's unit and A (vu, va),
// the periods by pa.
void AddBasicVelocity(const Adder& add, const CheckList& CheckListBoxVelocity, const std::string& vu,
                      double va, double pa) {
    static const std::array<const char*, 13> basic = {"Vabs", "Vrms",   "Urms",   "Us",     "Vmax",
                                                      "Umax", "Tr_vel", "Tz_vel", "Tp_vel", "Ang_p",
                                                      "<uv>", "<uw>",   "<vw>"};
    // Rows 0 to 5 are velocities with the east component's unit and A, rows 6 to 8 are periods,
    // and row 9 is the direction in steps of 0.1 degree. Rows 10 to 12 are products of two
    // components, so both the unit and the scale are squared: va 0.01 gives 0.0001. Any unit other
    // than exactly "m/s", an empty one included, is written as cm^2/s^2.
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
}

void AddMainFluct(const Adder& add, const CheckList& CheckListBoxMainFluctVel, const std::string& vu,
                  double va, double pa) {
    // Eight spaces fill the unit field of quantities without a unit.
    const std::string blank(8, ' ');
    static const std::array<const char*, 22> mf = {
        "θ_p",      "φ_p",      "r_erg_p",     "γ_p",        "Urms_p",    "Uskew_p",
        "Ukurt_p",  "Nwu_p",    "Upp_mean_p",  "Uc_mean_p",  "Tu_mean_p", "Upp_1/3_p",
        "Uc1/3_p",  "T1/3_p",   "Upp_1/10_p",  "Uc1/10_p",   "T1/10_p",   "Upp_max_p",
        "Uc_max_p", "Tu_max_p", "Tu_pp_max_p", "Tu_zp_max_p"};
    for (int r = 0; r < 22; ++r) {
        if (!CheckListBoxMainFluctVel.IsChecked(r)) continue;
        // Rows 0 and 1 are angles in 0.1 degree, rows 2 and 3 take 0.0001, skewness and kurtosis
        // take 0.001, the wave count takes 1 and the period rows take pa. Every other row is a
        // velocity scaled like the east component.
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
}

// angle: the text of the direction as typed.
void AddGivenDirection(const Adder& add, const CheckList& CheckListBoxSpecDirectVel, const std::string& angle,
                       const std::string& vu, double va, double pa) {
    const std::string blank(8, ' ');
    static const std::array<const char*, 20> sd = {
        "Umean",   "Vrms",    "Urms",    "Uskew",  "Ukurt",     "Nwu",      "Upp_mean",
        "Uc_mean", "Tumean",  "Upp_1/3", "Uc_1/3", "T1/3",      "Upp_1/10", "Uc1/10",
        "T1/10",   "Upp_max", "Uc_max",  "Tu_max", "Tu_pp_max", "Tu_zp_max"};
    for (int r = 0; r < 20; ++r) {
        if (!CheckListBoxSpecDirectVel.IsChecked(r)) continue;
        // The name is the short name, then the typed direction, then spaces, and Adder cuts it at
        // 16 CP932 bytes. With angle "45", "Upp_mean(θ=45)" is 15 bytes because θ takes two, so
        // one of the nine spaces is kept. A long direction text cuts into the name itself.
        const bool six = r == 0 || r == 1 || r == 3 || r == 4 || r == 5;
        const std::string name = std::string(sd[U(r)]) + "(θ=" + angle + ")" + std::string(six ? 6 : 9, ' ');
        // Skewness and kurtosis take 0.001, the wave count 1 and the six period rows pa. The rest
        // are velocities with the east component's unit and A.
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
}

void AddPeaksAndWaves(const Adder& add, const CheckList& CheckListBoxPeakVel,
                      const CheckList& CheckListBoxVelToWave, const std::string& vu, double va) {
    static const std::array<const char*, 4> pk = {"Vp_mean", "Vp_rms", "Vp_1/3", "Vp_1/10"};
    for (int r = 0; r < 4; ++r)
        if (CheckListBoxPeakVel.IsChecked(r)) add(pk[U(r)], vu, va, 0);
    static const std::array<const char*, 5> vw = {"Hrms_vel", "Hm0_vel", "Ubrms_vel", "Ubm_vel", "Ubs_vel"};
    for (int r = 0; r < 5; ++r) {
        if (!CheckListBoxVelToWave.IsChecked(r)) continue;
        // Heights are written in metres at 0.001 whatever the velocity unit; the other rows follow
        // the east component.
        if (r < 2)
            add(vw[U(r)], "m", 0.001, 0);
        else
            add(vw[U(r)], vu, va, 0);
    }
}

// The gauge rows take the wave analysis's units and scales; the start times
// a scale that covers a burst of NS samples of DTsec.
void AddGauge(const Adder& add, const CheckList& CheckListBoxPresToWave, const unitwave::WaveAnalysis& w,
              int NS, double DTsec, double pa) {
    static const std::array<const char*, 30> pw = {
        "dmean",     "Hrms",       "Hm0",           "Tav",           "Tz",           "Te",
        "Tp",        "Nw",         "Hmean",         "Tmean",         "H1/3",         "T1/3",
        "H1/10",     "T1/10",      "Hmax",          "Tmax",          "urms_cal",     "Um_cal",
        "Us_cal",    "Upp1/3_cal", "Upp1/3_c_cal",  "Uppmax_cal",    "Uppmax_c_cal", "Ucmax_cal",
        "Utmin_cal", "Tu_max_cal", "Tu_pp_max_cal", "Tu_zp_max_cal", "tc_Hmax",      "tc_Uppmax"};
    // The start times must cover a whole burst within the 16-bit range.
    double tcA = DTsec;
    // NS is widened before multiplying so that a large burst cannot overflow int. With NS 2000,
    // 20000 fits and tcA is 0.1 DT. With NS 10000 it is DT. With NS 70000, 70000/32766 rounds up
    // to 3 and tcA is 3 DT.
    if (static_cast<long long>(NS) * 10 < 32767)
        tcA = 0.1 * DTsec;
    else if (NS >= 32767)
        tcA = DTsec * std::ceil(static_cast<double>(NS) / 32766.0);
    for (int r = 0; r < 30; ++r) {
        if (!CheckListBoxPresToWave.IsChecked(r)) continue;
        // Only the mean depth keeps eta's offset B; the heights in rows 1, 2, 8, 10, 12 and 14
        // take eta's A with no offset.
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
            // Rows 16 to 24 are the calculated velocities in the wave analysis's unit; every
            // remaining row is a period.
            if (r >= 16 && r <= 24)
                add(pw[U(r)], w.VelUnit, w.CoefA_Velpres, 0);
            else
                add(pw[U(r)], periodUnit, pa, 0);
            break;
        }
    }
}

} // namespace

// Items come out as the item statistics item by item, then the Nch2 channels, then the velocity
// groups and last the gauge items. Svc.Sdf must be set.
std::vector<OutputItem> ContAna::BuildOutputItems() const {
    const core::SDFdata& d = *Svc.Sdf;
    std::vector<OutputItem> items;
    const Adder add{items};
    const double pa = PeriodCoefA;
    for (int i = 0; i < NumberOfChannels; ++i) {
        const std::string& item = ItemNames[U(i)];
        const std::string unit = ItemUnit(i);
        const double a = ItemA(i), b = ItemB(i);
        static const std::array<const char*, kItemRows> prefix = {
            "Mean ",    "Max ",      "Min ",   "SD ",         "Amp_mean of ",
            "Tmean of", "Amp_s of ", "Ts of ", "Amp_max of ", "Tmax of "};
        for (int r = 0; r < kItemRows; ++r) {
            // The row of item i and statistic r is i * kItemRows + r, the layout LayOutItemRows
            // builds. Period rows 5, 7 and 9 take the period unit and pa; the rest take the item's
            // own unit, A and B.
            if (!CheckListBoxItem.IsChecked(i * kItemRows + r)) continue;
            const bool period = r == 5 || r == 7 || r == 9;
            if (period)
                add(prefix[U(r)] + item, periodUnit, pa, 0);
            else
                add(prefix[U(r)] + item, unit, a, b);
        }
    }
    for (int i = 0; i < Nch2; ++i) {
        // These rows follow all item rows, and their channels follow the Nch ordinary ones in the
        // file's arrays, hence d.Nch + i.
        if (!CheckListBoxItem.IsChecked(NumberOfChannels * kItemRows + i)) continue;
        const std::size_t c = U(d.Nch + i);
        add(d.ChItem[c], d.ChScale[c], d.A[c], d.B[c]);
    }
    if (isVelocity) {
        // An east component outside the items gives every velocity item an empty unit and scale 1.
        const bool valid = ich_Veast >= 0 && ich_Veast < NumberOfChannels;
        const std::string vu = valid ? ItemUnit(ich_Veast) : std::string();
        const double va = valid ? ItemA(ich_Veast) : 1.0;
        AddBasicVelocity(add, CheckListBoxVelocity, vu, va, pa);
        AddMainFluct(add, CheckListBoxMainFluctVel, vu, va, pa);
        AddGivenDirection(add, CheckListBoxSpecDirectVel, Settings.EditSpecAng1.Text(), vu, va, pa);
        AddPeaksAndWaves(add, CheckListBoxPeakVel, CheckListBoxVelToWave, vu, va);
    }
    // Svc.Wave must be set whenever isPresToWave is.
    if (isPresToWave) AddGauge(add, CheckListBoxPresToWave, *Svc.Wave, d.NS, DTsec, pa);
    return items;
}

} // namespace contana
