/*
 * Registers the DL-2 importer with the editor. It creates the importer's window, wires the
 * declination and status-line callbacks, adds the open command to the convert menu, and plugs the
 * command so the chosen file's header is loaded into the window.
 */
#include "editor/importers/KyowaS/KyowaSCommands.h"

#include "editor/importers/KyowaS/KyowaSCommandIds.h"
#include "editor/importers/KyowaS/TFrmKyowaS.h"
#include "editor/main/EditorContext.h"

namespace kyowas {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmKyowaS",
                            std::make_unique<TFrmKyowaS>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    // The lambdas hold app by reference and ask for the site's declination when a conversion runs,
    // not now.
    f.SetDeclinationSource([&app] { return app.Site().Declination(); });
    f.ShowStatus = [&app](const QString& text) { app.ShowStatus(text.toStdString()); };
    app.Commands.Add(quillon::OpenCommand({quillon::kMenuConvert, quillon::kMenuInstruments},
                                          quillon::place::InstrumentsOther + 1, cmd::ConvertKyowaDL2,
                                          "DL-2, 協和商工(&K)", "DL-2 text files (*.txt)|*.txt",
                                          quillon::TMultiSelect::Single, quillon::TRememberFolder::None));
    app.Commands.Plug(cmd::ConvertKyowaDL2, [&f](quillon::TCommandContext& ctx) {
        // The command is single-select, so only the first file is loaded; an empty list does
        // nothing.
        if (!ctx.Files.empty()) f.LoadHeader(ctx.Files.front());
    });
}

} // namespace kyowas
