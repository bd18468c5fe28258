#pragma once
// The vector display settings dialog: edits a VectorSettings it is given.
#include "analysis/main/Vector/VectorSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
namespace core {
class Prompter;
}

class TFrmSetVector : public QDialog {
    Q_OBJECT
  public:
    TFrmSetVector(vectordisp::VectorSettings& settings, core::Prompter& prompter, QWidget* parent = nullptr);

    // Shows the settings, runs modally and, on OK, writes them back.
    // Returns QDialog::Accepted or Rejected.
    int Execute();

    QLineEdit* EditName;
    QComboBox *ComboBoxEast, *ComboBoxNorth;
    QRadioButton *RadioLeft, *RadioRight, *RadioHidden;
    QLineEdit* EditDefang;
    QSpinBox *SpinArrowLength, *SpinArrowWidth;
    QCheckBox* CheckBoxDirectionMark;
    QGroupBox* GroupBoxMark;
    QSpinBox *SpinPosX, *SpinPosY, *SpinMarkSize, *SpinFontSize;

  private:
    void ShowSettings();
    bool TakeSettings();

    vectordisp::VectorSettings& set_;
    core::Prompter& prompter_;
};
