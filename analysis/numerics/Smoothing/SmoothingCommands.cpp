#include "SmoothingCommands.h"

#include "SmoothingService.h"
#include "Velmora9App.h"

namespace smoothing {

void Register(Velmora9App& app) {
    velmora::TCommandTable& t = app.Commands;
    t.Plug("SmoothingCmd", [&app] { app.SmoothingMenu(prSmoothing); });
    t.Plug("TrendCmd", [&app] { app.SmoothingMenu(prTrend); });
    t.Plug("OutlierCmd", [&app] { app.SmoothingMenu(prOutlier); });
}

} // namespace smoothing
