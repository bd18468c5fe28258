/*
 * Connects two importer forms to the command table: both get the application's help viewer, one
 * command hands its chosen files to the JODC form, and the other reads a workbook sheet into the
 * ADCP form and shows it modally.
 */
#include "CurrentMeterCommands.h"

#include "FileReplace.h"
#include "FormKit.h"
#include "GuiGuard.h"
#include "Quillon5App.h"
#include "TFrmADCPdata.h"
#include "TFrmExcel.h"
#include "TFrmJODCdata.h"

#include <QComboBox>
#include <QLineEdit>

void PlugCurrentMeterCommands(Quillon5App& app) {
    app.FrmJODCdata->ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };
    app.FrmADCPdata->ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };

    app.Commands.Plug(quillon::cmd::C4, [&app](quillon::TCommandContext& ctx) {
        // Nothing is loaded when no file reached the context.
        if (!ctx.Files.empty()) app.FrmJODCdata->LoadJODCdata(0, ctx.Files);
    });

    // The chosen sheet goes into the ADCP form's grid, with a label row and
    // column in front and long numbers shortened, then the form takes over.
    app.Commands.Plug(quillon::cmd::ADCP, [&app](quillon::TCommandContext& ctx) {
        if (ctx.Files.empty()) return;
        const std::string& file = ctx.Files.front();
        TFrmExcel& excel = *app.FrmExcel;
        TFrmADCPdata& form = *app.FrmADCPdata;
        bool ready = false;
        GuardedCall(app.Prompter(), [&] {
            // ready becomes true only when both steps succeed; the sheet is read only after the
            // workbook was shown.
            ready = excel.ShowExcelData(file) && excel.ReadExcelSheet(*form.StringGrid1, 0, 0, true);
        });
        if (!ready) return;
        // Proposes the source name with the .sdf extension as the output, with the cursor at its
        // end.
        form.EditFL->setText(coreui::Q(core::ChangeFileExt(file, ".sdf")));
        form.EditFL->setCursorPosition(static_cast<int>(form.EditFL->text().size()));
        // Source records the file name and the sheet currently chosen in the workbook form's combo
        // box.
        form.Source =
            core::ExtractFileName(file) + " / Sheet: " + excel.ComboBoxSheet->currentText().toStdString();
        form.exec();
    });
}
