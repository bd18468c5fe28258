// The file side of the main window: the Open command with several files,
// the file navigator, the recent-file list, taking a file into the display
// channels, the burst scroll bar with stepping and replay, the header view
// and closing.
#include "analysis/main/FileList.h"

#include "analysis/main/CommandIds.h"
#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/services/CalItems/CalItems.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/ui/FormKit.h"
#include "core/ui/TFrmProgress.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <qcustomplot.h>

#include <algorithm>
#include <memory>
#include <tuple>

using velmora::TForm1;

using coreui::Q;
using coreui::S;

using namespace velmora;

namespace {

// What a cancelled open or header view puts back: the shown file's header
// and state, without a copy of its samples. A dialog that only read
// headers has not touched them; one that read a burst has, and then the
// shown burst is read again from the shown file.
class KeptHeader {
  public:
    explicit KeptHeader(core::SDFdata& d) : d_(d), changes_(d.BurstBufferChanges()) {
        Samples samples(d_);
        header_ = std::make_unique<core::SDFdata>(d_);
    }
    // Puts the header back; true when the samples must be read again.
    bool Restore() {
        const bool changed = d_.BurstBufferChanges() != changes_;
        Samples samples(d_);
        d_ = std::move(*header_);
        return changed;
    }

  private:
    // Holds the object's sample buffers aside while it lives.
    struct Samples {
        core::SDFdata& d;
        std::vector<std::vector<int16_t>> data;
        std::vector<int16_t> perBurst;
        explicit Samples(core::SDFdata& x)
            : d(x), data(std::move(x.DataInt)), perBurst(std::move(x.DataInt2)) {
            d.DataInt.clear();
            d.DataInt2.clear();
        }
        ~Samples() {
            d.DataInt = std::move(data);
            d.DataInt2 = std::move(perBurst);
        }
        Samples(const Samples&) = delete;
        Samples& operator=(const Samples&) = delete;
    };
    core::SDFdata& d_;
    uint64_t changes_;
    std::unique_ptr<core::SDFdata> header_;
};
const QString kCaption = QStringLiteral("時系列解析 Velmora 9");
const QString kStartTimeLabel = QStringLiteral("開始時刻：");

bool IsCsvPath(const std::string& FL) {
    return core::UpperCase(core::ExtractFileExt(FL)) == ".CSV";
}

// What the file list of the main window holds; put back when an open fails.
struct TFileSetState {
    int NumFile, iFile;
    std::vector<std::string> LoadedFile;
};
} // namespace

// ---------------------------------------------------------------- controls

