#include "ChartDialogCommands.h"

#include "TForm1.h"
#include "Velmora9App.h"

using velmora::TForm1;

namespace chartdlg {

void Register(Velmora9App& app) {
    TForm1& f = *app.Form1;
    velmora::TCommandTable& t = app.Commands;
    t.Plug("ItemSet", [&f] { f.ItemSetClick(); });
    t.Plug("AxisSet", [&f] { f.A1Click(); });
    t.Plug("TitleSet", [&f] { f.LegendBoxClick(1); });
    t.Plug("LegendSet", [&f] { f.LegendBoxClick(0); });
}

} // namespace chartdlg
