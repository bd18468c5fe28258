#pragma once
// Chart title and legend dialog. Every change reaches the chart at once;
// there is only an OK button.
#include "analysis/main/dialogs/ChartLegend.h"
#include "analysis/main/dialogs/DialogServices.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFrmPenEdit;
class TFrmSetFont;

class TFrmLegendBox : public QDialog {
    Q_OBJECT
  public:
    // chart: the chart edited (not owned).
    explicit TFrmLegendBox(QCustomPlot* chart, QWidget* parent = nullptr);

    QCustomPlot* Chart;
    // Created after this dialog; set by the owner when it exists.
    TFrmSetFont* FrmSetFont = nullptr;
    // Number of series shown on the chart; by default its visible plottables.
    std::function<int()> NumShownSeries;

    // Shows the dialog modally on page 0 (legend) or 1 (title).
    int Execute(int page);

    QTabWidget* PageControl1;
    QCheckBox* CheckLegendVisible;
    QComboBox* ComboPosition;
    QLabel* LabelLeft;
    QSpinBox* EditLeft;
    QLabel* LabelTop;
    QSpinBox* EditTop;
    QSpinBox* EditRows;
    QPushButton* ButtonLegendFont;
    QPushButton* ButtonFrame;
    QLineEdit* EditTitle;
    QCheckBox* CheckTitleVisible;
    QPushButton* ButtonTitleFont;
    QPushButton* ButtonOK;
    TFrmPenEdit* FrmPenEdit;

  private:
    int ShownSeries() const;
    void ShowLegendPage();
    void ShowTitlePage();
    void ComboPositionChange();
    void EditRowsChange(int rows);
    void Replot();
    bool loading_ = false;
};
