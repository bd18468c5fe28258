#pragma once
// The progress window: shows the progress of a long loop on the GUI thread,
// keeps the program responsive and lets the user cancel.
#include "core/Progress.h"

#include <QDialog>
#include <QPointer>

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
    // "42 %" and the bar at Percent; processes pending events.
    void BarPosition(int Percent) override;
    // "12 秒" and the bar at sec.
    void ElapsedTime(int sec);
    bool IsCancelled() const override { return isCancel; }
    void SetComment(const std::string& text) override;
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
};
