#include "analysis/main/batch/MultiFileCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/batch/MultiFileCommandIds.h"
#include "analysis/main/batch/TFrmMultiFile.h"
#include "analysis/services/model/ShownSeries.h"

namespace batch {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands
        .Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 2, cmd::MultiFileCmd,
                                  "複数ファイルの連続処理(&M)", velmora::TEnablingKey::MultiFile))
        .Role = velmora::TItemRole::SeveralFiles; // switched on by the main window with several files
    app.AddWindowOnFirstUse<TFrmMultiFile>([&app] {
        auto f = std::make_unique<TFrmMultiFile>(app, app.MainWidget());
        if (!app.Shown().FileList().empty()) f->Initialize();
        return f;
    });
    app.Commands.Plug(cmd::MultiFileCmd, [&app] { app.Objects.Get<TFrmMultiFile>().Execute(); });
    // The item lists follow every layout the main window shows; calculated
    // items are listed after the file's channels.
    const auto follow = [&app] {
        if (auto* f = app.Objects.IfMade<TFrmMultiFile>()) f->Initialize();
    };
    app.Events.LayoutChangedEvent.Subscribe([&app, follow](const auto&) {
        if (!app.Shown().FileList().empty()) follow();
    });
    app.Events.FileShownEvent.Subscribe([follow](const velmora::FileShown& e) {
        if (e.SameLayout) follow();
    });
    app.Events.CalcItemsChangedEvent.Subscribe([&app, follow](const auto&) {
        if (!app.Shown().FileList().empty()) follow();
    });
}

} // namespace batch
