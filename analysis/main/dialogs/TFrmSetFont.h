#pragma once
// Font dialog for chart texts (axis titles and labels, legend, chart title)
// with a live sample, and rotated text drawing.
#include "analysis/main/dialogs/ChartParts.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;

class TFrmSetFont : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmSetFont(QWidget* parent = nullptr);

    // The font being edited. Execute takes it from the target; every change
    // in the dialog is also written to the target at once, so the chart
    // shows it (and keeps it after Cancel). After OK it holds the sample's font.
    chartdlg::TextStyle Font;

    // Shows the dialog modally on the target's font; mrOk or mrCancel.
    // On mrOk the caller gives Font to the element.
    int Execute(const chartdlg::FontBinding& target);

    QLineEdit* EditName;
    QListWidget* ListFont;
    QLineEdit* EditSize;
    QListWidget* ListSize;
    QLineEdit* EditStyle;
    QListWidget* ListStyle;
    QComboBox* ColorBox;
    QGroupBox* GroupSample;
    QLabel* LabelSample;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

  private:
    void ShowFont();
    void RebuildSample();
    void SelectColor(const QColor& c);
    void EditNameEdited(const QString& text);

    chartdlg::TextStyle sample_;
    chartdlg::TextStyle handed_; // the font as the caller handed it
    bool edited_ = false;        // the user changed something since it was shown
    chartdlg::FontBinding target_;
    bool showing_ = false;
};

// Draws Text at (X, Y) turned by Angle degrees counter-clockwise, without a
// background. Align 0: centred on X with its top at Y; 1: centred with its
// bottom at Y; 2: ending at X, moved up by half the font's point size; other
// values: starting at X with its top at Y. The painter keeps its transform.
void TextOutRotated(QPainter& Canvas, const QString& Text, int X, int Y, double Angle, int Align);
