#pragma once
// Small editor of a chart pen (shown, width, colour), changing it at once.
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/DialogServices.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

class TFrmPenEdit : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPenEdit(QWidget* parent = nullptr);

    // Edits the pen modally; every change reaches it at once. mrOk or mrCancel.
    int Execute(const chartdlg::PenBinding& pen);

    chartdlg::ColorPicker PickColor = chartdlg::DefaultColorPicker();

    QCheckBox* CheckVisible;
    QSpinBox* EditWidth;
    QPushButton* ButtonColor;
    QPushButton* ButtonOK;

  private:
    void Apply();
    chartdlg::PenBinding pen_;
    QColor color_;
    Qt::PenStyle style_ = Qt::SolidLine;
};
