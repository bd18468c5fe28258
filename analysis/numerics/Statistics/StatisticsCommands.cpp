/*
 * Registers three statistics-window actions by name in the application's command table; each entry
 * calls a method of FrmStatistics when it runs.
 */
#include "StatisticsCommands.h"

#include "TFrmStatistics.h"
#include "Velmora9App.h"

namespace statwin {

void Register(Velmora9App& app) {
    velmora::TCommandTable& t = app.Commands;
    t.Plug("BasicStat", [&app] { app.FrmStatistics->ProcessBasicStat(); });
    t.Plug("WaveProcessCmd", [&app] { app.FrmStatistics->ProcessPeak(); });
    t.Plug("ProbabilityCmd", [&app] { app.FrmStatistics->ProcessProb(); });
}

} // namespace statwin
