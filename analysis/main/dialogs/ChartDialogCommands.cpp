#include "analysis/main/dialogs/ChartDialogCommands.h"

#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/dialogs/TFrmMemo.h"

using velmora::TForm1;

namespace chartdlg {

void Register(velmora::ModuleContext& app) {
    TForm1& f = *app.Form1;
    velmora::TCommandTable& t = app.Commands;
    t.Plug(velmora::cmd::ItemSet, [&f] { f.ItemSetClick(); });
    t.Plug(velmora::cmd::AxisSet, [&f] { f.A1Click(); });
    t.Plug(velmora::cmd::TitleSet, [&f] { f.LegendBoxClick(1); });
    t.Plug(velmora::cmd::LegendSet, [&f] { f.LegendBoxClick(0); });

    // The main window's dialogs, made by the program before the modules.
    const auto help = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    auto& itemAssign = app.Objects.Get<TFrmItemAssign>();
    itemAssign.OnHelp = help;
    // The item dialog titles an axis by the overlay (the vectors) when no
    // curve uses it.
    itemAssign.VectorInfo = [&app] {
        const auto* overlay = app.Objects.Find<velmora::ChartOverlay>();
        if (!overlay) return TVectorAxisInfo{};
        const velmora::ChartOverlay::Titling v = overlay->ItemDialogTitling();
        return TVectorAxisInfo{v.shown, v.northChannel, v.name, v.axis};
    };
    app.Objects.Get<TFrmMemo>().OnHelp = help;
    app.Objects.Get<TFrmLegendBox>().NumShownSeries = [&f] { return f.Channels().NumShownSeries; };
}

} // namespace chartdlg
