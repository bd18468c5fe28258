#include "editor/importers/Nortek/NortekCommands.h"

#include "editor/importers/Nortek/TFrmNortek.h"
#include "editor/main/EditorContext.h"

namespace nortek {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmNortek",
                            std::make_unique<TFrmNortek>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    f.SetDeclinationSource([&app] { return app.Site().Declination(); });
    f.ShowSiteWindow = [&app, &f](bool on) { app.Site().ShowOver(&f, on); };
    f.ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };
    app.Commands.Plug(quillon::cmd::VectorV2, [&f](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) f.VectorLoadHeader(ctx.Files.front());
    });
    // Each chosen file in turn, until one is not closed with OK.
    app.Commands.Plug(quillon::cmd::VectrinoL1, [&f](quillon::TCommandContext& ctx) {
        for (const auto& file : ctx.Files) {
            if (ctx.RememberFolder) ctx.RememberFolder(file);
            if (!f.VectrinoLoadHeader(file)) break;
        }
    });
}

} // namespace nortek