void TForm1::BuildFileControls() {
    GroupBoxDispBlock = new QGroupBox(QStringLiteral("バースト記録スクロール"), this);
    GroupBoxDispBlock->setObjectName("GroupBoxDispBlock");
    auto* row = new QHBoxLayout(GroupBoxDispBlock);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, GroupBoxDispBlock);
    ScrollBar1->setObjectName("ScrollBar1");
    ScrollBar1->setPageStep(2);
    ScrollBar1->setMinimumWidth(200);
    auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), GroupBoxDispBlock);
        b->setObjectName(name);
        return b;
    };
    BitBtn2 = button("一つ戻る", "BitBtn2");
    BitBtnReverse = button("自動逆再生", "BitBtnReverse");
    BitBtnPause = button("停止", "BitBtnPause");
    BitBtnReplay = button("自動再生", "BitBtnReplay");
    BitBtnForward = button("一つ先へ", "BitBtnForward");
    row->addWidget(ScrollBar1, 1);
    for (QPushButton* b : {BitBtn2, BitBtnReverse, BitBtnPause, BitBtnReplay, BitBtnForward})
        row->addWidget(b);
    // The burst box sits in a bar of its own below the chart.
    auto* bar = new QToolBar(QStringLiteral("GroupBoxDispBlock"), this);
    bar->setObjectName("BurstBar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->addWidget(GroupBoxDispBlock);
    addToolBar(Qt::BottomToolBarArea, bar);
    bar->setVisible(false);

    ReplayTimer = new QTimer(this);
    ReplayTimer->setSingleShot(true); // restarted after each burst: never re-entered
    ReplayTimer->setInterval(0);
    connect(ReplayTimer, &QTimer::timeout, this, [this] { ReplayStep(); });

    connect(ScrollBar1, &QScrollBar::valueChanged, this,
            [this](int p) { GuardedCall(app_.Prompter, [&] { ScrollBar1Change(p); }); });
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { GuardedCall(app_.Prompter, [&] { BackClick(); }); });
    connect(BitBtnForward, &QPushButton::clicked, this,
            [this] { GuardedCall(app_.Prompter, [&] { ForwardClick(); }); });
    connect(BitBtnReplay, &QPushButton::clicked, this, [this] { ReplayClick(false); });
    connect(BitBtnReverse, &QPushButton::clicked, this, [this] { ReplayClick(true); });
    connect(BitBtnPause, &QPushButton::clicked, this, [this] { PauseClick(); });

    // The file navigator of the tool bar.
    TrackBarFile->setRange(0, 0);
    connect(TrackBarFile, &QSlider::valueChanged, this,
            [this](int p) { GuardedCall(app_.Prompter, [&] { TrackBarFileChange(p); }); });

    ExecuteOpenDialog = [this] {
        return QFileDialog::getOpenFileNames(
            this, QString(), Q(OpenDialogDir),
            QStringLiteral("標準時系列ファイル(*.sdf;*.tsd) (*.sdf *.tsd *.SDF *.TSD)"));
    };
    InputQuery = [this](const QString& caption, const QString& prompt,
                        const QString& value) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
}

// ---------------------------------------------------------------- opening

void TForm1::SDFloadClick() {
    const QStringList files = ExecuteOpenDialog ? ExecuteOpenDialog() : QStringList();
    if (files.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& f : files)
        paths.push_back(S(f));
    OpenFiles(paths);
}

void TForm1::OpenFiles(const std::vector<std::string>& files) {
    if (files.empty()) return;
    int answer = soStartTime;
    if (files.size() >= 2) {
        const std::optional<QString> text =
            InputQuery(QStringLiteral("ファイルの並べ替え方法"),
                       QStringLiteral("計測開始時刻順の場合は1を\nファイル名順の場合は2を\n入力して下さい。"),
                       QStringLiteral("1"));
        if (!text) return;
        const std::optional<int> a = ParseSortAnswer(S(*text));
        if (!a) {
            app_.Prompter.MessageDlg("'" + S(*text) + "' は 0 から 255 までの整数ではありません。",
                                     core::MsgType::Error, core::Buttons::Ok);
            return;
        }
        answer = *a;
    }

    std::vector<std::string> order = files;
    if (files.size() >= 2) {
        // Headers are read into an object of their own: the shown file's
        // data stay untouched until the chosen file is confirmed. An old
        // file version is not updated behind the user's back.
        core::SDFdata probe;
        core::ScriptedPrompter quiet(core::mrNo);
        probe.SetPrompter(&quiet);
        const StartTimeReader startOf = [&](const std::string& path) -> std::optional<double> {
            try {
                if (probe.ExecLoadHeader(path)) return probe.StartTime;
            } catch (const std::exception&) {
            }
            return std::nullopt;
        };
        TSortedFiles sorted;
        GuardedCall(app_.Prompter, [&] {
            sorted = SortLoadedFiles(files, answer, startOf, app_.Objects.Get<TFrmProgress>());
        });
        app_.Objects.Get<TFrmProgress>().Hide();
        if (sorted.Files.size() != files.size()) return;
        if (!sorted.Unreadable.empty()) {
            std::string names;
            for (const std::string& p : sorted.Unreadable)
                names += "\n" + core::ExtractFileName(p);
            app_.Prompter.MessageDlg("ヘッダーを読み込めないファイルは最後に並べました。" + names,
                                     core::MsgType::Warning, core::Buttons::Ok);
        }
        order = std::move(sorted.Files);
    }

    const TFileSetState kept{NumFile, iFile, LoadedFile};
    NumFile = static_cast<int>(order.size());
    LoadedFile = order;
    iFile = 0;
    std::string FL = order.front();
    if (!SDFloadMain(FL)) {
        NumFile = kept.NumFile;
        iFile = kept.iFile;
        LoadedFile = kept.LoadedFile;
        UpdateFileNavigator();
    }
}

