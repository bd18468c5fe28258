#include "editor/main/ServiceData/ServiceDataCommands.h"

#include "core/ui/TFrmProgress.h"
#include "editor/main/EditorContext.h"
#include "editor/main/ServiceData/ServiceData.h"
#include "editor/main/TForm1.h"
#include "editor/main/WholeSeries.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QStatusBar>
#include <memory>

using quillon::TForm1;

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
    app.Commands.Plug(id, [&app, convert, ctx, reportSuccess](quillon::TCommandContext& cmd) {
        quillon::TWholeSeries job;
        job.Convert = [&app, convert, ctx](const std::string& file) {
            return convert(file, app.FrmSDFdata, *ctx);
        };
        job.ReportSuccess = reportSuccess;
        job.SetDialogCaption = [&app](const std::string& file) { app.FrmSDFdata.DialogCaption = file; };
        quillon::ConvertWholeSeries(cmd.Files, job, app.FrmSDFdata, app.Prompter());
    });
}

} // namespace

void Register(quillon::ModuleContext& app) {
    auto ctx = MakeContext(app);
    PlugWholeSeries(app, quillon::cmd::MeteoroData, &servicedata::ConvertJMAWeatherData, ctx, true);
    PlugWholeSeries(app, quillon::cmd::MATide, &servicedata::ConvertJMATideData, ctx, true);
    PlugWholeSeries(app, quillon::cmd::C2, &servicedata::ConvertJODCCoastalWeather, ctx, false);
    PlugWholeSeries(app, quillon::cmd::FishingPort1, &servicedata::ConvertFishingPortWaveData, ctx, true);

    app.Commands.Plug(quillon::cmd::PortData, [&app, ctx](quillon::TCommandContext& cmd) {
        TForm1& form = *app.Form1;
        servicedata::TNowphasBatch batch;
        batch.SetStatus = [&form](const std::string& text) {
            form.statusBar()->showMessage(QString::fromStdString(text));
            QCoreApplication::processEvents();
        };
        batch.SetContinuous = [&form](bool on) {
            form.CheckBoxContinuousTreatment->setChecked(on);
            form.CheckBoxContinuousTreatment->setVisible(on);
        };
        batch.SetDialogCaption = [&app](const std::string& file) { app.FrmSDFdata.DialogCaption = file; };
        servicedata::RunNowphasBatch(cmd.Files, batch, app.FrmSDFdata, *ctx);
    });
}

} // namespace servicedata
