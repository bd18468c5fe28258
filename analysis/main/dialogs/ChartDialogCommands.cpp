#include "analysis/main/dialogs/ChartDialogCommands.h"

#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/ChartDialogCommandIds.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/dialogs/TFrmSetFont.h"

using velmora::TForm1;

namespace chartdlg {

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(
        velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuGraph}, velmora::place::GraphSettings + 1,
                                                     cmd::ItemSet, "項目の設定(&I)"),
                                32, "項目の設定"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuGraph}, velmora::place::GraphSettings + 2,
                                          cmd::AxisSet, "軸の設定(&A)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuGraph}, velmora::place::GraphSettings + 3,
                                          cmd::TitleSet, "タイトルの設定(&T)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuGraph}, velmora::place::GraphSettings + 4,
                                          cmd::LegendSet, "凡例の設定(&L)"));
    TForm1& f = velmora::MainWindowOf(app);
    velmora::TCommandTable& t = app.Commands;
    t.Plug(cmd::ItemSet, [&f] { f.ItemSetClick(); });
    t.Plug(cmd::AxisSet, [&f] { f.A1Click(); });
    t.Plug(cmd::TitleSet, [&f] { f.LegendBoxClick(1); });
    t.Plug(cmd::LegendSet, [&f] { f.LegendBoxClick(0); });

    // The item and memo dialogs, made when first opened: the channels hold
    // the looks the item dialog edits, it copies them as it opens.
    const auto help = [&app](const std::string& keyword) { app.ShowHelpTopic(keyword); };
    app.AddWindowOnFirstUse<TFrmItemAssign>([&app, &f, help] {
        auto w = std::make_unique<TFrmItemAssign>(f.Channels(), f.Chart1, &f);
        w->InitialControls();
        w->OnHelp = help;
        // The item dialog titles an axis by the overlay (the vectors) when
        // no curve uses it.
        w->VectorInfo = [&app] {
            const auto* overlay = app.Objects.Find<velmora::ChartOverlay>();
            if (!overlay) return TVectorAxisInfo{};
            const velmora::ChartOverlay::Titling v = overlay->ItemDialogTitling();
            return TVectorAxisInfo{v.shown, v.northChannel, v.name, v.axis};
        };
        return w;
    });
    app.AddWindowOnFirstUse<TFrmMemo>([&f, help] {
        auto w = std::make_unique<TFrmMemo>(&f);
        w->OnHelp = help;
        return w;
    });
    // The legend and title dialog, made when first opened.
    app.AddWindowOnFirstUse<TFrmLegendBox>([&app, &f] {
        auto w = std::make_unique<TFrmLegendBox>(f.Chart1, &f);
        w->FrmSetFont = &app.Objects.Get<TFrmSetFont>();
        w->NumShownSeries = [&f] { return f.Channels().NumShownSeries; };
        return w;
    });
}

} // namespace chartdlg
