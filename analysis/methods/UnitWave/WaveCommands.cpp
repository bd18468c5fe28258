#include "analysis/methods/UnitWave/WaveCommands.h"

#include "analysis/main/ModuleContext.h"
#include "analysis/methods/UnitWave/TFrmWave.h"
#include "analysis/methods/UnitWave/WaveCommandIds.h"
#include "analysis/numerics/WaveMethodChoice.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/SDFdata.h"

#include "core/TimeUnits.h"
#include "platform/GuiGuard.h"
#include <algorithm>
#include <string>

namespace unitwave {

namespace {

void ConnectWaveDialog(velmora::ModuleContext& app, TFrmWave& dlg) {
    const velmora::ShownSeries& shown = app.Shown();
    const core::SDFdata& sdf = app.Shown().Header();
    dlg.ChannelNames = [&app, &dlg] { return app.ChannelChoices(dlg.BatchFormVisible()); };
    dlg.ChannelUnit = [&shown](int ich) {
        if (ich < 0 || ich >= shown.ChannelCount()) return std::string();
        return shown.Channel(ich).Scale;
    };
    dlg.SampleCount = [&sdf] { return static_cast<int>(sdf.NS); };
    dlg.SamplingInterval = [&sdf] { return sdf.SamplingInterval; };
    dlg.ShownPlace = [&shown, &sdf] {
        return "ファイル：" + shown.FileName() + "\nバースト：" +
               std::to_string(std::max(shown.Burst(), 0) + 1) + "/" + std::to_string(sdf.Iteration);
    };
    dlg.ShowHelp = [&app](const std::string& topic) { app.ShowHelpTopic(topic); };
    dlg.ShowMemo = [&app](const std::string& caption, const std::string& text, const std::string& topic) {
        std::string edited;
        app.ShowMemo(caption, "", text, topic, edited);
    };
    dlg.ShowPeakMethod = [&app](numerics::TWaveProcessing& m) {
        auto* c = app.Objects.Find<numerics::WaveMethodChoice>();
        return c && c->ShowMethod(m);
    };
    dlg.AddResult = [&app](int n, const std::vector<double>& x, const std::vector<double>& y, float C0,
                           float C1, const std::string& name, const std::string& unit) {
        velmora::ResultCurves& results = app.Results();
        results.OpenItemDialogOn(results.AddCurve(n, x, y, C0, C1, name, unit));
    };

    WaveInput& in = dlg.Logic.Input;
    in.StoreData = [&shown](int ich, int i1, int i2, std::vector<double>& dat) {
        shown.StoreData(ich, i1, i2, dat);
    };
    in.ChannelScale = [&shown](int ich, double& A, double& B) {
        const velmora::ShownChannel& c = shown.Channel(ich);
        A = static_cast<double>(c.A);
        B = static_cast<double>(c.B);
    };
    in.SamplingSeconds = [&sdf] {
        if (sdf.SampInterUnit >= core::TimeUnitTable.size()) return 0.0;
        return static_cast<double>(sdf.DT * core::TimeUnitTable[sdf.SampInterUnit].factor);
    };
    in.RemoveTrend = [&app](int ND, std::uint16_t m, std::span<double> d) {
        return app.Methods().RemoveTrend(ND, m, false, d);
    };
    dlg.Logic.Engine = &app.WaveEngine();
}

} // namespace

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuTool}, velmora::place::ToolBatch + 5,
                                          cmd::WaveDataCmd, "波高データ処理(&W)"));
    // The wave dialog's zero-crossing records are kept in the analysis
    // parameters; the velocity's starts from its own defaults.
    app.AnalysisParameters.Wave[velmora::wrWaveVelMethod] = {false, 0, 1, true, 0, true};
    // The analysis is a service of the program: batch work runs it without
    // the dialog.
    auto& analysis = app.Objects.Add(
        std::make_unique<WaveAnalysis>(app.Prompter, app.AnalysisParameters.Wave[velmora::wrWaveMethod],
                                       app.AnalysisParameters.Wave[velmora::wrWaveVelMethod]));
    // The dialog is made when first asked for (its command, or a batch
    // window asking for its settings); it fills its controls from the
    // analysis' settings.
    app.AddWindowOnFirstUse<TFrmWave, WaveDialog>([&app, &analysis] {
        auto dlg = std::make_unique<TFrmWave>(app.Prompter, analysis, app.MainWidget());
        ConnectWaveDialog(app, *dlg);
        return dlg;
    });
    // The factor follows the unit of the file shown, also for the batch
    // windows that run the analysis without showing the dialog.
    app.Events.FileShownEvent.Subscribe([&app, &analysis](const velmora::FileShown&) {
        const velmora::ShownSeries& shown = app.Shown();
        const int item = DefaultInputItem(app.ChannelChoices(false));
        analysis.Settings.ComboBoxInputItem = item;
        FollowUnit(analysis.Settings,
                   item >= 0 && item < shown.ChannelCount() ? shown.Channel(item).Scale : std::string(),
                   true);
    });
    app.Commands.Plug(cmd::WaveDataCmd, [&app] { app.Objects.Get<TFrmWave>().ShowFromMain(); });
}

} // namespace unitwave
