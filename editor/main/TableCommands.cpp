/*
 * Registers the table importer: the app creates and owns the TFrmCommaData window, and its setup
 * finishes once all windows exist. Its file choosers and help go through the main window's
 * services, and four menu rows are added, each plugged to a reading of the form. The lambdas hold
 * references to app and form, which must outlive the handlers.
 */
#include "editor/main/TableCommands.h"

#include "core/tables/CsvTimeReaders.h"
#include "core/ui/TFrmCommaData.h"
#include "core/ui/TFrmExcel.h"
#include "editor/main/EditorContext.h"
#include "editor/main/TableCommandIds.h"

namespace quillon::tableimport {

void Register(quillon::ModuleContext& app) {
    auto& form = app.AddWindow(
        "TFrmCommaData", std::make_unique<TFrmCommaData>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    // After the header dialog has set itself up; the sheet chooser comes later.
    app.Events.WindowsCreatedEvent.Subscribe([&app, &form](const quillon::WindowsCreated&) {
        form.Initial();
        // TFrmExcel is looked up when the event fires, not at registration.
        form.SetExcelForm(&app.Objects.Get<TFrmExcel>());
    });
    // The importer's own open dialogs are shown through the main window's chooser.
    form.ChooseFiles = [&app, &form](const std::string& filter, std::vector<std::string>& files) {
        quillon::TDialogState d;
        d.Filter = filter;
        d.MultiSelect = true;
        // OpenFolder is read at every call, so it follows the form's latest folder.
        d.InitialDir = form.OpenFolder;
        return app.ToolDialogs().ChooseFiles(d, files);
    };
    form.ChooseSettingsFile = [&app](bool save, const std::string& folder, std::string& path) {
        const std::string filter = "text file filter parameters (*.tfp)|*.tfp";
        if (save) {
            // The save proposal is the folder plus "/" and no name; an empty folder proposes
            // nothing.
            path = folder.empty() ? std::string() : folder + "/";
            return app.ToolDialogs().ChooseSaveFile("設定条件の保存", filter, path);
        }
        quillon::TDialogState d;
        d.Filter = filter;
        d.InitialDir = folder;
        std::vector<std::string> files;
        // Loading takes the first chosen file; a cancel or an empty choice gives false.
        if (!app.ToolDialogs().ChooseFiles(d, files) || files.empty()) return false;
        path = files.front();
        return true;
    };
    form.ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };

    // The first reads the file the main window's dialog chose; the others run their own dialogs.
    const std::vector<std::string> menu{quillon::kMenuConvert, quillon::kMenuTextFiles};
    // Only this row is an open command with a filter, so its files arrive in ctx.Files; the other
    // three rows open nothing themselves.
    app.Commands.Add(
        quillon::OpenCommand(menu, 1, cmd::ConvertTimedCsv, "時刻付カンマ区切りファイル(&T)",
                             "時刻付カンマ区切りファイル (*.csv)|*.CSV|すべてのファイル(*.*)|*.*",
                             quillon::TMultiSelect::Single, quillon::TRememberFolder::OpenAndSave));
    app.Commands.Add(quillon::MenuCommand(menu, 2, cmd::ConvertExcelOrCsvTable,
                                          "Excel/カンマ区切りファイル(*.xls;*.xlsx;*.csv)(&X)"));
    app.Commands.Add(
        quillon::MenuCommand(menu, 3, cmd::ConvertSpaceDelimited, "スペース区切りファイル(*.txt;*.dat)(&S)"));
    app.Commands.Add(
        quillon::MenuCommand(menu, 4, cmd::ConvertTabDelimited, "タブ区切りファイル(*.tsv;*.txt;*.dat)(&B)"));
    app.Commands.Plug(cmd::ConvertTimedCsv, [&form](quillon::TCommandContext& ctx) {
        // With no file chosen the command does nothing.
        if (ctx.Files.empty()) return;
        uint8_t err = tables::kCsvOk;
        // Not the suite's own layout: look for time stamps in any table.
        if (!form.ReadCSVWithTime(ctx.Files.front(), err) && err == tables::kCsvNoHeader)
            form.ReadCSVWithAnyTime(ctx.Files.front());
    });
    // Kinds 1, 2 and 3 follow menu places 2, 3 and 4.
    app.Commands.Plug(cmd::ConvertExcelOrCsvTable,
                      [&form](quillon::TCommandContext&) { form.LoadOtherTypeFile(1); });
    app.Commands.Plug(cmd::ConvertSpaceDelimited,
                      [&form](quillon::TCommandContext&) { form.LoadOtherTypeFile(2); });
    app.Commands.Plug(cmd::ConvertTabDelimited,
                      [&form](quillon::TCommandContext&) { form.LoadOtherTypeFile(3); });
}

} // namespace quillon::tableimport
