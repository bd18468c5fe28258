#include "analysis/methods/MethodsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/ShownSeries.h"
#include "platform/GuiGuard.h"

namespace methods {

void Register(velmora::ModuleContext& app) {
    // Reports of the method set-up go to the memo window.
    app.Methods().ShowMemo = [&app](const std::string& caption, const std::string& label,
                                    const std::string& text, const std::string& topic) {
        std::string edited;
        app.ShowMemo(caption, label, text, topic, edited);
    };
    // The dialog is made when first asked for: its controls are filled from
    // the engine's settings, which hold everything it shows.
    app.AddWindowOnFirstUse<TFrmMethodMenu, methods::MethodPages>([&app] {
        auto dlg = std::make_unique<TFrmMethodMenu>(app.Methods(), app.WorkingSeries(), app.MainWidget());
        dlg->ProgramDir = app.Location.ProgramDir;
        dlg->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        dlg->SmoothingItemIndex = [&app] { return app.Smoothing().ChosenItem; };
        dlg->SmoothingND = [&app] { return app.Smoothing().ND; };
        dlg->SettingsToControls();
        return dlg;
    });
    // Defaults that depend on the series: at start and for each new layout;
    // a dialog already made shows them.
    auto initial = [&app](const auto&) {
        GuardedCall(app.Prompter, [&] { app.Methods().Initial(app.Shown().Header()); });
        if (auto* dlg = app.Objects.IfMade<TFrmMethodMenu>()) dlg->SettingsToControls();
    };
    app.Events.StartedEvent.Subscribe(initial);
    app.Events.LayoutChangedEvent.Subscribe(initial);
}

} // namespace methods
