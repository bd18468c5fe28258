/*
 * Registers the five observation-service converter commands at their menu places and plugs a
 * handler into each. Four go through the whole-series job, which converts each chosen file into
 * the program's shared SDF data and writes it. NOWPHAS files go through their own batch run
 * instead. All five handlers share one service context made once here. Each whole-series
 * conversion clears that context's Found record before it starts.
 */
#include "editor/main/ServiceData/ServiceDataCommands.h"

#include "core/ui/TFrmProgress.h"
#include "editor/main/EditorContext.h"
#include "editor/main/ServiceData/ServiceData.h"
#include "editor/main/ServiceData/ServiceDataCommandIds.h"
#include "editor/main/WholeSeries.h"

#include <QCoreApplication>
#include <memory>

namespace servicedata {

namespace {

std::shared_ptr<servicedata::TServiceContext> MakeContext(quillon::ModuleContext& app) {
    auto ctx = std::shared_ptr<servicedata::TServiceContext>(
        new servicedata::TServiceContext{app.Prompter(), app.Objects.Get<TFrmProgress>(), {}, {}, true});
    ctx->InputBox = [&app](const std::string& caption, const std::string& prompt, const std::string& def) {
        return app.InputBox(caption, prompt, def);
    };
    ctx->YesNoCancelInput = [&app](const std::string& caption, const std::string& message,
                                   std::string& text) {
        return app.ShowYesNoCancelInput(caption, message, text);
    };
    return ctx;
}

using Converter = bool (*)(const std::string&, core::SDFdata&, servicedata::TServiceContext&);

// Plugs a whole-series converter into its command: each chosen file is
// converted, confirmed in the header dialog and written as one SDF file.
void PlugWholeSeries(quillon::ModuleContext& app, core::CommandId id, Converter convert,
                     std::shared_ptr<servicedata::TServiceContext> ctx, bool reportSuccess) {
    // A fresh TWholeSeries job is built at each run, so nothing set for one run is left over for
    // the next.
    app.Commands.Plug(id, [&app, convert, ctx, reportSuccess](quillon::TCommandContext& cmd) {
        quillon::TWholeSeries job;
        job.Convert = [&app, convert, ctx](const std::string& file) {
            // Cleared before each file because the context is shared, so SourceLacked reports only
            // what this file's conversion found, not an earlier file's or another command's.
            ctx->Found = {};
            return convert(file, app.FrmSDFdata, *ctx);
        };
        job.SourceLacked = [ctx] { return ctx->Found; };
        job.ReportSuccess = reportSuccess;
        // The header dialog's caption is set per file, naming the source being confirmed.
        job.SetDialogCaption = [&app](const std::string& file) { app.FrmSDFdata.DialogCaption = file; };
        quillon::ConvertWholeSeries(cmd.Files, job, app.FrmSDFdata, app.Prompter());
    });
}

} // namespace

void Register(quillon::ModuleContext& app) {
    using quillon::OpenCommand;
    using M = quillon::TMultiSelect;
    using F = quillon::TRememberFolder;
    using T = quillon::TFolderTiming;
    // JMA and JODC commands sit in submenus under the stations menu; the NOWPHAS and fishing-port
    // rows go right after place::StationsFiles in that menu.
    const std::vector<std::string> stations{quillon::kMenuConvert, quillon::kMenuStations};
    const std::vector<std::string> jma{quillon::kMenuConvert, quillon::kMenuStations, quillon::kMenuJMA};
    const std::vector<std::string> jodc{quillon::kMenuConvert, quillon::kMenuStations, quillon::kMenuJODC};
    const char* const anyFile = "すべてのファイル(*.*)|*.*";
    app.Commands.Add(OpenCommand(jma, 1, cmd::ConvertJmaWeather, "気象観測データ(&M)", anyFile, M::Multi,
                                 F::OpenAndSave, T::AfterHandler));
    app.Commands.Add(OpenCommand(jma, 2, cmd::ConvertJmaTide, "潮位観測データ(&T)", anyFile, M::Multi,
                                 F::OpenAndSave, T::AfterHandler));
    app.Commands.Add(OpenCommand(jodc, 1, cmd::ConvertJodcCoastalWeather, "沿岸海上気象データ(&C)",
                                 "沿岸海上気象データ(*.txt)|*.txt|すべてのファイル(*.*)|*.*", M::Multi,
                                 F::None));
    app.Commands.Add(
        OpenCommand(stations, quillon::place::StationsFiles + 1, cmd::ConvertNowphas, "ナウファスデータ(&P)",
                    "ナウファスデータ(*.txt)|*.txt|すべてのファイル(*.*)|*.*", M::Multi, F::OpenOnly));
    app.Commands.Add(OpenCommand(stations, quillon::place::StationsFiles + 2, cmd::ConvertFishingPort,
                                 "漁港波浪データベース(&F)", "カンマ区切りデータファイル(*.csv)|*.csv",
                                 M::Multi, F::None));

    // One context for all five commands; each handler keeps it alive through its captured shared
    // pointer.
    auto ctx = MakeContext(app);
    PlugWholeSeries(app, cmd::ConvertJmaWeather, &servicedata::ConvertJMAWeatherData, ctx, true);
    PlugWholeSeries(app, cmd::ConvertJmaTide, &servicedata::ConvertJMATideData, ctx, true);
    // JODC passes false, so its job is built with ReportSuccess off, unlike the other three.
    PlugWholeSeries(app, cmd::ConvertJodcCoastalWeather, &servicedata::ConvertJODCCoastalWeather, ctx, false);
    PlugWholeSeries(app, cmd::ConvertFishingPort, &servicedata::ConvertFishingPortWaveData, ctx, true);

    // NOWPHAS bypasses the whole-series job: RunNowphasBatch converts into the same FrmSDFdata
    // with the shared context and can go on unattended after the first file.
    app.Commands.Plug(cmd::ConvertNowphas, [&app, ctx](quillon::TCommandContext& cmd) {
        servicedata::TNowphasBatch batch;
        batch.SetStatus = [&app](const std::string& text) {
            app.ShowStatus(text);
            // Pending events are processed after each status text, so the window can show it while
            // the batch holds the thread.
            QCoreApplication::processEvents();
        };
        batch.SetContinuous = [&app](bool on) { app.ShowContinuousTreatment(on); };
        batch.SetDialogCaption = [&app](const std::string& file) { app.FrmSDFdata.DialogCaption = file; };
        servicedata::RunNowphasBatch(cmd.Files, batch, app.FrmSDFdata, *ctx);
    });
}

} // namespace servicedata
