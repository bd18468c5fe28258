/*
 * Plugs a family of instrument file readers into the app's commands and drop routes, each loading
 * a file's header into the TFrmAlec form. Every command id is paired with a reader kind, and each
 * model the drop route can identify is mapped to its reader.
 */
#include "AlecCommands.h"

#include "Quillon5App.h"
#include "TFrmAlec.h"

namespace {

// Maps each alec model to the quillon model of the same name; Unknown falls through to quillon
// Unknown.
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

void PlugAlecCommands(Quillon5App& app) {
    TFrmAlec& form = *app.FrmAlec;
    using R = alec::TAlecReader;
    // MDSMkV1 and CompactCLWL1 share the MDS5 reader.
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
            // An empty file list does nothing; only the first file is loaded, and any others are
            // ignored.
            if (!ctx.Files.empty()) form.LoadHeader(reader, ctx.Files.front());
        });

    // An unreadable file raises here; the drop handler shows it and goes on.
    app.DropRoutes.IdentifyJFEInstrument = [](const std::string& file) {
        return ToRoute(alec::IdentifyJFEInstrument(file));
    };
    // Unknown is left out, so it gets no header route; ReaderOf is dereferenced, so each listed
    // model needs a reader.
    for (alec::TJFEModel m : {alec::TJFEModel::CEM, alec::TJFEModel::CWH, alec::TJFEModel::AEM,
                              alec::TJFEModel::AWH, alec::TJFEModel::MDS, alec::TJFEModel::DEFI})
        app.DropRoutes.JFELoadHeader[ToRoute(m)] =
            [&form, reader = *alec::ReaderOf(m)](const std::string& file) { form.LoadHeader(reader, file); };
}
