#include "analysis/methods/CalItems/CalItemsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/CalItems/CalItemsCommandIds.h"
#include "analysis/methods/CalItems/TFrmCalItems.h"
#include "analysis/services/CalItems/CalItems.h"

#include <QAction>

namespace calitems {

void SetCalItemsClick(velmora::ModuleContext& app) {
    const int old = app.CalItemTable->NumberOfCalItems();
    const velmora::ShownSeries& shown = app.Shown();
    app.CalItemTable->ItemLimit = velmora::MaxChannels - shown.FileChannelCount() - shown.AddedResultCount();
    const int r = app.Objects.Get<TFrmCalItems>().Execute();
    // Pressed while items are set, whatever the click did to the button.
    if (QAction* b = app.ToolButton(cmd::SetCalItemsCmd))
        b->setChecked(app.CalItemTable->NumberOfCalItems() > 0);
    if (r != core::mrOk) return;
    app.CalItemCountChanged(old);
    app.Events.CalcItemsChangedEvent.Publish({});
}

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands
        .Add(velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuData},
                                                          velmora::place::DataCalItems + 1,
                                                          cmd::SetCalItemsCmd, "計算項目の設定(&K)"),
                                     34, "計算項目の設定"))
        .Checkable = true;
    auto& dlg = app.Objects.Add(std::make_unique<TFrmCalItems>(
        *app.CalItemTable, app.FrmCalItems, app.FrmSDFdata, app.Prompter, app.MainWidget()));
    dlg.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    // The variable grid follows a new layout.
    app.Events.LayoutChangedEvent.Subscribe([&dlg](const auto&) { dlg.Initialize(); });
    app.Commands.Plug(cmd::SetCalItemsCmd, [&app] { SetCalItemsClick(app); });
}

} // namespace calitems
