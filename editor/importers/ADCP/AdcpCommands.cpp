/*
 * Registers the ADCP importer with the editor. It creates the dialog window once, places the
 * command in the convert and instruments menu with a single-file open filter, and plugs a handler
 * that loads the chosen workbook sheet into the dialog's grid and then shows the dialog modally.
 * The handler holds `form` by reference and reuses the same dialog on every run.
 */
#include "editor/importers/ADCP/AdcpCommands.h"

#include "core/FileReplace.h"
#include "core/ui/FormKit.h"
#include "core/ui/TFrmExcel.h"
#include "editor/importers/ADCP/AdcpCommandIds.h"
#include "editor/importers/ADCP/TFrmADCPdata.h"
#include "editor/main/EditorContext.h"
#include "platform/GuiGuard.h"

#include <QComboBox>
#include <QLineEdit>

namespace adcp {

void Register(quillon::ModuleContext& app) {
    auto& form = app.AddWindow(
        "TFrmADCPdata", std::make_unique<TFrmADCPdata>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    // `app` is captured by reference, so it must outlive the form.
    form.ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };
    app.Commands.Add(quillon::OpenCommand({quillon::kMenuConvert, quillon::kMenuInstruments},
                                          quillon::place::InstrumentsOther + 2, cmd::ConvertAdcpTable,
                                          "ADCPデータ(&A)", "ADCP data (*.xls;*.xlsx)|*.xls;*xlsx",
                                          quillon::TMultiSelect::Single, quillon::TRememberFolder::OpenOnly,
                                          quillon::TFolderTiming::BeforeHandler, true));

    // The chosen sheet goes into the form's grid, with a label row and
    // column in front and long numbers shortened, then the form takes over.
    app.Commands.Plug(cmd::ConvertAdcpTable, [&app, &form](quillon::TCommandContext& ctx) {
        // With no file chosen, nothing happens.
        if (ctx.Files.empty()) return;
        const std::string& file = ctx.Files.front();
        TFrmExcel& excel = app.Objects.Get<TFrmExcel>();
        bool ready = false;
        // If the guarded call does not complete, `ready` stays false and the dialog is not shown.
        GuardedCall(app.Prompter(), [&] {
            // The && means the sheet is read only when showing the workbook succeeded.
            ready = excel.ShowExcelData(file) && excel.ReadExcelSheet(*form.StringGrid1, 0, 0, true);
        });
        if (!ready) return;
        // The default output is the source path with the .sdf extension.
        form.EditFL->setText(coreui::Q(core::ChangeFileExt(file, ".sdf")));
        // Moving the cursor to the end keeps the file name in view.
        form.EditFL->setCursorPosition(static_cast<int>(form.EditFL->text().size()));
        // Source is shown in the dialog's label by showEvent and passed to SaveConverted.
        form.Source =
            core::ExtractFileName(file) + " / Sheet: " + excel.ComboBoxSheet->currentText().toStdString();
        form.exec();
    });
}

} // namespace adcp
