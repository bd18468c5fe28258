#include "analysis/main/TableImportCommands.h"

#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/TableImportCommandIds.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SourceReport.h"
#include "core/tables/CsvTimeReaders.h"
#include "core/ui/FormKit.h"
#include "core/ui/TFrmCommaData.h"
#include "core/ui/TFrmExcel.h"
#include "platform/GuiGuard.h"

#include <QFileDialog>

#include <utility>

using coreui::Q;
using coreui::S;

namespace tableimport {

namespace {

bool ChooseOne(velmora::ModuleContext& app, const std::string& filter, std::string& path) {
    TFrmCommaData& form = app.Objects.Get<TFrmCommaData>();
    std::vector<std::string> files;
    if (form.ChooseFiles) {
        if (!form.ChooseFiles(filter, files) || files.empty()) return false;
    } else {
        const QString f = QFileDialog::getOpenFileName(&velmora::MainWindowOf(app), QString(),
                                                       Q(velmora::MainWindowOf(app).OpenDialogDir),
                                                       coreui::QtFileFilter(filter));
        if (f.isEmpty()) return false;
        files.push_back(S(f));
    }
    path = files.front();
    return true;
}

// Shows what the shared object holds under FL as the only file of the set.
void Show(velmora::ModuleContext& app, const std::string& FL) {
    velmora::TForm1& f = velmora::MainWindowOf(app);
    f.ToolButton(velmora::TItemRole::KeepCalItems)
        ->setChecked(false); // a new file drops the calculated items
    f.NumFile = 1;
    f.iFile = 0;
    f.LoadedFile = {FL};
    f.SetSDFdataToGraph(FL);
    f.UpdateFileNavigator();
}

// The shared object as it was before an import; put back unless committed.
class KeptData {
  public:
    explicit KeptData(core::SDFdata& d) : d_(d), kept_(d) {}
    ~KeptData() {
        if (!committed_) d_ = std::move(kept_);
    }
    KeptData(const KeptData&) = delete;
    KeptData& operator=(const KeptData&) = delete;
    void Commit() { committed_ = true; }

  private:
    core::SDFdata& d_;
    core::SDFdata kept_;
    bool committed_ = false;
};

// A CSV path opened from the recent list or the command line.
bool LoadCsvPath(velmora::ModuleContext& app, const std::string& FL) {
    if (!app.CsvInMemory.empty() && app.CsvInMemory == FL && velmora::MainWindowOf(app).InputFile == FL)
        return true;
    KeptData kept(app.WorkingSeries());
    if (!tables::ReadTimeCsvChecked(FL, "", app.WorkingSeries(), app.Prompter)) return false;
    app.WorkingSeries().SDFfile.clear();
    kept.Commit();
    app.CsvInMemory = FL;
    return true;
}

} // namespace

void CsvTimeLoad(velmora::ModuleContext& app) {
    std::string csv;
    if (!ChooseOne(app, "時刻付カンマ区切りファイル(*.csv)|*.csv", csv)) return;
    // A file that is not of this layout is refused before the question.
    if (!tables::CheckTimeCsvHeadings(csv, app.Prompter)) return;
    // A last value that may have been cut while written is told before the
    // conversion is asked about.
    const std::string doubtful = tables::TimeCsvDoubtfulEndText(csv);
    if (!doubtful.empty()) app.Prompter.MessageDlg(doubtful, core::MsgType::Warning, core::Buttons::Ok);
    std::string out;
    if (app.Prompter.MessageDlg("sdfファイルに変換しますか。", core::MsgType::Confirmation,
                                core::Buttons::YesNo) == core::mrYes)
        out = core::ChangeFileExt(csv, ".sdf");
    core::SDFdata& d = app.WorkingSeries();
    KeptData kept(d);
    core::SourceReport written; // as read back from the output on disk
    if (!tables::ReadTimeCsvChecked(csv, out, d, app.Prompter, &written, !doubtful.empty())) return;
    kept.Commit();
    // A value stored missing is told again with what the output holds.
    if (!out.empty())
        app.Prompter.MessageDlg(core::SourceReportText(written),
                                written.SourceCut() ? core::MsgType::Warning : core::MsgType::Information,
                                core::Buttons::Ok);
    const std::string shown = out.empty() ? csv : d.SaveFileName;
    d.SDFfile = out.empty() ? std::string() : d.SaveFileName;
    app.CsvInMemory = out.empty() ? csv : std::string();
    Show(app, shown);
}

void TableLoad(velmora::ModuleContext& app, int kind) {
    std::string filter;
    tables::TFileType type = tables::ftCSV;
    switch (kind) {
    case 2:
        filter = "スペース区切りテキストファイル(*.txt;*.dat)|*.txt;*.dat|すべてのファイル(*.*)|*.*";
        type = tables::ftSPSV;
        break;
    case 3:
        filter = "タブ区切りファイル(*.tsv;*.txt;*.dat)|*.tsv;*.txt;*.dat|すべてのファイル(*.*)|*.*";
        type = tables::ftTSV;
        break;
    default:
        filter = "Excel/CSVファイル(*.xlsx;*.xls;*.csv)|*.xlsx;*.xls;*.csv|すべてのファイル(*.*)|*.*";
        break;
    }
    std::string input;
    if (!ChooseOne(app, filter, input)) return;
    TFrmCommaData& form = app.Objects.Get<TFrmCommaData>();
    tables::TTableImporter& importer = form.Importer();
    importer.FileType = type;
    importer.isTimeCode = false;
    importer.Coldate = importer.Coltime = -1;
    core::SDFdata& d = app.WorkingSeries();
    KeptData kept(d);
    // The importer's temporary file goes on every exit.
    struct Discard {
        tables::TTableImporter& i;
        core::ProgressSink& p;
        ~Discard() {
            i.DiscardTempFile();
            p.Hide();
        }
    } discard{importer, app.Progress()};
    if (!form.LoadDisplay(input)) return;
    // The file keeps 16 bytes of an item; the curves keep the whole name.
    std::vector<std::string> titles;
    for (int k = 0; k < d.Nch; ++k)
        titles.push_back(d.ChItem[static_cast<std::size_t>(k)]);
    // The writer tells what the output holds.
    if (!importer.WriteOutput(importer.DefaultFileName, "ファイルの保存中", app.Progress())) return;
    // The display reads the new file as any opened file: header and burst 0.
    const std::string out = d.SaveFileName;
    if (!d.ExecLoadHeader(out)) throw core::FileError("Cannot read " + out);
    d.SDFfile = out;
    if (!d.LoadSDFData(0)) throw core::FileError("Cannot read " + out);
    kept.Commit();
    app.CsvInMemory.clear();
    Show(app, out);
    velmora::ChannelList& channels = velmora::MainWindowOf(app).Channels();
    bool longer = false;
    for (std::size_t k = 0; k < titles.size() && k < channels.Channel.size(); ++k) {
        longer = longer || channels.Channel[k].Line.Title != titles[k];
        channels.Channel[k].Line.Title = titles[k];
    }
    if (longer) channels.ResetGraph();
}

namespace {

// Time-stamped CSV paths the main window opens (the recent list, the
// command line).
class CsvPathReader final : public velmora::CsvFileReader {
  public:
    explicit CsvPathReader(velmora::ModuleContext& app) : app_(app) {}
    bool ReadCsvFile(const std::string& FL) override {
        bool ok = false;
        GuardedCall(app_.Prompter, [&] { ok = LoadCsvPath(app_, FL); });
        return ok;
    }

