#pragma once
// The dialog "バースト記録データの連続処理": a thin form over
// contana::ContAna. Its controls edit the logic's settings and lists; "計算"
// runs the analysis burst by burst, the status bar showing the burst
// counter and time and "中止" stopping the run.
#include "analysis/methods/ContAna/ContAna.h"
#include "core/Progress.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TRadioGroup;

class TFrmContAna : public QDialog, public core::ProgressSink {
    Q_OBJECT
  public:
    // services: what the run uses (the application completes the ones
    // created after the dialog); itemProcess and velProcess: the zero-crossing
    // records kept in the analysis parameters. All outlive the dialog.
    TFrmContAna(contana::Services services, numerics::TWaveProcessing& itemProcess,
                numerics::TWaveProcessing& velProcess, QWidget* parent = nullptr);
    ~TFrmContAna() override;

    contana::ContAna Logic;

    // ---- set by the application object
    std::function<void(const std::string& topic)> ShowHelp;
    std::function<bool(numerics::TWaveProcessing& method)> ShowPeakMethod;
    std::function<void()> ShowSmoothing;
    // The wave dialog: prepared for this dialog's items when it is shown,
    // its full settings ("詳細") and its velocity method.
    std::function<void()> PrepareWaveDialog;
    std::function<void()> ShowWaveDialog;
    std::function<numerics::TWaveProcessing&()> WaveVelMethod;
    // After a run: show the saved SDF file, or reload the file that was
    // shown before (the run read its bursts into the shared series).
    std::function<void(const std::string& output)> ShowResult;
    std::function<void(const std::string& previous)> RestoreFile;
    // The save dialog of "参照": filter, proposed name -> chosen name (empty: none).
    std::function<std::string(const std::string& filter, const std::string& name)> SaveDialog;

    // ---- services
    void Initialize();
    void SetDefaultParameters();
    // The run behind "計算".
    void BitBtn1Click();
    // After a refused run: the page of the entry it wants changed, the entry in focus.
    void ShowRefusedField();

    // ---- progress of the run (status bar and stop button)
    void Reset(const std::string& caption) override;
    void BarPosition(int percent) override;
    bool IsCancelled() const override { return isCancel_; }
    void SetComment(const std::string& text) override;
    void Hide() override {}

    // ---- controls
    QTabWidget* PageControl1;
    TRadioGroup* RadioGroupFileForm;
    QLineEdit* EditFileName;
    QPushButton* BitBtn3;
    QLabel* Label7;
    QPlainTextEdit* Memo1;
    QLineEdit* EditPeriodCoefA;
    QGroupBox* GroupBox9;
    QLineEdit *EditFirstData, *EditLastData;
    QScrollBar *ScrollBar1, *ScrollBar2;
    QLineEdit *EditFirstTime, *EditLastTime;
    QListWidget* PretreatedItem;
    QPushButton* BitBtn4;
    TRadioGroup* RadioGroupPretreatmentRange;
    QCheckBox* CheckBoxTreatMissingData;
    QLineEdit* EditMaxComplemented;
    QListWidget* CheckListBoxItem;
    QPushButton* ButtonWaveProcess;
    QWidget* TabSheetVelocity;
    TRadioGroup* RadioGroupDim;
    QLabel *LabelVeast, *LabelVnorth, *LabelVup;
    QComboBox *ComboBoxVeast, *ComboBoxVnorth, *ComboBoxVup;
    QCheckBox* CheckBoxPressureWaveDirection;
    QLabel* LabelAngle;
    QLineEdit* EditAngle;
    QPushButton* ButtonZeroCrossVel;
    QTabWidget* PageControl2;
    QListWidget *CheckListBoxVelocity, *CheckListBoxMainFluctVel, *CheckListBoxSpecDirectVel,
        *CheckListBoxPeakVel, *CheckListBoxVelToWave;
    QLineEdit *EditSpecAng1, *EditSpecAng2, *EditPeakthreshold;
    QLabel* LabelSpecAng2;
    QLineEdit *EditDepth, *Ediths;
    QLabel* LabelDepth;
    QCheckBox* CheckBoxDepthFromWaveMeter;
    QCheckBox *CheckBoxHzMax_vel, *CheckBoxHzMin_vel;
    QLineEdit *EditHzMax_vel, *EditHzMin_vel;
    TRadioGroup* RadioGroupUnitVel;
    QComboBox* ComboBoxWaveItem;
    TRadioGroup* RadioGroupDataType;
    QLineEdit *Edith_pres, *Edith_velcal;
    QPushButton *Button1, *Button2;
    QListWidget* CheckListBoxPresToWave;
    QPushButton *ButtonAllSelected, *ButtonClear;
    QPushButton *BitBtn1, *BitBtn2, *BitBtnHelp;
    std::array<QLabel*, 3> StatusPanels;

    // Escape, the close box and "中止" stop a run rather than close the dialog under it.
    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    // The constructor's parts, in its order.
    QWidget* BuildOutputPage();
    QWidget* BuildRangePage();
    QWidget* BuildPretreatmentPage();
    QWidget* BuildItemsPage();
    QWidget* BuildVelocityPage();
    QTabWidget* BuildVelocityLists();
    QWidget* BuildWavePage();
    void BuildButtonsAndStatus(QVBoxLayout* top);
    void ConnectFileAndRange();
    void ConnectSettings();
    void ConnectOtherDialogs();
    void ConnectButtons();
    std::vector<std::pair<QListWidget*, contana::CheckList*>> Lists();
    void LogicToControls();
    void ControlsToLogic();
    void ShowVelocityView();
    void ShowBurstTimes();
    QListWidget* PresentList() const;
    bool loading_ = false;
    bool isCancel_ = false;
    bool running_ = false;
};
