#include "editor/template/BurstMeans/BurstMeansCommands.h"

#include "core/SourceReport.h"
#include "editor/main/EditorContext.h"
#include "editor/template/BurstMeans/BurstMeans.h"
#include "editor/template/BurstMeans/BurstMeansCommandIds.h"
#include "platform/GuiGuard.h"

namespace burstmeans {

void Register(quillon::ModuleContext& app) {
    // Its row: in the tools menu, the main window's open dialog (several
    // files) run before the handler, the chosen folder remembered.
    app.Commands.Add(quillon::OpenCommand({quillon::kMenuTools}, quillon::place::ToolsFiles + 50,
                                          cmd::BurstMeansCmd, "バースト平均(&B)",
                                          "SDF/TSD files (*.sdf;*.tsd)|*.sdf;*.SDF;*.tsd;*.TSD",
                                          quillon::TMultiSelect::Multi, quillon::TRememberFolder::OpenOnly));
    // Its handler: the plain Run per chosen file, with the program's
    // progress; errors named by GuardedCallOn, what was written said once.
    app.Commands.Plug(cmd::BurstMeansCmd, [&app](quillon::TCommandContext& ctx) {
        for (const std::string& file : ctx.Files) {
            BurstMeansResult r;
            if (!GuardedCallOn(app.Prompter(), file, [&] { r = Run({}, file, app.Progress()); })) continue;
            // A whole table named with its bursts; anything less (a cut
            // file, a cancel) in the suite's one wording.
            core::TellSourceReport(app.Prompter(), r, core::SourceOutputText(r));
            if (r.Cancelled) break;
        }
    });
}

} // namespace burstmeans
