/*
 * Plugs the spline and filter routines into the application's smoothing service, then binds five
 * command names, each opening the smoothing menu at its own page.
 */
#include "SmoothingCommands.h"

#include "SmoothingService.h"
#include "SplineFilterJobs.h"
#include "Velmora9App.h"

namespace smoothing {

void Register(Velmora9App& app) {
    velmora::TCommandTable& t = app.Commands;
    PlugSplineAndFilters(*app.Smoothing);
    t.Plug("SmoothingCmd", [&app] { app.SmoothingMenu(prSmoothing); });
    t.Plug("TrendCmd", [&app] { app.SmoothingMenu(prTrend); });
    t.Plug("RegressionCmd", [&app] { app.SmoothingMenu(prRegression); });
    t.Plug("DifferentialCmd", [&app] { app.SmoothingMenu(prDifferential); });
    t.Plug("OutlierCmd", [&app] { app.SmoothingMenu(prOutlier); });
}

} // namespace smoothing
