/*
 * A modal dialog that shows a time-series file header, lets the user correct it and then either
 * reads the first burst or writes the header to an output file. LoadHeader and SaveHeader set
 * acMode on the shared SDFdata, fill the controls through DisplayHeader and run exec().
 * BitBtn1Click does the work and accepts only on success. GetHeaderFromForm takes the controls
 * back into the object. The snapshot shown_, taken at the end of DisplayHeader, is compared with
 * ShownNow() to tell real edits from mere key presses. displaying_ keeps MarkChanged quiet while
 * the controls are being filled, and in auto mode Timer1 confirms the dialog a set delay after it
 * is shown.
 */
#include "core/ui/TFrmSDFdata.h"
#include "core/OverwriteQuestion.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/SDFHeader.h"
#include "core/ui/FormKit.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;

using namespace core;

namespace {

// GetHeaderFromForm reads the start time back by fixed positions. Characters 0–18 are the date and
// time, 19 is the space and 20–22 are the milliseconds. The layout must stay 23 characters long in
// this order.
const char kStartTimeFormat[] = "yyyy/mm/dd hh:nn:ss zzz";
// DisplayHeader later cuts the rows to the channel count plus the heading row.
constexpr int kGridRows = 1000; // heading row + 999 channel rows numbered at start-up
// This is also the cap on the grid height in DisplayHeader, through stringGridHeight_.
constexpr int kGridDesignHeight = 190;

// Clipboard texts pass through the files' code page, as everything the grid holds does.
QString ThroughCp932(const QString& text) {
    // The text is converted to CP932 and back, so what is copied or pasted has already passed
    // through the encoding the grid's contents are stored in.
    return Q(Cp932ToUtf8(Utf8ToCp932(S(text))));
}

// Line breaks of the stored comment (CR LF, CR or LF) as the memo shows them.
QString CommentForMemo(std::string comment) {
    // Trailing bytes up to 32 (spaces, control characters, NULs of a padded field) are dropped
    // first. For example, "abc\r\n\0\0" becomes "abc". These bytes never occur inside a multibyte
    // sequence.
    while (!comment.empty() && static_cast<unsigned char>(comment.back()) <= 32)
        comment.pop_back();
    QString t = Q(comment);
    // CR LF goes first, so that a pair becomes one LF and not two. Only the lone CRs are left for
    // the next line.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

} // namespace

TFrmSDFdata::TFrmSDFdata(SDFdata& sdf, QWidget* parent) : QDialog(parent), sdf_(sdf) {
    // 462 x 552 as designed; wider when this desktop's font needs it (set below).
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    // minimumSizeHint() at the end of the constructor is measured with this font.
    f.setPixelSize(12);
    setFont(f);

    Memo1 = new QPlainTextEdit;
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFixedHeight(60);
    EdtStartTime = new QLineEdit;
    EditLastTime = new QLineEdit;
    EditLastTime->setReadOnly(true);
    // The end of the period is derived and GetHeaderFromForm never reads it back. It is read-only
    // and painted in the window colour so it looks like a label.
    QPalette menuColour = EditLastTime->palette();
    menuColour.setColor(QPalette::Base, menuColour.color(QPalette::Window));
    EditLastTime->setPalette(menuColour);

    LblSampleSize = new QLabel;
    LblNch = new QLabel;
    EditSInt = new QLineEdit;
    // Wide enough for an interval in general format with 7 digits (1/60 min).
    EditSInt->setMinimumWidth(EditSInt->fontMetrics().horizontalAdvance(QStringLiteral("0.008333333")) + 16);
    ComboBoxSITUnit = new QComboBox;
    EditIteration = new QLineEdit;
    LblNch2 = new QLabel;
    LblBIntCaption = new QLabel(QStringLiteral("バースト時間間隔："));
    LblBInt = new QLabel;
    ComboBoxBITUnit = new QComboBox;

    StringGrid1 = new TStringGrid;
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    EditFileName = new QLineEdit;
    Button1 = new QPushButton(QStringLiteral("参照"));
    BitBtn1 = new QPushButton(QStringLiteral("読込み"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("キャンセル"));
    // Only the confirming button is ever the default: a button that held the
    // focus when the dialog closed must not take Enter at the next showing.
    BitBtn2->setAutoDefault(false);
    Button1->setAutoDefault(false);

    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel;
    StatusPanel1->setFixedWidth(200);
    StatusPanel2 = new QLabel;
    StatusPanel2->setFixedWidth(150);
    StatusBar1->addWidget(StatusPanel1);
    StatusBar1->addWidget(StatusPanel2);

    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction(QStringLiteral("コピー(&C)"));
    Paste1 = PopupMenu1->addAction(QStringLiteral("貼り付け(&P)"));

    Timer1 = new QTimer(this);
    // FormActivate starts the timer again with the delay then in effect. A property set after
    // construction therefore applies at the next showing. Single-shot means one confirmation per
    // showing.
    Timer1->setInterval(AutoConfirmInterval());
    Timer1->setSingleShot(true);

    // Layout.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 0);
    top->addWidget(new QLabel(QStringLiteral("メモ：")));
    top->addWidget(Memo1);
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("計測期間：")));
    period->addWidget(EdtStartTime, 1);
    period->addWidget(new QLabel(QStringLiteral("～")));
    period->addWidget(EditLastTime, 1);
    top->addLayout(period);

