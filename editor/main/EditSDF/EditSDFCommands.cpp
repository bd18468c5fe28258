/*
 * Registers the SDF editor module: it adds the editor window, routes dropped and command-line
 * files to it as a one-file edit, adds four menu rows and plugs a handler into each. Every handler
 * first runs the shared open dialog through ChooseSources and returns at once when no file was
 * chosen. It then passes the files to the binary-file routines together with the shared header
 * form, app.FrmSDFdata. Finally it stores a chosen folder in the dialog state so the next dialog
 * opens there. The drop route and the EditSdf handler capture the editor window by reference.
 */
#include "editor/main/EditSDF/EditSDFCommands.h"

#include "core/FileReplace.h"
#include "core/ui/TFrmSDFdata.h"
#include "editor/main/BinaryFiles/BinaryFiles.h"
#include "editor/main/EditSDF/EditSDFCommandIds.h"
#include "editor/main/EditSDF/TFrmEditSDF.h"
#include "editor/main/EditorContext.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace editsdf {

namespace {

// Sets up the shared open dialog as the command wants it and runs it.
bool ChooseSources(quillon::ModuleContext& app, quillon::TDialogState& d, const std::string& filter,
                   bool setMulti, std::vector<std::string>& files) {
    d.Filter = filter;
    // MultiSelect is only ever switched on here: with setMulti false it keeps whatever value an
    // earlier command left.
    if (setMulti) d.MultiSelect = true;
    d.FileName.clear();
    // False both when the dialog is declined and when it yields no file, so each handler can use
    // files.front() or files.back() right after this check.
    return app.ToolDialogs().ChooseFiles(d, files) && !files.empty();
}

} // namespace

void Register(quillon::ModuleContext& app) {
    auto& editor =
        app.AddWindow("TFrmEditSDF", std::make_unique<TFrmEditSDF>(app.FrmSDFdata, app.MainWidget()));
    editor.ChooseSaveFile = app.ToolDialogs().ChooseSaveFile;
    editor.ShowHelp = [&app](const std::string& topic) { app.Help.ShowTopic(topic); };

    // Dropped files and the command line: one file, no batch.
    app.DropRoutes.EditFile = [&editor](const std::string& file) {
        // A single file is file 1 of 1; BitBtn3 is hidden just as it is for the last file of a
        // batch.
        editor.NumOfFiles = 1;
        editor.FileID = 1;
        editor.BitBtn3->setVisible(false);
        return editor.EditFile(file);
    };

    // They set up the open dialog themselves.
    using quillon::MenuCommand;
    // The offsets order the rows within their menu group: header info before edit, ADDC/DRF
    // conversion before SDF to TSD.
    app.Commands.Add(MenuCommand({quillon::kMenuFile}, quillon::place::FileSDF + 1, cmd::SdfHeaderInfo,
                                 "SDFファイルのヘッダー情報(&H)"));
    app.Commands.Add(MenuCommand({quillon::kMenuFile}, quillon::place::FileSDF + 2, cmd::EditSdf,
                                 "SDFファイルの編集(&E)"));
    app.Commands.Add(MenuCommand({quillon::kMenuConvert}, quillon::place::ConvertSDF + 1, cmd::ConvertAddcDrf,
                                 "ADDC/DRF/TSDからSDFへの変換(&A)"));
    app.Commands.Add(MenuCommand({quillon::kMenuConvert}, quillon::place::ConvertSDF + 2,
                                 cmd::ConvertSdfToTsd, "SDFからTSDへの変換(&T)"));

    app.Commands.Plug(cmd::SdfHeaderInfo, [&app](quillon::TCommandContext& ctx) {
        std::vector<std::string> files;
        if (!ChooseSources(app, ctx.Dialogs, "sdfファイル(*.sdf)|*.sdf", true, files)) return;
        QLabel* panel = app.Objects.Get<TFrmSDFdata>().StatusPanel1;
        binfiles::ShowHeaders(files, app.FrmSDFdata, [panel](const std::string& text) {
            panel->setText(QString::fromStdString(text));
            // The dialog clears its status when shown: set it again once it is up.
            if (!text.empty())
                QTimer::singleShot(0, panel, [panel, text] { panel->setText(QString::fromStdString(text)); });
        });
        // The folder of the last chosen file becomes the next initial folder; the EditSdf handler
        // takes the first file's folder instead.
        ctx.Dialogs.InitialDir = core::ExtractFileDir(files.back());
    });

    app.Commands.Plug(cmd::EditSdf, [&app, &editor](quillon::TCommandContext& ctx) {
        std::vector<std::string> files;
        if (!ChooseSources(app, ctx.Dialogs, "SDF/TSD files (*.sdf;*.tsd)|*.sdf;*.tsd", true, files)) return;
        // EditFiles calls this once per file with its position and the total; BitBtn3 is shown
        // only while more files follow.
        binfiles::EditFiles(files, [&ed = editor](const std::string& file, int id, int count) {
            ed.NumOfFiles = count;
            ed.FileID = id;
            ed.BitBtn3->setVisible(id < count);
            return ed.EditFile(file);
        });
        ctx.Dialogs.InitialDir = core::ExtractFileDir(files.front());
    });

    app.Commands.Plug(cmd::ConvertAddcDrf, [&app](quillon::TCommandContext& ctx) {
        std::vector<std::string> files;
        if (!ChooseSources(
                app, ctx.Dialogs,
                "ADDC/DRF/SDF/TSD files (*.drf,*.sdf,*.tsd)|*.drf;*.sdf;*.tsd|すべてのファイル(*.*)|*.*",
                true, files))
            return;
        binfiles::ConvertToSDF(files, app.FrmSDFdata);
        ctx.Dialogs.InitialDir = core::ExtractFileDir(files.back());
    });

    app.Commands.Plug(cmd::ConvertSdfToTsd, [&app](quillon::TCommandContext& ctx) {
        std::vector<std::string> files;
        // Multiple selection as the previous command left it; the first file is used.
        if (!ChooseSources(app, ctx.Dialogs, "sdfファイル(*.sdf)|*.sdf", false, files)) return;
        const std::string source = files.front();
        ctx.Dialogs.InitialDir = core::ExtractFileDir(source);
        // Only a proposal: the save dialog below may replace it.
        std::string output = core::ChangeFileExt(source, ".tsd");
        // A source cut short is told before the user is asked where to save.
        if (!binfiles::SdfToTsdSourceFits(source, output, app.FrmSDFdata)) return;
        // A declined dialog or an emptied name ends the command with nothing written.
        if (!app.ToolDialogs().ChooseSaveFile("TSDファイルの保存", "tsdファイル(*.tsd)|*.tsd", output) ||
            output.empty())
            return;
        // The save folder is kept apart from the open folder set above.
        ctx.Dialogs.SaveInitialDir = core::ExtractFileDir(output);
        binfiles::ConvertSDFToTSD(source, output, app.FrmSDFdata);
    });
}

} // namespace editsdf
