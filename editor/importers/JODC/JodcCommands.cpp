/*
 * Registers the JODC current-meter importer. It creates the form as a named window that reads the
 * code workbook from the program's reference folder, and gives the form the tool save dialog and
 * the help viewer. It then adds the open command to the menu and plugs in a handler that passes
 * the chosen files to the form.
 */
#include "editor/importers/JODC/JodcCommands.h"

#include "editor/importers/JODC/JodcCommandIds.h"
#include "editor/importers/JODC/TFrmJODCdata.h"
#include "editor/main/EditorContext.h"

#include <filesystem>

namespace jodc {

void Register(quillon::ModuleContext& app) {
    auto& f = app.AddWindow(
        "TFrmJODCdata",
        std::make_unique<TFrmJODCdata>(
            app.FrmSDFdata, app.Prompter(),
            (std::filesystem::path(app.Paths.ProgramDir) / "reference" / "JODC_code.xlsx").string(),
            app.MainWidget()));
    f.ChooseSaveFile = app.ToolDialogs().ChooseSaveFile;
    f.ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };
    app.Commands.Add(quillon::OpenCommand(
        {quillon::kMenuConvert, quillon::kMenuStations, quillon::kMenuJODC}, 2, cmd::ConvertJodcCurrentMeter,
        "流速計データ(&C)", "JODC流速計データファイル(*.txt)|*.txt", quillon::TMultiSelect::Multi,
        quillon::TRememberFolder::OpenOnly, quillon::TFolderTiming::BeforeHandler, true));
    app.Commands.Plug(cmd::ConvertJodcCurrentMeter, [&f](quillon::TCommandContext& ctx) {
        // Data type 0 selects the current-meter page; an empty selection opens nothing.
        if (!ctx.Files.empty()) f.LoadJODCdata(0, ctx.Files);
    });
}

} // namespace jodc
