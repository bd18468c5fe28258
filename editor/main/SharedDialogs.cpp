/*
 * Registers the shared dialogs with the module context by name through AddWindow. The progress
 * Register also connects FrmSDFdata to the prompter, the progress window and the header dialog,
 * and then builds the workbook chooser with those same pointers.
 */
#include "editor/main/SharedDialogs.h"

#include "core/ui/TFrmExcel.h"
#include "core/ui/TFrmProgress.h"
#include "core/ui/TFrmSDFdata.h"
#include "editor/main/EditorContext.h"
#include "editor/main/InputValueBox.h"
#include "editor/main/Unit_InputBox.h"

namespace quillon::valueinput {

void Register(quillon::ModuleContext& app) {
    app.AddWindow("TFrmInputBox", std::make_unique<TFrmInputBox>(app.Help, app.MainWidget()));
}

} // namespace quillon::valueinput

namespace quillon::shareddialogs {

void Register(quillon::ModuleContext& app) {
    auto& progress = app.AddWindow("TFrmProgress", std::make_unique<TFrmProgress>(app.MainWidget()));
    app.FrmSDFdata.SetPrompter(&app.Prompter());
    // A progress already set in Services is kept; this window fills it only when none is set.
    if (!app.Services.Progress) app.Services.Progress = &progress;
    app.FrmSDFdata.SetProgress(&app.Progress());
    auto& header =
        app.AddWindow("TFrmSDFdata", std::make_unique<TFrmSDFdata>(app.FrmSDFdata, app.MainWidget()));
    // No chart here keeps a time unit: each file shows its own interval unit.
    header.UnitOfEachFile = true;
    // The header dialog is built from FrmSDFdata and then handed back to it, so it has to exist
    // first.
    app.FrmSDFdata.SetHeaderDialog(&header);
    app.AddWindow("TFrmExcel", std::make_unique<TFrmExcel>(&app.FrmSDFdata, &app.Progress(), &app.Prompter(),
                                                           app.MainWidget()));
}

} // namespace quillon::shareddialogs

namespace quillon::yesnoinput {

void Register(quillon::ModuleContext& app) {
    app.AddWindow("TForm2", std::make_unique<TForm2>(app.MainWidget()));
}

} // namespace quillon::yesnoinput
