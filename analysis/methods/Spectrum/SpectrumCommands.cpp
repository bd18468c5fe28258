/*
 * Puts the spectrum and correlation commands into the main window's analysis menu, the spectrum
 * one also as a tool button. It registers a factory that builds the single TFrmSpectrum window on
 * first use. Each command then opens that window in its own mode. The factory captures app by
 * reference, so the window's help, method pages and progress all reach back into the running
 * application.
 */
#include "analysis/methods/Spectrum/SpectrumCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/methods/Spectrum/SpectrumCommandIds.h"
#include "analysis/methods/Spectrum/TFrmSpectrum.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ShownSeries.h"

namespace spectrum {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuAnalysis},
                                                                  velmora::place::AnalysisSeries + 3,
                                                                  cmd::SpectrumCmd, "スペクトル解析(&S)"),
                                             42, "スペクトル解析"));
    // Placed one step after the spectrum command, so the two sit together in the analysis group.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuAnalysis}, velmora::place::AnalysisSeries + 4,
                                          cmd::CorrelationCmd, "自己・相互相関関数(&C)"));
    // The lambda captures app by reference, so the window's collaborators (shown series, prompter,
    // axis dialog, progress) are looked up from the same context each time the window is built.
    app.AddWindowOnFirstUse<TFrmSpectrum>([&app] {
        auto w =
            std::make_unique<TFrmSpectrum>(app.Shown(), app.Shown().Header(), app.Shown().FileName(),
                                           app.Prompter, app.Objects.Find<TFrmAxisSet>(), app.MainWidget());
        // Help requests from the window are passed on to the application's help topics by keyword.
        w->ShowHelp = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
        w->FrmMethodMenu = app.Objects.Find<methods::MethodPages>();
        w->Progress = &app.Progress();
        return w;
    });
    velmora::TCommandTable& t = app.Commands;
    // Both commands reach the same window object; only the Show method differs, and it sets the
    // mode before the window is shown modally.
    t.Plug(cmd::SpectrumCmd, [&app] { app.Objects.Get<TFrmSpectrum>().ShowSpectrum(); });
    t.Plug(cmd::CorrelationCmd, [&app] { app.Objects.Get<TFrmSpectrum>().ShowCorrelation(); });
}

} // namespace spectrum
