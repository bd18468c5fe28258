/*
 * Builds the search and replacement dialog and drives editdata::SearchEngine (the member Engine)
 * from it. The dialog has a criterion chooser, one tab page for each of the first three criteria
 * plus a replacement page, a start-position choice, a time range with two scroll bars, and three
 * status panels. ReadConditions turns the controls into editdata::SearchSettings, which the
 * Search, continuous-search and Replace buttons hand to Engine while they hide or disable the
 * other buttons. Engine writes back through its Status hook into the panels, and its
 * ProcessMessages hook keeps the Stop buttons live so they can set Engine.isCancel. Initialize
 * fills the channel lists, Execute fits the window to the mode and the shown file and runs it
 * modally, and closing cancels any scan.
 */
#include "analysis/main/editor/TFrmSearchData.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/ui/Controls.h"
#include "core/ui/FittingScrollArea.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Full date and time down to milliseconds: the start and end edits and the status panel all show
// times in this one format.
QString TimeText(double t) {
    return QString::fromStdString(core::FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", t));
}

// Any conversion error from core::StrToFloat propagates. The button handlers call ReadConditions
// inside GuardedCall, so a bad number ends the click before any button changes state.
double ReadNumber(const QLineEdit* e) {
    return static_cast<double>(core::StrToFloat(e->text().toStdString()));
}

} // namespace

