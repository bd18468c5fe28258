#pragma once
// The progress window: shows the progress of a long loop on the GUI thread,
// keeps the program responsive and lets the user cancel.
#include "core/Progress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmProgress : public QDialog, public core::ProgressSink {
    Q_OBJECT
  public:
    explicit TFrmProgress(QWidget* parent = nullptr);

    // Title, cleared detail line, bar at 0, cancel flag cleared; shown
    // centred on the screen without blocking the caller.
    void Reset(const std::string& TL) override;
    void ShowAtGivenPosition(const std::string& TL, int tp, int lft);
    // "42 %" and the bar at Percent; processes pending events. A step that
    // changes neither is drawn at most ten times a second.
    void BarPosition(int Percent) override;
    // "12 秒" and the bar at sec.
    void ElapsedTime(int sec);
    bool IsCancelled() const override { return isCancel; }
    // The detail line, redrawn at most four times a second (the last text
    // given is shown at the next redraw that is due).
    void SetComment(const std::string& text) override;
    // Tests: the clock in milliseconds the redraws are paced by.
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    void Hide() override { hide(); }

    bool isCancel = false;

    QLabel* LblComment;
    QPushButton* BitBtn1;
    QLabel* LblPercent;
    QProgressBar* ProgressBar1;

  private slots:
    void BitBtn1Click();

  protected:
    void hideEvent(QHideEvent* e) override;

  private:
    void Prepare(const std::string& TL);
    // The window that was in front when the work began: it is given back
    // the front when the progress window goes, not the main window.
    QPointer<QWidget> asking_;
    void ShowStep(const QString& text, int position);
    int64_t Now() const { return clock_ ? clock_() : elapsed_.elapsed(); }
    void ShowPendingComment();

    QElapsedTimer elapsed_;
    std::function<int64_t()> clock_;
    core::UpdatePacer stepPacer_{100};
    core::UpdatePacer commentPacer_{250};
    QString pendingComment_;
    bool commentPending_ = false;
};