bool TForm1::OpenFile(const std::string& FL) {
    std::string name = FL;
    return SDFloadMain(name);
}

bool TForm1::SDFloadMain(std::string& FL) {
    UpdateFileNavigator();
    OpenDialogDir = core::ExtractFileDir(FL);
    if (IsCsvPath(FL)) {
        // Time-stamped CSV files exist as data only in memory: shown from
        // there while they are the ones held, else read again.
        auto* csv = app_.Objects.Find<CsvFileReader>();
        if (!csv || !csv->ReadCsvFile(FL)) return false;
        ToolButton(TItemRole::KeepCalItems)->setChecked(false);
        NumFile = 1;
        iFile = 0;
        LoadedFile = {FL};
        GuardedCall(app_.Prompter, [&] { SetSDFdataToGraph(FL); });
        UpdateFileNavigator();
        return true;
    }
    // A file cut short is told before its header dialog asks anything.
    TellIfCutShort(CutShortOnItsOwn(FL));
    core::SDFdata& d = app_.FrmSDFdata;
    // The header dialog reads into the shared object; a cancel puts the
    // shown file's header and burst back.
    KeptHeader kept(d);
    bool ok = false;
    GuardedCall(app_.Prompter, [&] { ok = d.LoadHeader(FL); });
    if (!ok) {
        RestoreShown(kept.Restore());
        return false;
    }
    burst0Read_ = true;                                     // the dialog's OK read it
    ToolButton(TItemRole::KeepCalItems)->setChecked(false); // an opened file drops the calculated items
    if (NumFile == 0) NumFile = 1;
    if (NumFile == 1) LoadedFile = {FL};
    GuardedCall(app_.Prompter, [&] { SetSDFdataToGraph(FL); });
    burst0Read_ = false;
    UpdateFileNavigator();
    return true;
}

std::string TForm1::CutShortOnItsOwn(const std::string& FL) const {
    const std::string ext = core::UpperCase(core::ExtractFileExt(FL));
    if (ext != ".SDF" && ext != ".TSD") return {};
    // Its header read apart from the shown one, without a word: what is
    // wrong with the file is told by the read that follows.
    core::SDFdata h;
    core::ScriptedPrompter quiet;
    h.SetPrompter(&quiet);
    try {
        if (!h.ExecLoadHeader(FL)) return {};
        h.SDFfile = FL;
        if (h.isFileKind == core::flkdTSD) {
            // Whole bursts counted as a conversion of the file counts them.
            return OpeningCutText(h, {h.TSDBurstsHeld(), [&h](int b) { return h.TSDSamplesHeld(b); }});
        }
        // An old-format file's cut was told by its read, before its update.
        if (h.CutToldOnRead(FL)) return {};
        return OpeningCutText(h, SdfHolding(h));
    } catch (const std::exception&) {
        return {}; // what is wrong with the file is told by the read that follows
    }
}

FileHolding TForm1::Holding() {
    core::SDFdata& d = app_.FrmSDFdata;
    if (d.isFileKind != core::flkdTSD || tsdWhole_ < 0) return SdfHolding(d);
    return {tsdWhole_, [this, &d](int b) -> int64_t {
                if (b < tsdWhole_) return d.NS;
                // The search for the burst says nothing: what is there is told.
                core::HeldMessages quiet(d);
                try {
                    return d.TSDSamplesHeld(b);
                } catch (const std::exception&) {
                    return 0;
                }
            }};
}

