#include "analysis/main/batch/MultiFileCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/batch/TFrmMultiFile.h"

namespace batch {

void Register(velmora::ModuleContext& app) {
    auto& f = app.Objects.Add(std::make_unique<TFrmMultiFile>(app, app.MainWidget()));
    app.Commands.Plug(velmora::cmd::MultiFileCmd, [&f] { f.Execute(); });
    // The item lists follow every layout the main window shows; calculated
    // items are listed after the file's channels.
    app.Events.LayoutChangedEvent.Subscribe([&app, &f](const auto&) {
        if (app.Form1->NumFile > 0) f.Initialize();
    });
    app.Events.FileShownEvent.Subscribe([&f](const velmora::FileShown& e) {
        if (e.SameLayout) f.Initialize();
    });
    app.Events.CalcItemsChangedEvent.Subscribe([&app, &f](const auto&) {
        if (app.Form1->NumFile > 0) f.Initialize();
    });
}

} // namespace batch
