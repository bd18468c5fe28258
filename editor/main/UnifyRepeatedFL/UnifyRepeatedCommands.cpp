#include "editor/main/UnifyRepeatedFL/UnifyRepeatedCommands.h"

#include "editor/main/EditorContext.h"
#include "editor/main/UnifyRepeatedFL/TFrmUnifyRepeatedFL.h"

namespace unify {

void Register(quillon::ModuleContext& app) {
    auto& f =
        app.AddWindow("TFrmUnifyRepeatedFL",
                      std::make_unique<TFrmUnifyRepeatedFL>(app.FrmSDFdata, app.Prompter(), app.ToolDialogs(),
                                                            app.Help, app.MainWidget()));
    app.Commands.Plug(quillon::cmd::N11, [&f](quillon::TCommandContext&) { f.exec(); });
}

} // namespace unify
