#pragma once
// Main window of Dravelin: the live charts on the left, every setting of an
// acquisition on four pages on the right, Start / Stop / Help below them.
// The window holds the controls and passes them to the settings check and
// the acquisition state machine; a timer on the GUI thread drives the run.
#include "acquisition/Acquisition.h"
#include "acquisition/ApmFile.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DravelinApp;
class QButtonGroup;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSoundEffect;
class QSpinBox;
class QSplitter;
class QTabWidget;
class TStringGrid;

namespace dravelin {
class TLiveCharts;
}

namespace dravelin {

class TForm1 : public QMainWindow, public dravelin::TAcqView {
    Q_OBJECT
  public:
    explicit TForm1(DravelinApp& app);
    ~TForm1() override;

    // Start-up, run once when the window is first shown.
    void FormShow();

    bool LoadParameters(const std::string& FL);
    void SaveParameters(const std::string& FL);

    // ---- commands (buttons, menus)
    void ButtonSearchDeviceClick();
    void Button_AioInitClick();
    void ComboBox_AioSetAiRangeChange();
    void RadioGroupInputModeClick();
    void BtnAdStartClick();
    void BtnAdStopClick();
    void ComboChNumChange();
    void EditNumGraphChange();
    void RadioGroupFileTypeClick();
    void RadioGroupTriggerClick();
    void WarnIfFileExists();
    void UpdateOpenDataButton();
    void CopyCellsClick();
    void T1Click(); // cut
    void PasteCellsClick();
    void ClearSelectedCells();
    void O1Click();
    void Save1Click();
    void BitBtn1Click();
    void S2Click();
    void PraskAnaA1Click();
    void AssignApplicationClick();
    void BitBtnOpenDataClick();
    void BtnHelpClick();
    void ShowHelp(const QString& keyword);
    bool SetupCharts();
    // One step of the running acquisition (the timer calls it).
    void Tick();

    dravelin::TAcqForm GatherForm() const;
    dravelin::TApmParameters GatherApm() const;
    void ApplyApm(const dravelin::TApmParameters& p);

    dravelin::TAcquisition& Acquisition() { return *acq_; }
    dravelin::TLiveCharts& Charts() { return *charts_; }
    int Nch() const;

    // ---- fields
    std::string CDr;      // program folder, with trailing separator
    std::string DataPath; // output folder, with trailing separator, or empty
    std::string InitDevice;
    std::string iniFL;
    std::string ApplicationSoft; // program started by the analysis command
    std::string EndingSoundFile;
    std::vector<std::string> DeviceModel; // as shown, a simulated device's marked so
    std::vector<bool> DeviceSimulated;
    std::vector<int> ChartNo;
    int SaveDialogFilterIndex = 1; // 1 .xlsx, 2 .xls
    // Chooses a parameter file to read (save false) or write; empty:
    // cancelled. The file dialog unless a test puts its own.
    std::function<QString(bool save)> ParameterFileChooser;

    // ---- controls
    QTabWidget* PageControl1;
    QComboBox* ComboBox_DeviceName;
    QPushButton* ButtonSearchDevice;
    QLineEdit* EditDeviceModel;
    QLabel* LabelSimulated; // shown for a device that only simulates one
    QPushButton* Button_AioInit;
    QComboBox* ComboBox_AioSetAiRange;
    QLineEdit* EditInput;
    QButtonGroup* RadioGroupInputMode;
    QButtonGroup* RadioGroupTrigger;
    QLineEdit* EditWaitTime;
    QSpinBox* EditTriggerCh; // with its up-down
    QLineEdit* EditTriggerLevel;
    QLabel* LabelTriggerLevel;
    QLineEdit* EditIteration;
    QLineEdit* EditBurstInterval;
    QComboBox* ComboBoxBITUnit;
    QLineEdit* EditSInterval;
    QComboBox* ComboSampUnit;
    QLineEdit* EditDataNum;
    QComboBox* ComboChNum;
    TStringGrid* StringGridChannel;
    QSpinBox* EditNumGraph; // with its up-down
    QPlainTextEdit* Memo1;
    QButtonGroup* RadioGroupFileType;
    QLineEdit* EditFileName;
    QPushButton* BitBtn1;
    QPushButton* BitBtnOpenData;
    QPushButton* BtnAdStart;
    QPushButton* BtnAdStop;
    QPushButton* BtnHelp;
    QLabel* StatusBar2; // the file warning
    QLabel* StatusPanel[3];
    QWidget* PanelGraph;
    QWidget* Panel1;
    QSplitter* Splitter;
    QAction* PasteAction;

    // ---- TAcqView
    void SetStatus(int panel, const std::string& text) override;
    void StateChanged() override;
    void ChannelLimits(int maxChannels) override;
    void InputKind(bool current) override;
    void ClearSeries() override;
    void SamplesArrived(int32_t first, int32_t count) override;
    void EndingSound() override;
    void ShowError(const std::string& text) override;
    void RunSaved(const core::SourceReport& report) override;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void BuildMenus();
    QWidget* BuildDevicePage();
    QWidget* BuildParameterPage();
    QWidget* BuildChannelPage();
    QWidget* BuildSavingPage();
    void FillGridDefaults();
    void WatchField(QLineEdit* edit, dravelin::TAcqField field);
    bool CheckField(QLineEdit* edit);
    void FitToScreen();
    void FitGridWidth();
    void ShowChannelRows(int nch);
    void GridCellChanged(int row, int col);
    // The file a run writes, named in full (OutputPath).
    std::string OutputFile() const;
    core::Prompter& Prompt();

    DravelinApp& app_;
    std::unique_ptr<dravelin::TAcquisition> acq_;
    dravelin::TLiveCharts* charts_ = nullptr;
    QFormLayout* paramLayout_ = nullptr;
    QTimer timer_;
    QSoundEffect* sound_ = nullptr;
    bool shown_ = false;
    bool inTick_ = false;
    bool gridUpdating_ = false;
    int panelWidth_ = 420;
    // The field of each checked edit and its last accepted text.
    struct CheckedField {
        dravelin::TAcqField field;
        QString accepted;
    };
    std::map<QLineEdit*, CheckedField> checked_;
};

} // namespace dravelin
