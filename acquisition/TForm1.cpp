/*
 * The main window of the acquisition program. It builds a chart panel, four tab pages (device,
 * parameters, channels, saving) and the start, stop and help buttons, and connects each widget to
 * a handler. Device setup, runs and file writing go to acq_, a TAcquisition that is given the
 * app's device, clock and writer and the window itself. Parameters move between the widgets and
 * ini-style .apm files through GatherApm and ApplyApm, and LoadParameters checks them before
 * applying. On first show, FormShow finds and sets up a device and loads default.apm from the
 * program folder. Closing with an initialized device stops any run and saves back to that file. A
 * 10 ms timer drives acq_->Tick only while a run is going.
 */
#include "acquisition/TForm1.h"

#include "acquisition/AnalysisStart.h"
#include "acquisition/DravelinApp.h"
#include "acquisition/LiveCharts.h"
#include "core/Cp932.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/NumberText.h"
#include "core/QuotedText.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/ui/FormKit.h"
#include "core/ui/StringGrid.h"
#include "platform/DesktopOpen.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSoundEffect>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <fstream>
#include <iterator>

using dravelin::TForm1;

using coreui::Q;
using coreui::S;

using namespace dravelin;

namespace {

// Button ids are the items' positions, laid out row by row in `columns` columns. For example,
// three items in two columns sit at (0,0), (0,1) and (1,0). The first button is checked, so items
// must not be empty.
QButtonGroup* RadioGroup(QWidget* owner, QGroupBox* box, const QStringList& items, int columns = 1) {
    auto* group = new QButtonGroup(owner);
    auto* lay = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        lay->addWidget(b, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return group;
}

void SetRadio(QButtonGroup* g, int index) {
    // An id with no button, such as an out-of-range value from a parameter file, leaves the
    // current choice as it is.
    if (QAbstractButton* b = g->button(index)) b->setChecked(true);
}

// A text that is a whole number, else the fallback.
int IntOr(const QString& text, int fallback) {
    return core::StrToIntDef(S(text), fallback);
}

// One header row plus one row for each possible channel.
constexpr int kGridRows = kMaxAcqChannels + 1;

} // namespace

TForm1::TForm1(DravelinApp& app) : app_(app) {
    setObjectName("Form1");
    // The acquisition object receives the app's device and clock and this window. Its writer is
    // the app's writer.
    acq_ = std::make_unique<TAcquisition>(app.Device(), app.Clock(), *this);
    acq_->SetWriter(&app.Writer());

    BuildMenus();

    Splitter = new QSplitter(this);
    PanelGraph = new QWidget(Splitter);
    PanelGraph->setObjectName("PanelGraph");
    PanelGraph->setMinimumWidth(200);
    charts_ = new TLiveCharts(PanelGraph);

    Panel1 = new QWidget(Splitter);
    Panel1->setObjectName("Panel1");
    auto* right = new QVBoxLayout(Panel1);
    right->setContentsMargins(10, 10, 10, 0);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->addTab(BuildDevicePage(), QStringLiteral("デバイス設定"));
    PageControl1->addTab(BuildParameterPage(), QStringLiteral("計測パラメータ"));
    PageControl1->addTab(BuildChannelPage(), QStringLiteral("チャンネル"));
    PageControl1->addTab(BuildSavingPage(), QStringLiteral("保存"));
    right->addWidget(PageControl1, 1);
    auto* buttons = new QHBoxLayout;
    BtnAdStart = new QPushButton(QStringLiteral("計測開始"), Panel1);
    BtnAdStop = new QPushButton(QStringLiteral("計測中止"), Panel1);
    BtnHelp = new QPushButton(QStringLiteral("ヘルプ"), Panel1);
    BtnAdStart->setObjectName("BtnAdStart");
    BtnAdStop->setObjectName("BtnAdStop");
    buttons->addWidget(BtnAdStart);
    buttons->addWidget(BtnAdStop);
    buttons->addWidget(BtnHelp);
    right->addSpacing(10);
    right->addLayout(buttons);
    right->addSpacing(10);
    StatusBar2 = new QLabel(Panel1);
    StatusBar2->setObjectName("StatusBar2");
    StatusBar2->setWordWrap(true);
    // Room for the two lines of the file warning is kept at all times, so
    // the buttons above do not move when it appears.
    StatusBar2->setFixedHeight(2 * StatusBar2->fontMetrics().lineSpacing() + 8);
    StatusBar2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    right->addWidget(StatusBar2);
    Splitter->addWidget(PanelGraph);
    Splitter->addWidget(Panel1);
    // On resize the chart panel takes the extra width while the control panel keeps its size.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    setCentralWidget(Splitter);

    // Three fixed status panels. SetStatus addresses them by index 0 to 2.
    const int widths[3] = {150, 300, 300};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanel[i]);
    }

    // The 31 input ranges, first selected.
    for (const auto& r : InputRangeTable)
        ComboBox_AioSetAiRange->addItem(QString::fromUtf8(r.name));
    ComboBox_AioSetAiRange->setCurrentIndex(0);

    connect(ButtonSearchDevice, &QPushButton::clicked, this,
            [this] { GuardedCall(Prompt(), [this] { ButtonSearchDeviceClick(); }); });
    connect(Button_AioInit, &QPushButton::clicked, this,
            [this] { GuardedCall(Prompt(), [this] { Button_AioInitClick(); }); });
    // DeviceModel and DeviceSimulated run parallel to the combo's items, so one index picks the
    // model text and the simulated notice. The range is then sent again for the newly chosen
    // device.
    connect(ComboBox_DeviceName, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(DeviceModel.size())) {
            EditDeviceModel->setText(Q(DeviceModel[static_cast<std::size_t>(i)]));
            LabelSimulated->setVisible(DeviceSimulated[static_cast<std::size_t>(i)]);
        }
        ComboBox_AioSetAiRangeChange();
    });
    connect(ComboBox_AioSetAiRange, &QComboBox::activated, this, [this] { ComboBox_AioSetAiRangeChange(); });
    connect(RadioGroupInputMode, &QButtonGroup::idClicked, this, [this] { RadioGroupInputModeClick(); });
    connect(RadioGroupTrigger, &QButtonGroup::idClicked, this, [this] { RadioGroupTriggerClick(); });
    connect(RadioGroupFileType, &QButtonGroup::idClicked, this, [this] { RadioGroupFileTypeClick(); });
    connect(ComboChNum, &QComboBox::activated, this, [this] { ComboChNumChange(); });
    connect(EditNumGraph, &QSpinBox::valueChanged, this, [this] { EditNumGraphChange(); });
    connect(StringGridChannel, &QTableWidget::cellChanged, this,
            [this](int r, int c) { GridCellChanged(r, c); });
    // Typing only refreshes the open button. The existence warning waits until editing is
    // finished.
    connect(EditFileName, &QLineEdit::textChanged, this, [this] { UpdateOpenDataButton(); });
    connect(EditFileName, &QLineEdit::editingFinished, this, [this] { WarnIfFileExists(); });
    // Tab 3 is the saving page, where the open button shows.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 3) UpdateOpenDataButton();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtnOpenData, &QPushButton::clicked, this, [this] { BitBtnOpenDataClick(); });
    connect(BtnAdStart, &QPushButton::clicked, this,
            [this] { GuardedCall(Prompt(), [this] { BtnAdStartClick(); }); });
    connect(BtnAdStop, &QPushButton::clicked, this, [this] { BtnAdStopClick(); });
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
    // Hovering over the start button refreshes the overwrite warning, and Delete in the grid
    // clears the selected cells. Both go through eventFilter.
    BtnAdStart->installEventFilter(this);
    StringGridChannel->installEventFilter(this);
    // A column resized by hand widens the grid's minimum width to match.
    connect(StringGridChannel->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { FitGridWidth(); });
    WatchField(EditWaitTime, TAcqField::WaitTime);
    WatchField(EditTriggerLevel, TAcqField::TriggerLevel);
    WatchField(EditIteration, TAcqField::Iteration);
    WatchField(EditBurstInterval, TAcqField::BurstInterval);
    WatchField(EditSInterval, TAcqField::SInterval);
    WatchField(EditDataNum, TAcqField::DataNum);
    // O1Click and Save1Click call this only when it is set. By default it opens file dialogs in
    // the program folder CDr.
    ParameterFileChooser = [this](bool save) {
        const QString filter = QStringLiteral("パラメータファイル(*.apm)");
        return save ? QFileDialog::getSaveFileName(this, QString(), Q(CDr), filter)
                    : QFileDialog::getOpenFileName(this, QString(), Q(CDr), filter);
    };

    // Started and stopped only by StateChanged.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    sound_ = new QSoundEffect(this);
    resize(1100, 720);
}

