/*
 * Registers the table dialog as an application window and adds one open command for each table
 * kind under the convert menu's tables entry. A command run with a chosen file has the dialog read
 * that file as its period, and opens the dialog modally only when the read succeeded. The sheet
 * chooser is handed to the dialog when the windows-created event fires, so a workbook file can
 * only be read after that event.
 */
#include "editor/main/DateYearTable/DateYearTableCommands.h"

#include "core/ui/TFrmExcel.h"
#include "editor/main/DateYearTable/DateYearTableCommandIds.h"
#include "editor/main/DateYearTable/TFrmDateYearTable.h"
#include "editor/main/EditorContext.h"

#include <utility>

namespace dateyeartable {

void Register(quillon::ModuleContext& app) {
    // `f` is referenced by the subscription and by every plugged command, so it must stay valid as
    // long as the application keeps them; the window itself is handed over as a unique_ptr.
    auto& f =
        app.AddWindow("TFrmDateYearTable", std::make_unique<TFrmDateYearTable>(app.FrmSDFdata, app.Prompter(),
                                                                               app.Help, app.MainWidget()));
    // The sheet chooser is made after this window.
    app.Events.WindowsCreatedEvent.Subscribe(
        [&app, &f](const quillon::WindowsCreated&) { f.SetExcelForm(&app.Objects.Get<TFrmExcel>()); });
    struct Table {
        core::CommandId id;
        const char* caption;
        const char* filter;
        quillon::TPeriod period;
    };
    const Table tables[] = {
        {cmd::ConvertYearDayTable, "年別月日別表データ(&Y)",
         "年別月日別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx", quillon::TPeriod::YearDay},
        {cmd::ConvertYearTenDayTable, "年別旬別表データ(&T)",
         "年別旬別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx", quillon::TPeriod::TenDay},
        {cmd::ConvertMonthDayTable, "月別日別表データ(&D)",
         "月別日別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx", quillon::TPeriod::OneDay}};
    // Places count up from 1, so the menu shows the kinds in the array's order: year-day,
    // year-ten-day, month-day.
    int place = 0;
    for (const Table& t : tables) {
        app.Commands.Add(quillon::OpenCommand({quillon::kMenuConvert, quillon::kMenuTables}, ++place, t.id,
                                              t.caption, t.filter, quillon::TMultiSelect::Single,
                                              quillon::TRememberFolder::OpenOnly));
        // The period is captured by value because `t` ends with each loop turn; only the first
        // file is read, matching the single-selection open.
        app.Commands.Plug(t.id, [&f, period = t.period](quillon::TCommandContext& ctx) {
            if (!ctx.Files.empty() && f.ShowTable(ctx.Files.front(), period)) f.exec();
        });
    }
}

} // namespace dateyeartable
