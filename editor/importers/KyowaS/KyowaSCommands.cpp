#include "editor/importers/KyowaS/KyowaSCommands.h"

#include "editor/importers/KyowaS/TFrmKyowaS.h"
#include "editor/main/EditorContext.h"

namespace kyowas {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmKyowaS",
                            std::make_unique<TFrmKyowaS>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    f.SetDeclinationSource([&app] { return app.Site().Declination(); });
    f.ShowStatus = [&app](const QString& text) { app.ShowStatus(text.toStdString()); };
    app.Commands.Plug(quillon::cmd::DL2, [&f](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) f.LoadHeader(ctx.Files.front());
    });
}

} // namespace kyowas