    auto* groups = new QHBoxLayout;
    auto* interval = new QGroupBox(QStringLiteral("インターバル記録"));
    auto* gi = new QGridLayout(interval);
    gi->addWidget(new QLabel(QStringLiteral("計測回数：")), 0, 0);
    gi->addWidget(LblSampleSize, 0, 1, 1, 2);
    gi->addWidget(new QLabel(QStringLiteral("チャンネル数：")), 1, 0);
    gi->addWidget(LblNch, 1, 1, 1, 2);
    gi->addWidget(new QLabel(QStringLiteral("計測時間間隔：")), 2, 0);
    gi->addWidget(EditSInt, 2, 1);
    gi->addWidget(ComboBoxSITUnit, 2, 2);
    auto* burst = new QGroupBox(QStringLiteral("バースト記録"));
    auto* gb = new QGridLayout(burst);
    gb->addWidget(new QLabel(QStringLiteral("リピート回数：")), 0, 0);
    gb->addWidget(EditIteration, 0, 1, 1, 2);
    gb->addWidget(new QLabel(QStringLiteral("チャンネル数：")), 1, 0);
    gb->addWidget(LblNch2, 1, 1, 1, 2);
    gb->addWidget(LblBIntCaption, 2, 0);
    gb->addWidget(LblBInt, 2, 1);
    gb->addWidget(ComboBoxBITUnit, 2, 2);
    groups->addWidget(interval);
    groups->addWidget(burst);
    top->addLayout(groups);

    StringGrid1->setFixedHeight(kGridDesignHeight);
    top->addWidget(StringGrid1);
    top->addStretch(1);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("ファイル名：")));
    file->addWidget(EditFileName, 1);
    file->addWidget(Button1);
    top->addLayout(file);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    top->addLayout(buttons);
    top->addWidget(StatusBar1);

    // Events.
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSDFdata::BitBtn1Click);
    // A rejected dialog makes LoadHeader return false and SaveHeader return mrCancel.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TFrmSDFdata::Button1Click);
    // activated fires only on the user's choice, not on the setCurrentIndex in DisplayHeader.
    // Showing a header therefore never converts the interval.
    connect(ComboBoxSITUnit, &QComboBox::activated, this, &TFrmSDFdata::ComboBoxSITUnitChange);
    // textEdited fires only for typing. The setText calls in EditSIntChange and
    // ComboBoxSITUnitChange do not call EditSIntChange again.
    connect(EditSInt, &QLineEdit::textEdited, this, &TFrmSDFdata::EditSIntChange);
    connect(Timer1, &QTimer::timeout, this, &TFrmSDFdata::Timer1Timer);
    connect(Copy1, &QAction::triggered, this, &TFrmSDFdata::CopyClick);
    connect(Paste1, &QAction::triggered, this, &TFrmSDFdata::PasteClick);
    // textChanged also fires for setText, so the object's file name follows both what
    // DisplayHeader and Button1Click set and what is typed.
    connect(EditFileName, &QLineEdit::textChanged, this,
            [this](const QString& t) { sdf_.EditFileName = S(t); });
    // A save refused for its name (an overwrite answered No, a write that
    // failed) is tried again under another name.
    connect(EditFileName, &QLineEdit::textEdited, this, [this] {
        // Save mode only; after a failed load the button stays disabled.
        if (sdf_.acMode == mdSave) BitBtn1->setEnabled(true);
    });
    // setPlainText in DisplayHeader also fires this signal; the displaying_ flag keeps it from
    // counting as an edit.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFrmSDFdata::MarkChanged);
    connect(EdtStartTime, &QLineEdit::textEdited, this, &TFrmSDFdata::MarkChanged);
    connect(ComboBoxBITUnit, &QComboBox::activated, this, &TFrmSDFdata::MarkChanged);
    // An edited cell: the editor committed (flag and colour updates of the items are no edits).
    connect(NewFixedCellDelegate(*StringGrid1), &QAbstractItemDelegate::commitData, this,
            &TFrmSDFdata::MarkChanged);
    // A double-click enters grid edit mode 1 and opens the editor, except on the heading row and
    // the number column. IsFixed takes (col, row), while Qt passes (row, col).
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        SetGridEditMode(*StringGrid1, 1);
        if (!StringGrid1->IsFixed(col, row)) StringGrid1->editItem(StringGrid1->item(row, col));
    });
    // Moving to another cell ends edit mode, so the Delete and Copy/Paste handlers go back to
    // working on the grid's selection.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (StringGrid1->Editing()) SetGridEditMode(*StringGrid1, 0);
    });
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos)); });
    // The clipboard is checked each time the menu opens; Initial disables Paste before the first
    // opening.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        const QMimeData* m = QApplication::clipboard()->mimeData();
        Paste1->setEnabled(m && m->hasText());
    });
    // Key presses on the grid go through eventFilter, which handles Delete and change marking.
    StringGrid1->installEventFilter(this);

    // No label or field is cut: the designed size grows to what the
    // controls need with the font at hand.
    const QSize need = minimumSizeHint();
    // The dialog is never smaller than 462 x 552. If the controls need 480 pixels of width, it
    // becomes 480 x 552, and the fixed size stops resizing.
    setFixedSize(std::max(462, need.width()), std::max(552, need.height()));

    // This runs after the layout because it fills the grid and the unit boxes created above.
    Initial();
}