TForm1::~TForm1() {
    // Stopped first, so no Tick runs while the window is being destroyed.
    timer_.stop();
}

core::Prompter& TForm1::Prompt() {
    return app_.Prompt();
}

// ------------------------------------------------------------------ layout

void TForm1::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    // The open, save, run and contents actions are shared with the toolbar built at the end.
    QAction* open =
        file->addAction(QStringLiteral("計測パラメータの読込み(&O)"), this, [this] { O1Click(); });
    QAction* save =
        file->addAction(QStringLiteral("計測パラメータの保存(&S)"), this, [this] { Save1Click(); });
    file->addSeparator();
    file->addAction(QStringLiteral("終了(&Q)"), this, [this] { close(); });
    QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
    QAction* run = tools->addAction(QStringLiteral("Velmoraの実行(&E)"), this, [this] { PraskAnaA1Click(); });
    run->setObjectName("PraskAnaA1");
    tools
        ->addAction(QStringLiteral("プログラムファイルの指定(&A)"), this,
                    [this] { AssignApplicationClick(); })
        ->setObjectName("AssignApplication");
    tools->addAction(QStringLiteral("終了音の設定(&S)"), this, [this] { S2Click(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    QAction* contents = help->addAction(QStringLiteral("目次(&C)"), this, [this] { ShowHelp(QString()); });
    help->addAction(QStringLiteral("デバイス設定(&D)"), this, [this] { ShowHelp("SettingDevice"); });
    help->addAction(QStringLiteral("計測パラメータ(&P)"), this, [this] { ShowHelp("SamplingParameters"); });
    help->addAction(QStringLiteral("チャンネル設定(&C)"), this,
                    [this] { ShowHelp("SettingChannelParameters"); });
    help->addAction(QStringLiteral("保存(&S)"), this, [this] { ShowHelp("SavingParameters"); });
    help->addSeparator();
    help->addAction(QStringLiteral("バージョン情報(&V)"), this, [this] {
        // AboutBox may be null, in which case nothing opens.
        if (app_.AboutBox) app_.AboutBox->exec();
    });
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->addAction(open);
    bar->addAction(save);
    run->setToolTip(QStringLiteral("Velmoraの実行"));
    bar->addAction(run);
    bar->addAction(contents);
}

QWidget* TForm1::BuildDevicePage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(10, 10, 10, 10);
    ComboBox_DeviceName = new QComboBox(page);
    ComboBox_DeviceName->setObjectName("ComboBox_DeviceName");
    form->addRow(QStringLiteral("使用デバイス："), ComboBox_DeviceName);
    ButtonSearchDevice = new QPushButton(QStringLiteral("デバイス検索"), page);
    form->addRow(QString(), ButtonSearchDevice);
    EditDeviceModel = new QLineEdit(page);
    EditDeviceModel->setReadOnly(true);
    form->addRow(QStringLiteral("デバイス型式："), EditDeviceModel);
    // Hidden until a simulated device is listed or chosen.
    LabelSimulated = new QLabel(QStringLiteral("模擬デバイスです。実機は接続されておらず、記録される信号は"
                                               "計算で作った正弦波です。"),
                                page);
    LabelSimulated->setObjectName("LabelSimulated");
    LabelSimulated->setWordWrap(true);
    LabelSimulated->setVisible(false);
    form->addRow(QString(), LabelSimulated);
    Button_AioInit = new QPushButton(QStringLiteral("デバイス設定"), page);
    form->addRow(QString(), Button_AioInit);
    ComboBox_AioSetAiRange = new QComboBox(page);
    form->addRow(QStringLiteral("入力レンジ："), ComboBox_AioSetAiRange);
    EditInput = new QLineEdit(page);
    EditInput->setReadOnly(true);
    form->addRow(QStringLiteral("入力信号："), EditInput);
    auto* box = new QGroupBox(QStringLiteral("入力モード"), page);
    // Id 0 is single-ended and id 1 differential, as RadioGroupInputModeClick reads them.
    RadioGroupInputMode =
        RadioGroup(this, box, {QStringLiteral("シングルエンド入力"), QStringLiteral("差動入力")});
    form->addRow(box);
    return page;
}

QWidget* TForm1::BuildParameterPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Kept so RadioGroupTriggerClick can show and hide rows of this form.
    paramLayout_ = form;
    form->setContentsMargins(10, 10, 10, 10);
    auto* box = new QGroupBox(QStringLiteral("計測開始条件"), page);
    // Ids are the positions, and RadioGroupTriggerClick compares them with tcElapsedTime and
    // tcLevel.
    RadioGroupTrigger = RadioGroup(this, box,
                                   {QStringLiteral("経過時間"), QStringLiteral("外部制御信号(TTL)"),
                                    QStringLiteral("入力信号のレベル比較")});
    form->addRow(box);
    EditWaitTime = new QLineEdit("0", page);
    form->addRow(QStringLiteral("計測待ち時間 (sec)："), EditWaitTime);
    EditTriggerCh = new QSpinBox(page);
    // ChannelLimits later narrows this range to the device's channel count.
    EditTriggerCh->setRange(1, kMaxAcqChannels);
    EditTriggerCh->setValue(1);
    form->addRow(QStringLiteral("トリガーチャンネル："), EditTriggerCh);
    EditTriggerLevel = new QLineEdit("1", page);
    LabelTriggerLevel = new QLabel(QStringLiteral("トリガーレベル (V)："), page);
    form->addRow(LabelTriggerLevel, EditTriggerLevel);
    EditIteration = new QLineEdit("1", page);
    form->addRow(QStringLiteral("バースト記録回数："), EditIteration);
    auto* bi = new QHBoxLayout;
    EditBurstInterval = new QLineEdit("1", page);
    ComboBoxBITUnit = new QComboBox(page);
    bi->addWidget(EditBurstInterval);
    bi->addWidget(ComboBoxBITUnit);
    form->addRow(QStringLiteral("バースト時間間隔："), bi);
    auto* si = new QHBoxLayout;
    EditSInterval = new QLineEdit("100", page);
    ComboSampUnit = new QComboBox(page);
    si->addWidget(EditSInterval);
    si->addWidget(ComboSampUnit);
    form->addRow(QStringLiteral("サンプリング間隔："), si);
    EditDataNum = new QLineEdit("512", page);
    form->addRow(QStringLiteral("サンプリング個数："), EditDataNum);
    // burst units are the time-unit rows "sec" to "hr"; "hr" to start with
    for (int u = 2; u <= 4; ++u)
        ComboBoxBITUnit->addItem(QString::fromUtf8(core::TimeUnitAt(u).item));
    // Combo index 2 is time-unit row 4, since the combo starts at row 2.
    ComboBoxBITUnit->setCurrentIndex(2);
    ComboSampUnit->addItems({"sec", "msec", QStringLiteral("μs")});
    ComboSampUnit->setCurrentIndex(1);
    return page;
}

