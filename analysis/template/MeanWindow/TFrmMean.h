#pragma once
// The mean window: the samples to average (typed into two edits), a run
// button, the mean of each shown channel one line each, and a button that
// gives each channel's departure from its mean back to the main chart.
// Thin: it fills MeanSettings from its controls, calls Run and shows the
// result; Run's errors reach the user through GuardedCall.
#include "analysis/template/MeanWindow/MeanOfShown.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace core {
class Prompter;
class ProgressSink;
} // namespace core
namespace velmora {
class ShownSeries;
class ResultCurves;
} // namespace velmora

class TFrmMean : public QDialog {
    Q_OBJECT
  public:
    // shown, results, prompter, progress: the program's (ModuleContext);
    // they outlive the window.
    TFrmMean(const velmora::ShownSeries& shown, velmora::ResultCurves& results, core::Prompter& prompter,
             core::ProgressSink& progress, QWidget* parent = nullptr);

    // The settings as the controls hold them.
    meanwindow::MeanSettings Settings() const;
    // Runs on the shown series (the run button, the command, a file shown);
    // an error or a cancel leaves the text empty.
    void Refresh();
    // Each channel's departure from its mean as a result curve of the main
    // chart (the curves button); nothing before a run.
    void AddCurves();

    QLineEdit* EditFirst;
    QLineEdit* EditLast;
    QPushButton* BitBtnRun;
    QPushButton* BitBtnAddCurves;
    QPlainTextEdit* Memo;

  private:
    const velmora::ShownSeries& shown_;
    velmora::ResultCurves& results_;
    core::Prompter& prompter_;
    core::ProgressSink& progress_;
    std::optional<meanwindow::MeanResult> last_;
};
