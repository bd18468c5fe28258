#include "analysis/methods/MethodsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/MethodMenu.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "analysis/services/Smoothing/SmoothingService.h"

namespace methods {

void Register(velmora::ModuleContext& app) {
    // Reports of the method set-up go to the memo window.
    app.Methods().ShowMemo = [&app](const std::string& caption, const std::string& label,
                                    const std::string& text, const std::string& topic) {
        std::string edited;
        app.ShowMemo(caption, label, text, topic, edited);
    };
    auto& dlg =
        app.Objects.Add(std::make_unique<TFrmMethodMenu>(app.Methods(), app.FrmSDFdata, app.MainWidget()));
    app.Objects.Expose<methods::MethodPages>(dlg);
    dlg.ProgramDir = app.Location.ProgramDir;
    dlg.ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    dlg.SmoothingItemIndex = [&app] { return app.Smoothing->ChosenItem; };
    dlg.SmoothingND = [&app] { return app.Smoothing->ND; };
    // Defaults that depend on the series: at start and for each new layout.
    app.Events.StartedEvent.Subscribe([&dlg](const auto&) { dlg.Initial(); });
    app.Events.LayoutChangedEvent.Subscribe([&dlg](const auto&) { dlg.Initial(); });
}

} // namespace methods