QWidget* TForm1::BuildChannelPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(10, 10, 10, 10);
    auto* top = new QFormLayout;
    ComboChNum = new QComboBox(page);
    ComboChNum->setObjectName("ComboChNum");
    // Holds only "1" until ChannelLimits or ApplyApm fill it with 1 to n. Nch relies on item i
    // being the number i + 1.
    ComboChNum->addItem("1");
    top->addRow(QStringLiteral("計測チャンネル数："), ComboChNum);
    top->addRow(new QLabel(QStringLiteral("変換式：Y = AX + B"), page));
    lay->addLayout(top);
    StringGridChannel = new TStringGrid(page);
    StringGridChannel->setObjectName("StringGridChannel");
    // Six columns (Ch., Item, Unit, A, B, Graph ID) with a fixed first column and header row.
    StringGridChannel->SetColCount(6);
    StringGridChannel->SetRowCount(kGridRows);
    StringGridChannel->SetFixedCols(1);
    StringGridChannel->SetFixedRows(1);
    StringGridChannel->SetEditing(true);
    StringGridChannel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(StringGridChannel);
    menu->addAction(QStringLiteral("コピー(&C)"), this, [this] { CopyCellsClick(); });
    menu->addAction(QStringLiteral("切り取り(&T)"), this, [this] { T1Click(); });
    PasteAction = menu->addAction(QStringLiteral("貼り付け(&P)"), this, [this] { PasteCellsClick(); });
    // Paste is enabled at each popup only if the clipboard holds text.
    connect(StringGridChannel, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& p) {
        PasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
        menu->popup(StringGridChannel->viewport()->mapToGlobal(p));
    });
    lay->addWidget(StringGridChannel, 1);
    auto* bottom = new QFormLayout;
    EditNumGraph = new QSpinBox(page);
    EditNumGraph->setObjectName("EditNumGraph");
    // The maximum is later set to the smaller of the channel count and 16.
    EditNumGraph->setRange(1, 16);
    EditNumGraph->setValue(1);
    bottom->addRow(QStringLiteral("グラフ数："), EditNumGraph);
    lay->addSpacing(10);
    lay->addLayout(bottom);
    return page;
}

QWidget* TForm1::BuildSavingPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->addWidget(new QLabel(QStringLiteral("コメント："), page));
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName("Memo1");
    lay->addWidget(Memo1, 1);
    auto* types = new QGroupBox(QStringLiteral("保存形式"), page);
    // Ids are positions, compared with ftSDF and ftTSD. Any other id means Excel.
    RadioGroupFileType =
        RadioGroup(this, types,
                   {QStringLiteral("バイナリ形式(*.sdf )"), QStringLiteral("テキスト形式(*.tsd)"),
                    QStringLiteral("エクセル(*.xlsx;*.xls）")},
                   2);
    lay->addSpacing(10);
    lay->addWidget(types);
    auto* group = new QGroupBox(QStringLiteral("ファイル名"), page);
    auto* gl = new QHBoxLayout(group);
    EditFileName = new QLineEdit("ADdata.sdf", group);
    EditFileName->setObjectName("EditFileName");
    BitBtn1 = new QPushButton(QStringLiteral("参照"), group);
    gl->addWidget(EditFileName, 1);
    gl->addWidget(BitBtn1);
    lay->addSpacing(10);
    lay->addWidget(group);
    BitBtnOpenData = new QPushButton(QStringLiteral("保存ファイルを開く"), page);
    // Stays disabled until UpdateOpenDataButton finds a readable recording at the output path.
    BitBtnOpenData->setEnabled(false);
    lay->addWidget(BitBtnOpenData);
    return page;
}

// A value is checked when it is typed: a text the acquisition cannot use is
// refused there, with the message Start would give, and the last accepted
// text comes back.
void TForm1::WatchField(QLineEdit* edit, TAcqField field) {
    // The starting text counts as accepted, so a first refused entry returns to it.
    checked_[edit] = {field, edit->text()};
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { CheckField(edit); });
}

bool TForm1::CheckField(QLineEdit* edit) {
    CheckedField& c = checked_.at(edit);
    // CheckFieldText returns an empty text for a usable value and otherwise the message to show.
    const std::string message = CheckFieldText(c.field, S(edit->text()));
    if (message.empty()) {
        c.accepted = edit->text();
        return true;
    }
    // The text is restored before the box opens. The box takes focus, which emits editingFinished
    // again, and that check then finds the accepted text and stays silent.
    edit->setText(c.accepted);
    Prompt().MessageDlg(message, core::MsgType::Error, core::Buttons::Ok);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// The window never reaches beyond the screen it is on, whatever size a
// parameter file stored.
void TForm1::FitToScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect avail = s->availableGeometry();
    const QRect frame = frameGeometry(), inner = geometry();
    // The width and height of the frame around the client area.
    const int fw = frame.width() - inner.width(), fh = frame.height() - inner.height();
    // The client size is cut to what fits on the screen with the frame, but never below
    // minimumSizeHint.
    const int w = std::max(minimumSizeHint().width(), std::min(inner.width(), avail.width() - fw));
    const int h = std::max(minimumSizeHint().height(), std::min(inner.height(), avail.height() - fh));
    // Keeps the frame's right edge on screen. For example, with an available width of 1920 from 0,
    // w 1100 and fw 10, the largest x is 810, so x 1000 becomes 810. The std::max keeps the bound
    // valid when the window is wider than the screen.
    const int x = std::clamp(inner.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - w - fw));
    const int y = std::clamp(inner.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - h - fh));
    setGeometry(x, y, w, h);
}

// The channel table keeps every column in view: the right-hand panel is
// never narrower than the table's columns and its scroll bar.
void TForm1::FitGridWidth() {
    // The grid's frames and the vertical scroll bar's width, plus every column.
    int w = 2 * StringGridChannel->frameWidth() + StringGridChannel->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < StringGridChannel->columnCount(); ++c)
        w += StringGridChannel->columnWidth(c);
    StringGridChannel->setMinimumWidth(w);
}

void TForm1::FillGridDefaults() {
    const QStringList head = {"Ch.", "Item", "Unit", "A", "B", "Graph ID"};
    const int widths[6] = {30, 100, 50, 70, 70, 70};
    // Set so GridCellChanged ignores these programmatic edits.
    gridUpdating_ = true;
    for (int c = 0; c < 6; ++c) {
        StringGridChannel->SetCell(c, 0, head[c]);
        StringGridChannel->setColumnWidth(c, widths[c]);
    }
    FitGridWidth();
    for (int n = 1; n <= kMaxAcqChannels; ++n) {
        StringGridChannel->SetCell(0, n, QString::number(n));
        StringGridChannel->SetCell(1, n, QStringLiteral("Ch.%1").arg(n));
        StringGridChannel->SetCell(2, n, "mV");
        // A 1 and B 0 make Y = AX + B the raw value itself.
        StringGridChannel->SetCell(3, n, Q(core::FormatGeneral(1, 5)));
        StringGridChannel->SetCell(4, n, Q(core::FormatGeneral(0, 5)));
        StringGridChannel->SetCell(5, n, "1");
    }
    gridUpdating_ = false;
}

