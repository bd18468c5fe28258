#include "analysis/methods/CalItems/CalItemsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/methods/CalItems/TFrmCalItems.h"
#include "analysis/services/CalItems/CalItems.h"

#include <QAction>

namespace calitems {

void SetCalItemsClick(velmora::ModuleContext& app) {
    velmora::TForm1& f = *app.Form1;
    const int old = app.CalItemTable->NumberOfCalItems();
    velmora::ChannelList& ch = f.Channels();
    app.CalItemTable->ItemLimit = velmora::MaxChannels - ch.Nch() - ch.NumberOfAddedChannels;
    const int r = app.Objects.Get<TFrmCalItems>().Execute();
    // Pressed while items are set, whatever the click did to the button.
    if (QAction* b = f.ToolButton("SetCalItemsCmd")) b->setChecked(app.CalItemTable->NumberOfCalItems() > 0);
    if (r != core::mrOk) return;
    ch.CalItemCountChanged(old);
    app.Events.CalcItemsChangedEvent.Publish({});
}

void Register(velmora::ModuleContext& app) {
    auto& dlg = app.Objects.Add(std::make_unique<TFrmCalItems>(
        *app.CalItemTable, app.FrmCalItems, app.FrmSDFdata, app.Prompter, app.MainWidget()));
    dlg.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    // The variable grid follows a new layout.
    app.Events.LayoutChangedEvent.Subscribe([&dlg](const auto&) { dlg.Initialize(); });
    app.Commands.Plug(velmora::cmd::SetCalItemsCmd, [&app] { SetCalItemsClick(app); });
}

} // namespace calitems
