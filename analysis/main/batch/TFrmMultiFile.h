#pragma once
// The batch window: chosen statistics of chosen items for every burst of
// every opened file into one summary table. The controls fill a
// batch::BatchSettings; the run is batch::RunBatch.
#include "analysis/main/batch/BatchEngine.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
namespace velmora {
class ModuleContext;
}
namespace methods {
class MethodPages;
}
namespace numerics {
class WaveMethodChoice;
}

class TFrmMultiFile : public QDialog {
    Q_OBJECT
  public:
    TFrmMultiFile(velmora::ModuleContext& app, QWidget* parent = nullptr);

    // The main window shows a layout or the calculated items changed.
    void Initialize();
    // Shows the dialog modally; the modal result.
    int Execute();
    // The run button's work (public for the window's tests).
    void RunClick();

    // ---- controls
    QTabWidget* PageControl1;
    QWidget *TabOutput, *TabData, *TabPretreat, *TabBasic, *TabWave;
    QRadioButton *RadioExcel, *RadioCSV;
    QLineEdit* EditOutput;
    QPushButton* ButtonBrowse;
    QCheckBox *CheckRowPerItem, *CheckFileName, *CheckMemo, *CheckStartTime;
    QLabel* LabelMemo;
    QPlainTextEdit* MemoText;
    QListWidget* ListItems;
    QCheckBox* CheckAllData;
    QRadioButton *RadioNumbers, *RadioLeftOut;
    QLabel *LabelFirst, *LabelLast, *LabelHint;
    QLineEdit *EditFirst, *EditLast;
    QPushButton* ButtonPretreatMethod;
    QRadioButton *RadioPretreatWhole, *RadioPretreatRange;
    QCheckBox* CheckMissingOnly;
    QLineEdit* EditMaxMissing;
    QListWidget* ListPretreat;
    std::array<QCheckBox*, 9> CheckBasic;
    QListWidget* ListWaves;
    QPushButton* ButtonWaveMethod;
    QCheckBox *CheckNw, *CheckTp, *CheckAmpPlus, *CheckAmpMinus, *CheckStHmax;
    QWidget* TpPage;
    QRadioButton *RadioDFT, *RadioMEM;
    QLabel* LabelPeriods;
    QLabel* LabelPeriodsTo; // "～" between the two periods
    QLineEdit *EditTpMin, *EditTpMax;
    QRadioButton *RadioSpecNone, *RadioSpecRect, *RadioSpecTri;
    QSpinBox* SpinSmoothing; // sets 2 x position + 1 points
    QPushButton *ButtonRun, *ButtonHelp;

    // ---- state
    int32_t FileNS = 0; // samples of a burst of the shown layout
    double DTsec = 0;
    std::vector<batch::ItemName> ChItem0; // items and units of the layout
    batch::BatchOutcome LastOutcome;
    // The desktop's program opens a written workbook; tests replace it.
    std::function<void(const std::string&)> OpenDocument;
    // The overwrite-format notice is told once in the program's life.
    workbook::XlsNotice XlsNotice;

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void FormatChanged();
    void RangeMethodChanged();
    void UpdateTpPage();
    void Browse();
    batch::BatchSettings CurrentSettings() const;
    // The method and wave settings dialogs of the program.
    methods::MethodPages& Pages() const;
    numerics::WaveMethodChoice& Choice() const;

    velmora::ModuleContext& app_;
};
