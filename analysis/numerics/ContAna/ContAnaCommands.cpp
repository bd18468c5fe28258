/*
 * Connects the batch analysis dialog to objects that exist only once the application's windows are
 * built. It fills the dialog's Services with pointers into the application and sets the dialog's
 * callbacks, each capturing the application by reference. The two wave-dialog callbacks share one
 * copy step that moves this dialog's settings into the wave dialog. The result callbacks either
 * load a written output file into the shown data or reload the file shown before. Register adds
 * the command that runs the dialog with exec.
 */
#include "ContAnaCommands.h"

#include "DesktopOpen.h"
#include "GuiGuard.h"
#include "MethodMenu.h"
#include "SDFdata.h"
#include "SmoothingService.h"
#include "TForm1.h"
#include "TFrmContAna.h"
#include "TFrmMethodMenu.h"
#include "TFrmPeakStat.h"
#include "TFrmWave.h"
#include "Velmora9App.h"

#include "Controls.h"

#include <QComboBox>
#include <QLineEdit>

namespace contana {

void ConnectContAnaDialog(Velmora9App& app) {
    TFrmContAna& dlg = *app.FrmContAna;
    Services& sv = dlg.Logic.Svc;
    sv.Wave = &app.FrmWave->Logic;
    sv.Smoothing = app.Smoothing.get();
    sv.Methods = &app.FrmMethodMenu->Engine();
    sv.Engine = &app.WaveEngine();
    sv.Prompter = &app.Prompter;
    sv.OpenInDesktop = [&app](const std::string& path) {
        OpenFileOrSay(app.Prompter, path, app.Services.OpenDocument);
    };
    dlg.ShowHelp = [&app](const std::string& topic) { app.ShowHelpTopic(topic); };
    dlg.ShowPeakMethod = [&app](numerics::TWaveProcessing& m) { return app.FrmPeakStat->ShowMethod(m); };
    dlg.ShowSmoothing = [&app] { app.FrmMethodMenu->ShowSmoothing(); };
    dlg.WaveVelMethod = [&app]() -> numerics::TWaveProcessing& { return app.FrmWave->Logic.WaveVelMethod; };
    // While this dialog is on screen the wave dialog lists the file's items.
    app.FrmWave->BatchFormVisible = [&dlg] { return dlg.isVisible(); };
    // Each setting is written to a wave-dialog widget and to the wave logic's Settings, so both
    // agree. The dialog's Edith_velcal feeds the wave side's Edith_vel. This lambda is copied by
    // value into both callbacks below.
    auto copyToWave = [&app, &dlg] {
        TFrmWave& w = *app.FrmWave;
        const ContAnaSettings& s = dlg.Logic.Settings;
        w.ComboBoxInputItem->setCurrentIndex(s.ComboBoxWaveItem);
        w.EditFirstData->setText(QString::fromStdString(s.EditFirstData));
        w.EditLastData->setText(QString::fromStdString(s.EditLastData));
        w.Edith_pres->setText(QString::fromStdString(s.Edith_pres));
        w.Edith_vel->setText(QString::fromStdString(s.Edith_velcal));
        w.RadioGroupDataType->SetItemIndex(s.RadioGroupDataType);
        w.Logic.Settings.ComboBoxInputItem = s.ComboBoxWaveItem;
        w.Logic.Settings.EditFirstData = s.EditFirstData;
        w.Logic.Settings.EditLastData = s.EditLastData;
        w.Logic.Settings.Edith_pres = s.Edith_pres;
        w.Logic.Settings.Edith_vel = s.Edith_velcal;
        w.Logic.Settings.RadioGroupDataType = s.RadioGroupDataType;
    };
    // Initialize runs before the copy, so the copied values are the ones left in the wave dialog
    // afterwards.
    dlg.PrepareWaveDialog = [&app, copyToWave] {
        app.FrmWave->Initialize();
        copyToWave();
    };
    // The copy precedes ShowFromOtherForm, so the wave dialog opens with this dialog's settings.
    dlg.ShowWaveDialog = [&app, copyToWave] {
        copyToWave();
        app.FrmWave->ShowFromOtherForm();
    };
    dlg.ShowResult = [&app](const std::string& output) {
        core::SDFdata& d = app.FrmSDFdata;
        velmora::TForm1& f = *app.Form1;
        GuardedCall(app.Prompter, [&] {
            // When the header of output cannot be loaded, SDFfile, the file list and the graph
            // keep the previous file.
            if (!d.ExecLoadHeader(output)) return;
            d.SDFfile = output;
            d.ReserveMemArea();
            d.LoadSDFData(0);
            // With at most one file loaded, the list becomes the output file alone. With several
            // loaded, the list is kept and only InputFile and the graph move to output.
            if (f.NumFile <= 1) {
                f.NumFile = 1;
                f.LoadedFile = {output};
            }
            f.InputFile = output;
            f.SetSDFdataToGraph(output);
        });
    };
    dlg.RestoreFile = [&app](const std::string& previous) {
        GuardedCall(app.Prompter, [&] { app.Form1->RestoreFileData(previous); });
    };
}

void Register(Velmora9App& app) {
    // The menu and the in-app tests trigger the dialog by this command name.
    app.Commands.Plug("ContAnaCmd", [&app] { app.FrmContAna->exec(); });
}

} // namespace contana
