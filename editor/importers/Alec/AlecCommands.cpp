#include "editor/importers/Alec/AlecCommands.h"

#include "editor/importers/Alec/TFrmAlec.h"
#include "editor/main/EditorContext.h"

namespace {

quillon::TJFEModel ToRoute(alec::TJFEModel m) {
    switch (m) {
    case alec::TJFEModel::CEM:
        return quillon::TJFEModel::CEM;
    case alec::TJFEModel::CWH:
        return quillon::TJFEModel::CWH;
    case alec::TJFEModel::AEM:
        return quillon::TJFEModel::AEM;
    case alec::TJFEModel::AWH:
        return quillon::TJFEModel::AWH;
    case alec::TJFEModel::MDS:
        return quillon::TJFEModel::MDS;
    case alec::TJFEModel::DEFI:
        return quillon::TJFEModel::DEFI;
    case alec::TJFEModel::Unknown:
        break;
    }
    return quillon::TJFEModel::Unknown;
}

} // namespace

namespace alec {

void Register(quillon::ModuleContext& app) {
    auto& form = app.AddWindow("TFrmAlec",
                               std::make_unique<TFrmAlec>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    form.SetDeclinationSource([&app] { return app.Site().Declination(); });
    form.SetInputValue([&app](const std::string& caption, const std::string& label, const std::string& def,
                              std::string& value) { app.InputValue(caption, label, def, value); });
    form.ShowSiteWindow = [&app, &form](bool show) { app.Site().ShowOver(&form, show); };
    using R = alec::TAlecReader;
    const std::pair<core::CommandId, R> commands[] = {
        {quillon::cmd::MDSMkV1, R::MDS5},
        {quillon::cmd::CompactWH, R::CompactWH},
        {quillon::cmd::CompactEMC1, R::CompactEM},
        {quillon::cmd::CompactCLWL1, R::MDS5},
        {quillon::cmd::InfinityWHK1, R::InfinityWH},
        {quillon::cmd::InfinityI1, R::InfinityEM},
        {quillon::cmd::InfinityCLWJ1, R::InfinityInst},
    };
    for (const auto& [id, reader] : commands)
        app.Commands.Plug(id, [&form, reader](quillon::TCommandContext& ctx) {
            if (!ctx.Files.empty()) form.LoadHeader(reader, ctx.Files.front());
        });

    // An unreadable file raises here; the drop handler shows it and goes on.
    app.DropRoutes.IdentifyJFEInstrument = [](const std::string& file) {
        return ToRoute(alec::IdentifyJFEInstrument(file));
    };
    for (alec::TJFEModel m : {alec::TJFEModel::CEM, alec::TJFEModel::CWH, alec::TJFEModel::AEM,
                              alec::TJFEModel::AWH, alec::TJFEModel::MDS, alec::TJFEModel::DEFI})
        app.DropRoutes.JFELoadHeader[ToRoute(m)] =
            [&form, reader = *alec::ReaderOf(m)](const std::string& file) { form.LoadHeader(reader, file); };
}

} // namespace alec
