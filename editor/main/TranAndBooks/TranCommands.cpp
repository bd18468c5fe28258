#include "editor/main/TranAndBooks/TranCommands.h"

#include "core/FileReplace.h"
#include "editor/main/EditorContext.h"
#include "editor/main/TranAndBooks/SdfToWorkbook.h"
#include "editor/main/TranAndBooks/TranCommandIds.h"
#include "editor/main/TranAndBooks/TranFile.h"
#include "platform/DesktopOpen.h"

#include <memory>

namespace tranbooks {

void Register(quillon::ModuleContext& app) {
    // Both set up the open dialog themselves.
    app.Commands.Add(quillon::MenuCommand({quillon::kMenuConvert}, quillon::place::ConvertSDF + 3,
                                          cmd::ConvertSdfToExcel, "SDFからExcelファイルへの変換(&X)"));
    app.Commands.Add(quillon::MenuCommand({quillon::kMenuConvert, quillon::kMenuModels}, 1,
                                          cmd::ConvertCadmasSurf, "CADMAS-SURF(&C)"));
    app.Commands.Plug(cmd::ConvertCadmasSurf, [&app](quillon::TCommandContext& ctx) {
        // Multiple selection as the previous command left it; the first file is used.
        ctx.Dialogs.Filter = "CADMAS-SURF計算結果時系列データ(*.tran)|*.tran";
        ctx.Dialogs.FileName = "data.tran";
        std::vector<std::string> files;
        if (!app.ToolDialogs().ChooseFiles(ctx.Dialogs, files) || files.empty()) return;
        ctx.Dialogs.InitialDir = core::ExtractFileDir(files.front());
        tranbooks::ConvertTranFile(app.FrmSDFdata, files.front());
    });

    // The ".xls"-as-.xlsx notice is given once in the program's life.
    auto notice = std::make_shared<workbook::XlsNotice>();
    app.Commands.Plug(cmd::ConvertSdfToExcel, [&app, notice](quillon::TCommandContext& ctx) {
        ctx.Dialogs.Filter = "時系列データファイル (*.sdf)|*.sdf";
        ctx.Dialogs.MultiSelect = true;
        ctx.Dialogs.FileName.clear();
        std::vector<std::string> files;
        if (!app.ToolDialogs().ChooseFiles(ctx.Dialogs, files) || files.empty()) return;
        ctx.Dialogs.InitialDir = core::ExtractFileDir(files.front());
        // Asked once the files are chosen (a user who only looks at the
        // open dialog is asked nothing); the answer holds for every file.
        const int units = app.FrmSDFdata.Prompt().MessageDlg(
            tranbooks::kMsgUnitsQuestion, core::MsgType::Confirmation, core::Buttons::YesNoCancel);
        if (units != core::mrYes && units != core::mrNo) return;
        tranbooks::TBookChoices choices;
        choices.chooseSave = [&app](std::string& path) {
            return app.ToolDialogs().ChooseSaveFile("Excelファイルの保存",
                                                    "Excelファイル(*.xlsx;*.xls)|*.xlsx;*.xls", path);
        };
        choices.view = [&app](const std::string& path) {
            OpenFileOrSay(app.FrmSDFdata.Prompt(), path, app.Services.OpenDocument);
        };
        tranbooks::ConvertSdfFilesToWorkbooks(app.FrmSDFdata, files, units == core::mrYes, choices, *notice);
    });
}

} // namespace tranbooks
