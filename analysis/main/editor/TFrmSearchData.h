#pragma once
// The abnormal-data search and replacement window "データ検索": its controls
// make the scan's settings; editdata::SearchEngine scans.
#include "analysis/main/editor/SearchData.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTabWidget;
class TRadioGroup;

class TFrmSearchData : public QDialog {
    Q_OBJECT
  public:
    TFrmSearchData(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);

    editdata::SearchEngine Engine;
    editdata::TSearchMode WorkMode = editdata::isSearchMode;

    // A file with a new channel layout is shown.
    void Initialize();
    // A file is shown: the time range and the search pointer go to its start.
    void SetTimePeriod();
    // Shows the window modally in `mode` with the search pointer at `start`.
    void Execute(editdata::TSearchMode mode, double start);
    // The settings the controls hold; raises core::ConversionError.
    editdata::SearchSettings ReadConditions() const;

    std::function<void(bool)> SetLagrangeEnabled;
    std::function<void()> ShowSmoothingMethod;
    std::function<void(const std::string&)> ShowHelp;

    // ---- controls
    QComboBox* ComboBoxItem;
    TRadioGroup* RadioGroupMethod; // "検索方法"
    QTabWidget* PageControl1;      // the criterion pages and "置換"
    QComboBox* ComboBoxSign;
    QLineEdit* EditXValue;
    QCheckBox *CheckBoxTimeChange, *CheckBoxDeviation, *CheckBoxRecursive;
    QLineEdit *EditFactorRMS, *EditFactorSD;
    TRadioGroup* RadioGroupLocation;
    TRadioGroup* RadioGroupRelative;
    QLabel* LabelThreshold;
    QLineEdit* EditThresholdPrediction;
    QCheckBox* CheckBoxIncludeMissing;
    TRadioGroup* RadioGroupStart; // "探索開始位置"
    QLineEdit *EditStartTime, *EditEndTime;
    QScrollBar *ScrollBarStart, *ScrollBarEnd;
    QCheckBox* CheckBoxAllInBurst;
    QPushButton *ButtonContinuous, *ButtonSearch, *ButtonStop;
    QListWidget* CheckListBoxSubItems;
    TRadioGroup* RadioGroupReplaceValue;
    QLineEdit* EditSubValue;
    QCheckBox* CheckBoxNoSmoothedMissing;
    QPushButton *ButtonSmoothMethod, *ButtonReplaceSmoothMethod, *ButtonReplace, *ButtonReplaceStop,
        *ButtonHelp;
    QLabel* StatusPanels[3];

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void ApplyStartPosition();
    void RefreshReplaceControls();
    void SetControlsEnabled(bool on);
    core::Prompter& prompter_;
};
