/*
 * Plugs the main window's own commands into the command table. The about box is created before its
 * command, since that handler keeps a reference to the window.
 */
#include "editor/main/OwnCommands.h"

#include "editor/main/CommandIds.h"
#include "editor/main/EditorContext.h"
#include "editor/main/TAboutBox.h"

#include <QWidget>

namespace quillon::own {

void Register(quillon::ModuleContext& app) {
    auto& about = app.AddWindow("TAboutBox", std::make_unique<quillon::TAboutBox>(app.MainWidget()));
    app.Commands.Plug(quillon::cmd::Exit, [&app](quillon::TCommandContext&) { app.MainWidget()->close(); });
    app.Commands.Plug(quillon::cmd::AboutBox, [&about](quillon::TCommandContext&) { about.exec(); });
    app.Commands.Plug(quillon::cmd::HelpContents,
                      [&app](quillon::TCommandContext&) { app.Help.ShowContents(); });
    // Each help row by its own id: the topic it names.
    app.Commands.PlugHelpTopics([&app](const std::string& topic) {
        // Each help row gets its own handler, which holds a copy of its topic so the handler
        // outlives this call.
        return [&app, topic](quillon::TCommandContext&) { app.Help.ShowTopic(topic); };
    });
}

} // namespace quillon::own