// Every widget gets this dialog or a tab page as its Qt parent, so none is freed by hand. The
// hooks and signal connections at the end depend on all the controls existing, so they come last.
TFrmSearchData::TFrmSearchData(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), Engine(sdf, prompter), prompter_(prompter) {
    setWindowTitle(QStringLiteral("データ検索"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("検索項目："), this));
    ComboBoxItem = new QComboBox(this);
    row->addWidget(ComboBoxItem, 1);
    top->addLayout(row);
    // Item order is the order of editdata::TCriterion as ReadConditions casts it. Items 0 to 2
    // also match the first three tab pages, which the Clicked handler relies on; 欠測値 (3) has no
    // page of its own.
    RadioGroupMethod = new TRadioGroup(QStringLiteral("検索方法"),
                                       {QStringLiteral("値の範囲"), QStringLiteral("時間変化と偏差"),
                                        QStringLiteral("平滑値との差"), QStringLiteral("欠測値")},
                                       this);
    RadioGroupMethod->SetItemIndex(0);
    top->addWidget(RadioGroupMethod);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1);

    auto* range = new QWidget;
    auto* rl = new QHBoxLayout(range);
    ComboBoxSign = new QComboBox(range);
    EditXValue = new QLineEdit(QStringLiteral("100"), range);
    rl->addWidget(ComboBoxSign);
    rl->addWidget(EditXValue);
    PageControl1->addTab(range, QStringLiteral("値の範囲"));

    auto* change = new QWidget;
    auto* cl = new QGridLayout(change);
    CheckBoxTimeChange = new QCheckBox(QStringLiteral("時間変化"), change);
    EditFactorRMS = new QLineEdit(QStringLiteral("3"), change);
    CheckBoxDeviation = new QCheckBox(QStringLiteral("平均または中央値からの偏差"), change);
    // Deviation is on and time change off by default, so a first search uses only the deviation
    // threshold (the unchecked factor is read as -1).
    CheckBoxDeviation->setChecked(true);
    EditFactorSD = new QLineEdit(QStringLiteral("3"), change);
    CheckBoxRecursive = new QCheckBox(QStringLiteral("再帰的検索"), change);
    cl->addWidget(CheckBoxTimeChange, 0, 0);
    cl->addWidget(new QLabel(QStringLiteral("時間変化閾値：RMS×"), change), 0, 1);
    cl->addWidget(EditFactorRMS, 0, 2);
    cl->addWidget(CheckBoxDeviation, 1, 0);
    cl->addWidget(new QLabel(QStringLiteral("閾値：SD×"), change), 1, 1);
    cl->addWidget(EditFactorSD, 1, 2);
    cl->addWidget(CheckBoxRecursive, 2, 0);
    PageControl1->addTab(change, QStringLiteral("時間変化と偏差"));

    auto* smooth = new QWidget;
    auto* sl = new QGridLayout(smooth);
    // The time-change criterion always uses the median and MAD, so the
    // choice lives on this page only.
    RadioGroupLocation =
        new TRadioGroup(QStringLiteral("分布の位置とスケール"),
                        {QStringLiteral("mean と SD"), QStringLiteral("median とMAD")}, smooth);
    RadioGroupLocation->SetItemIndex(0);
    // Item 0 (relative) gives Relative = true in ReadConditions; the label shows "SD×" only in
    // that case.
    RadioGroupRelative =
        new TRadioGroup(QString(), {QStringLiteral("相対値で検出"), QStringLiteral("絶対値で検出")}, smooth);
    RadioGroupRelative->SetItemIndex(0);
    LabelThreshold = new QLabel(QStringLiteral("閾値：SD×"), smooth);
    EditThresholdPrediction = new QLineEdit(QStringLiteral("3"), smooth);
    CheckBoxIncludeMissing = new QCheckBox(QStringLiteral("欠測値も検索"), smooth);
    ButtonSmoothMethod = new QPushButton(QStringLiteral("平滑化の方法"), smooth);
    sl->addWidget(RadioGroupLocation, 0, 0, 1, 2);
    sl->addWidget(RadioGroupRelative, 1, 0, 1, 2);
    sl->addWidget(LabelThreshold, 2, 0);
    sl->addWidget(EditThresholdPrediction, 2, 1);
    sl->addWidget(CheckBoxIncludeMissing, 3, 0);
    sl->addWidget(ButtonSmoothMethod, 3, 1);
    PageControl1->addTab(smooth, QStringLiteral("平滑値との差"));

    auto* replace = new QWidget;
    auto* pl = new QGridLayout(replace);
    pl->addWidget(new QLabel(QStringLiteral("項目："), replace), 0, 0);
    // The row index of each checked item becomes a channel index in ReplaceChannels, so Initialize
    // must add the rows in channel order.
    CheckListBoxSubItems = new QListWidget(replace);
    pl->addWidget(CheckListBoxSubItems, 1, 0, 4, 1);
    RadioGroupReplaceValue = new TRadioGroup(
        QStringLiteral("置換値"),
        {QStringLiteral("欠測値"), QStringLiteral("定数"), QStringLiteral("平滑値")}, replace);
    RadioGroupReplaceValue->SetItemIndex(0);
    pl->addWidget(RadioGroupReplaceValue, 1, 1);
    EditSubValue = new QLineEdit(QStringLiteral("0"), replace);
    pl->addWidget(EditSubValue, 2, 1);
    ButtonReplaceSmoothMethod = new QPushButton(QStringLiteral("平滑化の方法"), replace);
    pl->addWidget(ButtonReplaceSmoothMethod, 3, 1);
    CheckBoxNoSmoothedMissing = new QCheckBox(QStringLiteral("平滑値がない場合は欠測値"), replace);
    pl->addWidget(CheckBoxNoSmoothedMissing, 4, 1);
    // 置換 and its 中止 sit below the pages: a criterion's page in front
    // must not hide them.
    ButtonReplace = new QPushButton(QStringLiteral("置換"), this);
    ButtonReplaceStop = new QPushButton(QStringLiteral("中止"), this);
    // The replacement page is tab 3. Execute hides it in search mode, and the Replace handler
    // brings it to the front when no channel is checked.
    PageControl1->addTab(replace, QStringLiteral("置換"));

    // Item 0 starts at the data's start and locks the start bar; item 1 starts from the search
    // pointer Engine.StartTimeSearch.
    RadioGroupStart = new TRadioGroup(QStringLiteral("探索開始位置"),
                                      {QStringLiteral("最初から"), QStringLiteral("探索点から")}, this);
    RadioGroupStart->SetItemIndex(0);
    top->addWidget(RadioGroupStart);
    auto* timeBox = new QGroupBox(QStringLiteral("時間範囲"), this);
    auto* tl = new QGridLayout(timeBox);
    EditStartTime = new QLineEdit(timeBox);
    EditEndTime = new QLineEdit(timeBox);
    // A bar position is a sample index, or a burst index when the file has several bursts (see
    // SetTimePeriod). It maps to the time StartTime + p × IncTime.
    ScrollBarStart = new QScrollBar(Qt::Horizontal, timeBox);
    ScrollBarEnd = new QScrollBar(Qt::Horizontal, timeBox);
    tl->addWidget(new QLabel(QStringLiteral("開始時刻："), timeBox), 0, 0);
    tl->addWidget(EditStartTime, 0, 1);
    tl->addWidget(ScrollBarStart, 1, 1);
    tl->addWidget(new QLabel(QStringLiteral("最終時刻："), timeBox), 2, 0);
    tl->addWidget(EditEndTime, 2, 1);
    tl->addWidget(ScrollBarEnd, 3, 1);
    top->addWidget(timeBox);
    CheckBoxAllInBurst = new QCheckBox(QStringLiteral("バースト毎に一斉検出"), this);
    top->addWidget(CheckBoxAllInBurst);
    // The settings scroll on a small screen; the buttons and the status stay in view.
    coreui::FollowCurrentPage(PageControl1);
    coreui::MoveIntoFittingScrollArea(top, 140);
    auto* buttons = new QHBoxLayout;
    ButtonContinuous = new QPushButton(QStringLiteral("連続検索"), this);
    ButtonSearch = new QPushButton(QStringLiteral("検索"), this);
    // Enter in any edit presses Search.
    ButtonSearch->setDefault(true);
    ButtonStop = new QPushButton(QStringLiteral("中止"), this);
    ButtonHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    for (QPushButton* b :
         {ButtonContinuous, ButtonSearch, ButtonStop, ButtonReplace, ButtonReplaceStop, ButtonHelp})
        buttons->addWidget(b);
    top->addLayout(buttons);
    auto* status = new QStatusBar(this);
    // Panel 0 shows the search pointer; panels 1 and 2 are written only through Engine.Status and
    // are cleared by Execute.
    const int widths[3] = {250, 200, 150};
    for (int k = 0; k < 3; ++k) {
        StatusPanels[k] = new QLabel(status);
        StatusPanels[k]->setMinimumWidth(widths[k]);
        status->addWidget(StatusPanels[k]);
    }
    top->addWidget(status);

    // The panel index must be 0 to 2, because StatusPanels has three entries.
    Engine.Status = [this](int panel, const std::string& text) {
        StatusPanels[panel]->setText(QString::fromStdString(text));
    };
    // Engine calls this during long scans, so a click on 中止 is handled before the scan ends.
    Engine.ProcessMessages = [] { QApplication::processEvents(); };

    // In search mode the tab widget is hidden for 欠測値 (c = 3) because that criterion has no
    // settings. In replacement mode it stays visible so the replacement page remains reachable.
    // For example, c = 1 shows the time-change page; c = 3 in search mode hides the whole widget.
    connect(RadioGroupMethod, &TRadioGroup::Clicked, this, [this](int c) {
        PageControl1->setVisible(c < 3 || WorkMode == editdata::isReplaceMode);
        if (c < 3) PageControl1->setCurrentIndex(c);
        if (WorkMode == editdata::isReplaceMode) RefreshReplaceControls();
    });
    connect(RadioGroupRelative, &TRadioGroup::Clicked, this, [this](int k) {
        LabelThreshold->setText(k == 0 ? QStringLiteral("閾値：SD×") : QStringLiteral("閾値："));
    });
    connect(RadioGroupReplaceValue, &TRadioGroup::Clicked, this, [this](int) { RefreshReplaceControls(); });
    connect(RadioGroupStart, &TRadioGroup::Clicked, this, [this](int) { ApplyStartPosition(); });
    // Moving the start bar changes the start edit's text, and that text change updates
    // Engine.StartTimeSearch, so the bar moves the search pointer. For example, p = 10 gives
    // StartTime + 10 × IncTime.
    connect(ScrollBarStart, &QScrollBar::valueChanged, this, [this](int p) {
        EditStartTime->setText(TimeText(static_cast<double>(Engine.StartTime + p * Engine.IncTime)));
    });
    // The end bar only writes the end edit; ReadConditions later parses that text into EndTime.
    connect(ScrollBarEnd, &QScrollBar::valueChanged, this, [this](int p) {
        EditEndTime->setText(TimeText(static_cast<double>(Engine.StartTime + p * Engine.IncTime)));
    });
    // Text that is not a valid date, such as a half-typed edit, leaves the search pointer where it
    // was.
    connect(EditStartTime, &QLineEdit::textChanged, this, [this](const QString& t) {
        core::TDateTime v = 0;
        if (!core::TryStrToDateTime(t.toStdString(), v)) return;
        Engine.StartTimeSearch = v;
        StatusPanels[0]->setText(QStringLiteral("現在の探索時刻：") + TimeText(v));
    });
    const auto method = [this] {
        if (ShowSmoothingMethod) ShowSmoothingMethod();
    };
    connect(ButtonSmoothMethod, &QPushButton::clicked, this, method);
    connect(ButtonReplaceSmoothMethod, &QPushButton::clicked, this, method);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("Replacement");
    });
    // This only raises the cancel flag; the Search and continuous handlers restore their own
    // buttons once Engine returns.
    connect(ButtonStop, &QPushButton::clicked, this, [this] { Engine.isCancel = true; });
    // Unlike 中止 for searching, this re-enables the controls at once instead of waiting for Replace
    // to return.
    connect(ButtonReplaceStop, &QPushButton::clicked, this, [this] {
        Engine.isCancel = true;
        SetControlsEnabled(true);
    });
    // The settings are read before any button changes, so a conversion error leaves the buttons as
    // they were. After a hit the label becomes 次の検索, so the next click continues from the new
    // pointer.
    connect(ButtonSearch, &QPushButton::clicked, this, [this] {
        GuardedCall(prompter_, [this] {
            const auto s = ReadConditions();
            ButtonSearch->setVisible(false);
            ButtonContinuous->setEnabled(false);
            ButtonStop->setVisible(true);
            const bool found = Engine.Search(s);
            if (found) ButtonSearch->setText(QStringLiteral("次の検索"));
            ButtonSearch->setVisible(true);
            ButtonContinuous->setEnabled(true);
            ButtonStop->setVisible(false);
        });
    });
    // Search is disabled rather than hidden here, so the row keeps its layout during the run; only
    // Stop appears.
    connect(ButtonContinuous, &QPushButton::clicked, this, [this] {
        GuardedCall(prompter_, [this] {
            const auto s = ReadConditions();
            ButtonSearch->setEnabled(false);
            ButtonContinuous->setEnabled(false);
            ButtonStop->setVisible(true);
            Engine.ContinuousSearch(s);
            ButtonSearch->setEnabled(true);
            ButtonContinuous->setEnabled(true);
            ButtonStop->setVisible(false);
        });
    });
    // The controls are disabled during the replacement. The catch re-enables them before
    // rethrowing to GuardedCall, so an error in Engine.Replace does not leave the window locked.
    connect(ButtonReplace, &QPushButton::clicked, this, [this] {
        GuardedCall(prompter_, [this] {
            const auto s = ReadConditions();
            // With 最初から chosen but the start bar moved (for example to 5), ApplyStartPosition puts
            // the bar back to 0 and the pointer back to StartTime before replacing.
            if (RadioGroupStart->ItemIndex() == 0 && ScrollBarStart->value() > 0) ApplyStartPosition();
            SetControlsEnabled(false);
            try {
                Engine.Replace(s);
            } catch (...) {
                SetControlsEnabled(true);
                throw;
            }
            SetControlsEnabled(true);
            // With no channel checked, Replace has already run; the user is then taken to the
            // replacement page's channel list.
            if (s.ReplaceChannels.empty()) {
                PageControl1->setCurrentIndex(3);
                CheckListBoxSubItems->setFocus();
            }
        });
    });
}

