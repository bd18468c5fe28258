#include "analysis/main/editor/EditDataCommands.h"

#include "analysis/main/Channels.h"
#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/editor/TFrmEditData.h"
#include "analysis/main/editor/TFrmSearchData.h"
#include "analysis/methods/MethodPages.h"
#include "analysis/methods/MethodSettings.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "core/FileReplace.h"

#include <QFileDialog>
#include <QScrollBar>

namespace editdata {

namespace {

// The editor opened by the main window's double click on a file channel.
class EditorAtSample final : public velmora::DataEditorService {
  public:
    explicit EditorAtSample(TFrmEditData& e) : e_(e) {}
    int OpenDataEditor(int ch, int sample) override {
        e_.isSearching = false;
        return e_.Execute(sample, ch);
    }

  private:
    TFrmEditData& e_;
};

} // namespace

void Register(velmora::ModuleContext& app) {
    TFrmEditData& e = app.Objects.Add(std::make_unique<TFrmEditData>(
        app.FrmSDFdata, app.Prompter, app.Progress(), app.EditGraphCount, app.MainWidget()));
    TFrmSearchData& sd =
        app.Objects.Add(std::make_unique<TFrmSearchData>(app.FrmSDFdata, app.Prompter, app.MainWidget()));
    velmora::TForm1& f = *app.Form1;
    // A new layout: the lists follow it. A file of the same layout: the
    // editor's ranges and the search's time range follow it.
    app.Events.LayoutChangedEvent.Subscribe([&e, &sd](const auto&) {
        e.Initialize();
        sd.Initialize();
    });
    app.Events.FileShownEvent.Subscribe([&e, &sd](const velmora::FileShown& shown) {
        if (!shown.SameLayout) return;
        e.Initialize();
        sd.SetTimePeriod();
    });
    const auto lagrange = [&app](bool on) {
        if (auto* m = app.Objects.Find<methods::MethodPages>())
            m->SetMethodItemEnabled(methods::smLagrange, on);
    };
    const auto method = [&app] {
        if (auto* m = app.Objects.Find<methods::MethodPages>()) m->ShowSmoothing();
    };
    const auto help = [&app](const std::string& k) { app.ShowHelpTopic(k); };
    e.InputFile = [&f] { return f.InputFile; };
    e.ShownBurst = [&f] { return f.ScrollBar1->value(); };
    e.DisplayedStart = [&f] { return f.Channels().DisplayedStartTime; };
    e.ResetGraph = [&f] { f.ResetGraph(); };
    e.SetLagrangeEnabled = lagrange;
    e.ShowSmoothingMethod = method;
    e.Smooth = [&app](int NS, std::span<double> d) {
        return app.Smoothing->SetSmoothingParameters(NS) && app.Smoothing->ExecSmoothing(NS, d);
    };
    e.ShowHelp = help;
    auto& editor = app.Objects.Add<velmora::DataEditorService>(std::make_unique<EditorAtSample>(e));
    app.Commands.Plug(velmora::cmd::EditDataCmd, [&editor] { editor.OpenDataEditor(0, 0); });
    app.Commands.Plug(velmora::cmd::PopupEditData,
                      [&f, &editor] { editor.OpenDataEditor(f.PreCh, f.PreDataID); });

    // The search: the editor opens at each stop; every scan end shows the
    // file's burst again.
    SearchEngine& s = sd.Engine;
    sd.SetLagrangeEnabled = lagrange;
    sd.ShowSmoothingMethod = method;
    sd.ShowHelp = help;
    s.SetSmoothingParameters = [&app](int NS) { return app.Smoothing->SetSmoothingParameters(NS); };
    s.Smooth = [&app](int NS, std::span<double> d) { return app.Smoothing->ExecSmoothing(NS, d); };
    s.ShowBurst = [&f](int b) { f.ShowBurstData(b); };
    s.RestoreFileData = [&f, &app](const std::string& FL) {
        if (FL.empty()) return;
        f.RestoreFileData(FL);
        f.ShowBurstData(app.FrmSDFdata.Iteration > 1 ? f.ScrollBar1->value() : 0);
    };
    s.OpenEditor = [&e](EditorHandOver& h) { return e.ShowSearchHits(h); };
    s.ShowMemo = [&app](const std::string& caption, const std::string& label, const std::string& text,
                        std::string& edited) {
        return app.ShowMemo(caption, label, text, {}, edited) == core::mrOk;
    };
    s.ShowFileName = [&f](const std::string& FL) { f.ShowFileName(FL); };
    // The per-burst analysis writes the target's memo into its result files.
    s.BatchMemo = [&app](const std::string& comment) { app.Events.BatchMemoEvent.Publish({comment}); };
    // The file the replacement writes becomes the main window's file: the
    // recent-file list and the open dialog's folder follow it.
    s.SetInputFile = [&f](const std::string& FL) {
        f.InputFile = FL;
        f.AssignFilenames();
        f.OpenDialogDir = core::ExtractFileDir(FL);
    };
    s.AskNewFile = [&sd](const std::string& proposed, bool tsd) {
        QFileDialog dlg(&sd, QStringLiteral("修正データを保存するファイル名"));
        dlg.setObjectName(QStringLiteral("SaveDialog1"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilter(tsd ? QStringLiteral("tsdファイル(*.tsd)") : QStringLiteral("sdfファイル(*.sdf)"));
        dlg.setDirectory(QString::fromStdString(core::ExtractFileDir(proposed)));
        dlg.selectFile(QString::fromStdString(proposed));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::string();
        return dlg.selectedFiles().front().toStdString();
    };
    app.Commands.Plug(velmora::cmd::SearchCmd,
                      [&sd, &f] { sd.Execute(isSearchMode, f.Channels().DisplayedStartTime); });
    app.Commands.Plug(velmora::cmd::ReplaceCmd,
                      [&sd, &f] { sd.Execute(isReplaceMode, f.Channels().DisplayedStartTime); });
}

} // namespace editdata
