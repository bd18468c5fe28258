#include "editor/main/OwnCommands.h"

#include "editor/main/CommandIds.h"
#include "editor/main/EditorContext.h"
#include "editor/main/TAboutBox.h"
#include "editor/main/TForm1.h"

namespace quillon::own {

void Register(quillon::ModuleContext& app) {
    auto& about = app.AddWindow("TAboutBox", std::make_unique<quillon::TAboutBox>(app.MainWidget()));
    app.Commands.Plug(quillon::cmd::Exit1, [&app](quillon::TCommandContext&) { app.Form1->close(); });
    app.Commands.Plug(quillon::cmd::V1, [&about](quillon::TCommandContext&) { about.exec(); });
    app.Commands.Plug(quillon::cmd::Contents1,
                      [&app](quillon::TCommandContext&) { app.Help.ShowContents(); });
    // Each help row by its own id: the topic it names.
    for (const auto& c : app.Commands.Commands())
        if (!c.HelpTopic.empty())
            app.Commands.Plug(
                c.Id, [&app, topic = c.HelpTopic](quillon::TCommandContext&) { app.Help.ShowTopic(topic); });
}

} // namespace quillon::own
