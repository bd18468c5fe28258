#include "editor/main/DateYearTable/DateYearTableCommands.h"

#include "core/ui/TFrmExcel.h"
#include "editor/main/DateYearTable/TFrmDateYearTable.h"
#include "editor/main/EditorContext.h"

#include <utility>

namespace dateyeartable {

void Register(quillon::ModuleContext& app) {
    auto& f =
        app.AddWindow("TFrmDateYearTable", std::make_unique<TFrmDateYearTable>(app.FrmSDFdata, app.Prompter(),
                                                                               app.Help, app.MainWidget()));
    // The sheet chooser is made after this window.
    app.Events.WindowsCreatedEvent.Subscribe(
        [&app, &f](const quillon::WindowsCreated&) { f.SetExcelForm(&app.Objects.Get<TFrmExcel>()); });
    const std::pair<core::CommandId, quillon::TPeriod> tables[] = {
        {quillon::cmd::TableinDateYear, quillon::TPeriod::OneDay},
        {quillon::cmd::T1, quillon::TPeriod::TenDay},
        {quillon::cmd::Y1, quillon::TPeriod::YearDay}};
    for (const auto& [id, period] : tables)
        app.Commands.Plug(id, [&f, period](quillon::TCommandContext& ctx) {
            if (!ctx.Files.empty() && f.ShowTable(ctx.Files.front(), period)) f.exec();
        });
}

} // namespace dateyeartable