// Rows beyond the channel count are hidden and keep their texts.
void TForm1::ShowChannelRows(int nch) {
    // Row 0 is the header and is never hidden.
    for (int r = 1; r < kGridRows; ++r)
        StringGridChannel->setRowHidden(r, r > nch);
}

int TForm1::Nch() const {
    return ComboChNum->currentIndex() + 1;
}

std::string TForm1::OutputFile() const {
    // DataPath plus the file name typed on the saving page.
    return OutputPath(DataPath, S(EditFileName->text()));
}

// ------------------------------------------------------------------ start-up

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Runs only on the first show. FitToScreen comes after FormShow, so the size loaded from the
    // parameter file is fitted once the window is on a screen.
    if (!shown_) {
        shown_ = true;
        GuardedCall(Prompt(), [this] { FormShow(); });
        FitToScreen();
    }
}

void TForm1::FormShow() {
    setWindowTitle("Dravelin");
    if (app_.ShowAboutAtStart() && app_.AboutBox) app_.AboutBox->exec();
    RadioGroupInputModeClick();
    FillGridDefaults();
    ShowChannelRows(Nch());
    BtnAdStop->setEnabled(false);
    // InitDevice is cleared, so a search that finds nothing shows the placeholder rather than an
    // error. A found device becomes InitDevice and is set up at once. This happens before the
    // parameter file is read, so the first listed device is used here.
    InitDevice.clear();
    acq_->MarkDeviceUninitialized();
    ButtonSearchDeviceClick();
    if (!InitDevice.empty()) Button_AioInitClick();
    // CDr must be set before iniFL, which LoadParameters and closeEvent use.
    CDr = app_.Folder();
    iniFL = CDr + "default.apm";
    LoadParameters(iniFL);
    // The stored range and input method take effect at once.
    if (acq_->DeviceInitialized()) {
        ComboBox_AioSetAiRangeChange();
        RadioGroupInputModeClick();
    }
    // Shows the trigger rows for the choice the file loaded.
    RadioGroupTriggerClick();
    PageControl1->setCurrentIndex(0);
    PasteAction->setEnabled(false);
    // Sets the start and stop buttons and the timer for the current state.
    StateChanged();
}

void TForm1::closeEvent(QCloseEvent* e) {
    timer_.stop();
    // Without an initialized device or a run, nothing is stopped and default.apm is not written.
    const bool initialised = acq_->DeviceInitialized() || acq_->Running();
    if (initialised) {
        // The run is stopped before the parameters are saved.
        GuardedCall(Prompt(), [this] { acq_->StopNow(); });
        GuardedCall(Prompt(), [this] { SaveParameters(iniFL); });
    }
    e->accept();
}

// ------------------------------------------------------------------ parameter file

TApmParameters TForm1::GatherApm() const {
    TApmParameters p;
    const QRect g = geometry();
    p.Left = g.x();
    p.Top = g.y();
    p.Width = g.width();
    p.Height = g.height();
    // When the panel is hidden, the width last loaded is kept.
    p.PanelWidth = Panel1->isVisible() ? Panel1->width() : panelWidth_;
    // Only columns 1 to 5 are stored. The Ch. column keeps its own width.
    for (int i = 1; i <= 5; ++i)
        p.ColumnWidth[static_cast<std::size_t>(i - 1)] = StringGridChannel->columnWidth(i);
    p.DeviceName = S(ComboBox_DeviceName->currentText());
    p.RangeID = ComboBox_AioSetAiRange->currentIndex();
    p.InputModeID = RadioGroupInputMode->checkedId();
    p.EndingSound = EndingSoundFile;
    p.TriggerID = RadioGroupTrigger->checkedId();
    p.TriggerChannel = EditTriggerCh->value();
    p.TriggerLevel = S(EditTriggerLevel->text());
    p.WaitTime = S(EditWaitTime->text());
    p.Iteration = S(EditIteration->text());
    p.BurstInterval = S(EditBurstInterval->text());
    p.BurstIntervalUnit = ComboBoxBITUnit->currentIndex();
    p.SamplingInterval = S(EditSInterval->text());
    p.SamplingIntervalUnit = ComboSampUnit->currentIndex();
    p.SampleSize = S(EditDataNum->text());
    p.NumberOfChannels = IntOr(ComboChNum->currentText(), 1);
    const QString memo = Memo1->toPlainText();
    // An empty memo stores no lines rather than a single empty one.
    if (!memo.isEmpty())
        for (const QString& line : memo.split('\n'))
            p.Memo.push_back(S(line));
    // All rows are stored, hidden ones included, so their texts survive a smaller channel count.
    for (int n = 1; n <= kMaxAcqChannels; ++n) {
        auto& c = p.Channels[static_cast<std::size_t>(n - 1)];
        c.Item = S(StringGridChannel->Cells(1, n));
        c.Scale = S(StringGridChannel->Cells(2, n));
        c.A = S(StringGridChannel->Cells(3, n));
        c.B = S(StringGridChannel->Cells(4, n));
        c.ChartNo = S(StringGridChannel->Cells(5, n));
    }
    p.NumberOfGraphs = EditNumGraph->value();
    p.ApplicationSoft = ApplicationSoft;
    p.DataPath = DataPath;
    p.FileName = S(EditFileName->text());
    p.FileType = RadioGroupFileType->checkedId();
    return p;
}

void TForm1::ApplyApm(const TApmParameters& p) {
    setGeometry(p.Left, p.Top, p.Width, p.Height);
    FitToScreen();
    panelWidth_ = p.PanelWidth;
    // The chart side gets at least 200. A Width of 1100 with PanelWidth 400 gives 700 and 400.
    Splitter->setSizes({std::max(200, p.Width - p.PanelWidth), p.PanelWidth});
    for (int i = 1; i <= 5; ++i)
        StringGridChannel->setColumnWidth(i, p.ColumnWidth[static_cast<std::size_t>(i - 1)]);
    FitGridWidth();
    // Remembered for the next device search, which selects it if listed.
    InitDevice = p.DeviceName;
    ComboBox_AioSetAiRange->setCurrentIndex(p.RangeID);
    SetRadio(RadioGroupInputMode, p.InputModeID);
    EndingSoundFile = p.EndingSound;
    SetRadio(RadioGroupTrigger, p.TriggerID);
    EditTriggerCh->setValue(p.TriggerChannel);
    EditTriggerLevel->setText(Q(p.TriggerLevel));
    EditWaitTime->setText(Q(p.WaitTime));
    EditIteration->setText(Q(p.Iteration));
    EditBurstInterval->setText(Q(p.BurstInterval));
    ComboBoxBITUnit->setCurrentIndex(p.BurstIntervalUnit);
    EditSInterval->setText(Q(p.SamplingInterval));
    ComboSampUnit->setCurrentIndex(p.SamplingIntervalUnit);
    EditDataNum->setText(Q(p.SampleSize));
    // channel count list up to the device's maximum (32 without a device)
    const int limit =
        std::max(acq_->MaxChannels() > 0 ? std::min(acq_->MaxChannels(), kMaxAcqChannels) : kMaxAcqChannels,
                 p.NumberOfChannels);
    {
        // Blocked so ComboChNumChange does not run on a half-filled grid. It is called explicitly
        // once the grid texts are in place.
        QSignalBlocker block(ComboChNum);
        ComboChNum->clear();
        for (int i = 1; i <= limit; ++i)
            ComboChNum->addItem(QString::number(i));
        ComboChNum->setCurrentIndex(p.NumberOfChannels - 1);
    }
    Memo1->clear();
    for (std::size_t i = 0; i < p.Memo.size(); ++i)
        Memo1->appendPlainText(Q(p.Memo[i]));
    ShowChannelRows(p.NumberOfChannels);
    // Keeps GridCellChanged out of the bulk fill.
    gridUpdating_ = true;
    for (int n = 1; n <= kMaxAcqChannels; ++n) {
        const auto& c = p.Channels[static_cast<std::size_t>(n - 1)];
        StringGridChannel->SetCell(1, n, Q(c.Item));
        StringGridChannel->SetCell(2, n, Q(c.Scale));
        StringGridChannel->SetCell(3, n, Q(c.A));
        StringGridChannel->SetCell(4, n, Q(c.B));
        StringGridChannel->SetCell(5, n, Q(c.ChartNo));
    }
    gridUpdating_ = false;
    ComboChNumChange();
    // Set after ComboChNumChange has fixed the maximum. The explicit call keeps the charts in step
    // even when the value did not change and so emitted no signal.
    EditNumGraph->setValue(p.NumberOfGraphs);
    EditNumGraphChange();
    ApplicationSoft = p.ApplicationSoft;
    DataPath = p.DataPath;
    EditFileName->setText(Q(p.FileName));
    EditFileName->setCursorPosition(static_cast<int>(EditFileName->text().size()));
    SetRadio(RadioGroupFileType, p.FileType);
    // The loaded texts become the accepted ones that a refused entry returns to.
    for (auto& [edit, c] : checked_)
        c.accepted = edit->text();
}

