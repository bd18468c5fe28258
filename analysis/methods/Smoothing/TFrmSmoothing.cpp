/*
 * A modal dialog that runs the smoothing service's current job on one display channel. A Menu
 * entry point sets the job and title, then execs. showEvent resets the buttons and refills the
 * channel list. Run lends the service a prompter and a BarProgress only for RunJob, then asks a
 * name and adds the result curve. The combo's choice is mirrored into service_.ChosenItem and
 * remembered by item text across openings.
 */
#include "analysis/methods/Smoothing/TFrmSmoothing.h"

#include "analysis/services/model/MethodPages.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/SDFdata.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using smoothing::TSmoothORDiff;

// The dialog's bar as the service's progress; cancel is the service's flag.
class TFrmSmoothing::BarProgress : public core::ProgressSink {
  public:
    BarProgress(TFrmSmoothing& f) : f_(f) {}
    // The caption is ignored; only the bar restarts at zero.
    void Reset(const std::string&) override { f_.ProgressBar1->setValue(0); }
    void BarPosition(int percent) override {
        f_.ProgressBar1->setValue(percent);
        // Processing events here lets a Cancel click run during a long job; it sets isCancel,
        // which IsCancelled reports back to the service.
        QApplication::processEvents();
    }
    bool IsCancelled() const override { return f_.service_.isCancel; }
    // Nothing to do here, because BitBtnRunClick hides the bar itself after the run.
    void Hide() override {}

  private:
    TFrmSmoothing& f_;
};

TFrmSmoothing::TFrmSmoothing(smoothing::SmoothingService& service, QWidget* parent)
    : QDialog(parent), service_(service), progress_(std::make_unique<BarProgress>(*this)) {
    setObjectName("FrmSmoothing");
    setWindowTitle(QStringLiteral("補間と平滑化"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("項目："));
    ComboBoxItem = new QComboBox;
    ComboBoxItem->setMinimumWidth(180);
    // Not guarded by filling_, so ChosenItem follows every change FillItems makes too, including
    // -1 after clear.
    connect(ComboBoxItem, &QComboBox::currentIndexChanged, this, [this](int i) { service_.ChosenItem = i; });
    row->addWidget(Label1);
    row->addWidget(ComboBoxItem, 1);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    BitBtnRun = new QPushButton(QStringLiteral("実行"));
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"));
    BitBtnSettings = new QPushButton(QStringLiteral("方法の設定"));
    buttons->addWidget(BitBtnRun);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnSettings);
    v->addLayout(buttons);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    v->addWidget(ProgressBar1);
    BitBtnRun->setDefault(true);

    // Default name box. Cancel yields nullopt, and an empty but confirmed text is still returned
    // as a value.
    InputQuery = [this](const QString& caption, const QString& prompt,
                        const QString& value) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    connect(BitBtnRun, &QPushButton::clicked, this, [this] { BitBtnRunClick(); });
    // Cancel only raises the flag; the running job notices it through BarProgress::IsCancelled.
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { service_.isCancel = true; });
    connect(BitBtnSettings, &QPushButton::clicked, this, [this] { BitBtnSettingsClick(); });
    connect(ComboBoxItem, &QComboBox::currentIndexChanged, this, [this](int i) { ComboBoxItemChange(i); });
}

TFrmSmoothing::~TFrmSmoothing() = default;

// The title is set only when the job changes. exec blocks until the dialog is closed or done() is
// called.
void TFrmSmoothing::ShowJob(TSmoothORDiff job, const char* caption) {
    if (service_.isProcess != job) {
        service_.isProcess = job;
        setWindowTitle(QString::fromUtf8(caption));
    }
    exec();
}

void TFrmSmoothing::MenuSmoothing() {
    ShowJob(smoothing::prSmoothing, "補間・平滑化");
}
void TFrmSmoothing::MenuTrend() {
    ShowJob(smoothing::prTrend, "トレンド推定");
}
void TFrmSmoothing::MenuRegression() {
    ShowJob(smoothing::prRegression, "予測");
}
void TFrmSmoothing::MenuOutlier() {
    ShowJob(smoothing::prOutlier, "異常度スコア");
}

// The method menu is narrowed for the derivative while the dialog is open. Restore's destructor
// puts the smoothing menu back when exec returns, also on a failed run or an exception.
void TFrmSmoothing::MenuDifferential() {
    if (FrmMethodMenu) FrmMethodMenu->SetDifferentialMenu();
    struct Restore {
        methods::MethodPages* m;
        ~Restore() {
            if (m) m->SetSmoothingMenu();
        }
    } restore{FrmMethodMenu};
    ShowJob(smoothing::prDifferential, "微分");
}

int TFrmSmoothing::ItemIndex() const {
    return ComboBoxItem->currentIndex();
}

