#pragma once
// Tick-mark dialog: colour and width of an axis's tick pen, the outer tick
// length and, for major ticks, the inner length.
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/DialogServices.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

enum TTickKind { tkMajor, tkMinor };

class TFrmTickMark : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTickMark(QWidget* parent = nullptr);

    // Set by the caller before Execute, read back after mrOk. The colour
    // reaches the pen at once (it stays even without OK); the width on OK.
    chartdlg::PenBinding Ticks;
    int TickInnerLength = 0; // pixels, major ticks only
    int TickLength = 0;      // pixels
    TTickKind KindOfTicks = tkMajor;

    // Shows the dialog modally; mrOk or mrCancel (closed by the title bar).
    int Execute();

    chartdlg::ColorPicker PickColor = chartdlg::DefaultColorPicker();

    QPushButton* ButtonColor;
    QSpinBox* EditWidth;
    QSpinBox* EditOuter;
    QLabel* LabelInner;
    QSpinBox* EditInner;
    QPushButton* ButtonOK;

  private:
    void ButtonColorClick();
};
