#pragma once
// Vector components: the component of east/north(/up) velocities along the
// principal axis of their fluctuations or along a given direction, or the
// horizontal speed. Plain C++; the dialog TFrmVtheta edits VthetaSettings
// and calls Vtheta, and the writer of files with added items calls the same
// object burst after burst without the dialog.
//
// Angles: theta counter-clockwise from east (X), phi from up (Z); radians
// here, degrees in the dialog's texts. Missing values are those at or above
// core::MissingValueLimit; a missing result is core::MissingValue.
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

namespace directvel {

enum TVectorMode { vmMainFluct = 0, vmArbAngle = 1, vmVabs = 2 };

// The settings of the computation, named after the dialog's controls that
// edit them. Angles keep the text they were typed as (the name of the added
// series shows it); a text that is no number raises core::ConversionError
// when the computation needs it.
struct VthetaSettings {
    int RadioGroupDim = 0;      // 0 "２次元", 1 "３次元"
    int RadioGroupPretreat = 0; // 0 "前処理なし", 1 "平滑化"
    TVectorMode Mode = vmMainFluct;
    methods::RealSetting EditAngleShore = 0; // offshore angle (degrees from X, counter-clockwise)
    methods::RealSetting EditAngleCal1 = 0;  // given direction from X (degrees)
    methods::RealSetting EditAngleCal2 = 90; // given direction from Z (degrees)
};

// What one run gives.
struct VthetaResult {
    bool Loaded = false; // the samples were read and pretreated
    bool Ok = false;     // Vp holds the series
    std::vector<double> Vp;
    double Theta = 0, Phi = 0; // the direction used (radians)
};

// A channel choice box: its list and selected index.
struct ChannelBox {
    std::vector<std::string> Items;
    int ItemIndex = -1;
};

// Unit vector (lx, ly, lz) of the principal axis of (Vx, Vy[, Vz]) over the
// samples where every used component is present, turned so that its
// horizontal part does not point offshore (th_onshore: onshore direction,
// radians). False when no sample is present or the eigen solver fails.
bool MainWaveDirection(int Ndim, std::span<const double> Vx, std::span<const double> Vy,
                       std::span<const double> Vz, double th_onshore, double& lx, double& ly, double& lz,
                       double& theta, double& phi);

class Vtheta {
  public:
    VthetaSettings Settings;
    ChannelBox ComboBoxVeast, ComboBoxVnorth, ComboBoxVup;
    int16_t ich_Vnorth = -1, ich_Veast = -1, ich_Vup = -1;
    uint8_t VelDim = 2;

    // Services of the main window: the samples of display channel ich of the
    // shown burst (StoreData), and the smoothing engine.
    std::function<void(int ich, std::vector<double>& dat)> StoreData;
    std::function<bool(int n)> SetSmoothingParameters;
    std::function<bool(std::span<double> d)> ExecSmoothing;
    // Set while the dialog is on screen: messages and the report appear.
    core::Prompter* Prompter = nullptr;

    // Refills the boxes from the channel names (see the rules in the .cpp).
    void Initialize(const std::vector<std::string>& channels);
    void SetParameters();
    // Samples 0..NS-1 of the chosen channels, smoothed when chosen. False
    // when a smoothing fails, or when the smoothing cannot be set up.
    bool LoadData(int NS, std::vector<double>& Vnrth, std::vector<double>& Veast, std::vector<double>& Vup);
    // Vp[0..n-1] of the chosen mode; theta, phi the direction used (left
    // alone in the magnitude mode). False when the principal axis cannot be
    // found. Angle texts that are no numbers raise core::ConversionError.
    bool Calculation(std::span<const double> Vnrth, std::span<const double> Veast,
                     std::span<const double> Vup, std::vector<double>& Vp, double& theta, double& phi);
    // One run on the NS samples of the chosen channels (StoreData) with
    // settings, which Settings becomes: the channels from the boxes, the
    // pretreatment and the series of the chosen mode. The direction of the
    // magnitude mode (and phi in two dimensions) is that of the run before.
    VthetaResult Run(const VthetaSettings& settings, int NS, core::ProgressSink& progress);
    // Item name of the added series for the chosen mode.
    std::string ResultName() const;
    int ND = 0; // samples used by the last calculation

  private:
    double theta_ = 0, phi_ = 0; // direction of the last run
};

} // namespace directvel
