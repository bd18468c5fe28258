/*
 * Registers the merging window with the module context and adds a File menu command whose action
 * calls the window's Initial. The plugged lambda captures the window by reference, so it relies on
 * the window added by AddWindow staying alive.
 */
#include "editor/main/CombineSDF/CombineSDFCommands.h"

#include "editor/main/CombineSDF/CombineSDFCommandIds.h"
#include "editor/main/CombineSDF/TFrmCombineSDF.h"
#include "editor/main/EditorContext.h"

namespace combinesdf {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmCombineSDF",
                            std::make_unique<TFrmCombineSDF>(app.FrmSDFdata, app.Prompter(),
                                                             app.ToolDialogs(), app.Help, app.MainWidget()));
    // Only the output dialog's filters: the merging dialog opens its own files.
    quillon::TEditorCommand& c =
        app.Commands.Add(quillon::MenuCommand({quillon::kMenuFile}, quillon::place::FileSeries + 1,
                                              cmd::MergeChannels, "時系列ファイルの併合(&M)"));
    c.SaveFilter = "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd";
    app.Commands.Plug(cmd::MergeChannels, [&f](quillon::TCommandContext&) { f.Initial(); });
}

} // namespace combinesdf
