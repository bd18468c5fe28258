/*
 * Registers the tool-menu command that saves files with added items, builds its dialog when it is
 * first needed, and connects the dialog's hooks to the program's help, file list, smoothing, wave,
 * velocity and header dialogs. The command turns away a TSD file, runs the dialog modally, and
 * reloads the shown file only after an accepted run that overwrote the sources. ConfirmHeader
 * borrows the shared working series. It loads the proposed header into the series, lets the header
 * dialog edit it, copies the edits back on OK, and restores the saved copy on every exit.
 */
#include "analysis/methods/SaveAddItems/SaveAddItemsCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/DirectVel/DirectVel.h"
#include "analysis/methods/DirectVel/VthetaDialog.h"
#include "analysis/methods/SaveAddItems/SaveAddItemsCommandIds.h"
#include "analysis/methods/SaveAddItems/TFrmSaveAdd.h"
#include "analysis/methods/UnitWave/WaveDialog.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/FileReplace.h"
#include "core/ui/Controls.h"
#include "core/ui/TFrmSDFdata.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

namespace saveadd {

namespace {

// The header dialog confirms the output's names, units, coefficients and
// comment under the output's own name, so the user sees what will be
// written where. The header it writes goes to a temporary file beside the
// output that is discarded: nothing under the output or source name
// changes here. The shared object is put back afterwards.
bool ConfirmHeader(velmora::ModuleContext& app, TOutHeader& h) {
    core::SDFdata& d = app.WorkingSeries();
    // A full copy of the working series, so the shared object is handed back unchanged whatever
    // the header dialog did to it.
    const core::SDFdata saved = d;
    d.Nch = static_cast<int16_t>(h.Nch);
    // The per-burst channels are all channels past the sampled ones: for example, 5 channels with
    // Nch 3 give Nch2 2.
    d.Nch2 = static_cast<int16_t>(static_cast<int>(h.Channel.size()) - h.Nch);
    for (std::size_t k = 0; k < h.Channel.size(); ++k) {
        d.ChItem[k] = h.Channel[k].Item;
        d.ChScale[k] = h.Channel[k].Scale;
        d.A[k] = h.Channel[k].A;
        d.B[k] = h.Channel[k].B;
    }
    d.Comment = h.Comment;
    // A negative Bursts keeps the burst count already in the series' header.
    if (h.Bursts >= 0) d.Iteration = static_cast<int16_t>(h.Bursts);
    d.EditFileName = h.FileName;
    // The run asks before it replaces the output; confirming writes nothing there.
    d.OverwriteAgreed = h.FileName;
    // The name field and Button1 stay disabled while the header dialog is open, and are enabled
    // again on both the normal and the exception path.
    TFrmSDFdata& dlg = app.Objects.Get<TFrmSDFdata>();
    dlg.EditFileName->setEnabled(false);
    dlg.Button1->setEnabled(false);
    int result = core::mrCancel;
    // If the dialog throws, the controls are enabled again, the pending save is discarded and the
    // series is restored before the exception propagates.
    try {
        result = d.SaveHeader(core::flkdSDF);
    } catch (...) {
        dlg.EditFileName->setEnabled(true);
        dlg.Button1->setEnabled(true);
        d.DiscardSave();
        d = saved;
        throw;
    }
    dlg.EditFileName->setEnabled(true);
    dlg.Button1->setEnabled(true);
    // Only an OK copies the edited comment, names, units and coefficients back into h; FileName
    // and Bursts are never read back.
    if (result == core::mrOk) {
        h.Comment = d.Comment;
        for (std::size_t k = 0; k < h.Channel.size(); ++k) {
            h.Channel[k].Item = d.ChItem[k];
            h.Channel[k].Scale = d.ChScale[k];
            h.Channel[k].A = d.A[k];
            h.Channel[k].B = d.B[k];
        }
    }
    // The temporary save is discarded whether the dialog was confirmed or cancelled.
    d.DiscardSave();
    d = saved;
    return result == core::mrOk;
}

// Each hook captures app by reference, so app must outlive the dialog.
void ConnectSaveAddDialog(velmora::ModuleContext& app, TFrmSaveAdd& f) {
    f.ShowHelp = [&app](const std::string& topic) { app.ShowHelpTopic(topic); };
    f.Files = [&app] {
        const velmora::ShownSeries& m = app.Shown();
        // With fewer than two listed files, the run works on the shown file alone.
        if (m.FileList().size() < 2) return std::vector<std::string>{m.FileName()};
        return m.FileList();
    };
    f.InitializeServices = [&app] {
        app.Objects.Get<unitwave::WaveDialog>().Initialize();
        app.Objects.Get<directvel::VthetaDialog>().Initialize();
    };
    // The method pages switch to their differential or smoothing menu before showing, as the
    // dialog's process choice asks.
    f.ShowSmoothingMethod = [&app](bool differential) {
        methods::MethodPages* m = app.Objects.Find<methods::MethodPages>();
        if (!m) return;
        if (differential)
            m->SetDifferentialMenu();
        else
            m->SetSmoothingMenu();
        m->ShowSmoothing();
    };
    // The check states go to the wave dialog, which may change them, and are written back to the
    // two check boxes.
    f.WaveSettings = [&app, &f] {
        bool elevation = f.CheckBoxElevation->isChecked();
        bool orbital = f.CheckBoxOrbitalVel->isChecked();
        app.Objects.Get<unitwave::WaveDialog>().ShowOutputChoice(elevation, orbital);
        f.CheckBoxElevation->setChecked(elevation);
        f.CheckBoxOrbitalVel->setChecked(orbital);
    };
    f.VelocitySettings = [&app] { app.Objects.Get<directvel::VthetaDialog>().ShowForSetting(); };
    f.Services = [&app](TSaveAddServices& x) {
        smoothing::SmoothingService& sm = app.Smoothing();
        x.SmoothedSuffix = app.Methods().DefaultSmoothedItemSub();
        x.SetSmoothingParameters = [&sm](int n) { return sm.SetSmoothingParameters(n); };
        // The smoothing service takes a sample count and the data, so each span's size is passed
        // as an int.
        x.ExecSmoothing = [&sm](std::span<double> d) {
            return sm.ExecSmoothing(static_cast<int>(d.size()), d);
        };
        x.ExecDifferential = [&sm](std::span<double> d) {
            // With no differential routine set, differentiation reports failure instead of calling
            // it.
            return sm.ExecDifferential && sm.ExecDifferential(sm, static_cast<int>(d.size()), d);
        };
        x.Wave = &app.Objects.Get<unitwave::WaveAnalysis>();
        x.Vtheta = &app.Objects.Get<directvel::Vtheta>();
        x.ConfirmHeader = [&app](TOutHeader& h) { return ConfirmHeader(app, h); };
    };
    // The writer lists the file's channels, then the calculated items, in
    // the velocity dialog while it is open.
    app.Objects.Get<directvel::VthetaDialog>().ListFileItemsWhile([&f] { return f.isVisible(); });
    // The main window shows its file again: the dialog read others into
    // the shared object.
    f.Hidden = [&app] {
        // Reloads only when the main window shows a file.
        if (!app.Shown().FileName().empty()) app.ReloadShownData(app.Shown().FileName());
    };
}

} // namespace

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 4,
                                          cmd::SaveAddItemsCmd, "計算項目データの連続ファイル保存(&S)"));
    // The factory builds the dialog over the working series, the calculated items and the
    // prompter, then connects its hooks before handing it over.
    app.AddWindowOnFirstUse<TFrmSaveAdd>([&app] {
        auto dlg = std::make_unique<TFrmSaveAdd>(app.WorkingSeries(), app.CalItems(), app.Prompter,
                                                 app.MainWidget());
        ConnectSaveAddDialog(app, *dlg);
        return dlg;
    });
    app.Commands.Plug(cmd::SaveAddItemsCmd, [&app] {
        const std::string shown = app.Shown().FileName();
        // A TSD file is recognised by its header kind or by its extension, compared in upper case.
        if (app.Shown().Header().isFileKind == core::flkdTSD ||
            core::UpperCase(core::ExtractFileExt(shown)) == ".TSD") {
            app.Prompter.MessageDlg("この処理はtsd形式ファイルには適用できません。\nsdf形式ファイルに変換して"
                                    "からご利用ください。",
                                    core::MsgType::Information, core::Buttons::Ok);
            return;
        }
        TFrmSaveAdd& dlg = app.Objects.Get<TFrmSaveAdd>();
        // A cancelled dialog, or one that wrote separate files (index 1), leaves the shown data as
        // it is.
        if (dlg.exec() != QDialog::Accepted || dlg.RadioGroupFilename->ItemIndex() != 0) return;
        app.Prompter.MessageDlg("ファイル情報が変更されたため、ファイルを読み込み直します。",
                                core::MsgType::Confirmation, core::Buttons::Ok);
        std::string fl = app.Shown().FileName();
        app.ShowFile(fl);
    });
}

} // namespace saveadd