void TFrmSDFdata::InitialState(core::SDFdata& sdf) {
    sdf.acMode = mdLoad;
    // Index 2 matches the unit boxes' starting index in Initial.
    sdf.DisplayUnit = 2;
}

void TFrmSDFdata::Initial() {
    InitialState(sdf_);
    // There are five columns: number, item, unit and the coefficients A and B. The first column
    // and the first row are fixed headings.
    StringGrid1->SetColCount(5);
    StringGrid1->SetRowCount(kGridRows);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    const char* heads[] = {"No.", "Item", "Unit", "A", "B"};
    for (int c = 0; c < 5; ++c) {
        StringGrid1->SetCell(c, 0, heads[c]);
        // The number column is 30 pixels wide and the others 98.
        StringGrid1->setColumnWidth(c, c == 0 ? 30 : 98);
    }
    // Rows 1 to 999 are numbered. DisplayHeader renumbers the rows it keeps.
    for (int r = 1; r < kGridRows; ++r)
        StringGrid1->SetCell(0, r, QString::number(r));
    for (QComboBox* box : {ComboBoxSITUnit, ComboBoxBITUnit}) {
        box->clear();
        // Both boxes list the same units in the table's order, so a box index is a unit index of
        // the object.
        for (const TTimeUnit& u : TimeUnitTable)
            box->addItem(u.item);
        box->setCurrentIndex(2);
    }
    // This is the cap DisplayHeader applies to the grid height.
    stringGridHeight_ = kGridDesignHeight;
    Paste1->setEnabled(false);
    // The grid starts outside edit mode; a double-click enters it.
    SetGridEditMode(*StringGrid1, 0);
}

// A test hook, when set, replaces the Qt dialog entirely. Save accepts any name and open only an
// existing file. On success Files holds every chosen file and FileName the first. False means
// cancelled or nothing chosen.
bool TFrmSDFdata::RunFileDialog(TFileDialog& dialog, bool save) {
    if (ExecuteFileDialog) return ExecuteFileDialog(dialog, save);
    QFileDialog box(this);
    box.setNameFilter(dialog.Filter);
    box.setDefaultSuffix(dialog.DefaultExt);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!dialog.FileName.isEmpty()) box.selectFile(dialog.FileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.Files = box.selectedFiles();
    dialog.FileName = dialog.Files.first();
    return true;
}

