#pragma once
// The header dialog. In load mode it shows the header of a file just read,
// takes the user's corrections and reads burst 0; in save mode it shows the
// header a writer is about to write, asks for the output file and writes the
// header there. It works on the shared time-series object, which keeps the
// dialog's state (EditFileName, SaveFileName, DisplayUnit, acMode, isChanged,
// isAutoMode, ...); sdf.SetHeaderDialog(&dialog) routes the object's
// LoadHeader/SaveHeader through it. Questions go through sdf.Prompt().
#include "core/SDFdata.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class TStringGrid;

// What a file dialog is asked for and what it gave.
struct TFileDialog {
    QString Filter;     // Qt name filter
    QString DefaultExt; // without the point
    QString FileName;   // proposed, then chosen
    QStringList Files;  // chosen files of an open dialog
};

class TFrmSDFdata : public QDialog, public core::HeaderDialog {
    Q_OBJECT
  public:
    // sdf is not owned and must outlive the dialog.
    explicit TFrmSDFdata(core::SDFdata& sdf, QWidget* parent = nullptr);

    // Grid heads and row numbers, unit boxes at "sec", selection mode.
    void Initial();
    // What Initial() sets of the header object, for a program whose dialog
    // is not made yet.
    static void InitialState(core::SDFdata& sdf);
    bool LoadHeader(std::string& FL) override;
    // Modal result: core::mrOk once the header was written, else core::mrCancel.
    int SaveHeader(core::TFileKind kd) override;
    // Fills the controls from the object.
    void DisplayHeader();
    // Takes the controls into the object and reads burst 0 by the file kind.
    bool LoadData();

    // Each header is shown in its own interval unit (the editor: the unit
    // left by the previous conversion would show a 100 ms file in hours).
    // Off, the unit last chosen is kept: in the analysis program it is also
    // the charts' time unit.
    bool UnitOfEachFile = false;

    // Runs a file dialog (save or open); false when cancelled. Tests replace it.
    std::function<bool(TFileDialog& dialog, bool save)> ExecuteFileDialog;
    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1; // its chosen name is sdf.SaveFileName

    QPlainTextEdit* Memo1;
    QLineEdit* EdtStartTime;
    QLineEdit* EditLastTime;
    QLabel* LblSampleSize;
    QLabel* LblNch;
    QLineEdit* EditSInt;
    QComboBox* ComboBoxSITUnit;
    QLineEdit* EditIteration;
    QLabel* LblNch2;
    QLabel* LblBIntCaption;
    QLabel* LblBInt;
    QComboBox* ComboBoxBITUnit;
    TStringGrid* StringGrid1;
    QLineEdit* EditFileName;
    QPushButton* Button1; // browse
    QPushButton* BitBtn1; // OK: load or save
    QPushButton* BitBtn2; // cancel
    QStatusBar* StatusBar1;
    QLabel* StatusPanel1; // 200 pixels; the status texts go here
    QLabel* StatusPanel2; // 150 pixels
    QMenu* PopupMenu1;
    QAction* Copy1;
    QAction* Paste1;
    QTimer* Timer1; // auto mode: confirms the dialog 1 s after it is shown

    // The program's auto-confirm delay. Test programs shorten it for every
    // dialog by setting the application property kAutoConfirmProperty (ms).
    static constexpr int kAutoConfirmMs = 1000;
    static constexpr const char* kAutoConfirmProperty = "headerDialogAutoConfirmMs";
    // The delay in effect: the application property when set, else 1 s.
    static int AutoConfirmInterval();

  public slots:
    void BitBtn1Click();
    void Button1Click();
    void ComboBoxSITUnitChange(int index);
    void EditSIntChange();
    void Timer1Timer();
    void CopyClick();
    void PasteClick();

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void FormShow();
    void FormActivate();
    void GetHeaderFromForm();
    bool SaveHeaderAs();
    void SetStatus(const QString& text);
    void MarkChanged();
    QLineEdit* OpenCellEditor() const;
    bool RunFileDialog(TFileDialog& dialog, bool save);

    // What DisplayHeader showed, to tell a header the user only looked at
    // (keys pressed, cells opened and closed) from one that was corrected.
    struct TShownHeader {
        QString Comment, StartTime, Iteration;
        int BurstUnit = 0;
        int32_t DT = 0;
        uint8_t SampInterUnit = 0;
        QStringList Cells;
        bool operator==(const TShownHeader&) const = default;
    };
    TShownHeader ShownNow() const;
    TShownHeader shown_;

    core::SDFdata& sdf_;
    int stringGridHeight_ = 0;
    bool displaying_ = false; // DisplayHeader is filling the controls
};
