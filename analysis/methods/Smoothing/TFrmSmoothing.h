#pragma once
// The small modal dialog "補間と平滑化": runs one job of the smoothing
// service on a display channel and adds the named result to the main chart.
// The service does the work; the dialog lends it its prompter and progress
// bar only while a run lasts.
#include "analysis/services/Smoothing/SmoothingService.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
namespace methods {
class MethodPages;
}

class TFrmSmoothing : public QDialog {
    Q_OBJECT
  public:
    // service must outlive the dialog.
    explicit TFrmSmoothing(smoothing::SmoothingService& service, QWidget* parent = nullptr);
    ~TFrmSmoothing() override;

    // Entry points of the main window: set the job, show modally.
    void MenuSmoothing();
    void MenuTrend();
    void MenuDifferential();
    void MenuRegression();
    void MenuOutlier();
    // Index of the chosen display channel, -1 when none.
    int ItemIndex() const;

    // ---- set by the application object
    core::Prompter* Prompter = nullptr;
    methods::MethodPages* FrmMethodMenu = nullptr;
    // The item-name box; tests replace it. nullopt: not confirmed.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)>
        InputQuery;

    // ---- controls
    QLabel* Label1;
    QComboBox* ComboBoxItem;
    QPushButton* BitBtnRun;
    QPushButton* BitBtnSettings;
    QPushButton* BitBtnCancel;
    QProgressBar* ProgressBar1;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    class BarProgress;
    void ShowJob(smoothing::TSmoothORDiff job, const char* caption);
    void FillItems();
    void BitBtnRunClick();
    void BitBtnSettingsClick();
    void ComboBoxItemChange(int index);

    smoothing::SmoothingService& service_;
    std::unique_ptr<BarProgress> progress_;
    std::string previousItem_;
    bool filling_ = false;
};
