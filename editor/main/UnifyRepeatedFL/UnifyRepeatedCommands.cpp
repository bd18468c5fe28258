/*
 * Registers the pairing window and its menu command. The window is built once here with the shared
 * time-series object, prompter, tool dialogs, help and main widget. The command only runs that
 * window's exec each time it is chosen.
 */
#include "editor/main/UnifyRepeatedFL/UnifyRepeatedCommands.h"

#include "editor/main/EditorContext.h"
#include "editor/main/UnifyRepeatedFL/TFrmUnifyRepeatedFL.h"
#include "editor/main/UnifyRepeatedFL/UnifyRepeatedCommandIds.h"

namespace unify {

void Register(quillon::ModuleContext& app) {
    auto& f =
        app.AddWindow("TFrmUnifyRepeatedFL",
                      std::make_unique<TFrmUnifyRepeatedFL>(app.FrmSDFdata, app.Prompter(), app.ToolDialogs(),
                                                            app.Help, app.MainWidget()));
    // The row sits one place after ToolsFiles in the Tools menu. It does nothing until Plug below
    // binds the same command id.
    app.Commands.Add(quillon::MenuCommand({quillon::kMenuTools}, quillon::place::ToolsFiles + 1,
                                          cmd::PairRepeated,
                                          "参照データの位相に基づく再計測ファイルの併合(&M)"));
    // The handler holds f by reference, so the window AddWindow keeps must outlive the command.
    app.Commands.Plug(cmd::PairRepeated, [&f](quillon::TCommandContext&) { f.exec(); });
}

} // namespace unify
