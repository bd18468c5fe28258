#include "ChartDialogCommands.h"

#include "ModuleContext.h"
#include "TForm1.h"

using velmora::TForm1;

namespace chartdlg {

void Register(velmora::ModuleContext& app) {
    TForm1& f = *app.Form1;
    velmora::TCommandTable& t = app.Commands;
    t.Plug(velmora::cmd::ItemSet, [&f] { f.ItemSetClick(); });
    t.Plug(velmora::cmd::AxisSet, [&f] { f.A1Click(); });
    t.Plug(velmora::cmd::TitleSet, [&f] { f.LegendBoxClick(1); });
    t.Plug(velmora::cmd::LegendSet, [&f] { f.LegendBoxClick(0); });
}

} // namespace chartdlg