bool TFrmSDFdata::LoadHeader(std::string& FL) {
    OpenDialog1.Files.clear();
    // A given name skips the file dialog.
    if (!FL.empty()) {
        sdf_.EditFileName = FL;
    } else {
        OpenDialog1.Filter = QStringLiteral("標準時系列ファイル(*.sdf;*.tsd) (*.sdf *.tsd *.SDF *.TSD)");
        OpenDialog1.DefaultExt.clear();
        if (!RunFileDialog(OpenDialog1, false)) return false;
        sdf_.EditFileName = S(OpenDialog1.FileName);
    }
    // A header that cannot be read returns before the dialog is shown.
    if (!sdf_.ExecLoadHeader(sdf_.EditFileName)) return false;
    sdf_.acMode = mdLoad;
    DisplayHeader();
    // Only BitBtn1Click accepts, after LoadData succeeds. FL then receives the name actually read,
    // which may differ from the one passed in if the user browsed to another file.
    if (exec() != QDialog::Accepted) return false;
    FL = sdf_.SDFfile;
    return true;
}

int TFrmSDFdata::SaveHeader(TFileKind kd) {
    // The kind only sets the browse dialog's filter and default extension. SaveHeaderAs decides
    // the kind written from the final name.
    if (kd == flkdSDF) {
        SaveDialog1.DefaultExt = QStringLiteral("sdf");
        SaveDialog1.Filter = QStringLiteral("標準時系列ﾌｧｲﾙ(*.sdf) (*.sdf *.SDF)");
    } else {
        SaveDialog1.DefaultExt = QStringLiteral("tsd");
        SaveDialog1.Filter = QStringLiteral("ﾃｷｽﾄ型時系列ﾌｧｲﾙ(*.tsd) (*.tsd *.TSD)");
    }
    sdf_.acMode = mdSave;
    DisplayHeader();
    // exec() is Accepted only after the header was written.
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TFrmSDFdata::DisplayHeader() {
    displaying_ = true;
    // The guard clears displaying_ on every exit, including the RangeError thrown for a bad
    // channel count.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{displaying_};

    const bool save = sdf_.acMode == mdSave;
    setWindowTitle(save ? QStringLiteral("時系列ファイルの保存") : QStringLiteral("時系列ファイルの読込み"));
    // In save mode the output name starts as the name shown.
    if (save) sdf_.SaveFileName = sdf_.EditFileName;
    // Only save mode lets the burst unit and the repeat count be edited.
    ComboBoxBITUnit->setEnabled(save);
    EditIteration->setReadOnly(!save);

    // The memo shows what the comment's field holds, and no more is written.
    Memo1->setPlainText(CommentForMemo(CommentInField(sdf_.Comment)));
    EdtStartTime->setText(Q(FormatDateTime(kStartTimeFormat, sdf_.StartTime)));
    // The end time is start + burst interval × (Iteration − 1) + DT × (NS − 1), each in days of
    // its unit. With one burst, DT 10 in a unit of one second and NS 101, it is start + 1000 s.
    const long double last =
        sdf_.StartTime + sdf_.BurstInterval * TimeUnitAt(sdf_.BurstInterUnit).days * (sdf_.Iteration - 1) +
        sdf_.DT * TimeUnitAt(sdf_.SampInterUnit).days * (static_cast<long double>(sdf_.NS) - 1);
    EditLastTime->setText(Q(FormatDateTime(kStartTimeFormat, static_cast<double>(last))));

    LblSampleSize->setText(QString::number(sdf_.NS));
    LblNch->setText(QString::number(sdf_.Nch));
    // The interval is shown in the unit the user chose last, not in
    // SampInterUnit, unless each file shows its own (checked above).
    if (UnitOfEachFile) sdf_.DisplayUnit = sdf_.SampInterUnit;
    ComboBoxSITUnit->setCurrentIndex(sdf_.DisplayUnit);
    // The object computes SamplingInterval for the units set here. It is shown with 7 significant
    // digits and kept as text for later comparison.
    sdf_.SetSamplingInterval();
    sdf_.EditSIntText = FormatGeneral(sdf_.SamplingInterval, 7);
    EditSInt->setText(Q(sdf_.EditSIntText));
    sdf_.TimeScale = TimeUnitAt(sdf_.DisplayUnit).item;

    LblNch2->setText(QString::number(sdf_.Nch2));
    EditIteration->setText(QString::number(sdf_.Iteration));
    // Burst interval controls are shown only when there is more than one repetition.
    const bool bursts = sdf_.Iteration != 1;
    LblBIntCaption->setVisible(bursts);
    LblBInt->setVisible(bursts);
    ComboBoxBITUnit->setVisible(bursts);
    LblBInt->setText(QString::number(sdf_.BurstInterval));
    ComboBoxBITUnit->setCurrentIndex(sdf_.BurstInterUnit); // checked above

    const int channels = sdf_.Nch + sdf_.Nch2;
    // The count is checked before the grid is resized. With Nch 4 and Nch2 2 the grid gets 7 rows.
    if (channels < 0 || channels > kMaxChannels) throw RangeError("Channel count out of range");
    const int rows = channels + 1;
    StringGrid1->SetRowCount(rows);
    // Each row takes 21 pixels, plus 20. With 7 rows that is 167 pixels; 10 rows would need 230
    // and are capped at 190.
    StringGrid1->setFixedHeight(std::min((20 + 1) * rows + 20, stringGridHeight_));
    for (int i = 0; i < channels; ++i) {
        StringGrid1->SetCell(0, i + 1, QString::number(i + 1));
        StringGrid1->SetCell(1, i + 1, Q(sdf_.ChItem[i]));
        StringGrid1->SetCell(2, i + 1, Q(sdf_.ChScale[i]));
        StringGrid1->SetCell(3, i + 1, Q(FormatGeneral(sdf_.A[i], 7)));
        StringGrid1->SetCell(4, i + 1, Q(FormatGeneral(sdf_.B[i], 7)));
    }
    EditFileName->setText(Q(sdf_.EditFileName));
    // The snapshot is taken after everything is filled, so BitBtn1Click can tell an untouched
    // header.
    shown_ = ShownNow();
}

// DT and SampInterUnit come from the object because EditSIntChange stores the typed interval
// there. The cells cover columns 1–4 of every channel row.
TFrmSDFdata::TShownHeader TFrmSDFdata::ShownNow() const {
    TShownHeader h;
    h.Comment = Memo1->toPlainText();
    h.StartTime = EdtStartTime->text();
    h.Iteration = EditIteration->text();
    h.BurstUnit = ComboBoxBITUnit->currentIndex();
    h.DT = sdf_.DT;
    h.SampInterUnit = sdf_.SampInterUnit;
    for (int r = 1; r < StringGrid1->rowCount(); ++r)
        for (int c = 1; c < 5; ++c)
            h.Cells << StringGrid1->Cells(c, r);
    return h;
}

void TFrmSDFdata::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow resets the change flags and focus before FormActivate may start the auto-confirm
    // timer.
    FormShow();
    FormActivate();
}

