/*
 * Registers the vertical-profile command in the Tool menu and a factory that builds its window on
 * first use with the shown series, header, prompter and main widget. The command then opens that
 * window through Execute.
 */
#include "analysis/methods/ShowProfile/ShowProfileCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/ShowProfile/ShowProfileCommandIds.h"
#include "analysis/methods/ShowProfile/TFrmShowProfile.h"
#include "analysis/services/model/ShownSeries.h"

namespace showprofile {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 6,
                                          cmd::ShowProfileCmd, "鉛直分布の表示(&V)"));
    // The factory captures app by reference, so the context must outlive the window.
    app.AddWindowOnFirstUse<TFrmShowProfile>([&app] {
        auto f = std::make_unique<TFrmShowProfile>(app.Shown(), app.Shown().Header(), app.Prompter,
                                                   app.MainWidget());
        // Help requests from the window go to the application's help topics.
        f->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        return f;
    });
    app.Commands.Plug(cmd::ShowProfileCmd, [&app] { app.Objects.Get<TFrmShowProfile>().Execute(); });
}

} // namespace showprofile