namespace {

// A parameter file is a text of ini sections of which the window knows at
// least one; an empty, binary or foreign file is none.
bool IsParameterFile(const std::string& FL, const core::IniFile& ini) {
    // The whole file is read. A NUL byte anywhere marks it as binary.
    std::ifstream in(FL, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find('\0') != std::string::npos) return false;
    for (const char* section : {"Main Form", "Channel Table", "Device", "Common", "File", "Channel 1"})
        if (ini.SectionExists(section)) return true;
    return false;
}

} // namespace

bool TForm1::LoadParameters(const std::string& FL) {
    const bool exists = core::FileExists(FL);
    core::IniFile ini(FL);
    // The program's own default file may be missing: the defaults are read.
    if (!(exists ? IsParameterFile(FL, ini) : FL == iniFL)) {
        Prompt().MessageDlg((exists ? "計測パラメータファイルとして読めません。設定は変更しません。\n"
                                    : "計測パラメータファイルが見つかりません。\n") +
                                FL,
                            core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // LoadApm fills p, which starts from the window's current values. current keeps an untouched
    // copy so refused texts can be put back.
    TApmParameters p = GatherApm();
    const std::string keptApp = p.ApplicationSoft;
    const TApmParameters current = p;
    std::vector<TApmOutOfRange> outOfRange;
    // outOfRange receives the counts LoadApm replaced, each with the value read, its range and the
    // value used.
    LoadApm(ini, p, acq_->MaxChannels(), &outOfRange);
    // The window shows no more charts than channels.
    if (const int graphs = std::min(kMaxCharts, p.NumberOfChannels); p.NumberOfGraphs > graphs) {
        auto told = std::find_if(outOfRange.begin(), outOfRange.end(),
                                 [](const TApmOutOfRange& r) { return r.Label == kGraphsLabel; });
        if (told == outOfRange.end())
            outOfRange.push_back({kGraphsLabel, p.NumberOfGraphs, 1, graphs, graphs});
        else
            told->High = told->Used = graphs;
        p.NumberOfGraphs = graphs;
    }
    // Values the acquisition cannot use are refused here, not at Start:
    // the field keeps what it shows (a count the nearest allowed one) and
    // the user is told which one, all in one message.
    {
        struct Text {
            std::string TApmParameters::*value;
            TAcqField field;
            const char* name;
        };
        // Member pointers let one loop check and restore each text field of p.
        const Text texts[] = {
            {&TApmParameters::WaitTime, TAcqField::WaitTime, "計測待ち時間"},
            {&TApmParameters::TriggerLevel, TAcqField::TriggerLevel, "トリガーレベル"},
            {&TApmParameters::Iteration, TAcqField::Iteration, "バースト記録回数"},
            {&TApmParameters::BurstInterval, TAcqField::BurstInterval, "バースト時間間隔"},
            {&TApmParameters::SamplingInterval, TAcqField::SInterval, "サンプリング間隔"},
            {&TApmParameters::SampleSize, TAcqField::DataNum, "サンプリング個数"},
        };
        std::string refused;
        for (const Text& t : texts) {
            const std::string message = CheckFieldText(t.field, p.*t.value);
            if (message.empty()) continue;
            // Each refused value adds one line naming the field, the text read, the reason and the
            // original value kept.
            refused += "\n" + std::string(t.name) + " '" + core::PrintableUtf8(p.*t.value) + "'：" + message +
                       "元の値 '" + core::PrintableUtf8(current.*t.value) + "' のままにしました。";
            p.*t.value = current.*t.value;
        }
        // Each replaced count adds one line with the value read, its allowed range and the value
        // used.
        for (const TApmOutOfRange& r : outOfRange)
            refused += "\n" + r.Label + " '" + std::to_string(r.Read) + "'：" + std::to_string(r.Low) +
                       "から" + std::to_string(r.High) + "までの値です。" + std::to_string(r.Used) +
                       " にしました。";
        if (!refused.empty())
            Prompt().MessageDlg("計測パラメータファイルの次の値は使えません。\n" + FL + refused,
                                core::MsgType::Warning, core::Buttons::Ok);
    }
    // The program to start is taken from a parameter file only when it is
    // the program's own default file or the user accepts the path.
    if (FL != iniFL && p.ApplicationSoft != keptApp && !p.ApplicationSoft.empty()) {
        const int answer =
            Prompt().MessageDlg("このパラメータファイルは次のプログラムを解析プログラムに指定しています。\n" +
                                    p.ApplicationSoft + "\nこのプログラムを使用しますか。",
                                core::MsgType::Confirmation, core::Buttons::YesNo);
        // Any answer but yes keeps the program that was set before.
        if (answer != core::mrYes) p.ApplicationSoft = keptApp;
    }
    // The widgets change only here, after every check has passed.
    ApplyApm(p);
    return true;
}

void TForm1::SaveParameters(const std::string& FL) {
    core::IniFile ini(FL); // keys of the file that are not ours stay
    // The window's current state is written, not the last loaded file.
    SaveApm(ini, GatherApm());
    ini.Save(FL);
}

// ------------------------------------------------------------------ device page

void TForm1::ButtonSearchDeviceClick() {
    // The combo, DeviceModel and DeviceSimulated are refilled together, so one index refers to the
    // same device in all three.
    const std::vector<TDeviceEntry> found = acq_->SearchDevices();
    ComboBox_DeviceName->clear();
    DeviceModel.clear();
    DeviceSimulated.clear();
    for (const auto& d : found) {
        ComboBox_DeviceName->addItem(Q(d.Name));
        DeviceModel.push_back(d.Simulated ? d.Model + "（模擬デバイス）" : d.Model);
        DeviceSimulated.push_back(d.Simulated);
    }
    if (found.empty()) {
        EditDeviceModel->clear();
        LabelSimulated->setVisible(false);
        // An error appears only when a device was wanted. During start-up InitDevice is empty, so
        // only the placeholder shows.
        if (!InitDevice.empty())
            Prompt().MessageDlg("使用可能なデバイスが見つかりません。", core::MsgType::Error,
                                core::Buttons::Ok);
        else
            ComboBox_DeviceName->setPlaceholderText(QStringLiteral("なし"));
        return;
    }
    // the remembered device when it is listed, else the first one
    int index = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i].Name == InitDevice) {
            index = static_cast<int>(i);
            break;
        }
    ComboBox_DeviceName->setCurrentIndex(index);
    EditDeviceModel->setText(Q(DeviceModel[static_cast<std::size_t>(index)]));
    LabelSimulated->setVisible(DeviceSimulated[static_cast<std::size_t>(index)]);
    // The selection becomes the remembered device for the next search.
    InitDevice = found[static_cast<std::size_t>(index)].Name;
}

