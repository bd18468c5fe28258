/*
 * Shows a progress window that the caller's own work updates on the same thread. Reset or
 * ShowAtGivenPosition prepares and shows it; BarPosition, ElapsedTime and SetComment then update
 * it, and each drawn update pumps events so the cancel button can be clicked. Two pacers limit how
 * often unchanged steps and comment changes are drawn. Cancelling only sets isCancel and hides the
 * window, so callers must poll isCancel. When the program hides the window, the window that was
 * active when it appeared is brought forward again.
 */
#include "core/ui/TFrmProgress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

TFrmProgress::TFrmProgress(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmProgress");
    setFixedSize(285, 124);
    // Only a title bar is requested, with no system buttons, so the window goes away through
    // cancel or hide.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont f(QStringLiteral("MS PGothic"));
    f.setPixelSize(12);
    setFont(f);

    LblComment = new QLabel(this);
    LblComment->setObjectName("LblComment");
    LblComment->setAlignment(Qt::AlignCenter);
    LblComment->setWordWrap(true);
    QFont cf = f;
    cf.setPixelSize(13);
    LblComment->setFont(cf);

    BitBtn1 = new QPushButton(tr("キャンセル"), this);
    BitBtn1->setObjectName("BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmProgress::BitBtn1Click);

    LblPercent = new QLabel(this);
    LblPercent->setObjectName("LblPercent");
    LblPercent->setAlignment(Qt::AlignCenter);
    QFont pf(QStringLiteral("Arial"));
    pf.setPixelSize(12);
    LblPercent->setFont(pf);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setStyleSheet("QProgressBar::chunk { background-color: blue; }");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblComment);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    layout->addWidget(LblPercent);
    layout->addWidget(ProgressBar1);
    elapsed_.start();
}

void TFrmProgress::Prepare(const std::string& TL) {
    // The owner window is recorded only when the progress is not yet visible, so a second Reset
    // keeps the first owner. If the progress window itself is active, no owner is recorded.
    if (!isVisible()) {
        QWidget* active = QApplication::activeWindow();
        asking_ = active != this ? active : nullptr;
    }
    setWindowTitle(QString::fromStdString(TL));
    LblComment->clear();
    commentPending_ = false;
    commentPacer_.Restart();
    stepPacer_.Restart();
    // Every Prepare clears an earlier cancel, so isCancel must be read before the next Reset.
    isCancel = false;
    BarPosition(0);
}

void TFrmProgress::Reset(const std::string& TL) {
    Prepare(TL);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = screen->availableGeometry();
        // The window is centred in the available area: a width of 1920 at x 0 with this 285-pixel
        // window gives x = (1920 - 285) / 2 = 817.
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    show();
    QApplication::processEvents();
}

void TFrmProgress::ShowAtGivenPosition(const std::string& TL, int tp, int lft) {
    Prepare(TL);
    move(lft, tp);
    show();
    QApplication::processEvents();
}

void TFrmProgress::ShowStep(const QString& text, int position) {
    // The bar clamps to its range; callers may pass values above 100.
    const int value = std::clamp(position, ProgressBar1->minimum(), ProgressBar1->maximum());
    const bool same = LblPercent->text() == text && ProgressBar1->value() == value;
    // Unchanged steps still let clicks and the cancel button through, paced.
    if (!stepPacer_.Due(Now()) && same) return;
    LblPercent->setText(text);
    ProgressBar1->setValue(value);
    ShowPendingComment();
    QApplication::processEvents();
    QThread::msleep(1);
}

void TFrmProgress::BarPosition(int Percent) {
    ShowStep(QString::number(Percent) + " %", Percent);
}

void TFrmProgress::ElapsedTime(int sec) {
    ShowStep(QString::number(sec) + " 秒", sec);
}

void TFrmProgress::SetComment(const std::string& text) {
    pendingComment_ = QString::fromStdString(text);
    commentPending_ = true;
    ShowPendingComment();
}

void TFrmProgress::ShowPendingComment() {
    // A comment that is not yet due stays pending and is shown by a later ShowStep, so the last
    // comment can lag behind until the next drawn step.
    if (!commentPending_ || !commentPacer_.Due(Now())) return;
    LblComment->setText(pendingComment_);
    commentPending_ = false;
}

void TFrmProgress::BitBtn1Click() {
    isCancel = true;
    // This hide is not spontaneous, so hideEvent raises the owner window.
    hide();
}

void TFrmProgress::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    // Hides caused by the window system keep asking_ for the next hide.
    if (e->spontaneous()) return;
    if (asking_ && asking_->isVisible()) {
        asking_->raise();
        asking_->activateWindow();
    }
    asking_ = nullptr;
}
