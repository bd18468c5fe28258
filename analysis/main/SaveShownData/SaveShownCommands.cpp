#include "analysis/main/SaveShownData/SaveShownCommands.h"

#include "analysis/main/Channels.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/SaveShownData/SaveShownCommandIds.h"
#include "analysis/main/SaveShownData/ShownData.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/FileReplace.h"
#include "core/OverwriteQuestion.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/ui/FormKit.h"
#include "core/workbook/Books.h"
#include "core/workbook/Workbook.h"
#include "platform/GuiGuard.h"

#include <QFileDialog>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace saveshown {
namespace {

using coreui::Q;

const char* const kNoData = "表示ﾃﾞｰﾀがありません。";
const char* const kOverwrite = "同名のファイルが存在します。上書きしてよろしいですか。";

std::optional<std::string> DefaultSaveDialog(const std::string& filter, const std::string& proposed) {
    QFileDialog dlg;
    dlg.setObjectName("SaveDialog1");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks about the name it writes (the chosen one with the
    // format's extension), so the dialog does not ask as well.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setNameFilter(Q(filter));
    if (!core::ExtractFileDir(proposed).empty()) dlg.setDirectory(Q(core::ExtractFileDir(proposed)));
    dlg.selectFile(Q(core::ExtractFileName(proposed)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().front().toStdString();
}

// The shown curves and their visible window; none (after the warning) when
// nothing is shown.
struct Shown {
    std::vector<shown::ShownCurve> curves;
    shown::ShownWindow window;
};

std::optional<Shown> TakeShown(velmora::ModuleContext& app) {
    const velmora::ChannelList& ch = app.ChartChannels();
    Shown s;
    if (ch.NSeries >= 1) {
        const QCPRange r = app.MainChart()->xAxis->range();
        s.curves = shown::ShownCurves(ch, r.lower, r.upper);
        s.window =
            shown::ExtractShownWindow(s.curves, r.lower, r.upper, app.Shown().Header().SamplingInterval);
    }
    if (s.curves.empty() || s.window.rows == 0) {
        app.Prompter.MessageDlg(kNoData, core::MsgType::Warning, core::Buttons::Ok);
        return std::nullopt;
    }
    return s;
}

shown::TimeColumn TimeColumnOf(velmora::ModuleContext& app) {
    const core::SDFdata& d = app.Shown().Header();
    shown::TimeColumn t;
    t.calendar = app.Shown().Calendar();
    t.unitText = app.AxisSettings.TimeUnit.empty() ? d.TimeScale : app.AxisSettings.TimeUnit;
    t.stepDays = static_cast<double>(d.DT * core::TimeUnitAt(d.SampInterUnit).days);
    return t;
}

// The proposed export name: the shown file's folder and name, extension ext.
std::string Proposed(velmora::ModuleContext& app, const std::string& ext) {
    return core::ChangeFileExt(app.Shown().FileName(), ext);
}

// The shown burst of an SDF or TSD file cut by the end of the file: the cut
// in the shared wording and how much of the burst there is, which is all a
// save of the shown data can hold; empty for a whole burst.
std::string ShownBurstCut(velmora::ModuleContext& app) {
    return app.ShownBurstCut("で、保存したのはそのうち表示中のデータです。");
}

// Tells what a save of the shown data wrote, as read back from the file
// (`r`): the output named, whether it replaced an older file, and the shown
// burst's cut first when it is cut; `after` (if any) on a line of its own
// at the end.
void TellSaved(velmora::ModuleContext& app, const std::string& cut, const core::SourceReport& r,
               const std::string& after = {}) {
    std::string written = core::SourceOutputText(r);
    if (!after.empty()) written += "\n" + after;
    if (cut.empty())
        app.Prompter.MessageDlg(written, core::OutputMsgType(r), core::Buttons::Ok);
    else
        app.Prompter.MessageDlg(cut + "\n" + written, core::MsgType::Warning, core::Buttons::Ok);
}

bool ConfirmOverwrite(velmora::ModuleContext& app, const std::string& path) {
    if (!core::FileExists(path)) return true;
    return app.Prompter.MessageDlg(core::OverwriteQuestion(kOverwrite, path), core::MsgType::Warning,
                                   core::Buttons::YesNo) == core::mrYes;
}

} // namespace

SaveDialogFn& SaveDialog() {
    static SaveDialogFn fn = DefaultSaveDialog;
    return fn;
}

void SaveShownData(velmora::ModuleContext& app, int kind) {
    // Written through the header dialog, which works on the main window's
    // object; the shown data go back into it below.
    core::SDFdata& d = app.WorkingSeries();
    const velmora::ChannelList& ch = app.ChartChannels();
    const bool fromFile = !d.SDFfile.empty();
    if (!fromFile && ch.NSeries >= 1 && ch.NSeries < d.Nch &&
        app.Prompter.MessageDlg("表示していないデータは失われます。よろしいですか。", core::MsgType::Warning,
                                core::Buttons::YesNo) != core::mrYes)
        return;
    std::optional<Shown> s = TakeShown(app);
    if (!s) return;

    // The object's header is rebuilt as the new file's and put back whatever
    // happens, so the display and the object keep agreeing. The shown burst
    // stays where it is, untouched: the curves read it there as the new
    // file is written a slice at a time (no copy of it is made).
    std::vector<std::vector<int16_t>> burst = std::move(d.DataInt);
    core::SDFdata kept = d;
    d.DataInt = std::move(burst);
    const auto restore = [&d, &kept] {
        std::vector<std::vector<int16_t>> shown = std::move(d.DataInt);
        d = std::move(kept);
        d.DataInt = std::move(shown);
    };
    const core::TFileKind kd = kind == 1 ? core::flkdTSD : core::flkdSDF;
    d.EditFileName =
        core::ChangeFileExt(app.Shown().FileName(), "") + "-1." + (kd == core::flkdTSD ? "tsd" : "sdf");
    const int position = d.Iteration > 1 ? std::max(app.Shown().Burst(), 0) : 0;
    const std::string cut = ShownBurstCut(app);
    core::SourceReport saved;
    bool ok = false;
    // The file chosen is replaced only by the whole new file: a failure
    // leaves a file of that name as it was.
    core::SaveSession save(d);
    try {
        if (shown::BuildShownHeader(d, s->curves, s->window, ch.isDateTime, position) &&
            d.SaveHeader(kd) == core::mrOk) {
            saved.Output = d.SaveFileName;
            ok = shown::WriteShownBurst(d, s->curves, s->window, app.Prompter);
            if (ok) {
                save.Commit();
                saved.ReadBack();
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    if (!ok) {
        restore();
        return;
    }
    const std::string written = saved.Output;
    // Saved over the shown file itself: the display reads the new file, so
    // that no burst of the old header is read from it.
    const bool overShown = fromFile && app.IsShownFile(written);
    TellSaved(app, cut, saved,
              overShown ? "表示中のファイルを置き換えたため、ファイルを読み込み直します。" : "");
    if (fromFile) {
        restore();
        if (overShown) {
            app.ReadShownFileAgain();
            return;
        }
        // The source stays the shown file; the new one is only listed.
        app.ListRecentFile(written);
        return;
    }
    // Data held only in memory: the new file is what is shown from now on,
    // read from the disk into the object as it was.
    restore();
    if (app.ReloadShownData(written)) app.ShowLoadedFile(written);
}

void CSVSaveClick(velmora::ModuleContext& app) {
    std::optional<Shown> s = TakeShown(app);
    if (!s) return;
    const std::optional<std::string> chosen =
        SaveDialog()("時刻付カンマ区切りデータ (*.csv)", Proposed(app, ".csv"));
    if (!chosen) return;
    const std::string path = core::ChangeFileExt(*chosen, ".csv");
    if (!ConfirmOverwrite(app, path)) return;
    const std::string cut = ShownBurstCut(app);
    shown::WriteShownCsv(path, s->curves, s->window, TimeColumnOf(app));
    // The rows after the titles and units, as the file holds them.
    core::SourceReport saved;
    saved.Output = path;
    saved.ReadBackTable(2);
    TellSaved(app, cut, saved);
}

void xlsxE1Click(velmora::ModuleContext& app) {
    std::optional<Shown> s = TakeShown(app);
    if (!s) return;
    const std::optional<std::string> chosen =
        SaveDialog()("Excelファイル(*.xlsx;*.xls)", Proposed(app, ".xlsx"));
    if (!chosen) return;
    const std::string path = shown::WorkbookName(*chosen);
    if (!ConfirmOverwrite(app, path)) return;
    // Asked once the file is chosen: a cancelled dialog asks nothing.
    const bool unitsInNames =
        app.Prompter.MessageDlg("単位を括弧書きで項目名につけて表示しますか。\n"
                                "「いいえ」を選択すると、項目名と単位を２行にわけて保存します。",
                                core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes;
    static workbook::XlsNotice notice; // told once in the program's life
    notice.TellOnce(path, app.Prompter);

    core::ProgressSink& progress = app.Progress();
    progress.Reset("ただ今、データの変換中．．．．");
    progress.SetComment("");
    struct HideAtEnd {
        core::ProgressSink& p;
        ~HideAtEnd() { p.Hide(); }
    } hide{progress};
    std::unique_ptr<workbook::WorkbookWriter> book = workbook::NewWorkbook();
    if (!shown::FillShownWorkbook(*book, app.Shown().Header().Comment, s->curves, s->window,
                                  TimeColumnOf(app), unitsInNames, &progress))
        return;
    const std::string cut = ShownBurstCut(app);
    book->SaveAs(path);
    core::SourceReport saved;
    saved.Output = path;
    workbook::ReadBackMemoData(saved, unitsInNames, s->window.rows);
    TellSaved(app, cut, saved);
}

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    // The button saves the shown data as SDF, whatever its hint says.
    app.Commands.Add(
        velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuSaveData}, 1,
                                                     cmd::SaveSDF, "標準形式(*.sdf)(&S)"),
                                13, "グラフの保存"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuSaveData}, 2, cmd::SaveTSD,
                                          "テキスト形式(*.tsd)(&C)", velmora::TEnablingKey::SaveTSD));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuSaveData}, 3, cmd::SaveCSV,
                                          "時間付カンマ区切りデータ(*.csv)(&T)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuSaveData}, 4, cmd::SaveExcel,
                                          "エクセルファイル(*.xlsx)(&E)"));
    auto guarded = [&app](void (*fn)(velmora::ModuleContext&)) {
        return [&app, fn] { GuardedCall(app.Prompter, [&] { fn(app); }); };
    };
    app.Commands.Plug(cmd::SaveSDF, [&app] { GuardedCall(app.Prompter, [&] { SaveShownData(app, 0); }); });
    app.Commands.Plug(cmd::SaveTSD, [&app] { GuardedCall(app.Prompter, [&] { SaveShownData(app, 1); }); });
    app.Commands.Plug(cmd::SaveCSV, guarded(CSVSaveClick));
    app.Commands.Plug(cmd::SaveExcel, guarded(xlsxE1Click));
}

} // namespace saveshown