void TForm1::Button_AioInitClick() {
    SetStatus(0, "初期化");
    // Lets the status text paint before a setup that may take time, while keeping clicks out.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    acq_->SetUpDevice(S(ComboBox_DeviceName->currentText()), ComboBox_AioSetAiRange->currentIndex(),
                      RadioGroupInputMode->checkedId());
}

void TForm1::ComboBox_AioSetAiRangeChange() {
    acq_->SetRange(ComboBox_AioSetAiRange->currentIndex());
}

void TForm1::RadioGroupInputModeClick() {
    // Any id other than 1, including -1 for no choice, means single-ended.
    acq_->SetInputMethod(RadioGroupInputMode->checkedId() == 1 ? 1 : 0);
}

void TForm1::ChannelLimits(int maxChannels) {
    const int old = Nch();
    // For example, 24 channels with a device maximum of 16 become 16 and ComboChNumChange runs. 8
    // stays 8 and the rows are left as they are.
    const int nch = std::min(old, maxChannels);
    {
        QSignalBlocker block(ComboChNum);
        ComboChNum->clear();
        for (int i = 1; i <= maxChannels; ++i)
            ComboChNum->addItem(QString::number(i));
        ComboChNum->setCurrentIndex(nch - 1);
    }
    if (nch != old) ComboChNumChange();
    EditTriggerCh->setRange(1, maxChannels);
}

void TForm1::InputKind(bool current) {
    EditInput->setText(current ? QStringLiteral("電流") : QStringLiteral("電圧"));
    LabelTriggerLevel->setText(current ? QStringLiteral("トリガーレベル(A)：")
                                       : QStringLiteral("トリガーレベル(V)："));
}

// ------------------------------------------------------------------ channels and charts

void TForm1::ComboChNumChange() {
    const int nch = Nch();
    // Guards against an empty combo, where the index is -1.
    if (nch <= 0) return;
    ShowChannelRows(nch);
    {
        QSignalBlocker block(EditNumGraph);
        EditNumGraph->setMaximum(std::min(nch, 16));
    }
    EditNumGraphChange();
    // Sized to the channel count and refilled from the Graph ID column below.
    ChartNo.assign(static_cast<std::size_t>(nch), 0);
    gridUpdating_ = true;
    for (int n = 1; n <= nch; ++n) {
        StringGridChannel->SetCell(0, n, QString::number(n));
        // A text that is not a number, or is below 1, becomes graph 1.
        int id = std::max(1, IntOr(StringGridChannel->Cells(5, n), 1));
        // The graph count grows to cover a row's id while it is below its maximum. With 8
        // channels, 2 graphs and an id of 5 in a row, the count becomes 5.
        if (id > charts_->NumGraph() && charts_->NumGraph() < EditNumGraph->maximum()) {
            QSignalBlocker block(EditNumGraph);
            EditNumGraph->setValue(std::min(id, EditNumGraph->maximum()));
            EditNumGraphChange();
        }
        ChartNo[static_cast<std::size_t>(n - 1)] = id - 1;
        // The cleaned-up id is written back into the cell.
        StringGridChannel->SetCell(5, n, QString::number(id));
    }
    gridUpdating_ = false;
}

void TForm1::EditNumGraphChange() {
    if (EditNumGraph->value() != charts_->NumGraph()) charts_->SetNumGraph(EditNumGraph->value());
}

void TForm1::GridCellChanged(int row, int col) {
    // Reacts only to user edits of the Graph ID column in a shown channel row.
    if (gridUpdating_ || col != 5 || row < 1 || row > Nch()) return;
    const int id = std::max(1, IntOr(StringGridChannel->Cells(5, row), 1));
    // An id above the graph count raises the count, up to its maximum. Typing 6 with 4 graphs and
    // a maximum of 8 gives 6 graphs.
    if (id > EditNumGraph->value()) EditNumGraph->setValue(std::min(id, EditNumGraph->maximum()));
    if (static_cast<int>(ChartNo.size()) >= row) ChartNo[static_cast<std::size_t>(row - 1)] = id - 1;
}

bool TForm1::SetupCharts() {
    const int nch = acq_->Header.Nch;
    ChartNo.assign(static_cast<std::size_t>(nch), 0);
    std::vector<TLiveCharts::Channel> channels;
    for (int n = 1; n <= nch; ++n) {
        // Unlike ComboChNumChange, a text that is not a number falls back to 0 here and is
        // refused.
        const int id = core::StrToIntDef(S(StringGridChannel->Cells(5, n)), 0);
        if (id < 1 || id > charts_->NumGraph()) {
            // Shows the channel tab and selects the offending Graph ID cell. The processEvents
            // call repaints it before the box opens.
            PageControl1->setCurrentIndex(2);
            StringGridChannel->setCurrentCell(n, 5);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            Prompt().MessageDlg("Graph No.にはグラフ数までの整数を入れて下さい。", core::MsgType::Error,
                                core::Buttons::Ok);
            return false;
        }
        ChartNo[static_cast<std::size_t>(n - 1)] = id - 1;
        channels.push_back({Q(acq_->Header.ChItem[static_cast<std::size_t>(n - 1)]),
                            Q(acq_->Header.ChScale[static_cast<std::size_t>(n - 1)]), id - 1});
    }
    // Item, unit and chart index come from the header CheckParameters just filled, and the x-axis
    // unit from the plan.
    charts_->Setup(channels, Q(acq_->Plan.DisplayUnit));
    return true;
}

void TForm1::ClearSeries() {
    charts_->ClearSeries();
}

void TForm1::SamplesArrived(int32_t first, int32_t count) {
    const TAcqHeader& h = acq_->Header;
    const double step = acq_->Plan.DisplayStep;
    // Both buffers are reused for every channel of the batch.
    std::vector<double> x(static_cast<std::size_t>(count)), y(static_cast<std::size_t>(count));
    for (int j = 0; j < h.Nch; ++j) {
        for (int32_t i = 0; i < count; ++i) {
            const int16_t raw = h.At(first + i, j);
            // x is the sample index times DisplayStep, so sample 100 at a step of 0.5 plots at 50.
            x[static_cast<std::size_t>(i)] = static_cast<float>((first + i) * step);
            // ErrCode becomes NaN, leaving a gap. Other values are scaled as raw × A + B, so raw
            // 200 with A 0.5 and B 1 gives 101.
            y[static_cast<std::size_t>(i)] = raw == core::ErrCode
                                                 ? std::nan("")
                                                 : static_cast<float>(raw * h.A[static_cast<std::size_t>(j)] +
                                                                      h.B[static_cast<std::size_t>(j)]);
        }
        charts_->AddPoints(j, x, y);
    }
    // One replot is queued per batch, not per channel.
    charts_->QueueReplot();
}

// ------------------------------------------------------------------ grid editing

void TForm1::CopyCellsClick() {
    // While a cell editor has focus, the command acts on the editor's text instead of on cells.
    if (QWidget* editor = StringGridChannel->findChild<QLineEdit*>(); editor && editor->hasFocus()) {
        static_cast<QLineEdit*>(editor)->copy();
        return;
    }
    // The selection goes to the clipboard as text, and paste is enabled since the clipboard has
    // just been filled.
    QApplication::clipboard()->setText(StringGridChannel->SelectionText());
    PasteAction->setEnabled(true);
}

