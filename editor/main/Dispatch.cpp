/*
 * Routes files dropped on the window, and a command-line path, to the loaders held in TDropRoutes,
 * chosen by extension. A route that is not set gives a "not built" notice in place of a call. Each
 * dropped file is handled on its own, so an exception from one is shown and the rest still run.
 */
#include "editor/main/Dispatch.h"

#include "core/FileReplace.h"

#include <exception>

namespace quillon {
namespace {

void NotBuilt(core::Prompter& prompter, const std::string& what, const std::string& file) {
    prompter.MessageDlg(NotBuiltMessage(what, file), core::MsgType::Information, core::Buttons::Ok);
}

int EditSDF(const TDropRoutes& routes, core::Prompter& prompter, const std::string& file) {
    if (!routes.EditFile) {
        NotBuilt(prompter, "SDFファイルの編集", file);
        return core::mrCancel;
    }
    return routes.EditFile(file);
}

void RouteOne(const std::string& file, const TDropRoutes& routes, core::Prompter& prompter) {
    // The extension is upper-cased, so ".sdf" and ".Sdf" match as well.
    const std::string ext = core::UpperCase(core::ExtractFileExt(file));
    if (ext == ".SDF") {
        EditSDF(routes, prompter, file);
        return;
    }
    // Every extension other than .SDF and .RAW, an empty one included, goes to the Wave Hunter
    // loader.
    if (ext != ".RAW") {
        if (!routes.WaveHunterLoadHeader) return NotBuilt(prompter, "Wave Hunterデータの読込み", file);
        routes.WaveHunterLoadHeader(file);
        return;
    }
    if (!routes.IdentifyJFEInstrument) return NotBuilt(prompter, "JFEアドバンテック測器の判別", file);
    const TJFEModel model = routes.IdentifyJFEInstrument(file);
    // An unknown model stops here and the user is asked to choose the model from the menu. A known
    // model with no entry in JFELoadHeader gets the "not built" notice instead.
    if (model == TJFEModel::Unknown) {
        prompter.MessageDlg("型式が分かりませんでした。メニューから指定して読み込んで下さい。",
                            core::MsgType::Information, core::Buttons::Ok);
        return;
    }
    auto it = routes.JFELoadHeader.find(model);
    if (it == routes.JFELoadHeader.end() || !it->second)
        return NotBuilt(prompter, "JFEアドバンテック測器データの読込み", file);
    it->second(file);
}

} // namespace

std::string NotBuiltMessage(const std::string& what, const std::string& file) {
    return "「" + what + "」はこの版にはまだ組み込まれていません。\n" + file;
}

void RouteDroppedFiles(const std::vector<std::string>& files, const TDropRoutes& routes,
                       core::Prompter& prompter) {
    for (const auto& file : files) {
        try {
            RouteOne(file, routes, prompter);
        } catch (const std::exception& e) {
            prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
        }
    }
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments are joined with single spaces so that a path split at its spaces comes back
        // whole; {"a", "b.sdf"} becomes "a b.sdf".
        if (i) path += ' ';
        path += args[i];
    }
    return path;
}

bool RunCommandLine(const std::vector<std::string>& args, const TDropRoutes& routes, core::Prompter& prompter,
                    std::string& openInitialDir) {
    if (args.empty()) return false;
    const std::string path = JoinCommandLine(args);
    if (core::UpperCase(core::ExtractFileExt(path)) != ".SDF") return false;
    // True is returned for any .SDF path, even when editing is cancelled. The folder is kept only
    // when the edit returns mrOk.
    if (EditSDF(routes, prompter, path) == core::mrOk) openInitialDir = core::ExtractFileDir(path);
    return true;
}

} // namespace quillon