// Rebuilds the channel-dependent lists. Execute calls SetTimePeriod alone when only the time range
// changes.
void TFrmSearchData::Initialize() {
    const core::SDFdata& d = Engine.Data();
    ComboBoxSign->clear();
    // ReadConditions casts the item index straight to editdata::TSign, so these five items must
    // stay in the enum's order.
    for (const char* s : {"＞", "≧", "＝", "≦", "＜"})
        ComboBoxSign->addItem(QString::fromUtf8(s));
    ComboBoxSign->setCurrentIndex(0);
    ComboBoxItem->clear();
    CheckListBoxSubItems->clear();
    for (int c = 0; c < d.Nch; ++c) {
        ComboBoxItem->addItem(QString::fromStdString(d.ChItem[c]));
        auto* it = new QListWidgetItem(QString::fromStdString(d.ChItem[c]), CheckListBoxSubItems);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // With no channels the combo has no item (-1); ReadConditions clamps that to channel 0.
    ComboBoxItem->setCurrentIndex(d.Nch > 0 ? 0 : -1);
    SetTimePeriod();
    // SetTimePeriod has just chosen 最初から; after a new layout the default becomes 探索点から.
    RadioGroupStart->SetItemIndex(1);
    LabelThreshold->setText(QStringLiteral("閾値：SD×"));
}

// Bar positions count bursts when the file has several, otherwise samples. For example, Iteration
// 24 gives 0 to 23; Iteration 1 with NS 1000 gives 0 to 999; NS 0 gives a range of 0 to 0.
void TFrmSearchData::SetTimePeriod() {
    Engine.SetTimePeriod();
    const core::SDFdata& d = Engine.Data();
    const int last = d.Iteration <= 1 ? std::max(0, d.NS - 1) : d.Iteration - 1;
    for (QScrollBar* b : {ScrollBarStart, ScrollBarEnd})
        b->setRange(0, last);
    ScrollBarStart->setValue(0);
    // The end text is also set directly, because setValue emits nothing when the bar is already at
    // `last`, and then the handler would not write it.
    ScrollBarEnd->setValue(last);
    EditEndTime->setText(TimeText(static_cast<double>(Engine.StartTime + last * Engine.IncTime)));
    RadioGroupStart->SetItemIndex(0);
}

// The start choice decides the pointer. 最初から locks the bar and edit and shows StartTime, and that
// text change also resets Engine.StartTimeSearch through the edit's handler. 探索点から shows the
// current pointer and unlocks the bar.
void TFrmSearchData::ApplyStartPosition() {
    const bool fromStart = RadioGroupStart->ItemIndex() == 0;
    const double start = Engine.StartTimeSearch;
    ScrollBarStart->setEnabled(!fromStart);
    EditStartTime->setReadOnly(fromStart);
    if (fromStart) {
        // The bar's own handler is blocked so that it does not write StartTime + 0 × IncTime
        // before the explicit text below.
        const QSignalBlocker quiet(ScrollBarStart);
        ScrollBarStart->setValue(0);
    }
    EditStartTime->setText(TimeText(fromStart ? Engine.StartTime : start));
    // The end always goes back to the last bar position, which through the bar's handler is the
    // end of the data.
    ScrollBarEnd->setValue(ScrollBarEnd->maximum());
}

void TFrmSearchData::RefreshReplaceControls() {
    const int v = RadioGroupReplaceValue->ItemIndex();
    EditSubValue->setVisible(v == editdata::rvConstant);
    CheckBoxNoSmoothedMissing->setVisible(v == editdata::rvSmoothed);
    // ReadConditions reads this box whenever the mode is replacement, whatever replacement value
    // is chosen, so it is cleared when hidden.
    if (v != editdata::rvSmoothed) CheckBoxNoSmoothedMissing->setChecked(false);
    // With the smoothed criterion chosen, that criterion's page already offers its own
    // smoothing-method button.
    ButtonReplaceSmoothMethod->setVisible(v == editdata::rvSmoothed &&
                                          RadioGroupMethod->ItemIndex() != editdata::crSmoothed);
}

void TFrmSearchData::SetControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxItem, RadioGroupMethod, RadioGroupStart,
                                                      ButtonReplace, ButtonSearch, ButtonContinuous})
        w->setEnabled(on);
    // 中止 for replacing is visible exactly while the other controls are off.
    ButtonReplaceStop->setVisible(!on);
}