void TForm1::T1Click() {
    if (QLineEdit* editor = StringGridChannel->findChild<QLineEdit*>(); editor && editor->hasFocus()) {
        editor->cut();
        return;
    }
    // Cut is a copy followed by clearing the same selection.
    CopyCellsClick();
    ClearSelectedCells();
}

void TForm1::ClearSelectedCells() {
    for (const auto& r : StringGridChannel->selectedRanges())
        for (int row = r.topRow(); row <= r.bottomRow(); ++row)
            for (int col = r.leftColumn(); col <= r.rightColumn(); ++col)
                if (!StringGridChannel->IsFixed(col, row)) StringGridChannel->SetCell(col, row, QString());
}

void TForm1::PasteCellsClick() {
    if (QLineEdit* editor = StringGridChannel->findChild<QLineEdit*>(); editor && editor->hasFocus()) {
        editor->paste();
        return;
    }
    QString text = QApplication::clipboard()->text();
    // A trailing line break is dropped so it does not become an extra empty row.
    if (text.endsWith("\r\n")) text.chop(2);
    // Pasting starts at the top-left of the first selection, or at the current cell when nothing
    // is selected.
    int top = StringGridChannel->currentRow(), left = StringGridChannel->currentColumn();
    const auto ranges = StringGridChannel->selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        left = ranges.first().leftColumn();
    }
    // Nothing is pasted at a header cell or with no current cell, where the index is -1.
    if (top < 1 || left < 1) return;
    // Rows are split by CRLF and cells by tab. For example, "a\tb\r\nc" pasted at column 2, row 1
    // puts a and b in row 1 and c under a in row 2.
    const QStringList lines = text.split("\r\n");
    // cells beyond the shown channel rows or the last column are skipped
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split('\t');
        for (int j = 0; j < cells.size(); ++j) {
            const int row = top + i, col = left + j;
            if (row <= Nch() && col < StringGridChannel->ColCount())
                StringGridChannel->SetCell(col, row, cells[j]);
        }
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    // The hover only refreshes the warning. The event is not consumed.
    if (watched == BtnAdStart && e->type() == QEvent::Enter) WarnIfFileExists();
    if (watched == StringGridChannel && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        ClearSelectedCells();
        // Delete is consumed here, so the grid does not handle the key itself.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// ------------------------------------------------------------------ saving page

void TForm1::WarnIfFileExists() {
    // An empty text, when the file is absent, removes an earlier warning.
    StatusBar2->setText(
        core::FileExists(OutputFile())
            ? QStringLiteral("同名のファイルが存在します。このまま開始すると、上書き保存します。")
            : QString());
    StatusBar2->setStyleSheet(
        StatusBar2->text().isEmpty() ? QString() : "background: yellow; color: black; padding: 2px;");
}

// Offered only for an output that reads back as a recording: an emptied or
// unreadable one is not.
void TForm1::UpdateOpenDataButton() {
    // CheckRecordedFile must report Ok for the button to be enabled.
    BitBtnOpenData->setEnabled(CheckRecordedFile(OutputFile()) == RecordedFileCheck::Ok);
}

void TForm1::RadioGroupFileTypeClick() {
    QString name = EditFileName->text();
    // Only the last suffix is removed. "ADdata.sdf" becomes "ADdata" and "a.b.tsd" becomes "a.b".
    // A name with no suffix is kept whole.
    const QString base = QFileInfo(name).completeSuffix().isEmpty()
                             ? name
                             : name.left(name.size() - QFileInfo(name).suffix().size() - 1);
    switch (RadioGroupFileType->checkedId()) {
    case ftSDF:
        name = base + ".sdf";
        break;
    case ftTSD:
        name = base + ".tsd";
        break;
    default:
        // Excel needs the burst count text to be exactly "1". Otherwise the name stays as it is.
        if (EditIteration->text().trimmed() != "1") {
            Prompt().MessageDlg("バースト記録回数が1以外となっています。この形式では保存できません。",
                                core::MsgType::Warning, core::Buttons::Ok);
            return;
        }
        // SaveDialogFilterIndex comes from the last browse dialog. Any value other than 1 or 2
        // leaves the name unchanged.
        if (SaveDialogFilterIndex == 1)
            name = base + ".xlsx";
        else if (SaveDialogFilterIndex == 2)
            name = base + ".xls";
        break;
    }
    EditFileName->setText(name);
    EditFileName->setCursorPosition(static_cast<int>(name.size()));
}

void TForm1::BitBtn1Click() {
    QString filter;
    switch (RadioGroupFileType->checkedId()) {
    case ftSDF:
        filter = QStringLiteral("時系列標準ファイル (*.sdf)");
        break;
    case ftTSD:
        filter = QStringLiteral("時系列テキストファイル (*.tsd)");
        break;
    default:
        filter = QStringLiteral("Excel 2007ファイル (*.xlsx);;Excel2003 ファイル(*.xls)");
        break;
    }
    QString selected;
    // The dialog opens at the current output path and reports which filter was chosen.
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), Q(OutputFile()), filter, &selected);
    if (chosen.isEmpty()) return;
    // Only the "(*.xls)" filter contains "xls)" without "xlsx", giving 2. Every other filter gives
    // 1.
    SaveDialogFilterIndex = selected.contains("xls)") && !selected.contains("xlsx") ? 2 : 1;
    // The chosen folder becomes DataPath, ending in "/".
    DataPath = S(QDir::toNativeSeparators(QFileInfo(chosen).absolutePath())) + "/";
    EditFileName->setText(QFileInfo(chosen).fileName());
    // Puts the extension of the selected type onto the chosen name.
    RadioGroupFileTypeClick();
}