void TFrmSDFdata::hideEvent(QHideEvent* e) {
    // A dialog closed before its auto-mode timer fired must not confirm itself later.
    Timer1->stop();
    QDialog::hideEvent(e);
}

void TFrmSDFdata::FormShow() {
    // Changes are counted from each showing; Button1Click clears the flag again after a new file
    // is displayed.
    sdf_.isChanged = false;
    sdf_.isSUnitChanged = false;
    // The caret goes to the end of the name so that typing extends it.
    EditFileName->setCursorPosition(EditFileName->text().size());
    // The caret starts in the file name, where Enter confirms the dialog.
    EditFileName->setFocus(Qt::OtherFocusReason);
    BitBtn1->setEnabled(true);
    BitBtn1->setDefault(true);
    BitBtn1->setText(sdf_.acMode == mdLoad ? QStringLiteral("読込み") : QStringLiteral("保存"));
    SetStatus(QString());
}

void TFrmSDFdata::FormActivate() {
    // Outside auto mode the timer is never started.
    if (sdf_.isAutoMode) Timer1->start(AutoConfirmInterval());
}

int TFrmSDFdata::AutoConfirmInterval() {
    bool ok = false;
    // The property is read on each call. Without an application object, with a value that is not
    // an integer or with a negative value, the 1000 ms default applies. A value of 0 confirms at
    // the next turn of the event loop.
    const int ms = qApp ? qApp->property(kAutoConfirmProperty).toInt(&ok) : 0;
    return ok && ms >= 0 ? ms : kAutoConfirmMs;
}

void TFrmSDFdata::Timer1Timer() {
    Timer1->stop();
    // The dialog may have been hidden in the meantime; it confirms only while still shown.
    if (isVisible()) BitBtn1Click();
}

void TFrmSDFdata::SetStatus(const QString& text) {
    StatusPanel1->setText(text);
}

void TFrmSDFdata::MarkChanged() {
    // This ignores filling by DisplayHeader and signals while the dialog is hidden.
    if (!displaying_ && isVisible()) sdf_.isChanged = true;
}

