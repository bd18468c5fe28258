#include "editor/main/LinkSDF/LinkSDFCommands.h"

#include "editor/main/EditorContext.h"
#include "editor/main/LinkSDF/TFrmLinkSDF.h"

namespace linksdf {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmLinkSDF",
                            std::make_unique<TFrmLinkSDF>(app.FrmSDFdata, app.Prompter(), app.ToolDialogs(),
                                                          app.Help, app.MainWidget()));
    app.Commands.Plug(quillon::cmd::Link, [&f](quillon::TCommandContext& ctx) { f.OpenLinkSDF(ctx.Files); });
}

} // namespace linksdf