// The name may come from any parameter file and the button's state may be
// stale: the file is checked at the click.
void TForm1::BitBtnOpenDataClick() {
    const std::string file = OutputFile();
    std::string unread;
    const RecordedFileCheck check = CheckRecordedFile(file, &unread);
    if (check != RecordedFileCheck::Ok) {
        // Brings the button in line with what the check found.
        UpdateOpenDataButton();
        Prompt().MessageDlg(RecordedFileMessage(check, file, unread), core::MsgType::Warning,
                            core::Buttons::Ok);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(Q(file));
    // A file that is not a series goes straight to the desktop's handler.
    if (!IsSeriesFile(file)) {
        if (!app_.OpenUrl(url))
            Prompt().MessageDlg(NoProgramMessage(file), core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    // A recorded series goes to the analysis program, given the file: the
    // desktop's hand-over may count as done and then fail out of sight. The
    // desktop is asked only when that program is not there or does not start.
    const std::string program = AnalysisProgram(ApplicationSoft, CDr);
    const bool found = core::FileExists(program);
    if (found && app_.Launch(Q(program), {Q(file)}, Q(AnalysisWorkingFolder(DataPath, CDr)))) return;
    if (app_.OpenUrl(url)) return;
    // The message adds why the analysis program was not used, depending on whether it was found.
    Prompt().MessageDlg(NoProgramMessage(file) + NoAnalysisProgramText(program, found), core::MsgType::Error,
                        core::Buttons::Ok);
}

// ------------------------------------------------------------------ parameters page

void TForm1::RadioGroupTriggerClick() {
    const int kind = RadioGroupTrigger->checkedId();
    // The wait-time row shows only for elapsed time, the channel and level rows only for a level
    // trigger. The third choice shows none of them.
    paramLayout_->setRowVisible(EditWaitTime, kind == tcElapsedTime);
    paramLayout_->setRowVisible(EditTriggerCh, kind == tcLevel);
    paramLayout_->setRowVisible(EditTriggerLevel, kind == tcLevel);
}

// ------------------------------------------------------------------ start and stop

TAcqForm TForm1::GatherForm() const {
    TAcqForm f;
    f.DataPath = DataPath;
    f.FileNameText = S(EditFileName->text());
    f.Nch = Nch();
    f.NSText = S(EditDataNum->text());
    f.IterationText = S(EditIteration->text());
    f.FileType = RadioGroupFileType->checkedId();
    f.TriggerChoice = RadioGroupTrigger->checkedId();
    f.TriggerChannel = EditTriggerCh->value();
    f.TriggerLevelText = S(EditTriggerLevel->text());
    f.WaitTimeText = S(EditWaitTime->text());
    f.BurstIntervalText = S(EditBurstInterval->text());
    f.BurstUnitIndex = ComboBoxBITUnit->currentIndex();
    f.SIntervalText = S(EditSInterval->text());
    f.SampUnitIndex = ComboSampUnit->currentIndex();
    const QString memo = Memo1->toPlainText();
    if (!memo.isEmpty())
        for (const QString& line : memo.split('\n'))
            f.MemoLines.push_back(S(line));
    // Only the shown channel rows are taken, and without the Graph ID column, which SetupCharts
    // reads from the grid.
    for (int n = 1; n <= f.Nch; ++n)
        f.Rows.push_back({S(StringGridChannel->Cells(1, n)), S(StringGridChannel->Cells(2, n)),
                          S(StringGridChannel->Cells(3, n)), S(StringGridChannel->Cells(4, n))});
    return f;
}

void TForm1::BtnAdStartClick() {
    if (acq_->Running()) return;
    // CheckParameters receives the acquisition's Header and Plan, which SetupCharts and Start read
    // afterwards, so it must come first.
    const TCheckResult r = CheckParameters(GatherForm(), acq_->Header, acq_->Plan);
    if (!r.Ok) {
        // A negative page or row means there is no field to show.
        if (r.Page >= 0) PageControl1->setCurrentIndex(r.Page);
        if (r.Row >= 0) StringGridChannel->setCurrentCell(r.Row, r.Col);
        Prompt().MessageDlg(r.Message, r.Type, core::Buttons::Ok);
        return;
    }
    if (!SetupCharts()) return;
    // The overwrite warning is cleared once the run is accepted.
    StatusBar2->clear();
    StatusBar2->setStyleSheet(QString());
    acq_->Start();
}

void TForm1::BtnAdStopClick() {
    // Only a request. StateChanged keeps the button disabled while StopRequested holds.
    acq_->RequestStop();
    BtnAdStop->setEnabled(false);
}

void TForm1::Tick() {
    if (inTick_) return; // a message box of a step runs its own event loop
    inTick_ = true;
    acq_->Tick();
    inTick_ = false;
}

void TForm1::StateChanged() {
    const bool running = acq_->Running();
    // Start needs an initialized device and no run in progress.
    BtnAdStart->setEnabled(acq_->DeviceInitialized() && !running);
    BtnAdStop->setEnabled(running && !acq_->StopRequested());
    // The timer runs only during a run. When the run ends, the open button is rechecked because
    // the output file may now exist.
    if (running && !timer_.isActive()) timer_.start();
    if (!running) {
        timer_.stop();
        UpdateOpenDataButton();
    }
}

void TForm1::SetStatus(int panel, const std::string& text) {
    // Panels outside 0 to 2 are ignored.
    if (panel >= 0 && panel < 3) StatusPanel[panel]->setText(Q(text));
}

void TForm1::EndingSound() {
    // Without a chosen sound file, or when it no longer exists, the system beep sounds.
    if (!EndingSoundFile.empty() && core::FileExists(EndingSoundFile)) {
        sound_->setSource(QUrl::fromLocalFile(Q(EndingSoundFile)));
        sound_->play();
    } else {
        QApplication::beep();
    }
}

void TForm1::ShowError(const std::string& text) {
    Prompt().MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

// The status bar keeps its short state; what the file holds, the older file
// it replaced and its name need the room of a box.
void TForm1::RunSaved(const core::SourceReport& report) {
    // As the file stands after the read-back the box tells.
    UpdateOpenDataButton();
    // A complete file is reported as information, anything less as a warning.
    Prompt().MessageDlg(RunSavedText(report),
                        report.Whole() ? core::MsgType::Information : core::MsgType::Warning,
                        core::Buttons::Ok);
}

// ------------------------------------------------------------------ menus

void TForm1::O1Click() {
    const QString name = ParameterFileChooser ? ParameterFileChooser(false) : QString();
    if (name.isEmpty()) return;
    // The extension is forced to .apm, so "setup.txt" loads "setup.apm".
    GuardedCall(Prompt(), [&] { LoadParameters(core::ChangeFileExt(S(name), ".apm")); });
}

void TForm1::Save1Click() {
    const QString name = ParameterFileChooser ? ParameterFileChooser(true) : QString();
    if (name.isEmpty()) return;
    GuardedCall(Prompt(), [&] { SaveParameters(core::ChangeFileExt(S(name), ".apm")); });
}

void TForm1::S2Click() {
    // The dialog starts in the folder of the current sound, or in the program folder if none is
    // set.
    QString folder = EndingSoundFile.empty() ? Q(CDr) : QFileInfo(Q(EndingSoundFile)).absolutePath();
    for (;;) {
        // Each chosen file is played. Yes stores it, retry reopens the dialog in that file's
        // folder, and any other answer ends without a change.
        const QString file = QFileDialog::getOpenFileName(this, QString(), folder, "(*.wav)");
        if (file.isEmpty()) return;
        sound_->setSource(QUrl::fromLocalFile(file));
        sound_->play();
        const int answer = Prompt().MessageDlg("終了音に設定しますか。", core::MsgType::Confirmation,
                                               core::Buttons::YesCancelRetry);
        if (answer == core::mrYes) {
            EndingSoundFile = S(file);
            return;
        }
        if (answer != core::mrRetry) return;
        folder = QFileInfo(file).absolutePath();
    }
}

void TForm1::PraskAnaA1Click() {
    const std::string program = AnalysisProgram(ApplicationSoft, CDr);
    if (!core::FileExists(program)) {
        // "はい" only stores the chosen program; it starts with the next command.
        if (Prompt().MessageDlg("アプリケーションファイルが見つかりません。指定しますか。",
                                core::MsgType::Error, core::Buttons::YesNo) == core::mrYes)
            AssignApplicationClick();
        return;
    }
    // the path alone and no arguments, never a shell command line
    if (!app_.Launch(Q(program), {}, Q(AnalysisWorkingFolder(DataPath, CDr))))
        Prompt().MessageDlg("アプリケーションを起動できません。\n" + program, core::MsgType::Error,
                            core::Buttons::Ok);
}

void TForm1::AssignApplicationClick() {
    const QString file = app_.ChooseProgram(this, Q(CDr));
    // A cancelled choice keeps the current program.
    if (!file.isEmpty()) ApplicationSoft = S(file);
}

void TForm1::BtnHelpClick() {
    static const char* const topics[] = {"SettingDevice", "SamplingParameters", "SettingChannelParameters",
                                         "SavingParameters"};
    const int page = PageControl1->currentIndex();
    // Pages map to topics in tab order. Any other index gives the empty keyword that the contents
    // menu item uses.
    ShowHelp(page >= 0 && page < 4 ? topics[page] : "");
}

void TForm1::ShowHelp(const QString& keyword) {
    app_.Help().ShowTopic(S(keyword));
}
