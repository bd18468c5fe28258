#pragma once
// The data editor window "データの表示・修正": the shown burst as a paged
// table beside a chart of one channel, a value bar and the modification
// page. All logic lives in editdata::EditDataModel; this form forwards the
// controls' events and paints.
#include "analysis/main/editor/EditDataModel.h"
#include "analysis/main/editor/SearchData.h"

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class TRadioGroup;
class TStringGrid;

class TFrmEditData : public QDialog {
    Q_OBJECT
  public:
    // editGraphCount: the text of the largest number of points shown, kept
    // by the main window's settings file (not owned).
    TFrmEditData(core::SDFdata& sdf, core::Prompter& prompter, core::ProgressSink& progress,
                 std::string& editGraphCount, QWidget* parent = nullptr);
    ~TFrmEditData() override;

    editdata::EditDataModel Model;
    bool isSearching = false; // set by the caller before Execute

    // Fills the channel list and the ranges for a newly shown file.
    void Initialize();
    // Prepares the editor at sample `index` of channel `ich` and shows it
    // modally; returns core::mrOk ("閉じる(&Q)", "次を検索", the saving
    // searches) or core::mrCancel (the window's close button).
    int Execute(int index, int ich);
    // The steps of Execute before showing (tests and the search use them).
    void Exec(int index, int ich);
    // Shows the prepared editor modally; the modal result as Execute.
    int ShowModal();
    // The search's hits of channel ich: flagged abnormal, marked, and with a
    // smoothed series the fourth method chosen; the editor opens at firstHit.
    int ShowSearchHits(const editdata::EditorHandOver& h);
    // Offers "平滑値で置換" only while a smoothed series exists.
    void CheckRadioGroupMethod();
    void SetStatus(int panel, const QString& text);

    // ---- hooks the application sets
    std::function<std::string()> InputFile;          // the main window's file
    std::function<int()> ShownBurst;                 // the burst shown in the main window
    std::function<core::TDateTime()> DisplayedStart; // start time of the shown burst
    std::function<void()> ResetGraph;                // redraw the main chart after saving
    std::function<void(bool)> SetLagrangeEnabled;    // the first smoothing method while shown
    std::function<void()> ShowSmoothingMethod;       // "方法"
    std::function<bool(int NS, std::span<double>)> Smooth;
    std::function<std::string()> AskCsvFile; // empty: cancelled
    std::function<void(const std::string&)> ShowHelp;

    // ---- controls, named as the window's parts
    TStringGrid* StringGrid1;
    QScrollBar* ScrollBarTable;
    QCustomPlot* Chart1;
    QCPGraph* Series2; // smoothed values
    QComboBox* ComboBoxItem;
    QPushButton* ButtonRedraw;
    QLineEdit* EditNo;
    QScrollBar* ScrollBar1;
    QTabWidget* PageControl1; // "手動設定", "データ修正"
    QScrollBar* ScrollDataValue;
    QLineEdit* EditGraphCount;
    QCheckBox *CheckBoxYmax, *CheckBoxYmin;
    QLineEdit *EditYmax, *EditYmin;
    QLineEdit *LabeledEditFirstNo, *LabeledEditLastNo;
    QPushButton *ButtonSelectRange, *ButtonSelectAll, *ButtonClearAll, *ButtonAddMissing;
    QCheckBox* CheckBoxAbnormalOnly;
    TRadioGroup* RadioGroupMethod;
    QPushButton *ButtonSmoothMethod, *ButtonSmoothRun, *ButtonModify, *ButtonHelp, *ButtonRestore;
    QLabel* StatusPanels[4];
    QAction *ActSwitchTime, *ActNextPage, *ActPrevPage, *ActSave, *ActSaveAndNext, *ActNext, *ActModifyAll;
    QAction *MenuSave, *MenuSaveCsv, *MenuClose, *MenuSerial, *MenuDateTime, *MenuElapsed, *MenuCalibrated,
        *MenuRaw, *MenuCopy, *MenuPaste;
    // The chart's pop-up "画面コピー(&C)": "メタファイル(&M)", "ビットマップファイル(&B)".
    QAction *MenuChartCopy, *MenuCopyMetafile, *MenuCopyBitmap;

    // ---- view state
    int IndexGraph = 0;
    int GraphCount = 0;
    editdata::ValueScale Scale;
    // Cells selected in the table: Left/Right channels, Top/Bottom samples;
    // all -1 when nothing is selected. Copy and paste work on it.
    editdata::GridRect SelectedRange;
    int CurrentChannel() const;

    // Actions of the window that tests drive directly.
    bool SaveToSource();
    void ModifySelectedData();
    void RunSmoothing();
    void ScrollDataValueMoved(int position);
    void RedrawChart(int s);
    void MoveTo(int s);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    // The form is built in parts, widgets first, then their wiring.
    void BuildForm();
    QAction* BuildMenuBar(QVBoxLayout* top);
    QAction* BuildToolBar(QVBoxLayout* top);
    void BuildTable(QSplitter* split);
    void BuildChart(QSplitter* split);
    void BuildManualPage();
    void BuildModifyPage();
    void BuildStatusBar(QVBoxLayout* top);
    void WireCommands(QAction* helpMenu, QAction* actHelp);
    void WireTableAndChart();
    void WireModifyPage();
    void FillGrid();
    // Reads the typed cells back, after taking in a cell still being typed.
    void CommitTable();
    // Hands the open cell editor's text to the table and closes it, so that
    // a page move or a save never loses it or writes it to another sample.
    void CommitOpenEditor();
    void CommitCells();
    void ChannelChanged();
    void DrawPoints();
    void UpdateSelectionStatus();
    void AfterModification();
    void Guarded(const std::function<void()>& work);
    void CellSelected(int row, int col);
    // One sample up or down from the cursor (arrow keys at the table's
    // edges, the mouse wheel): the table scrolls by a row at its edges.
    void StepCursor(int delta);
    bool InSelectedRange(int row, int col) const;
    void Copy();
    void Paste();
    void ExportCsv();
    void Reexec();

    core::Prompter& prompter_;
    std::string& editGraphCount_;
    QCPGraph* points_[5] = {}; // normal, missing, changed, abnormal, just set
    QCPGraph* crosses_ = nullptr;
    QCPItemStraightLine* marker_ = nullptr;
    bool filling_ = false;
    // Cells written by the window itself, not typed.
    bool writingCells_ = false;
    // The open cell editor's text is being taken in.
    bool committingEditor_ = false;
    bool closingOk_ = false;
    // A save runs: its progress window lets events through, and a close
    // then would free the working copy the save is reading.
    bool saving_ = false;
    int lastKey_ = 0;                       // last key pressed in the table; 0 after a click
    bool shiftHeld_ = false;                // Shift with that key or click
    bool wheelMove_ = false;                // the pending cursor move comes from the wheel
    int anchorCh_ = -1, anchorSample_ = -1; // where a drag in the table started
    friend class EditGridDelegate;
};