// Negative indices from empty controls are clamped to 0 before the casts.
editdata::SearchSettings TFrmSearchData::ReadConditions() const {
    editdata::SearchSettings s;
    s.ich = std::max(0, ComboBoxItem->currentIndex());
    auto& c = s.Criteria;
    c.Criterion = static_cast<editdata::TCriterion>(std::max(0, RadioGroupMethod->ItemIndex()));
    c.Sign = static_cast<editdata::TSign>(std::max(0, ComboBoxSign->currentIndex()));
    // Only the chosen criterion's fields are read: a text left in another
    // criterion's page does not stop the work.
    if (c.Criterion == editdata::crValueRange) c.V = ReadNumber(EditXValue);
    if (c.Criterion == editdata::crTimeChange) {
        c.FactorRMS = CheckBoxTimeChange->isChecked() ? ReadNumber(EditFactorRMS) : -1;
        c.FactorSD = CheckBoxDeviation->isChecked() ? ReadNumber(EditFactorSD) : -1;
    }
    // These options are read whatever the criterion, since they hold no text that could fail to
    // parse.
    c.Recursive = CheckBoxRecursive->isChecked();
    c.MedianAndMAD = RadioGroupLocation->ItemIndex() == 1;
    c.Relative = RadioGroupRelative->ItemIndex() == 0;
    if (c.Criterion == editdata::crSmoothed) c.T = ReadNumber(EditThresholdPrediction);
    c.IncludeMissing = CheckBoxIncludeMissing->isChecked();
    // Only replacement mode can treat a missing smoothed value as a hit; in search mode the box's
    // state is ignored.
    c.NoSmoothedIsMissing = WorkMode == editdata::isReplaceMode && CheckBoxNoSmoothedMissing->isChecked();
    s.AllInBurst = CheckBoxAllInBurst->isChecked();
    // Unlike the start edit, which ignores bad text, a bad end time raises here and stops the
    // click.
    s.EndTime = core::StrToDateTime(EditEndTime->text().toStdString());
    s.EndBarPosition = ScrollBarEnd->value();
    s.ReplaceValue = static_cast<editdata::TReplaceValue>(std::max(0, RadioGroupReplaceValue->ItemIndex()));
    if (WorkMode == editdata::isReplaceMode && s.ReplaceValue == editdata::rvConstant)
        s.C = ReadNumber(EditSubValue);
    for (int k = 0; k < CheckListBoxSubItems->count(); ++k)
        if (CheckListBoxSubItems->item(k)->checkState() == Qt::Checked) s.ReplaceChannels.push_back(k);
    return s;
}

