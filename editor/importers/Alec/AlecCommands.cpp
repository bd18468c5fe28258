/*
 * Registers the JFE Advantech importer with the editor: one TFrmAlec window wired to the site's
 * declination, the editor's value prompt and the site window. It adds seven open-file commands
 * under the JFE instruments menu and plugs each to the form's LoadHeader with its header reader.
 * It also gives the editor's drop handling a way to identify a dropped file's family and load it
 * with the matching reader.
 */
#include "editor/importers/Alec/AlecCommands.h"

#include "editor/importers/Alec/AlecCommandIds.h"
#include "editor/importers/Alec/TFrmAlec.h"
#include "editor/main/EditorContext.h"

namespace {

// Maps the importer's model enum onto the editor's drop-route enum case by case. Unknown falls
// through to the editor's Unknown.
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
    // The lambdas below capture form and app by reference. They rely on the window added here
    // living as long as the commands and routes.
    auto& form = app.AddWindow("TFrmAlec",
                               std::make_unique<TFrmAlec>(app.FrmSDFdata, app.Prompter(), app.MainWidget()));
    form.SetDeclinationSource([&app] { return app.Site().Declination(); });
    form.SetInputValue([&app](const std::string& caption, const std::string& label, const std::string& def,
                              std::string& value) { app.InputValue(caption, label, def, value); });
    form.ShowSiteWindow = [&app, &form](bool show) { app.Site().ShowOver(&form, show); };
    using R = alec::TAlecReader;
    using T = quillon::TFolderTiming;
    // One row for each menu entry. Both the MDS-MkV entry and the other-Compact entry use the MDS5
    // header reader.
    struct Command {
        core::CommandId id;
        const char* caption;
        const char* filter; // the raw files' kind, before "|*.RAW"
        T timing;
        R reader;
    };
    // Compact-WH's header reader runs before the chosen folder is remembered.
    const Command commands[] = {
        {cmd::ConvertMdsMkV, "超小型メモリ計測器 MDS-MkV(&M)", "MDS-MkV raw files (*.raw)", T::BeforeHandler,
         R::MDS5},
        {cmd::ConvertCompactWH, "波高計 Compact-WH(&W)", "Compact WH Raw Files (*.raw)", T::AfterHandler,
         R::CompactWH},
        {cmd::ConvertCompactEM, "流速計 Compact-EM(&C)", "Compact EM raw files (*.raw)", T::BeforeHandler,
         R::CompactEM},
        {cmd::ConvertOtherCompact, "その他のCompact機器(&L)", "Compact-CLW raw data files (*.raw)",
         T::BeforeHandler, R::MDS5},
        {cmd::ConvertInfinityWH, "波高計 Infinity-WH(&K)", "Infinity-WH Raw Files (*.raw)", T::BeforeHandler,
         R::InfinityWH},
        {cmd::ConvertInfinityEM, "流速計 Infinity-EM(&I)", "Infinity-EM raw files (*.raw)", T::BeforeHandler,
         R::InfinityEM},
        {cmd::ConvertOtherInfinity, "その他のInfinity機器とDEFI 機器(&J)",
         "Infinity-CLW raw data files (*.raw)", T::BeforeHandler, R::InfinityInst},
    };
    // Menu places are numbered 1 to 7 in the array's order.
    int place = 0;
    for (const Command& c : commands)
        app.Commands.Add(quillon::OpenCommand(
            {quillon::kMenuConvert, quillon::kMenuInstruments, quillon::kMenuJFE}, ++place, c.id, c.caption,
            std::string(c.filter) + "|*.RAW", quillon::TMultiSelect::Single,
            quillon::TRememberFolder::OpenAndSave, c.timing));
    for (const Command& c : commands)
        app.Commands.Plug(c.id, [&form, reader = c.reader](quillon::TCommandContext& ctx) {
            // The commands are opened with single selection; only the first chosen file is read,
            // and an empty list does nothing.
            if (!ctx.Files.empty()) form.LoadHeader(reader, ctx.Files.front());
        });

    // An unreadable file raises here; the drop handler shows it and goes on.
    app.DropRoutes.IdentifyJFEInstrument = [](const std::string& file) {
        return ToRoute(alec::IdentifyJFEInstrument(file));
    };
    // Unknown is left out of this list, so ReaderOf is dereferenced only for the six identified
    // families.
    for (alec::TJFEModel m : {alec::TJFEModel::CEM, alec::TJFEModel::CWH, alec::TJFEModel::AEM,
                              alec::TJFEModel::AWH, alec::TJFEModel::MDS, alec::TJFEModel::DEFI})
        app.DropRoutes.JFELoadHeader[ToRoute(m)] =
            [&form, reader = *alec::ReaderOf(m)](const std::string& file) { form.LoadHeader(reader, file); };
}

} // namespace alec
