#include "editor/main/CombineSDF/CombineSDFCommands.h"

#include "editor/main/CombineSDF/TFrmCombineSDF.h"
#include "editor/main/EditorContext.h"

namespace combinesdf {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmCombineSDF",
                            std::make_unique<TFrmCombineSDF>(app.FrmSDFdata, app.Prompter(),
                                                             app.ToolDialogs(), app.Help, app.MainWidget()));
    app.Commands.Plug(quillon::cmd::CombineSDF, [&f](quillon::TCommandContext&) { f.Initial(); });
}

} // namespace combinesdf