void TFrmSDFdata::BitBtn1Click() {
    // Disabled until the dialog is next shown: a failed load leaves only
    // cancel and browse; a refused save (an overwrite answered No, a failed
    // write) waits for another name, typed or browsed.
    BitBtn1->setEnabled(false);
    try {
        if (sdf_.acMode == mdLoad) {
            SetStatus(QStringLiteral("ただ今データの読み込み中...."));
            // The status text is painted before the load blocks the GUI thread.
            QApplication::processEvents();
            sdf_.SDFfile = sdf_.EditFileName;
            // Keys pressed and cells opened without a change leave the header as read.
            if (sdf_.isChanged && ShownNow() == shown_) sdf_.isChanged = false;
            // GetHeaderFromForm inside LoadData may throw; the catch below reports it and keeps
            // the dialog open.
            const bool ok = LoadData();
            if (ok && sdf_.isChanged) {
                if (sdf_.isFileKind == flkdSDF) {
                    if (sdf_.Prompt().MessageDlg("パラメータが修正されました。\n保存しておきますか。",
                                                 MsgType::Confirmation, Buttons::YesNo) == mrYes) {
                        // The question is asked only after the data loaded. Whatever the answer or
                        // the outcome of the rewrite, the dialog is accepted below.
                        sdf_.isChanged = sdf_.ReplaceSDFHeader(sdf_.SDFfile);
                        if (!sdf_.isChanged)
                            sdf_.Prompt().MessageDlg(sdf_.HeaderWriteFailure(sdf_.SDFfile), MsgType::Error,
                                                     Buttons::Ok);
                    }
                } else {
                    sdf_.Prompt().MessageDlg(
                        "パラメータが変更されましたが、TSD形式では変更を保存できません。\nSDF形式に"
                        "変換することをお薦めします。",
                        MsgType::Information, Buttons::Ok);
                    // A TSD file cannot store the corrections, so after the notice nothing counts
                    // as pending.
                    sdf_.isChanged = false;
                }
            }
            SetStatus(QString());
            // After a failed load the dialog stays open with the OK button disabled.
            if (ok) accept();
        } else {
            SetStatus(QStringLiteral("ただ今ファイルの保存中...."));
            QApplication::processEvents();
            sdf_.SaveFileName = sdf_.EditFileName;
            const bool ok = SaveHeaderAs();
            SetStatus(QString());
            if (ok)
                accept();
            else
                coreui::OfferAnotherName(EditFileName);
        }
    } catch (const std::exception& e) {
        // Conversion errors of the fields and file errors: the dialog stays
        // open, a save to be tried again once they are mended.
        SetStatus(QString());
        // Only a save gets the button back; a load can be retried only by browsing or cancelling.
        if (sdf_.acMode == mdSave) BitBtn1->setEnabled(true);
        sdf_.Prompt().MessageDlg(e.what(), MsgType::Error, Buttons::Ok);
    }
}

bool TFrmSDFdata::LoadData() {
    GetHeaderFromForm();
    const bool ok = sdf_.LoadFirstBurst();
    // The result is set before BitBtn1Click calls accept().
    if (ok) setResult(QDialog::Accepted);
    return ok;
}

bool TFrmSDFdata::SaveHeaderAs() {
    const std::string name = sdf_.EditFileName;
    // The extension is compared in upper case, so "x.sdf" and "X.SDF" both write SDF. Any other
    // extension, or none, writes TSD.
    const bool sdfName = UpperCase(ExtractFileExt(name)) == ".SDF";
    if (!name.empty() && name == sdf_.OverwriteAgreed) {
        // The caller has asked already.
    } else if (!name.empty() && name == sdf_.SDFfile) {
        if (!sdfName) {
            sdf_.Prompt().MessageDlg("ロードしているTSDファイルは上書き出来ません。", MsgType::Warning,
                                     Buttons::Ok);
            return false;
        }
        if (sdf_.Prompt().MessageDlg(OverwriteQuestion("上書きしてよろしいですか。", name), MsgType::Warning,
                                     Buttons::YesNo) != mrYes)
            return false;
    } else if (FileExists(name)) {
        if (sdf_.Prompt().MessageDlg(
                OverwriteQuestion("同名のファイルが存在します。上書きしてよろしいですか。", name),
                MsgType::Warning, Buttons::YesNo) != mrYes)
            return false;
    }
    // The form is read only after every question, so a refusal leaves the object unchanged. A
    // conversion error thrown here reaches BitBtn1Click's catch.
    GetHeaderFromForm();
    // Nothing is written to the file itself: the header starts a temporary
    // file beside it, which the caller commits once the bursts are written.
    sdf_.BeginSave(name);
    // The name decides the kind written; callers pick their block writer from SavedKind.
    const bool written = sdfName ? sdf_.SaveSDFHeader(name) : sdf_.SaveTSDHeader(name);
    if (!written) {
        // The temporary file begun above is dropped, so a failed write leaves nothing for the
        // caller to commit.
        sdf_.DiscardSave();
        sdf_.Prompt().MessageDlg(sdf_.HeaderWriteFailure(name), MsgType::Error, Buttons::Ok);
        return false;
    }
    sdf_.SavedKind = sdfName ? flkdSDF : flkdTSD;
    return true;
}