// Syncs the time range with the shown file, sets the mode's controls and the search pointer, then
// runs the dialog modally.
void TFrmSearchData::Execute(editdata::TSearchMode mode, double start) {
    // A file of the same layout keeps the lists; its time range is its own.
    const core::SDFdata& d = Engine.Data();
    const int last = d.Iteration <= 1 ? std::max(0, d.NS - 1) : d.Iteration - 1;
    // The range is rebuilt only when the shown file's start or its number of samples or bursts
    // differs, which keeps the user's bars for the same file.
    if (Engine.StartTime != d.StartTime || ScrollBarEnd->maximum() != last) SetTimePeriod();
    WorkMode = mode;
    Engine.StartTimeSearch = start;
    // The hook is switched off while the dialog is open; closeEvent switches it back on.
    if (SetLagrangeEnabled) SetLagrangeEnabled(false);
    const bool search = mode == editdata::isSearchMode;
    setWindowTitle(search ? QStringLiteral("データの検索") : QStringLiteral("データの置換"));
    PageControl1->setTabVisible(3, !search);
    ButtonSearch->setVisible(search);
    ButtonContinuous->setVisible(search);
    ButtonReplace->setVisible(!search);
    CheckBoxAllInBurst->setVisible(search);
    if (!search) {
        // Replacement always works on whole bursts; the box is hidden but ReadConditions still
        // reads it.
        CheckBoxAllInBurst->setChecked(true);
        RefreshReplaceControls();
        PageControl1->setCurrentIndex(3);
    } else {
        const int c = RadioGroupMethod->ItemIndex();
        PageControl1->setVisible(c < 3);
        if (c < 3) PageControl1->setCurrentIndex(c);
    }
    ButtonStop->setVisible(false);
    ButtonReplaceStop->setVisible(false);
    ButtonSearch->setText(QStringLiteral("検索"));
    // Each showing begins with the Search label back to 検索, Engine.isContinued cleared and the
    // engine's panels emptied.
    Engine.isContinued = false;
    StatusPanels[1]->clear();
    StatusPanels[2]->clear();
    ApplyStartPosition();
    StatusPanels[0]->setText(QStringLiteral("探索ポインター：") + TimeText(Engine.StartTimeSearch));
    // With several bursts, the start bar is put on the burst holding the pointer. For example, a
    // pointer 2.7 × DTburst after StartTime gives bar 2. The bar's handler is blocked so it does
    // not overwrite the pointer text that ApplyStartPosition has just set.
    if (Engine.Iteration() > 1 && Engine.DTburst > 0) {
        const QSignalBlocker quiet(ScrollBarStart);
        ScrollBarStart->setValue(
            static_cast<int>(std::trunc((Engine.StartTimeSearch - Engine.StartTime) / Engine.DTburst)));
    }
    // The size of this mode's page, and the whole window on the owner's screen.
    adjustSize();
    coreui::KeepOnScreen(*this);
    exec();
}

void TFrmSearchData::closeEvent(QCloseEvent* e) {
    // The flag stops any scan still running while the window closes.
    Engine.isCancel = true;
    if (SetLagrangeEnabled) SetLagrangeEnabled(true);
    QDialog::closeEvent(e);
}
