#pragma once
// The method-settings dialog as other windows use it: opened on one page,
// its smoothing page switched between smoothing and derivative, single
// methods switched, its controls refreshed after the settings were changed
// in code. The settings and their services are the engine's.
#include "analysis/services/model/MethodMenu.h"

namespace methods {

class MethodPages {
  public:
    virtual ~MethodPages() = default;
    virtual MethodMenu& Engine() = 0;
    virtual MethodSettings& Settings() = 0;
    // Defaults that depend on the loaded series.
    virtual void Initial() = 0;
    virtual void ShowSmoothing() = 0;
    virtual void ShowTrend() = 0;
    virtual void ShowRegression() = 0;
    virtual void ShowOutlier() = 0;
    virtual void SetSmoothingMenu() = 0;
    virtual void SetDifferentialMenu() = 0;
    virtual void SetMethodItemEnabled(int index, bool enabled) = 0;
    virtual void SettingsToControls() = 0;
};

} // namespace methods
