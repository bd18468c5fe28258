// The main window's commands that concern the chart, the help entries, and
// the enabling of the file-dependent commands.
#include "GuiGuard.h"
#include "SDFdata.h"
#include "TForm1.h"
#include "Velmora9App.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <qcustomplot.h>

using namespace velmora;

void TForm1::MarkBuilt(QAction* a) {
    unbuilt_.erase(a);
    a->setEnabled(true); // file-dependent ones are disabled again at start
}

void TForm1::BuildCommands() {
    // Commands whose windows exist now.
    for (QAction* a : {Print, PrintPreview, SaveGraph, ItemSet, AxisSet, TitleSet, LegendSet,
                       MenuCopyGraph->menuAction(), CopyMetafile, CopyBitmap, AboutCmd, PopupCopyMetafile,
                       PopupCopyBitmap, ToolButtonPrint, ToolButtonItem})
        MarkBuilt(a);

    connect(Print, &QAction::triggered, this, [this] { PrintClick(); });
    connect(PrintPreview, &QAction::triggered, this, [this] { PrintPreviewClick(); });
    connect(SaveGraph, &QAction::triggered, this, [this] { SaveGraphClick(); });
    connect(ItemSet, &QAction::triggered, this, [this] { ItemSetClick(); });
    connect(AxisSet, &QAction::triggered, this, [this] { A1Click(); });
    connect(TitleSet, &QAction::triggered, this, [this] { LegendBoxClick(1); });
    connect(LegendSet, &QAction::triggered, this, [this] { LegendBoxClick(0); });
    for (QAction* a : {CopyMetafile, PopupCopyMetafile})
        connect(a, &QAction::triggered, this, [this] { CopyChartToClipboard(true); });
    for (QAction* a : {CopyBitmap, PopupCopyBitmap})
        connect(a, &QAction::triggered, this, [this] { CopyChartToClipboard(false); });
    connect(AboutCmd, &QAction::triggered, this, [this] { AboutClick(); });
    connect(PopupEditData, &QAction::triggered, this, [this] {
        // Channel 0 when the pick is not a file channel.
        const int ch = PreCh >= 0 && PreCh < app_.FrmSDFdata.Nch ? PreCh : 0;
        if (OpenDataEditor) OpenDataEditor(ch, PreDataID);
    });

    // Help topics between the contents and the about box.
    QAction* before = nullptr;
    for (QAction* a : MenuHelp->actions())
        if (a->isSeparator()) {
            before = a;
            break;
        }
    for (const HelpTopicEntry& t : HelpTopics) {
        auto* a = new QAction(QString::fromUtf8(t.Caption), MenuHelp);
        MenuHelp->insertAction(before, a);
        const std::string keyword = t.Keyword;
        connect(a, &QAction::triggered, this, [this, keyword] { ShowHelpTopic(keyword); });
    }

    // The smoothing dialog's jobs (its window is created after this one).
    for (QAction* a : {SmoothingCmd, TrendCmd, OutlierCmd, ToolButtonSmoothing})
        MarkBuilt(a);
    connect(SmoothingCmd, &QAction::triggered, this, [this] { app_.SmoothingMenu(0); });
    connect(TrendCmd, &QAction::triggered, this, [this] { app_.SmoothingMenu(1); });
    connect(OutlierCmd, &QAction::triggered, this, [this] { app_.SmoothingMenu(4); });

    // Saving shown data needs a curve to save.
    connect(MenuFile, &QMenu::aboutToShow, this,
            [this] { Enable(MenuSaveData->menuAction(), isDataLoaded && channels_->NSeries > 0); });
}

void TForm1::DisableMenus() {
    enabling_ = EnablingFor({});
    for (QAction* a :
         {CloseFileCmd, Print, PrintPreview, SaveGraph, SaveGraphFormatCmd, HeaderInfo, RemoveResults})
        a->setEnabled(false);
    MenuSaveData->menuAction()->setEnabled(false);
    for (QMenu* m : {MenuGraph, MenuData, MenuAnalysis, MenuTool})
        EnableMenu(m, false);
    for (QAction* a : {ToolButtonPrint, ToolButtonSave, ToolButtonSearch, ToolButtonItem,
                       ToolButtonSetCalItems, ToolButtonVector, ToolButtonHeader, ToolButtonEditData,
                       ToolButtonStat, ToolButtonSpectrum, ToolButtonSmoothing, ToolButtonRemove})
        a->setEnabled(false);
    ToolButtonSetCalItems->setChecked(false);
    ToolButtonVector->setChecked(false);
    Chart1->setVisible(false);
    // No time-axis window without a file.
    PanelTimeScroll->setVisible(false);
    ClearPick();
}

void TForm1::EnableMenus() {
    const core::SDFdata& d = app_.FrmSDFdata;
    LoadedFileState st;
    st.Loaded = true;
    st.Iteration = d.Iteration;
    st.FromFile = !d.SDFfile.empty();
    st.NumFile = NumFile;
    st.NS = d.NS;
    st.DT = d.DT;
    st.SampInterUnit = d.SampInterUnit;
    enabling_ = EnablingFor(st);
    const CommandEnabling& e = enabling_;

    Enable(CloseFileCmd, e.CloseFile);
    Enable(MenuSaveData->menuAction(), e.SaveData);
    EnableMenu(MenuGraph, e.GraphMenu);
    Enable(Print, e.Print);
    Enable(PrintPreview, e.PrintPreview);
    Enable(SaveGraph, e.SaveGraph);
    EnableMenu(MenuData, e.DataMenu);
    Enable(SaveGraphFormatCmd, e.SaveGraphFormat);
    EnableMenu(MenuTool, e.ToolMenu);
    Enable(SaveTSD, e.SaveTSD);
    Chart1->setVisible(e.ChartVisible);
    for (QAction* a : {ToolButtonPrint, ToolButtonSave, ToolButtonSearch, ToolButtonHeader,
                       ToolButtonEditData, ToolButtonStat, ToolButtonSpectrum, ToolButtonSmoothing,
                       ToolButtonItem, ToolButtonSetCalItems, ToolButtonVector})
        Enable(a, e.FileButtons);
    ToolButtonSetCalItems->setChecked(false);
    ToolButtonVector->setChecked(false);
    Enable(ContAnaCmd, e.ContAna);
    Enable(HeaderInfo, e.HeaderInfo);
    app_.InitialSmoothing(d.NS);
    // The calculated-item dialog's variable grid follows the new layout.
    app_.FrmCalItems.StringGrid2RowCount = d.Nch + d.Nch2 + 1;
    EnableMenu(MenuAnalysis, e.AnalysisMenu);
    app_.InitialMethodMenu();
    Enable(MultiFileCmd, e.MultiFile);
    Enable(MonthlyAnaCmd, e.MonthlyAna);
}
