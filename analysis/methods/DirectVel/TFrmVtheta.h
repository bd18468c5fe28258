#pragma once
// The dialog "任意方向のベクトル成分の計算": a thin form over directvel::Vtheta.
// "計算" computes the chosen series from the shown burst; the command adds
// it to the main chart once the dialog has closed.
#include "analysis/methods/DirectVel/DirectVel.h"
#include "analysis/methods/DirectVel/VthetaDialog.h"

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class Prompter;
}

class TFrmVtheta : public QDialog, public directvel::VthetaDialog {
    Q_OBJECT
  public:
    // prompter and logic (the program's vector components) outlive the dialog.
    TFrmVtheta(core::Prompter& prompter, directvel::Vtheta& logic, QWidget* parent = nullptr);

    directvel::Vtheta& Logic; // settings, channel choices and computation

    // ---- set by the application object
    // The channel names to offer (display channels, or file channels then
    // calculated items while the writer of files with added items asks).
    std::function<std::vector<std::string>()> ChannelNames;
    std::function<void()> ShowSmoothingSettings; // "平滑化方法の設定"
    std::function<void(const std::string& topic)> ShowHelp;
    std::function<int()> SampleCount; // NS of the shown burst

    void Initialize() override;
    // Settings only: the button reads "OK" and only the principal axis can
    // be chosen. True on OK.
    bool ShowForSetting() override;
    void ListFileItemsWhile(std::function<bool()> shown) override { saveAddVisible_ = std::move(shown); }
    // True while the writer of files with added items is on screen.
    bool SaveAddVisible() const { return saveAddVisible_ && saveAddVisible_(); }
    // Modal run of the command; true when a series was computed (Result).
    bool Execute();
    void BitBtnCalClick();

    // The last computed series.
    std::vector<double> Result;
    double Theta = 0, Phi = 0;

    // ---- controls
    QRadioButton *RadioDim2, *RadioDim3;
    QComboBox *ComboBoxVeast, *ComboBoxVnorth, *ComboBoxVup;
    QLabel* LabelVup;
    QRadioButton *RadioPretreatNone, *RadioPretreatSmooth;
    QPushButton* ButtonSmoothing;
    QRadioButton *RadioButtonMainFluct, *RadioButtonArbAngle, *RadioButtonVabs;
    QLineEdit *EditAngleShore, *EditAngleCal1, *EditAngleCal2;
    QPushButton *BitBtnCal, *BitBtnHelp;

  private:
    void ControlsToSettings();
    void SettingsToControls();
    void UpdateVisibility();
    core::Prompter& prompter_;
    std::function<bool()> saveAddVisible_;
    bool computed_ = false;
};
