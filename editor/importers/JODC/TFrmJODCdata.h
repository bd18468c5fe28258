#pragma once
// Form of the JODC current-meter importer: lists the chosen files, shows the
// header of the selected one, holds the output choices and runs the batch
// ("変換") with its index workbook. The reading and converting is jodc's;
// the editor's application object owns the one instance.
#include "editor/importers/JODC/Jodc.h"
#include "editor/importers/JODC/JodcBatch.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TRadioGroup;
class TStringGrid;

class TFrmJODCdata : public QDialog {
    Q_OBJECT
  public:
    // sdf and prompter are not owned and must outlive the form; the code
    // workbook is read from codeWorkbook when a table is needed.
    TFrmJODCdata(core::SDFdata& sdf, core::Prompter& prompter, std::string codeWorkbook,
                 QWidget* parent = nullptr);

    // Lists the files (all in one folder), shows the first one's header and
    // runs the form modally.
    void LoadJODCdata(int Datatype, const std::vector<std::string>& FL);
    // Reads the header of FL into the form; a failure is shown in an error box.
    void ShowJODCFile(const std::string& FL);
    // The same without the box: false with the reason in Err.
    bool LoadJODCHeader(const std::string& FL, std::string& Err);
    // The output choices of the radio groups and the check box.
    jodc::Options OutputOptions() const;
    const jodc::Header& Header() const { return header_; }
    std::string FormatLatLong(double x) const;

    // The save dialog of the index workbook: caption, filter and proposed
    // path in, chosen path out; false when cancelled. Tests replace it.
    std::function<bool(const std::string& caption, const std::string& filter, std::string& path)>
        ChooseSaveFile;
    std::function<void(const std::string& topic)> ShowHelp;

    bool isCancel = false;
    std::string path; // folder of the listed files, with a trailing separator
    int DataID = 0;
    jodc::CodeTables Tables; // loaded once, kept until the program ends

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLineEdit* EditRefNo;
    QLineEdit* EditOrganization;
    QLineEdit* EditArea;
    QLineEdit* EditLatitude;
    QLineEdit* EditLongitude;
    QLineEdit* EditStartTime;
    QLineEdit* EditLastTime;
    QLineEdit* EditTimeZone;
    QLineEdit* EditSampInterval;
    QLineEdit* EditDepth;
    QLineEdit* EditInstrumentSystem;
    QLineEdit* EditMooring;
    QLineEdit* EditInstrument;
    QLineEdit* EditLevelBase;
    QLineEdit* EditInstrumentLevel;
    QLineEdit* EditDataKind;
    QLineEdit* EditAngleUnit;
    QLineEdit* EditVelUnit;
    QLineEdit* EditDirectionKind;
    QLineEdit* EditAngleDataLen;
    QLineEdit* EditMagneticND;
    QLineEdit* EditVelDataLen;
    QLineEdit* EditNoDecimals;
    QPlainTextEdit* MemoCurrent;
    QGroupBox* GroupOtherItems;
    QLineEdit* EditN_OtherItems;
    TStringGrid* StringGridOtherItems;
    TRadioGroup* RadioGroupTypeGPS;
    TRadioGroup* RadioGroupOutputCurrentType;
    TRadioGroup* RadioGroupTimeZone;
    QCheckBox* CheckBoxQCflag;
    QPlainTextEdit* Memo_Error;
    QComboBox* ComboBoxFile;
    QCheckBox* CheckBoxAutoMode;
    QPushButton* Button1;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtn1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

  public slots:
    void Button1Click();
    void BitBtnCancelClick();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void ComboBoxFileChange(int index);
    void ShowHeader();
    void RewritePositions();
    void LoadNameTables();

    core::SDFdata& sdf_;
    core::Prompter& prompter_;
    std::string codeWorkbook_;
    jodc::Header header_;
    // The file whose header was refused in a box as it was shown, and why.
    std::string toldFile_, toldReason_;
};
