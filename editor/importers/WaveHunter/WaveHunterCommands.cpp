/*
 * Creates the Wave Hunter form as a named window and wires it to the app: the declination and the
 * site window come from the site object, the input box from the app, and a convert command carries
 * its open-dialog filter. The command's chosen file and a dropped file both reach the form's
 * LoadHeader. The lambdas hold app and f by reference, so both must outlive them.
 */
#include "editor/importers/WaveHunter/WaveHunterCommands.h"

#include "editor/importers/WaveHunter/TFrmWaveHunter.h"
#include "editor/importers/WaveHunter/WaveHunterCommandIds.h"
#include "editor/main/EditorContext.h"

namespace wavehunter {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow(
        "TFrmWaveHunter", std::make_unique<TFrmWaveHunter>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    f.SetDeclinationSource([&app] { return app.Site().Declination(); });
    f.ShowSiteWindow = [&app, &f](bool on) { app.Site().ShowOver(&f, on); };
    f.InputBox = [&app](const std::string& caption, const std::string& prompt, const std::string& def) {
        return app.InputBox(caption, prompt, def);
    };
    app.Commands.Add(quillon::OpenCommand(
        {quillon::kMenuConvert, quillon::kMenuInstruments}, quillon::place::InstrumentsFirst + 1,
        cmd::ConvertWaveHunter, "Wave Hunter, アイオーテクニック(&W)",
        "ウェーブハンターマスターファイル(*m.h10,*m.k10,*m.k02,WH*.H00)|*m.h10;*m.k10;*m.k02;WH*.H00",
        quillon::TMultiSelect::Single, quillon::TRememberFolder::OpenOnly));
    // An empty file list leaves the form untouched.
    app.Commands.Plug(cmd::ConvertWaveHunter, [&f](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) f.LoadHeader(ctx.Files.front());
    });
    app.DropRoutes.WaveHunterLoadHeader = [&f](const std::string& file) { f.LoadHeader(file); };
}

} // namespace wavehunter