  private:
    velmora::ModuleContext& app_;
};

} // namespace

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuOpen}, 2, cmd::CSVTimeLoad,
                                          "時刻付カンマ区切りファイル(*.csv)(&T)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuOpen}, 3, cmd::TableLoadComma,
                                          "エクセル/カンマ区切りファイル(*.xlsx;*.xls;*.csv)(&C)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuOpen}, 4, cmd::TableLoadSpace,
                                          "スペース区切りテキストファイル(*.txt;*.dat)(&P)"));
    app.Commands.Add(velmora::MenuCommand({velmora::kMenuFile, velmora::kMenuOpen}, 5, cmd::TableLoadTab,
                                          "タブ区切りファイル(*.tsv;*.txt;*.dat)(&B)"));
    // The importer's window, made when first used.
    app.AddWindowOnFirstUse<TFrmCommaData>([&app] {
        auto form = std::make_unique<TFrmCommaData>(app.WorkingSeries(), app.Prompter, app.MainWidget());
        form->SetExcelForm(&app.Objects.Get<TFrmExcel>());
        form->UseOlderLayout();
        // Settings files are chosen starting in the program's folder.
        form->ProgramFolder = app.Services.ProgramDir;
        form->ShowHelp = [&app](const std::string& topic) { app.ShowHelpTopic(topic); };
        form->Initial();
        return form;
    });
    velmora::TCommandTable& t = app.Commands;
    t.Plug(cmd::CSVTimeLoad, [&app] { GuardedCall(app.Prompter, [&] { CsvTimeLoad(app); }); });
    t.Plug(cmd::TableLoadComma, [&app] { GuardedCall(app.Prompter, [&] { TableLoad(app, 1); }); });
    t.Plug(cmd::TableLoadSpace, [&app] { GuardedCall(app.Prompter, [&] { TableLoad(app, 2); }); });
    t.Plug(cmd::TableLoadTab, [&app] { GuardedCall(app.Prompter, [&] { TableLoad(app, 3); }); });
    app.Objects.Add<velmora::CsvFileReader>(std::make_unique<CsvPathReader>(app));
}

} // namespace tableimport
