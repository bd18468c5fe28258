#include "analysis/methods/CalItems/CalItemsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/CalItems/CalItemsCommandIds.h"
#include "analysis/methods/CalItems/TFrmCalItems.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/model/ShownSeries.h"

#include <QAction>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace calitems {

void SetCalItemsClick(velmora::ModuleContext& app) {
    const int old = app.CalItems().NumberOfCalItems();
    const velmora::ShownSeries& shown = app.Shown();
    app.CalItems().ItemLimit = velmora::MaxChannels - shown.FileChannelCount() - shown.AddedResultCount();
    const int r = app.Objects.Get<TFrmCalItems>().Execute();
    // Pressed while items are set, whatever the click did to the button.
    if (QAction* b = app.ToolButton(cmd::SetCalItemsCmd))
        b->setChecked(app.CalItems().NumberOfCalItems() > 0);
    if (r != core::mrOk) return;
    app.CalItemCountChanged(old);
    app.Events.CalcItemsChangedEvent.Publish({});
}

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    velmora::TVelmoraCommand& calItems = app.Commands.Add(
        velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuData}, velmora::place::DataCalItems + 1,
                                                     cmd::SetCalItemsCmd, "計算項目の設定(&K)"),
                                34, "計算項目の設定"));
    calItems.Checkable = true;
    calItems.Role = velmora::TItemRole::KeepCalItems;
    // The variable grid lists the channels of the last layout: kept here,
    // so that the dialog, made when first opened, shows that layout's
    // even when the header object has read another file since.
    auto rows = std::make_shared<std::vector<std::array<std::string, 5>>>();
    app.AddWindowOnFirstUse<TFrmCalItems>([&app, rows] {
        auto dlg =
            std::make_unique<TFrmCalItems>(app.CalItems(), app.FrmCalItems, app.Prompter, app.MainWidget());
        dlg->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        if (!rows->empty()) dlg->ShowReferenceGrid(*rows);
        return dlg;
    });
    app.Events.LayoutChangedEvent.Subscribe([&app, rows](const auto&) {
        *rows = ReferenceGrid(app.Shown().Header());
        app.FrmCalItems.StringGrid2RowCount = static_cast<int>(rows->size());
        if (auto* dlg = app.Objects.IfMade<TFrmCalItems>()) dlg->ShowReferenceGrid(*rows);
    });
    app.Commands.Plug(cmd::SetCalItemsCmd, [&app] { SetCalItemsClick(app); });
}

} // namespace calitems
