/*
 * Binds the spectrum and correlation command names in the application's command table to calls
 * that show the spectrum form's two views.
 */
#include "SpectrumCommands.h"

#include "TFrmSpectrum.h"
#include "Velmora9App.h"

namespace spectrum {

void Register(Velmora9App& app) {
    velmora::TCommandTable& t = app.Commands;
    // The lambdas hold a reference to app and read FrmSpectrum only when run, so app must outlive
    // the table entries.
    t.Plug("SpectrumCmd", [&app] { app.FrmSpectrum->ShowSpectrum(); });
    t.Plug("CorrelationCmd", [&app] { app.FrmSpectrum->ShowCorrelation(); });
}

} // namespace spectrum
