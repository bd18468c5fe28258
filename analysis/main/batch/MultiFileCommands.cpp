#include "MultiFileCommands.h"

#include "TForm1.h"
#include "TFrmMultiFile.h"
#include "Velmora9App.h"

namespace batch {

void Register(Velmora9App& app) {
    app.Commands.Plug("MultiFileCmd", [&app] { app.FrmMultiFile->Execute(); });
    // The item lists follow every layout the main window shows.
    app.Form1->InitializeMultiFile = [&app] { app.FrmMultiFile->Initialize(); };
    // Calculated items are listed after the file's channels.
    app.Events.CalcItemsChangedEvent.Subscribe([&app](const velmora::CalcItemsChanged&) {
        if (app.Form1->NumFile > 0) app.FrmMultiFile->Initialize();
    });
}

} // namespace batch
