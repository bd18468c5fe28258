/*
 * Plugs the data editor and the search/replace dialog into the main window. Register adds four
 * commands and registers factories that make each window on first use. It also subscribes to
 * layout and file events so windows already made follow the shown data. ConnectEditor and
 * ConnectSearch fill each window's callbacks with lambdas that capture the ModuleContext by
 * reference and reach shown data, smoothing, help and redrawing through it. The editor opens
 * either through EditorAtSample, the registered DataEditorService, or from the search for each
 * stop through OpenEditor.
 */
#include "analysis/main/editor/EditDataCommands.h"

#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/editor/EditDataCommandIds.h"
#include "analysis/main/editor/TFrmEditData.h"
#include "analysis/main/editor/TFrmSearchData.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/MethodSettings.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/FileReplace.h"

#include <QFileDialog>

#include <algorithm>

namespace editdata {

namespace {

// The editor opened by the main window's double click on a file channel.
class EditorAtSample final : public velmora::DataEditorService {
  public:
    explicit EditorAtSample(velmora::ModuleContext& app) : app_(app) {}
    int OpenDataEditor(int ch, int sample) override {
        TFrmEditData& e = app_.Objects.Get<TFrmEditData>();
        // Clearing isSearching opens the editor for plain editing. Execute takes the sample first
        // and the channel second, the reverse of this method's arguments.
        e.isSearching = false;
        return e.Execute(sample, ch);
    }

