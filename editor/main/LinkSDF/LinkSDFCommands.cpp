/*
 * Adds the joining window to the module context and a multi-select file-menu open command for
 * SDF/TSD files. When the command runs, the chosen files go to the window's OpenLinkSDF, which
 * lists them, analyses them and shows the dialog modally.
 */
#include "editor/main/LinkSDF/LinkSDFCommands.h"

#include "editor/main/EditorContext.h"
#include "editor/main/LinkSDF/LinkSDFCommandIds.h"
#include "editor/main/LinkSDF/TFrmLinkSDF.h"

namespace linksdf {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmLinkSDF",
                            std::make_unique<TFrmLinkSDF>(app.FrmSDFdata, app.Prompter(), app.ToolDialogs(),
                                                          app.Help, app.MainWidget()));
    quillon::TEditorCommand& c = app.Commands.Add(quillon::OpenCommand(
        {quillon::kMenuFile}, quillon::place::FileSeries + 2, cmd::JoinFiles, "時系列ファイルの連結(&L)",
        "SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd", quillon::TMultiSelect::Multi,
        quillon::TRememberFolder::OpenOnly, quillon::TFolderTiming::AfterHandler));
    // Same filter and order as kOutputFilter in the window: SDF first, then TSD.
    c.SaveFilter = "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd";
    app.Commands.Plug(cmd::JoinFiles, [&f](quillon::TCommandContext& ctx) { f.OpenLinkSDF(ctx.Files); });
}

} // namespace linksdf
