#pragma once
// Form of the ADCP importer: the sheet in StringGrid1 (filled by the
// editor's ADCP command), the table's layout as the user describes it, and
// "OK", which converts the table into one SDF file. The conversion is
// adcp's; the editor's application object owns the one instance.
#include "editor/importers/ADCP/Adcp.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;
class TStringGrid;
class TUpDown;

class TFrmADCPdata : public QDialog {
    Q_OBJECT
  public:
    // sdf and prompter are not owned and must outlive the form.
    TFrmADCPdata(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);

    // Converts the grid with the form's settings and writes the file after
    // the header dialog. True once the data are converted, whether or not
    // the header dialog was confirmed; a refusal or a bad row is reported.
    bool ConvertToSDF();
    // The form's settings; a field that is not a number raises
    // core::ConversionError naming it.
    adcp::Settings CurrentSettings() const;

    std::string Source; // shown after "元データ："
    std::function<void(const std::string& topic)> ShowHelp;
    // The save dialog of "参照": filter and proposed path in, chosen path
    // out; false when cancelled. Tests replace it.
    std::function<bool(const std::string& filter, std::string& path)> ChooseSaveFile;

    QLabel* Label1;
    TStringGrid* StringGrid1;
    TRadioGroup* RadioGroupDataFrm;
    QLineEdit* EditNRowNote;
    QLineEdit* EditColData;
    QLineEdit* EditZ0;
    QLineEdit* EditdZ;
    QLineEdit* EditNL;
    TUpDown* UpDownNRowNote;
    TUpDown* UpDownColData;
    TUpDown* UpDownNL;
    QCheckBox* CheckBoxModifiedAngle;
    QLabel* LabelMgDecli;
    QLineEdit* EditMgDecli;
    QCheckBox* CheckBoxErrorCode;
    QLabel* LabelErrorCode;
    QLineEdit* EditErrorCode;
    TRadioGroup* RadioGroupVelUnit;
    QLineEdit* EditU_ID;
    QLineEdit* EditV_ID;
    QLabel* LabelW_ID;
    QLineEdit* EditW_ID;
    QLineEdit* EditFL;
    QPushButton* Button1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;

  public slots:
    void BitBtn2Click();
    void Button1Click();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void ShowRules();
    workbook::GridTable GridTable() const;

    core::SDFdata& sdf_;
    core::Prompter& prompter_;
};