void TFrmSDFdata::GetHeaderFromForm() {
    // Everything is converted first, so a field that does not convert changes nothing.
    QString comment = Memo1->toPlainText();
    // This reverses CommentForMemo: every line break is stored as CR LF.
    comment.replace('\n', QStringLiteral("\r\n"));

    const QString start = EdtStartTime->text();
    // Milliseconds come from characters 20–22 only when the text has at least 23 characters. A
    // text ending in "250" adds 250 ms; a shorter text adds none.
    const int ms = start.size() >= 23 ? StrToInt(S(start.mid(20, 3))) : 0;
    const TDateTime startTime = StrToDateTime(S(start.left(19))) + ms / kMsPerDay;

    const int burstUnit = ComboBoxBITUnit->currentIndex();
    const int iteration = StrToInt(S(EditIteration->text()));
    // Within 0..32767 the value fits the int16_t stored below.
    if (iteration < 0 || iteration > 32767)
        throw RangeError("'" + S(EditIteration->text()) + "' はリピート回数として正しくありません。");

    const int channels = sdf_.Nch + sdf_.Nch2;
    // Negative channel counts give empty vectors, so the loops below do nothing.
    std::vector<float> a(static_cast<std::size_t>(std::max(channels, 0))), b(a.size());
    // A coefficient shown with 7 digits and not edited keeps its stored value
    // bit for bit; only a cell the user changed is read from its text.
    auto coefficient = [this](int col, int row, float stored) {
        const QString text = StringGrid1->Cells(col, row);
        // If stored holds 0.1f, the cell shows "0.1". Unchanged, the float itself is returned
        // rather than the value of parsing "0.1" again.
        if (text == Q(FormatGeneral(stored, 7))) return stored;
        return static_cast<float>(StrToFloat(S(text)));
    };
    for (int i = 0; i < channels; ++i) {
        a[i] = coefficient(3, i + 1, sdf_.A[i]);
        b[i] = coefficient(4, i + 1, sdf_.B[i]);
    }

    sdf_.Comment = CommentInField(S(comment));
    sdf_.StartTime = startTime;
    // currentIndex() is −1 for an empty box; the stored unit is then kept.
    if (burstUnit >= 0) sdf_.BurstInterUnit = static_cast<uint8_t>(burstUnit);
    sdf_.Iteration = static_cast<int16_t>(iteration);
    for (int i = 0; i < channels; ++i) {
        sdf_.ChItem[i] = S(StringGrid1->Cells(1, i + 1));
        sdf_.ChScale[i] = S(StringGrid1->Cells(2, i + 1));
        sdf_.A[i] = a[i];
        sdf_.B[i] = b[i];
    }
}

void TFrmSDFdata::ComboBoxSITUnitChange(int index) {
    // −1 (no selection) changes nothing.
    if (index < 0) return;
    sdf_.DisplayUnit = index;
    // The object supplies EditSIntText for the new display unit, and it is shown as it comes.
    sdf_.ComboBoxSITUnitChange();
    EditSInt->setText(Q(sdf_.EditSIntText));
    // The edit reacts to the user's typing only, so the change guarded by the
    // flag has already passed.
    sdf_.isSUnitChanged = false;
}

