#pragma once
// Dialog of the day and ten-day tables: shows the table as read, takes the
// output's comment, item, unit, coefficients and time step, and converts
// the table into a one-burst SDF file (quillon::BuildSeries). One instance,
// owned by the editor's application object; it stays open after a
// conversion so that another with other coefficients can follow.
#include "editor/main/DateYearTable/DateTable.h"
#include "editor/main/EditorHelp.h"
#include "editor/main/ToolServices.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TFrmExcel;
class TStringGrid;

class TFrmDateYearTable : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form.
    TFrmDateYearTable(core::SDFdata& shared, core::Prompter& prompter, const quillon::TEditorHelp& help,
                      QWidget* parent = nullptr);

    // The sheet chooser, created after this form.
    void SetExcelForm(TFrmExcel* excel) { excel_ = excel; }

    // Reads the table FL of kind Pt (".csv", or a sheet of ".xls"/".xlsx"
    // chosen in the sheet chooser); false when it was not read and the
    // dialog is not to be shown.
    bool ShowTable(const std::string& FL, quillon::TPeriod Pt);

    const quillon::TDateTable& Table() const { return table_; }
    std::string InputFile;

    TStringGrid* StringGrid1;
    QPlainTextEdit* Memo1;
    QLabel* LabelYear;
    QLineEdit* EditYear;
    QLineEdit* EditTime;
    QLineEdit* EditStartTime;
    QLineEdit* EditLastTime;
    QLineEdit* EditDT;
    QComboBox* ComboBoxDTUnit;
    QLineEdit* EditChItem;
    QLineEdit* EditUnit;
    QLineEdit* EditA;
    QLineEdit* EditB;
    QCheckBox* CheckBoxShowEverydayData;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QStatusBar* StatusBar1;

  public slots:
    void BitBtn1Click();
    void EditYearChange();
    void EditTimeChange();

  private:
    bool ReadTable(const std::string& FL);
    void ShowPeriodRange();
    void FillGrid();

    core::SDFdata& shared_;
    core::Prompter& prompter_;
    const quillon::TEditorHelp& help_;
    quillon::TSharedProgress progress_;
    TFrmExcel* excel_ = nullptr;
    quillon::TDateTable table_;
    std::string hrObs_ = "10:00";
};