// Each showing restores the idle layout and rereads the sample count into ND, which BitBtnRunClick
// later passes to AddCurve.
void TFrmSmoothing::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    BitBtnRun->setVisible(true);
    BitBtnCancel->setVisible(false);
    BitBtnSettings->setEnabled(true);
    ProgressBar1->setVisible(false);
    service_.ND = service_.Sdf().NS;
    FillItems();
}

// filling_ keeps ComboBoxItemChange from overwriting previousItem_ or the prediction settings
// while the list is rebuilt.
void TFrmSmoothing::FillItems() {
    filling_ = true;
    ComboBoxItem->clear();
    const velmora::ShownSeries* shown = service_.Shown;
    int chosen = -1, firstActive = -1;
    for (int i = 0; shown && i < shown->ChannelCount(); ++i) {
        const velmora::ShownChannel& c = shown->Channel(i);
        ComboBoxItem->addItem(QString::fromStdString(c.Item));
        if (firstActive < 0 && shown->Drawn(i)) firstActive = i;
        if (chosen < 0 && !previousItem_.empty() && c.Item == previousItem_) chosen = i;
    }
    // Choice order: the previously used item by name, then the first drawn channel, then entry 0,
    // else -1. With Level and Wind listed, Level drawn and "Wind" remembered, index 1 is chosen.
    if (chosen < 0) chosen = firstActive;
    if (chosen < 0 && ComboBoxItem->count() > 0) chosen = 0;
    ComboBoxItem->setCurrentIndex(chosen);
    filling_ = false;
}

void TFrmSmoothing::ComboBoxItemChange(int index) {
    if (filling_) return;
    if (index >= 0) previousItem_ = ComboBoxItem->itemText(index).toStdString();
    // In prediction the chosen channel becomes the explanatory item with StartNo reset to 1, and
    // the method page's controls are refreshed from the settings.
    if (service_.isProcess == smoothing::prRegression && FrmMethodMenu && index >= 0) {
        FrmMethodMenu->Settings().Prediction.Explanatory = index;
        FrmMethodMenu->Settings().Prediction.StartNo = 1;
        FrmMethodMenu->SettingsToControls();
    }
}

void TFrmSmoothing::BitBtnSettingsClick() {
    if (!FrmMethodMenu) return;
    switch (service_.isProcess) {
    case smoothing::prTrend:
        FrmMethodMenu->ShowTrend();
        break;
    case smoothing::prRegression:
        FrmMethodMenu->ShowRegression();
        break;
    case smoothing::prOutlier:
        FrmMethodMenu->ShowOutlier();
        break;
    // Smoothing and differential both open the smoothing page.
    default:
        FrmMethodMenu->ShowSmoothing();
        break;
    }
}

void TFrmSmoothing::BitBtnRunClick() {
    BitBtnRun->setVisible(false);
    BitBtnCancel->setVisible(true);
    BitBtnSettings->setEnabled(false);
    service_.isCancel = false;
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // Lets the button swap and the bar paint before the job takes over the thread.
    QApplication::processEvents();

    const int ich = ComboBoxItem->currentIndex();
    if (ich >= 0) previousItem_ = ComboBoxItem->itemText(ich).toStdString();
    bool ran = false;
    core::ScriptedPrompter none;
    // Without an application prompter a local ScriptedPrompter is used, which lives only for this
    // call.
    core::Prompter& prompter = Prompter ? *Prompter : none;
    GuardedCall(prompter, [&] {
        // The service speaks only while the dialog runs it.
        struct Lend {
            smoothing::SmoothingService& s;
            ~Lend() {
                s.Prompter = nullptr;
                s.Progress = nullptr;
            }
        } lend{service_};
        service_.Prompter = &prompter;
        service_.Progress = progress_.get();
        const smoothing::JobResult r = service_.RunJob(service_.isProcess, ich);
        service_.Prompter = nullptr;
        service_.Progress = nullptr;
        // A failed run leaves ran false, so the dialog stays open for another try.
        if (!r.ok) return;
        ran = true;
        // The dialog is hidden before the name is asked.
        hide();
        const auto name = coreui::AskResultName(InputQuery, prompter, QStringLiteral("入力ボックス"),
                                                QStringLiteral("解析データの項目名を入力して下さい。"),
                                                QString::fromStdString(r.Name));
        // A nullopt name adds nothing. Otherwise ND samples of x and y go in with r.B and r.A in
        // that order, and the item dialog opens on the new curve.
        if (name && service_.Results)
            service_.Results->OpenItemDialogOn(
                service_.Results->AddCurve(service_.ND, service_.x, service_.y, static_cast<float>(r.B),
                                           static_cast<float>(r.A), name->toStdString(), r.Unit));
    });
    // The result buffers are emptied on every path, success or failure.
    service_.x.clear();
    service_.y.clear();
    ProgressBar1->setVisible(false);
    BitBtnRun->setVisible(true);
    BitBtnCancel->setVisible(false);
    BitBtnSettings->setEnabled(true);
    // closes with OK also when the name was not confirmed
    if (ran) done(QDialog::Accepted);
}
