#pragma once
// The table importer's dialog: a preview of the input, the columns to read
// with their item, unit, A and B, the sampling, burst and start-time
// settings, the ".tfp" settings files, and the batch that turns chosen
// files into SDF files. The work is done by tables::TTableImporter; this
// form holds the controls and keeps them and the importer's state in step.
// One instance lives for the whole run of the program.
#include "core/tables/CsvTimeReaders.h"
#include "core/tables/TableImport.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QVBoxLayout;
class TFrmExcel;
class TStringGrid;
class TUpDown;

class TFrmCommaData : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form; progress goes to
    // the data object's progress service.
    TFrmCommaData(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmCommaData() override;
    // The sheet chooser, created after this form; without one workbooks are not read.
    void SetExcelForm(TFrmExcel* excel) { excel_ = excel; }

    // Defaults of the settings; run once at start-up.
    void Initial();
    // The analysis program's layout of this dialog: no memo, error code or
    // auto mode; buttons that select or deselect every column; and a
    // conversion that waits for a table update after any change of the
    // row selection, the read flags or a loaded settings file.
    void UseOlderLayout();
    bool OlderLayout() const { return older_; }
    // Loads FL into the dialog and shows it modally; true when the
    // conversion ended with OK and the data object holds the result.
    bool LoadDisplay(const std::string& FL);
    // Batch import of chosen files: 1 workbooks or comma-separated, 2
    // blank-separated, 3 TAB-separated text.
    void LoadOtherTypeFile(int id);
    // The suite's own CSV file with a time column; Err as tables::ReadCSVWithTime.
    bool ReadCSVWithTime(const std::string& FL, uint8_t& Err);
    // Any comma-separated table with time stamps, through this dialog.
    bool ReadCSVWithAnyTime(const std::string& FL);

    tables::TTableImporter& Importer() { return importer_; }
    // The controls as the conversion and the settings file read them.
    tables::TTableDialog DialogFromControls() const;
    void ControlsFromDialog(const tables::TTableDialog& d);

    // Open dialog of the batch: filter in the tables' form ("text|*.a;*.b|..."),
    // several files out; false when cancelled. Tests replace it.
    std::function<bool(const std::string& filter, std::vector<std::string>& files)> ChooseFiles;
    // Settings-file dialog (save or open) starting in folder; false when cancelled.
    std::function<bool(bool save, const std::string& folder, std::string& path)> ChooseSettingsFile;
    std::function<void(const std::string& topic)> ShowHelp;

    std::string FileCount;
    std::string OpenFolder; // folder of the batch's open dialog
    // The older layout's settings dialogs start here (set before Initial).
    std::string ProgramFolder;

    QLineEdit* EditStartTime;
    QCheckBox* CheckBoxStartTime;
    QLineEdit* EditRowStartTime;
    QLineEdit* EditColStartTime;
    QLineEdit* EdtDT;
    QComboBox* ComboBoxSamplingIntervalUnit;
    QCheckBox* CheckBoxBurst;
    QLabel* LabelNS;
    QLineEdit* EditNS;
    QLabel* LabelBInt;
    QLineEdit* EditBInt;
    QComboBox* ComboBoxBurstIntervalUnit;
    QLabel* LabelMemo;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn2; // load settings
    QPushButton* BitBtn6; // save settings
    QLineEdit* EditSkip;
    QLineEdit* EditStep;
    QLineEdit* EditLast;
    QComboBox* ComboBoxSkip; // older layout: skip and step from lists
    QComboBox* ComboBoxStep;
    QLabel* LabelDT;
    QLabel* LabelSkip;
    QLabel* LabelStep;
    QLabel* LabelLast;
    QLabel* LabelErrorCode;
    TUpDown* UpDownSkip;
    TUpDown* UpDownStep;
    QCheckBox* CheckBoxErrorCode;
    QLineEdit* EditErrorCode;
    QPushButton* Button2; // update the table
    QPushButton* ButtonHelp;
    QPushButton* BitBtn1;           // the conversion
    QPushButton* ButtonSelectAll;   // older layout only
    QPushButton* ButtonDeselectAll; // older layout only
    QCheckBox* CheckBoxAutoMode;
    TStringGrid* StringGridPrm;
    TStringGrid* StringGrid1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QLabel* StatusPanel2;
    QProgressBar* Gauge1;
    QMenu* PopupMenu1;
    QAction* SetRead1;
    QAction* UnsetRead1;
    QAction* Copy1;
    QAction* Cut1;
    QAction* Paste1;
    QTimer* Timer1;

  public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void Button2Click();
    void CheckBoxStartTimeClick();
    void Timer1Timer();
    void SetReadClick(bool read);
    // Read flags of every data column.
    void SetAllRead(bool read);
    void CopyClick();
    void CutClick();
    void PasteClick();

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    // The form is built in parts, widgets first, then their wiring.
    QVBoxLayout* BuildSettingsColumn();
    QGroupBox* BuildStartTimeBox();
    QFormLayout* BuildSamplingRows();
    QVBoxLayout* BuildActionsColumn();
    QFormLayout* BuildRowSelection();
    void BuildGrids();
    QStatusBar* BuildStatusBar();
    void BuildPopupMenu();
    void WireControls();
    void WireGrids();
    void LoadFileToGrid();
    void ShowReadFlags();
    void FillParamGrid();
    void UpdateBurstControls();
    void SetGridColumns(int dataColumns);
    void ShowPopup(TStringGrid* grid, const QPoint& pos);
    TStringGrid* ActiveGrid() const;
    // The output step of one converted file; caption for the burst copy.
    bool WriteOutput(const std::string& outName, const std::string& caption);
    // The batch's files of one kind, each shown and written in turn.
    void ConvertFiles(const std::vector<std::string>& files, tables::TFileType kind);

    core::SDFdata& sdf_;
    core::Prompter& prompter_;
    TFrmExcel* excel_ = nullptr;
    tables::TTableImporter importer_;
    std::vector<std::vector<QString>> clip_; // [row][col] of the last copied block
    TStringGrid* lastGrid_ = nullptr;        // the grid last selected in
    bool converted_ = false;
    bool syncing_ = false;
    bool older_ = false;
    // The application-wide focus watch; it must end before the widgets go.
    QMetaObject::Connection focusWatch_;
    std::string settingsOpenDir_, settingsSaveDir_; // older layout
    // The older layout: the conversion waits for the table update.
    void TableChanged();
    // ... and a new skip value scrolls the preview to that row.
    void SkipBoxChanged();
    QString SkipText() const;
    QString StepText() const;
    void SetRowSelectionTexts(const QString& skip, const QString& step);
};