  private:
    velmora::ModuleContext& app_;
};

void ConnectEditor(velmora::ModuleContext& app, TFrmEditData& e) {
    e.InputFile = [&app] { return app.Shown().FileName(); };
    // A negative shown burst is passed on as burst 0.
    e.ShownBurst = [&app] { return std::max(app.Shown().Burst(), 0); };
    e.DisplayedStart = [&app] { return app.Shown().StartTime(); };
    e.ResetGraph = [&app] { app.RedrawShown(); };
    e.SetLagrangeEnabled = [&app](bool on) {
        // When no MethodPages object exists, the call does nothing.
        if (auto* m = app.Objects.Find<methods::MethodPages>())
            m->SetMethodItemEnabled(methods::smLagrange, on);
    };
    e.ShowSmoothingMethod = [&app] {
        if (auto* m = app.Objects.Find<methods::MethodPages>()) m->ShowSmoothing();
    };
    e.Smooth = [&app](int NS, std::span<double> d) {
        // The parameters are set for NS before smoothing, and a false from either step makes the
        // smoothing fail.
        return app.Smoothing().SetSmoothingParameters(NS) && app.Smoothing().ExecSmoothing(NS, d);
    };
    e.ShowHelp = [&app](const std::string& k) { app.ShowHelpTopic(k); };
}

// The search: the editor opens at each stop; every scan end shows the
// file's burst again.
void ConnectSearch(velmora::ModuleContext& app, TFrmSearchData& sd) {
    SearchEngine& s = sd.Engine;
    sd.SetLagrangeEnabled = [&app](bool on) {
        if (auto* m = app.Objects.Find<methods::MethodPages>())
            m->SetMethodItemEnabled(methods::smLagrange, on);
    };
    sd.ShowSmoothingMethod = [&app] {
        if (auto* m = app.Objects.Find<methods::MethodPages>()) m->ShowSmoothing();
    };
    sd.ShowHelp = [&app](const std::string& k) { app.ShowHelpTopic(k); };
    // The search gets parameter setting and smoothing as two separate callbacks, where the editor
    // gets one combined call.
    s.SetSmoothingParameters = [&app](int NS) { return app.Smoothing().SetSmoothingParameters(NS); };
    s.Smooth = [&app](int NS, std::span<double> d) { return app.Smoothing().ExecSmoothing(NS, d); };
    s.ShowBurst = [&app](int b) { app.ShowBurst(b); };
    s.RestoreFileData = [&app](const std::string& FL) {
        // An empty name means there is no file data to restore.
        if (FL.empty()) return;
        app.ReloadShownData(FL);
        // A file with more than one iteration shows the current burst (negative taken as 0); any
        // other file shows burst 0.
        app.ShowBurst(app.Shown().Header().Iteration > 1 ? std::max(app.Shown().Burst(), 0) : 0);
    };
    s.OpenEditor = [&app](EditorHandOver& h) { return app.Objects.Get<TFrmEditData>().ShowSearchHits(h); };
    s.ShowMemo = [&app](const std::string& caption, const std::string& label, const std::string& text,
                        std::string& edited) {
        // The memo has no help topic, and only OK counts as accepted.
        return app.ShowMemo(caption, label, text, {}, edited) == core::mrOk;
    };
    s.ShowFileName = [&app](const std::string& FL) { app.ShowFileName(FL); };
    // The per-burst analysis writes the target's memo into its result files.
    s.BatchMemo = [&app](const std::string& comment) { app.Events.BatchMemoEvent.Publish({comment}); };
    // The file the replacement writes becomes the main window's file: the
    // recent-file list and the open dialog's folder follow it.
    s.SetInputFile = [&app](const std::string& FL) { app.ShownFileRenamed(FL); };
    // The dialog is parented to the search window. A cancel, or a result with no selected file,
    // returns an empty string.
    s.AskNewFile = [&sd](const std::string& proposed, bool tsd) {
        QFileDialog dlg(&sd, QStringLiteral("修正データを保存するファイル名"));
        dlg.setObjectName(QStringLiteral("SaveDialog1"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilter(tsd ? QStringLiteral("tsdファイル(*.tsd)") : QStringLiteral("sdfファイル(*.sdf)"));
        // The dialog starts in the folder of the proposed name, with that name already selected.
        dlg.setDirectory(QString::fromStdString(core::ExtractFileDir(proposed)));
        dlg.selectFile(QString::fromStdString(proposed));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::string();
        return dlg.selectedFiles().front().toStdString();
    };
}

} // namespace

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(
        velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuData}, velmora::place::DataEdit + 1,
                                                     cmd::EditDataCmd, "編集(&E)"),
                                22, "データ編集"));
    app.Commands.Add(velmora::WithToolButton(
        velmora::MenuCommand({velmora::kMenuData}, velmora::place::DataEdit + 2, cmd::SearchCmd, "検索(&S)"),
        23, "検索"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuData}, velmora::place::DataEdit + 3, cmd::ReplaceCmd,
                                          "置換(&R)"));
    {
        // The popup command takes its enabling from the window instead of a menu place.
        velmora::TVelmoraCommand k;
        k.Id = cmd::PopupEditData.Name;
        k.Enabling = velmora::TEnablingKey::ByWindow;
        k.PopupCaption = "データの編集画面を開く";
        k.Role = velmora::TItemRole::EditPickedSample; // on while a file channel is picked
        app.Commands.Add(std::move(k));
    }
    app.AddWindowOnFirstUse<TFrmEditData>([&app] {
        auto e = std::make_unique<TFrmEditData>(app.WorkingSeries(), app.Prompter, app.Progress(),
                                                app.EditGraphCount, app.MainWidget());
        ConnectEditor(app, *e);
        // A new window is initialised only if a series is already shown; otherwise the events
        // below initialise it later.
        if (app.SeriesShown()) e->Initialize();
        return e;
    });
    app.AddWindowOnFirstUse<TFrmSearchData>([&app] {
        auto sd = std::make_unique<TFrmSearchData>(app.WorkingSeries(), app.Prompter, app.MainWidget());
        ConnectSearch(app, *sd);
        if (app.SeriesShown()) sd->Initialize();
        return sd;
    });
    // A new layout: the lists follow it. A file of the same layout: the
    // editor's ranges and the search's time range follow it.
    app.Events.LayoutChangedEvent.Subscribe([&app](const auto&) {
        // IfMade skips windows not yet created, so these events never create a window.
        if (auto* e = app.Objects.IfMade<TFrmEditData>()) e->Initialize();
        if (auto* sd = app.Objects.IfMade<TFrmSearchData>()) sd->Initialize();
    });
    app.Events.FileShownEvent.Subscribe([&app](const velmora::FileShown& shown) {
        if (!shown.SameLayout) return;
        if (auto* e = app.Objects.IfMade<TFrmEditData>()) e->Initialize();
        // For the same layout the search resets only its time period, while the editor is
        // initialised again.
        if (auto* sd = app.Objects.IfMade<TFrmSearchData>()) sd->SetTimePeriod();
    });
    // The editor commands call through the registered service, so both open the editor the same
    // way as a double click.
    auto& editor = app.Objects.Add<velmora::DataEditorService>(std::make_unique<EditorAtSample>(app));
    // The menu command opens the editor at channel 0, sample 0.
    app.Commands.Plug(cmd::EditDataCmd, [&editor] { editor.OpenDataEditor(0, 0); });
    app.Commands.Plug(cmd::PopupEditData, [&app, &editor] {
        const velmora::ModuleContext::PickedSample p = app.Picked();
        editor.OpenDataEditor(p.Channel, p.Sample);
    });
    app.Commands.Plug(cmd::SearchCmd, [&app] {
        // Search and replace open the same dialog and differ only in the mode, both starting at
        // the shown start time.
        app.Objects.Get<TFrmSearchData>().Execute(isSearchMode, app.Shown().StartTime());
    });
    app.Commands.Plug(cmd::ReplaceCmd, [&app] {
        app.Objects.Get<TFrmSearchData>().Execute(isReplaceMode, app.Shown().StartTime());
    });
}

} // namespace editdata
