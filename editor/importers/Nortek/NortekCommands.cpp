/*
 * Creates the importer window once and connects its declination, site-window and help callbacks to
 * the module context. It then adds two open-file commands on the same convert/instruments menu
 * path and plugs handlers that pass the chosen header files to the window. The window is handed to
 * the context as a unique_ptr, and the lambdas capture it and app by reference, so both must
 * outlive the registered commands.
 */
#include "editor/importers/Nortek/NortekCommands.h"

#include "editor/importers/Nortek/NortekCommandIds.h"
#include "editor/importers/Nortek/TFrmNortek.h"
#include "editor/main/EditorContext.h"

namespace nortek {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow("TFrmNortek",
                            std::make_unique<TFrmNortek>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    // The source is a callback, so the site's declination is read each time it is asked for rather
    // than being fixed at registration.
    f.SetDeclinationSource([&app] { return app.Site().Declination(); });
    f.ShowSiteWindow = [&app, &f](bool on) { app.Site().ShowOver(&f, on); };
    f.ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };
    const std::vector<std::string> menu{quillon::kMenuConvert, quillon::kMenuInstruments,
                                        quillon::kMenuNortek};
    app.Commands.Add(quillon::OpenCommand(
        menu, 1, cmd::ConvertNortekVector, "Vector(&V)", "Vector/Norteck header files (*.hdr)|*.HDR",
        quillon::TMultiSelect::Single, quillon::TRememberFolder::OpenAndSave));
    app.Commands.Add(quillon::OpenCommand(menu, 2, cmd::ConvertNortekVectrino, "Vectrino(&L)",
                                          "Vectrino/Norteck header files (*.hdr)|*.HDR",
                                          quillon::TMultiSelect::Multi, quillon::TRememberFolder::OpenAndSave,
                                          quillon::TFolderTiming::ByHandler));
    app.Commands.Plug(cmd::ConvertNortekVector, [&f](quillon::TCommandContext& ctx) {
        // This is a single-selection command, so only the first file is loaded, and an empty
        // selection does nothing.
        if (!ctx.Files.empty()) f.VectorLoadHeader(ctx.Files.front());
    });
    // Each chosen file in turn, until one is not closed with OK.
    app.Commands.Plug(cmd::ConvertNortekVectrino, [&f](quillon::TCommandContext& ctx) {
        for (const auto& file : ctx.Files) {
            // The folder is remembered for each file before it loads, since the command leaves
            // folder timing to its handler (ByHandler).
            if (ctx.RememberFolder) ctx.RememberFolder(file);
            // A false result ends the loop, so the files chosen after it are not opened.
            if (!f.VectrinoLoadHeader(file)) break;
        }
    });
}

} // namespace nortek
