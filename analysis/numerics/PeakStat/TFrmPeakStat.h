#pragma once
// The wave settings dialog "波形処理方法の設定" and the owner of the
// program's zero-crossing engine. Callers edit their own TWaveProcessing
// record through ShowMethod and read the pretreatment choice here.
#include "PeakStat.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmMethodMenu;
class TRadioGroup;

namespace core {
class Prompter;
}

class TFrmPeakStat : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPeakStat(QWidget* parent = nullptr);
    ~TFrmPeakStat() override;

    numerics::PeakStat& Engine() { return engine_; }

    // Shows the dialog modally, preset from method. OK (or help) writes the
    // dialog back into method and gives true; any other close gives false and
    // leaves method as it was.
    bool ShowMethod(numerics::TWaveProcessing& method);

    // Pretreatment chosen in the dialog, read by the callers before an
    // analysis: 0 none, 1 smoothing with the method dialog's settings. Kept
    // however the dialog closes.
    int Pretreatment = 0;
    // For callers that preset it (the radio group follows).
    void SetPretreatment(int index);

    // ---- set by the application object
    core::Prompter* Prompter = nullptr;      // the invalid-level message
    TFrmMethodMenu* FrmMethodMenu = nullptr; // its smoothing page
    std::function<void(const std::string&)> ShowHelp;

    // ---- controls
    TRadioGroup* RadioGroupPretreat;
    QPushButton* BitBtn1; // smoothing settings
    TRadioGroup* RadioGroupZeroCrossMethod;
    TRadioGroup* RadioGroupSortItem;
    TRadioGroup* RadioGroupPeakKind;
    QCheckBox* CheckBoxHmaxOption;
    TRadioGroup* RadioGroupZeroLevel;
    QLabel* LabelZeroLevel;
    QLineEdit* EditZeroLevel;
    QPushButton* BitBtn2; // OK
    QPushButton* BitBtn3; // help

  private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void ShowLevelEdit();
    // The controls into method; false (after one message) when the level
    // text is not a number.
    bool ReadControls(numerics::TWaveProcessing& method);

    numerics::PeakStat engine_;
    numerics::TWaveProcessing edited_;
};