void TFrmSDFdata::EditSIntChange() {
    // Edits while hidden, such as setup before showing, are ignored.
    if (!isVisible()) return;
    if (sdf_.isSUnitChanged) {
        sdf_.isSUnitChanged = false;
        return;
    }
    // Text that is not an integer, such as "0.5", gives 0 and is refused. The user must pick a
    // smaller unit instead.
    const int value = StrToIntDef(S(EditSInt->text()), 0);
    if (value < 1) {
        sdf_.Prompt().Beep();
        sdf_.Prompt().MessageDlg(
            "正の整数を入力して下さい。\n少数点のある数の場合は時間の単位を変更して下さい。", MsgType::Error,
            Buttons::Ok);
        EditSInt->setFocus();
        return;
    }
    // Always an integer count of the unit selected now: 0.5 s is 500 "msec".
    sdf_.DT = value;
    // The typed number counts in the unit now displayed, so that unit becomes the stored sampling
    // unit.
    sdf_.SampInterUnit = static_cast<uint8_t>(sdf_.DisplayUnit);
    sdf_.SetSamplingInterval();
    sdf_.EditSIntText = FormatGeneral(sdf_.SamplingInterval, 7);
    const QString text = Q(sdf_.EditSIntText);
    // setText moves the caret to the end, so it is called only when the formatted text differs
    // from what was typed.
    if (EditSInt->text() != text) EditSInt->setText(text);
    sdf_.isChanged = true;
}

void TFrmSDFdata::Button1Click() {
    try {
        if (sdf_.acMode == mdSave) {
            SaveDialog1.FileName = Q(sdf_.EditFileName);
            if (!RunFileDialog(SaveDialog1, true)) return;
            // The chosen name always gets the kind's extension. In SDF mode "out.txt" becomes
            // "out.sdf".
            sdf_.EditFileName = ChangeFileExt(S(SaveDialog1.FileName), "." + S(SaveDialog1.DefaultExt));
            EditFileName->setText(Q(sdf_.EditFileName));
            BitBtn1->setEnabled(true);
        } else {
            // A file chosen here is read and shown, so that OK reads the header shown.
            OpenDialog1.Filter = QStringLiteral("標準時系列ファイル(*.sdf;*.tsd) (*.sdf *.tsd *.SDF *.TSD)");
            OpenDialog1.FileName = Q(sdf_.EditFileName);
            if (!RunFileDialog(OpenDialog1, false)) return;
            const std::string chosen = S(OpenDialog1.FileName);
            // If the chosen header cannot be read, the dialog keeps the previous file and display.
            if (!sdf_.ExecLoadHeader(chosen)) return;
            sdf_.EditFileName = chosen;
            DisplayHeader();
            // Displaying a newly read header is not an edit; FormShow clears the flag only when
            // the dialog is shown.
            sdf_.isChanged = false;
        }
        EditFileName->setCursorPosition(EditFileName->text().size());
    } catch (const std::exception& e) {
        sdf_.Prompt().MessageDlg(e.what(), MsgType::Error, Buttons::Ok);
    }
}

// An open cell editor is recognised as the focused QLineEdit lying inside the grid.
QLineEdit* TFrmSDFdata::OpenCellEditor() const {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && StringGrid1->isAncestorOf(editor) ? editor : nullptr;
}

void TFrmSDFdata::CopyClick() {
    // While a cell is being edited, Copy and Paste act on the editor's text; otherwise they act on
    // the grid's selection.
    if (QLineEdit* editor = StringGrid1->Editing() ? OpenCellEditor() : nullptr) {
        editor->copy();
        return;
    }
    QApplication::clipboard()->setText(ThroughCp932(StringGrid1->SelectionText()));
}

void TFrmSDFdata::PasteClick() {
    if (QLineEdit* editor = StringGrid1->Editing() ? OpenCellEditor() : nullptr) {
        editor->paste();
        return;
    }
    StringGrid1->PasteText(ThroughCp932(QApplication::clipboard()->text()));
    // A paste into the grid counts as an edit even though no editor commits it.
    MarkChanged();
}

bool TFrmSDFdata::eventFilter(QObject* watched, QEvent* e) {
    if (watched == StringGrid1 && e->type() == QEvent::KeyPress) {
        // Any key marks the header as changed. BitBtn1Click undoes this when ShownNow() still
        // equals the snapshot.
        MarkChanged();
        auto* key = static_cast<QKeyEvent*>(e);
        // Outside edit mode Delete empties every non-fixed cell of every selected range. Returning
        // true keeps the grid from handling the key as well.
        if (key->key() == Qt::Key_Delete && !StringGrid1->Editing()) {
            for (const auto& r : StringGrid1->selectedRanges())
                for (int row = r.topRow(); row <= r.bottomRow(); ++row)
                    for (int col = r.leftColumn(); col <= r.rightColumn(); ++col)
                        if (!StringGrid1->IsFixed(col, row)) StringGrid1->SetCell(col, row, QString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