void TForm1::TellIfCutShort(const std::string& cut) {
    if (!cut.empty()) app_.Prompter.MessageDlg(cut, core::MsgType::Warning, core::Buttons::Ok);
}

void TForm1::SetSDFdataToGraph(const std::string& FL) {
    // A replay of the previous file ends here.
    Replay.Stop();
    ReplayTimer->stop();
    InputFile = FL;
    ShowFileName(FL);
    AssignFilenames();
    core::SDFdata& d = app_.FrmSDFdata;
    // A zoom and the time-axis window belong to the data they were made on:
    // another file is shown whole. Ranges fixed in the axis dialog stay.
    for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
        if (chartdlg::AxisZoomed(a)) chartdlg::SetAxisAutomatic(a, true);
    if (CheckBoxTimeScroll->isChecked()) {
        CheckBoxTimeScroll->setChecked(false);
        chartdlg::SetAxisAutomatic(Chart1->xAxis, true);
    }
    // The unit choice of the axis dialog, the time series' display unit and
    // the axis title move together.
    if (chartdlg::AxisAutomatic(Chart1->xAxis))
        app_.Objects.Get<TFrmAxisSet>().OptimizeTimeScale();
    else
        app_.Objects.Get<TFrmAxisSet>().TitleTimeAxis();
    // Calculated items stay only for a file of the same layout while their
    // tool button is pressed (an opened file has released it).
    const int keptCalItems = app_.CalItems().NumberOfCalItems();
    app_.CalItems().SetNumberOfCalItems(0);
    const std::string leftUnit = channels_->LeftUnit, rightUnit = channels_->RightUnit;
    const bool same = channels_->TakeFileChannels(app_.FrmCalItems.StringGrid2RowCount);
    if (same && ToolButton(TItemRole::KeepCalItems)->isChecked())
        app_.CalItems().SetNumberOfCalItems(keptCalItems);
    iRec_prev = -1;
    isDataLoaded = true;
    tsdWhole_ = -1;
    if (d.isFileKind == core::flkdTSD && !IsCsvPath(FL)) {
        core::HeldMessages quiet(d);
        try {
            tsdWhole_ = d.TSDBurstsHeld();
        } catch (const std::exception&) {
            tsdWhole_ = 0;
        }
    }
    ClearPick(); // the read-out named a point of the previous file
    if (same) {
        EnableCommand(TItemRole::SeveralFiles, true);
        ToolButton(cmd::ToolButtonPreviousFile)->setVisible(true);
        ToolButton(cmd::ToolButtonNextFile)->setVisible(true);
    } else {
        EnableMenus();
    }
    statusBar()->show();
    StatusPanels[0]->setText(kStartTimeLabel +
                             Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", d.StartTime)));
    StatusPanels[2]->clear();
    if (!same && AssignDefaultAxes() == 0) {
        channels_->LeftUnit.clear();
        channels_->RightUnit.clear();
        channels_->LeftTitle.clear();
        channels_->RightTitle.clear();
        AssignDefaultAxes();
    }
    // A range fixed for one quantity shows nothing of another: a vertical
    // axis whose unit changed is automatic again, unless the axis dialog
    // comes up for this file and shows the range kept.
    if (!same && !ToolButton(cmd::ToolButtonSetting)->isChecked())
        for (auto [axis, before, now] : {std::tuple{Chart1->yAxis, &leftUnit, &channels_->LeftUnit},
                                         std::tuple{Chart1->yAxis2, &rightUnit, &channels_->RightUnit}})
            if (!chartdlg::AxisAutomatic(axis) && *before != *now) {
                chartdlg::SetAxisAutomatic(axis, true);
                if (auto* t = chartdlg::ChartAxisTicker::Find(axis); t && !t->IncrementIsMinimum)
                    t->Increment = 0;
            }
    bool drawn = false;
    QWidget* burstBar = GroupBoxDispBlock->parentWidget();
    if (d.Iteration > 1) {
        SetBurstScroll();
        drawn = ShowBurstData(0);
    } else {
        if (same) drawn = ShowBurstData(0);
        burstBar->setVisible(false);
    }
    burst0Read_ = false; // from here on, burst 0 is read when asked for
    if (!same || ToolButton(cmd::ToolButtonSetting)->isChecked())
        SetItemsAndDraw(drawn);
    else if (!drawn)
        channels_->DropAddedResults();
    app_.Events.FileShownEvent.Publish({same});
}

int TForm1::AssignDefaultAxes() {
    chartdlg::SetAxisAutomatic(Chart1->xAxis, true);
    return channels_->AssignDefaultAxes();
}

void TForm1::SetItemsAndDraw(bool drawn) {
    bool ok = true;
    bool itemsSet = false;
    if (ToolButton(cmd::ToolButtonSetting)->isChecked() && ItemDialogLoadedData) {
        ok = itemsSet = ItemDialogLoadedData(0) == core::mrOk;
        if (ok && AxisDialogExecute) ok = AxisDialogExecute() == core::mrOk;
    }
    // Cancelled dialogs keep the default placement; a burst not drawn yet
    // is drawn all the same, so no curve of the previous file stays.
    if (ok || !drawn)
        channels_->ResetGraph();
    else if (itemsSet)
        Chart1->replot(); // the axis titles the item dialog gave, shown now rather than at the next burst
}

void TForm1::ShowFileName(const std::string& FL) {
    const QString name = Q(core::ExtractFileName(FL));
    ChartView->SetChartTitle(name);
    QString cap = kCaption + " - " + name;
    if (NumFile >= 2) cap += QStringLiteral(" (%1/%2)").arg(iFile + 1).arg(NumFile);
    setWindowTitle(cap);
}

// ---------------------------------------------------------------- recent files

void TForm1::AssignFilenames() {
    ListRecentFile(InputFile);
}

void TForm1::ListRecentFile(const std::string& FL) {
    if (AssignRecentFile(IniSettings.ListedFile, FL)) BuildRecentFileMenu();
}

void TForm1::BuildRecentFileMenu() {
    const QList<QAction*> acts = MenuOpen->actions();
    for (int i = PosListedFile; i < acts.size(); ++i) {
        MenuOpen->removeAction(acts[i]);
        acts[i]->deleteLater();
    }
    const auto& L = IniSettings.ListedFile;
    if (L.empty()) return;
    MenuOpen->addSeparator();
    for (std::size_t i = 0; i < L.size(); ++i) {
        const int index = static_cast<int>(i);
        QAction* a = MenuOpen->addAction(Q(RecentFileCaption(index, L[i])));
        connect(a, &QAction::triggered, this, [this, index] { ListedFileClick(index); });
    }
}

void TForm1::ListedFileClick(int index) {
    auto& L = IniSettings.ListedFile;
    if (index < 0 || index >= static_cast<int>(L.size())) return;
    std::string FL = L[static_cast<std::size_t>(index)];
    if (core::FileExists(FL)) {
        const TFileSetState kept{NumFile, iFile, LoadedFile};
        NumFile = 1;
        iFile = 0;
        if (!SDFloadMain(FL)) {
            NumFile = kept.NumFile;
            iFile = kept.iFile;
            LoadedFile = kept.LoadedFile;
            UpdateFileNavigator();
        }
    } else if (app_.Prompter.MessageDlg("指定されたファイルが見つかりません。メニューから削除しますか。",
                                        core::MsgType::Error, core::Buttons::YesNo) == core::mrYes) {
        L.erase(L.begin() + index);
        BuildRecentFileMenu();
    }
}

// ---------------------------------------------------------------- file navigator

void TForm1::UpdateFileNavigator() {
    const bool on = NumFile > 1;
    if (on) {
        const QSignalBlocker block(TrackBarFile);
        if (TrackBarFile->maximum() != NumFile - 1) {
            TrackBarFile->setRange(0, NumFile - 1);
            iFile = 0;
        }
        // The position always follows the shown file, also after a new set
        // of the same size was opened.
        TrackBarFile->setValue(std::max(0, iFile));
        ToolButton(cmd::ToolButtonPreviousFile)->setEnabled(iFile > 0);
        ToolButton(cmd::ToolButtonNextFile)->setEnabled(iFile < NumFile - 1);
    }
    ToolButton(cmd::ToolButtonPreviousFile)->setVisible(on);
    TrackBarFileAction->setVisible(on);
    ToolButton(cmd::ToolButtonNextFile)->setVisible(on);
}

bool TForm1::ReadHeaderAndFirstBurst(const std::string& path) {
    core::SDFdata& d = app_.FrmSDFdata;
    try {
        if (!d.ExecLoadHeader(path)) return false;
        d.SDFfile = path;
        return d.LoadFirstBurst();
    } catch (const std::exception& e) {
        app_.Prompter.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
}

void TForm1::ShowReadFile(const std::string& path) {
    core::SDFdata& d = app_.FrmSDFdata;
    burst0Read_ = true;
    SetSDFdataToGraph(path);
    burst0Read_ = false;
    // An old-format file's cut was told by its read, before its update.
    if (d.isFileKind == core::flkdTSD || !d.CutToldOnRead(path)) TellIfCutShort(OpeningCutText(d, Holding()));
}

bool TForm1::IsShownFile(const std::string& FL) const {
    return !InputFile.empty() && !FL.empty() && core::SameFile(FL, InputFile);
}

void TForm1::ReadShownFileAgain() {
    if (!isDataLoaded || InputFile.empty() || IsCsvPath(InputFile)) return;
    const std::string path = InputFile;
    if (!ReadHeaderAndFirstBurst(path)) {
        // Its header held no longer says what the file holds: closed.
        CloseFileClick();
        app_.Prompter.MessageDlg(core::NamingFile("ファイルを読み込めないため、閉じました。", path),
                                 core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    GuardedCall(app_.Prompter, [&] { ShowReadFile(path); });
    UpdateFileNavigator(); // the list of files shown stays as it was
}

bool TForm1::ReloadIfReplaced() {
    if (!isDataLoaded || InputFile.empty() || IsCsvPath(InputFile)) return false;
    if (!app_.FrmSDFdata.HeldFileChanged()) return false;
    Replay.Stop();
    ReplayTimer->stop();
    app_.Prompter.MessageDlg(
        core::NamingFile("ファイル情報が変更されたため、ファイルを読み込み直します。", InputFile),
        core::MsgType::Information, core::Buttons::Ok);
    ReadShownFileAgain();
    return true;
}

void TForm1::TrackBarFileChange(int p) {
    if (p == iFile || p < 0 || p >= static_cast<int>(LoadedFile.size())) return;
    core::SDFdata& d = app_.FrmSDFdata;
    const std::string path = LoadedFile[static_cast<std::size_t>(p)];
    KeptHeader kept(d);
    const bool ok = ReadHeaderAndFirstBurst(path);
    if (!ok) {
        // The shown file stays, and so does the navigator.
        RestoreShown(kept.Restore());
        {
            const QSignalBlocker block(TrackBarFile);
            TrackBarFile->setValue(iFile);
        }
        app_.Prompter.MessageDlg("ファイルを読み込めませんでした。表示中のファイルのままです。\n" + path,
                                 core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    iFile = p;
    ShowReadFile(path);
    ToolButton(cmd::ToolButtonPreviousFile)->setEnabled(iFile > 0);
    ToolButton(cmd::ToolButtonNextFile)->setEnabled(iFile < NumFile - 1);
}

// ---------------------------------------------------------------- bursts

void TForm1::SetBurstScroll() {
    {
        const QSignalBlocker block(ScrollBar1);
        ScrollBar1->setRange(0, std::max(0, app_.FrmSDFdata.Iteration - 1));
        ScrollBar1->setValue(0);
    }
    GroupBoxDispBlock->parentWidget()->setVisible(true);
}

bool TForm1::ShowBurstData(int iblock) {
    core::SDFdata& d = app_.FrmSDFdata;
    const bool inBuffers = iblock == 0 && burst0Read_;
    burst0Read_ = false;
    if (iblock < 0) return false;
    bool ok = false;
    if (d.isFileKind == core::flkdSDF) {
        // The reader fills a burst beyond the end of the file with missing
        // samples; such a burst is not in the file and cannot be shown.
        ok = SdfBurstPresent(d, iblock) && (inBuffers || d.LoadSDFData(iblock));
    } else {
        ok = inBuffers || LoadTsdBurst(iblock);
    }
    if (!ok) return false;
    iRec_prev = iblock;
    channels_->DisplayedStartTime = BurstStartTime(d, iblock);
    StatusPanels[0]->setText(
        kStartTimeLabel + Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", channels_->DisplayedStartTime)));
    StatusPanels[2]->setText(Q(PerBurstValuesText(d)));
    channels_->DropAddedResults(); // added results belong to the burst they came from
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setValue(iblock);
    return true;
}

bool TForm1::LoadTsdBurst(int iblock) {
    core::SDFdata& d = app_.FrmSDFdata;
    if (tsdWhole_ >= 0 && iblock >= tsdWhole_ && iblock < d.Iteration) {
        // A burst cut by the end of the file: what is there of it.
        const int64_t present = Holding().samples(iblock);
        return present > 0 && d.LoadTSDPartBurst(iblock, present);
    }
    return d.LoadTSDData(iblock);
}

void TForm1::ScrollBar1Change(int p) {
    if (p == iRec_prev) return;
    if (ReloadIfReplaced()) return;
    core::SDFdata& d = app_.FrmSDFdata;
    if (ShowBurstData(p)) {
        // A burst cut by the end of the file shows what is there, and says so.
        if (const std::string part = PartBurstText(d, Holding(), p); !part.empty())
            app_.Prompter.MessageDlg(part, core::MsgType::Warning, core::Buttons::Ok);
        return;
    }
    {
        const QSignalBlocker block(ScrollBar1);
        ScrollBar1->setValue(iRec_prev);
    }
    app_.Prompter.Beep();
    std::string shown = S(StatusPanels[0]->text());
    const std::string label = S(kStartTimeLabel);
    if (shown.rfind(label, 0) == 0) shown = shown.substr(label.size());
    // The data end where the file's last sample is, not where the shown
    // burst begins.
    const FileHolding held = Holding();
    if (const auto end = DataEnd(d, held)) shown = core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", *end);
    // A burst cut by the end is shown but not counted: the question says so.
    const std::string part = UncountedPartText(d, held);
    const int answer =
        app_.Prompter.MessageDlg(shown + "以後のデータがありません。\n" + (part.empty() ? "" : part + "\n") +
                                     "バースト記録リピート回数を変更しますか。",
                                 core::MsgType::Error, core::Buttons::YesNo);
    // The file changed while the question was open: nothing of the header
    // held is written, the file is read again.
    if (ReloadIfReplaced()) return;
    if (answer == core::mrYes) {
        // Cut at the first burst the file does not hold: bursts between the
        // shown one and the one asked for may still be there.
        const auto readable = [&](int b) {
            if (d.isFileKind == core::flkdSDF) return SdfBurstPresent(d, b);
            core::ScriptedPrompter quiet;
            d.SetPrompter(&quiet);
            bool r = false;
            try {
                r = d.LoadTSDData(b);
            } catch (const std::exception&) {
            }
            d.SetPrompter(&app_.Prompter);
            return r;
        };
        int first = FirstUnreadableBurst(iRec_prev + 1, p, readable);
        first = CorrectedBurstCount(held, first);
        d.Iteration = static_cast<int16_t>(first);
        {
            const QSignalBlocker block(ScrollBar1);
            ScrollBar1->setMaximum(std::max(0, first - 1));
        }
        if (d.isFileKind == core::flkdSDF) {
            if (!d.ReplaceSDFHeader(d.SDFfile)) {
                app_.Prompter.MessageDlg(d.HeaderWriteFailure(d.SDFfile), core::MsgType::Error,
                                         core::Buttons::Ok);
                // Changed by another hand while it was copied: what the
                // failure said, the file is read again.
                if (d.HeldFileChanged()) {
                    ReadShownFileAgain();
                    return;
                }
            }
        } else {
            app_.Prompter.MessageDlg("tsdファイルではヘッダーは変更できません。", core::MsgType::Information,
                                     core::Buttons::Ok);
        }
    }
    // The shown burst is read again whatever the answer; a burst the new
    // count leaves out gives way to the last one counted.
    if (iRec_prev >= d.Iteration && d.Iteration > 0) {
        ShowBurstData(d.Iteration - 1);
    } else if (iRec_prev >= 0) {
        if (d.isFileKind == core::flkdSDF)
            d.LoadSDFData(iRec_prev);
        else
            LoadTsdBurst(iRec_prev);
    }
}

// The step buttons move the scroll bar, so a burst the file does not hold
// is said as when the bar is moved there.
void TForm1::ForwardClick() {
    if (iRec_prev < app_.FrmSDFdata.Iteration - 1) ScrollBar1->setValue(iRec_prev + 1);
}

void TForm1::BackClick() {
    if (iRec_prev > 0) ScrollBar1->setValue(iRec_prev - 1);
}

void TForm1::ReplayClick(bool reverse) {
    if (Replay.isPlay || !isDataLoaded) return;
    Replay.Start(ScrollBar1->value(), reverse ? ScrollBar1->minimum() : ScrollBar1->maximum());
    ReplayTimer->start();
}

void TForm1::ReplayStep() {
    if (ReloadIfReplaced()) return;
    const std::optional<int> b = Replay.Next();
    if (!b) return;
    // A burst that cannot be read is skipped.
    GuardedCall(app_.Prompter, [&] { ShowBurstData(*b); });
    if (Replay.isPlay) ReplayTimer->start();
}

// ---------------------------------------------------------------- header view and closing

void TForm1::HeaderInfoClick() {
    if (InputFile.empty()) return;
    core::SDFdata& d = app_.FrmSDFdata;
    KeptHeader kept(d);
    std::string FL = InputFile;
    bool ok = false;
    GuardedCall(app_.Prompter, [&] { ok = d.LoadHeader(FL); });
    if (ok && d.isChanged &&
        app_.Prompter.MessageDlg(
            "ヘッダー情報が変更されたため、ファイルを読み込み直します。\nよろしいですか。",
            core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes) {
        std::string again = InputFile;
        if (SDFloadMain(again)) return;
    }
    // Not read again: the object goes back to the shown file and burst.
    RestoreShown(kept.Restore());
}

void TForm1::RestoreShown(bool readAgain) {
    if (!readAgain || !isDataLoaded) return;
    core::SDFdata& d = app_.FrmSDFdata;
    const int shown = std::max(iRec_prev, 0);
    GuardedCall(app_.Prompter, [&] { d.LoadBlockData(shown); });
    channels_->ResetGraph();
}

void TForm1::CloseFileClick() {
    Replay.Stop();
    ReplayTimer->stop();
    GroupBoxDispBlock->parentWidget()->setVisible(false);
    statusBar()->hide();
    NumFile = 0;
    iFile = -1;
    CloseFile();
    Command(cmd::CloseFileCmd)->setEnabled(false);
    UpdateFileNavigator();
}

void TForm1::CloseFile() {
    InputFile.clear();
    setWindowTitle(kCaption);
    isDataLoaded = false;
    channels_->Clear();
    ChartView->SetChartTitle({});
    Chart1->xAxis->setLabel({});
    DisableMenus();
    for (QLabel* p : StatusPanels)
        p->clear();
}
