#pragma once
// The wave settings dialog "波形処理方法の設定" over the program's
// zero-crossing engine. Callers edit their own TWaveProcessing record
// through ShowMethod and read the pretreatment choice here.
#include "analysis/numerics/PeakStat.h"
#include "analysis/numerics/WaveMethodChoice.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace methods {
class MethodPages;
}
class TRadioGroup;

namespace core {
class Prompter;
}

class TFrmPeakStat : public QDialog, public numerics::WaveMethodChoice {
    Q_OBJECT
  public:
    // Without an engine the dialog keeps one of its own.
    explicit TFrmPeakStat(QWidget* parent = nullptr);
    // engine: the program's zero-crossing engine, which outlives this dialog.
    explicit TFrmPeakStat(numerics::PeakStat& engine, QWidget* parent = nullptr);
    ~TFrmPeakStat() override;

    numerics::PeakStat& Engine() { return engine_; }

    // Shows the dialog modally, preset from method. OK (or help) writes the
    // dialog back into method and gives true; any other close gives false and
    // leaves method as it was.
    bool ShowMethod(numerics::TWaveProcessing& method) override;

    // Pretreatment chosen in the dialog, read by the callers before an
    // analysis: 0 none, 1 smoothing with the method dialog's settings. Kept
    // however the dialog closes.
    int Pretreatment = 0;
    int PretreatmentChoice() const override { return Pretreatment; }
    // For callers that preset it (the radio group follows).
    void SetPretreatment(int index);
    void Close() override;

    // ---- set by the application object
    core::Prompter* Prompter = nullptr;            // the invalid-level message
    methods::MethodPages* FrmMethodMenu = nullptr; // its smoothing page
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

    void Build();

    std::unique_ptr<numerics::PeakStat> ownEngine_; // when none is given
    numerics::PeakStat& engine_;
    numerics::TWaveProcessing edited_;
};
