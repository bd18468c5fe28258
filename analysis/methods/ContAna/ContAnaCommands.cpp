/*
 * Registers the per-burst analysis: a tool-menu command, the defaults of its two zero-crossing
 * records, and a dialog made on the command's first run. At that point the dialog gets the working
 * series, the calculated items and the prompter, and ConnectContAnaDialog hooks the rest to the
 * application. Event handlers then keep a made dialog in step with shown files, calculated items
 * and batch memos. A memo that arrives before the dialog exists is held in a shared optional,
 * copied in when the dialog is made, and dropped whenever a file is shown.
 */
#include "analysis/methods/ContAna/ContAnaCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/ContAna/ContAnaCommandIds.h"
#include "analysis/methods/ContAna/TFrmContAna.h"
#include "analysis/methods/UnitWave/WaveDialog.h"
#include "analysis/numerics/WaveMethodChoice.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/SDFdata.h"
#include "platform/DesktopOpen.h"
#include "platform/GuiGuard.h"

#include "core/ui/Controls.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <optional>
#include <string>

namespace contana {

namespace {

// Fills the services that construction leaves unset (wave analysis, smoothing, methods, engine),
// plus the dialog's callbacks. Every lambda captures app by reference, so app must outlive the
// dialog.
void ConnectContAnaDialog(velmora::ModuleContext& app, TFrmContAna& dlg) {
    unitwave::WaveAnalysis& analysis = app.Objects.Get<unitwave::WaveAnalysis>();
    unitwave::WaveDialog& wave = app.Objects.Get<unitwave::WaveDialog>();
    Services& sv = dlg.Logic.Svc;
    sv.Wave = &analysis;
    sv.Smoothing = &app.Smoothing();
    sv.Methods = &app.Methods();
    sv.Engine = &app.WaveEngine();
    sv.Prompter = &app.Prompter;
    sv.OpenInDesktop = [&app](const std::string& path) {
        OpenFileOrSay(app.Prompter, path, app.Services.OpenDocument);
    };
    dlg.ShowHelp = [&app](const std::string& topic) { app.ShowHelpTopic(topic); };
    dlg.ShowPeakMethod = [&app](numerics::TWaveProcessing& m) {
        auto* c = app.Objects.Find<numerics::WaveMethodChoice>();
        // Without a registered method chooser the call returns false and nothing is shown.
        return c && c->ShowMethod(m);
    };
    dlg.ShowSmoothing = [&app] {
        if (auto* m = app.Objects.Find<methods::MethodPages>()) m->ShowSmoothing();
    };
    dlg.WaveVelMethod = [&analysis]() -> numerics::TWaveProcessing& { return analysis.WaveVelMethod; };
    // While this dialog is on screen the wave dialog lists the file's items.
    wave.ListFileItemsWhile([&dlg] { return dlg.isVisible(); });
    // Reads the dialog's settings when it is called, not when it is created, so the wave dialog
    // always gets the latest edits.
    auto copyToWave = [&wave, &dlg] {
        const ContAnaSettings& s = dlg.Logic.Settings;
        wave.TakeBatchInput({s.ComboBoxWaveItem, s.EditFirstData, s.EditLastData, s.Edith_pres,
                             s.Edith_velcal, s.RadioGroupDataType});
    };
    dlg.PrepareWaveDialog = [&wave, copyToWave] {
        // Initialize runs before the copy, so the copied gauge item, range and heights are the
        // values that remain.
        wave.Initialize();
        copyToWave();
    };
    dlg.ShowWaveDialog = [&wave, copyToWave] {
        copyToWave();
        wave.ShowFromOtherForm();
    };
    dlg.ShowResult = [&app](const std::string& output) {
        core::SDFdata& d = app.WorkingSeries();
        GuardedCall(app.Prompter, [&] {
            // An output whose header does not load leaves the working series untouched; otherwise
            // the name, memory and burst 0 are set in that order before the file is shown, and any
            // failure is reported through the prompter.
            if (!d.ExecLoadHeader(output)) return;
            d.SDFfile = output;
            d.ReserveMemArea();
            d.LoadSDFData(0);
            app.ShowLoadedFile(output);
        });
    };
    dlg.RestoreFile = [&app](const std::string& previous) {
        GuardedCall(app.Prompter, [&] { app.ReloadShownData(previous); });
    };
}

} // namespace

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 1,
                                          cmd::ContAnaCmd, "バースト記録データの連続処理(&C)",
                                          velmora::TEnablingKey::ContAna));
    // The zero-crossing records start from their own defaults.
    app.AnalysisParameters.Wave[velmora::wrContAnaItem] = {false, 0, 0, true, 0, false};
    // Both records are set here, once, and the dialog holds references to them, so its edits
    // persist across runs.
    app.AnalysisParameters.Wave[velmora::wrContAnaVel] = {false, 0, 1, false, 0, true};
    // The search's target memo goes into the result files: kept until the
    // dialog is made, and for it when it is (a file shown after it takes
    // the file's comment instead).
    auto memo = std::make_shared<std::optional<std::string>>();
    // Its dialog, made the first time the command runs; it takes the shown
    // layout then.
    app.AddWindowOnFirstUse<TFrmContAna>([&app, memo] {
        // Only the working series, calculated items and prompter are known at creation;
        // ConnectContAnaDialog sets the rest.
        contana::Services services;
        services.Sdf = &app.WorkingSeries();
        services.CalItems = &app.CalItems();
        services.Prompter = &app.Prompter;
        auto dlg = std::make_unique<TFrmContAna>(
            services, app.AnalysisParameters.Wave[velmora::wrContAnaItem],
            app.AnalysisParameters.Wave[velmora::wrContAnaVel], app.MainWidget());
        ConnectContAnaDialog(app, *dlg);
        // Initialize builds the lists from the loaded file, so it is skipped while no series is
        // shown.
        if (app.SeriesShown()) dlg->Initialize();
        // A memo held from before creation goes into the settings; it is empty after any file is
        // shown.
        if (*memo) dlg->Logic.Settings.Memo1 = **memo;
        return dlg;
    });
    // Its lists follow a new layout; names, range and memo any file shown.
    app.Events.FileShownEvent.Subscribe([&app, memo](const velmora::FileShown& e) {
        // Cleared even when no dialog exists yet, so a memo from an earlier search never reaches a
        // later file.
        memo->reset();
        TFrmContAna* dlg = app.Objects.IfMade<TFrmContAna>();
        if (!dlg) return;
        // Same layout: the check lists stay and only the defaults are reset; a new layout rebuilds
        // the lists.
        if (e.SameLayout)
            dlg->SetDefaultParameters();
        else
            dlg->Initialize();
    });
    app.Events.CalcItemsChangedEvent.Subscribe([&app](const auto&) {
        if (TFrmContAna* dlg = app.Objects.IfMade<TFrmContAna>()) dlg->Initialize();
    });
    app.Events.BatchMemoEvent.Subscribe([&app, memo](const velmora::BatchMemoSet& m) {
        if (TFrmContAna* dlg = app.Objects.IfMade<TFrmContAna>())
            dlg->Logic.Settings.Memo1 = m.Text;
        else
            *memo = m.Text;
    });
    // The dialog is created on first use and then run modally.
    app.Commands.Plug(cmd::ContAnaCmd, [&app] { app.Objects.Get<TFrmContAna>().exec(); });
}

} // namespace contana
