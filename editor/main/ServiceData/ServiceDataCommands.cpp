#include "ServiceDataCommands.h"

#include "Quillon5App.h"
#include "ServiceData.h"
#include "TForm1.h"
#include "TFrmProgress.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QStatusBar>
#include <memory>

using quillon::TForm1;

namespace {

std::shared_ptr<servicedata::TServiceContext> MakeContext(Quillon5App& app) {
    auto ctx = std::shared_ptr<servicedata::TServiceContext>(
        new servicedata::TServiceContext{app.Prompter(), *app.FrmProgress, {}, {}, true});
    ctx->InputBox = [&app](const std::string& caption, const std::string& prompt, const std::string& def) {
        return app.InputBox(caption, prompt, def);
    };
    ctx->YesNoCancelInput = [&app](const std::string& caption, const std::string& message,
                                   std::string& text) {
        return app.ShowYesNoCancelInput(caption, message, text);
    };
    return ctx;
}

} // namespace

void PlugServiceDataCommands(Quillon5App& app) {
    auto ctx = MakeContext(app);
    auto whole = [&app,
                  ctx](bool (*convert)(const std::string&, core::SDFdata&, servicedata::TServiceContext&)) {
        return [&app, ctx, convert](const std::string& file) { return convert(file, app.FrmSDFdata, *ctx); };
    };
    app.PlugWholeSeries(quillon::cmd::MeteoroData, whole(&servicedata::ConvertJMAWeatherData), true);
    app.PlugWholeSeries(quillon::cmd::MATide, whole(&servicedata::ConvertJMATideData), true);
    app.PlugWholeSeries(quillon::cmd::C2, whole(&servicedata::ConvertJODCCoastalWeather), false);
    app.PlugWholeSeries(quillon::cmd::FishingPort1, whole(&servicedata::ConvertFishingPortWaveData), true);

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
