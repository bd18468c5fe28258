/*
 * Builds the table dialog and runs its flow. ShowTable sets up the grid and window for the period
 * and reads the file through ReadTable. ReadTable updates table_ and the time fields only after
 * the read is confirmed, and FillGrid then copies the cells into the grid. Edits to the year or
 * observation time recompute the shown start and last times. The convert button parses every field
 * into a TTableSeries, builds the series into the shared SDF data and saves it; both reading and
 * converting run under GuardedCall with the prompter.
 */
#include "editor/main/DateYearTable/TFrmDateYearTable.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"
#include "core/ui/FormKit.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmExcel.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>

using coreui::Q;
using coreui::S;
using quillon::TPeriod;

namespace {

// Memo1 is cut back to this many characters, counted in QString units, after every change.
constexpr int kMemoLimit = 160;
// Used for the start and last fields, which BitBtn1Click parses back with StrToDateTime, so the
// format must stay one that StrToDateTime reads.
const char kTimeFormat[] = "yyyy/mm/dd hh:nn";

} // namespace

TFrmDateYearTable::TFrmDateYearTable(core::SDFdata& shared, core::Prompter& prompter,
                                     const quillon::TEditorHelp& help, QWidget* parent)
    : QDialog(parent), shared_(shared), prompter_(prompter), help_(help), progress_(shared) {
    setObjectName("FrmDateYearTable");

    StringGrid1 = new TStringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(2);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setMaximumHeight(80);
    // setPlainText emits textChanged again, but the second pass finds the text within the limit,
    // so the handler does not recurse further.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Memo1->toPlainText();
        if (t.size() > kMemoLimit) Memo1->setPlainText(t.left(kMemoLimit));
    });

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("メモ："), this));
    form->addRow(Memo1);
    EditYear = coreui::AddLabelledEdit(form, QStringLiteral("観測年："), &LabelYear);
    EditYear->setObjectName("EditYear");
    EditYear->setText(QStringLiteral("2000"));
    EditTime = coreui::AddLabelledEdit(form, QStringLiteral("観測時刻："));
    EditTime->setObjectName("EditTime");
    EditTime->setText(QStringLiteral("10:00"));
    EditStartTime = coreui::AddLabelledEdit(form, QStringLiteral("開始時刻："));
    EditStartTime->setObjectName("EditStartTime");
    EditStartTime->setReadOnly(true);
    EditLastTime = coreui::AddLabelledEdit(form, QStringLiteral("最終時刻："));
    EditLastTime->setObjectName("EditLastTime");
    EditLastTime->setReadOnly(true);
    EditDT = new QLineEdit(QStringLiteral("1"), this);
    EditDT->setObjectName("EditDT");
    EditDT->setReadOnly(true);
    ComboBoxDTUnit = new QComboBox(this);
    ComboBoxDTUnit->setObjectName("ComboBoxDTUnit");
    for (const auto& u : core::TimeUnitTable)
        ComboBoxDTUnit->addItem(QString::fromUtf8(u.item));
    // Index 5 is the days row, the same as TTableSeries::DTUnit's default.
    ComboBoxDTUnit->setCurrentIndex(5); // days
    auto* dt = new QHBoxLayout;
    dt->addWidget(EditDT);
    dt->addWidget(ComboBoxDTUnit);
    form->addRow(QStringLiteral("記録時間間隔："), dt);
    EditChItem = coreui::AddLabelledEdit(form, QStringLiteral("項目名："));
    EditChItem->setObjectName("EditChItem");
    EditUnit = coreui::AddLabelledEdit(form, QStringLiteral("単位： "));
    EditUnit->setObjectName("EditUnit");
    form->addRow(new QLabel(QStringLiteral("変換係数: y = Ax+B"), this));
    EditA = coreui::AddLabelledEdit(form, QStringLiteral("A= "));
    EditA->setObjectName("EditA");
    EditA->setText(QStringLiteral("1"));
    EditB = coreui::AddLabelledEdit(form, QStringLiteral("B= "));
    EditB->setObjectName("EditB");
    EditB->setText(QStringLiteral("0"));
    CheckBoxShowEverydayData = new QCheckBox(QStringLiteral("日データの予測"), this);
    CheckBoxShowEverydayData->setObjectName("CheckBoxShowEverydayData");
    form->addRow(CheckBoxShowEverydayData);

    BitBtn1 = new QPushButton(QStringLiteral("変換"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn2->setObjectName("BitBtn2");
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    right->addLayout(buttons);
    right->addSpacing(15);
    auto* body = new QHBoxLayout;
    body->addWidget(StringGrid1, 1);
    body->addLayout(right);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addWidget(StatusBar1);
    resize(820, 560);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmDateYearTable::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { help_.ShowTopic("TenDayTableData"); });
    connect(EditYear, &QLineEdit::textEdited, this, &TFrmDateYearTable::EditYearChange);
    connect(EditTime, &QLineEdit::textEdited, this, &TFrmDateYearTable::EditTimeChange);
}

bool TFrmDateYearTable::ShowTable(const std::string& FL, TPeriod Pt) {
    table_.Period = Pt;
    StringGrid1->SetRowCount(2);
    // A placeholder width until FillGrid sets the width of the table that was read.
    StringGrid1->SetColCount(Pt == TPeriod::OneDay ? 2 : 3);
    StringGrid1->SetFixedCols(quillon::FixedColsOf(Pt));
    StringGrid1->SetFixedRows(1);
    setWindowTitle(QString::fromUtf8(quillon::CaptionOf(Pt)));
    CheckBoxShowEverydayData->setVisible(Pt == TPeriod::TenDay);
    // Only ten-day tables offer prediction; unticking the box for other kinds means a later
    // ten-day table opens with it off.
    if (Pt != TPeriod::TenDay) CheckBoxShowEverydayData->setChecked(false);
    bool ok = false;
    progress_.Reset("データの読み込み中....");
    // The catch hides the progress and status message before rethrowing, so nothing stale stays
    // visible while the error is handled. In every case an exception skips FillGrid and leaves
    // InputFile unchanged.
    const bool done = GuardedCall(prompter_, [&] {
        try {
            ok = ReadTable(FL);
        } catch (...) {
            progress_.Hide();
            StatusBar1->clearMessage();
            throw;
        }
    });
    progress_.Hide();
    if (!done || !ok) return false;
    FillGrid();
    // InputFile is set only after a successful read; the save uses it as the source name.
    InputFile = FL;
    return true;
}

bool TFrmDateYearTable::ReadTable(const std::string& FL) {
    const std::string ext = core::UpperCase(core::ExtractFileExt(FL));
    const TPeriod Pt = table_.Period;
    // Reading into a local table keeps table_'s cells as they were until the user has confirmed
    // the read.
    quillon::TDateTable t;
    if (ext == ".CSV") {
        if (!quillon::ReadCSVTable(FL, Pt, t, progress_)) {
            prompter_.MessageDlg(std::string(quillon::kMsgNoHeader) + "\n" + FL, core::MsgType::Error,
                                 core::Buttons::Ok);
            return false;
        }
    } else if (ext == ".XLS" || ext == ".XLSX") {
        // Workbook files need the sheet chooser that SetExcelForm supplied.
        if (!excel_) throw core::Error("No sheet chooser");
        // The progress display is hidden before the modal sheet chooser; the status bar shows the
        // read from here on.
        progress_.Hide();
        if (!excel_->ShowExcelData(FL)) return false;
        // The convert button stays disabled until a read succeeds; only the end of this function
        // enables it again.
        BitBtn1->setEnabled(false);
        EditStartTime->clear();
        EditLastTime->clear();
        StatusBar1->showMessage(QStringLiteral("データの読み込み中...."));
        auto book = workbook::OpenWorkbook(FL);
        // The sheet is the one whose index is selected in the chooser's combo box.
        const workbook::SheetData sheet = book->ReadSheet(excel_->ComboBoxSheet->currentIndex());
        if (!quillon::ReadSheetTable(sheet, FL, Pt, t)) {
            StatusBar1->clearMessage();
            prompter_.MessageDlg(std::string(quillon::kMsgNoHeader) + "\n" + FL, core::MsgType::Error,
                                 core::Buttons::Ok);
            return false;
        }
        StatusBar1->clearMessage();
    } else {
        return false;
    }
    progress_.Hide();
    // Declining returns before table_ or any field is changed.
    if (!quillon::ConfirmTableRead(t, FL, prompter_)) return false;

    // The time of day of the observations on both ends of the period.
    hrObs_ = S(EditTime->text());
    // The range runs from 1 January of the first year to 31 December of the last. A ten-day table
    // of 2003–2004 at 10:00 gives 2003/01/01 10:00 to 2004/12/31 10:00.
    const core::TDateTime start = core::StrToDateTime(std::to_string(t.Yr1) + "/1/1 " + hrObs_);
    const core::TDateTime last = core::StrToDateTime(std::to_string(t.Yr2) + "/12/31 " + hrObs_);
    table_ = std::move(t);
    Memo1->setPlainText(Q(table_.Memo));
    const bool oneDay = Pt == TPeriod::OneDay;
    // Only a month-by-day table covers a single year that the user may change, so only it shows
    // the year field.
    if (oneDay) EditYear->setText(QString::number(table_.Yr1));
    LabelYear->setVisible(oneDay);
    EditYear->setVisible(oneDay);
    EditStartTime->setText(Q(core::FormatDateTime(kTimeFormat, start)));
    EditLastTime->setText(Q(core::FormatDateTime(kTimeFormat, last)));
    // Defaults are written only into empty fields, so an item and unit typed for an earlier table
    // carry over.
    if (EditChItem->text().isEmpty()) EditChItem->setText(QStringLiteral("Item?"));
    if (EditUnit->text().isEmpty()) EditUnit->setText(QStringLiteral("Unit?"));
    BitBtn1->setEnabled(true);
    return true;
}

void TFrmDateYearTable::FillGrid() {
    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->SetRowCount(0);
    StringGrid1->SetColCount(table_.ColCount);
    StringGrid1->SetRowCount(table_.RowCount());
    StringGrid1->SetFixedCols(quillon::FixedColsOf(table_.Period));
    StringGrid1->SetFixedRows(1);
    for (int r = 0; r < table_.RowCount(); ++r)
        for (int c = 0; c < table_.ColCount; ++c)
            if (!table_.Cell(c, r).empty()) StringGrid1->SetCell(c, r, Q(table_.Cell(c, r)));
    StringGrid1->setUpdatesEnabled(true);
    AutoSizeGridColumns(*StringGrid1);
}

void TFrmDateYearTable::EditYearChange() {
    const int y = core::StrToIntDef(S(EditYear->text()), -1);
    // Only years from 1 to 9999 are taken. Other text, including non-numbers, for which
    // StrToIntDef gives -1, leaves the table and the shown range unchanged.
    if (y < 1 || y > 9999) return;
    // Both ends are set because a month-by-day table holds one year.
    table_.Yr1 = table_.Yr2 = y;
    ShowPeriodRange();
}

void TFrmDateYearTable::EditTimeChange() {
    hrObs_ = S(EditTime->text());
    ShowPeriodRange();
}

void TFrmDateYearTable::ShowPeriodRange() {
    std::string first = std::to_string(table_.Yr1) + "/1/1";
    // One-day tables use Yr1 for both ends and append the observation time. For example, 2004 at
    // "15:00" shows 2004/01/01 15:00 to 2004/12/31 15:00; other kinds show dates without the time.
    std::string last = std::to_string(table_.Period == TPeriod::OneDay ? table_.Yr1 : table_.Yr2) + "/12/31";
    if (table_.Period == TPeriod::OneDay) {
        first += " " + hrObs_;
        last += " " + hrObs_;
    }
    core::TDateTime s = 0, l = 0;
    // Text that does not parse, such as a half-typed time, leaves both fields as they were instead
    // of raising.
    if (!core::TryStrToDateTime(first, s) || !core::TryStrToDateTime(last, l)) return;
    EditStartTime->setText(Q(core::FormatDateTime(kTimeFormat, s)));
    EditLastTime->setText(Q(core::FormatDateTime(kTimeFormat, l)));
}

void TFrmDateYearTable::BitBtn1Click() {
    // Every field is parsed inside GuardedCall, so a conversion that raises ends the click before
    // BuildSeries writes to shared_.
    GuardedCall(prompter_, [this] {
        quillon::TTableSeries s;
        s.StartTime = core::StrToDateTime(S(EditStartTime->text()));
        s.LastTime = core::StrToDateTime(S(EditLastTime->text()));
        s.DT = core::StrToInt(S(EditDT->text()));
        s.DTUnit = ComboBoxDTUnit->currentIndex();
        s.Comment = S(Memo1->toPlainText());
        s.Item = S(EditChItem->text());
        s.Unit = S(EditUnit->text());
        s.A = static_cast<double>(core::StrToFloat(S(EditA->text())));
        s.B = static_cast<double>(core::StrToFloat(S(EditB->text())));
        s.Predict = table_.Period == TPeriod::TenDay && CheckBoxShowEverydayData->isChecked();
        // The grid takes the row first, so the cell's (col, row) is swapped here; the cell a
        // question is about is selected before the question is shown.
        const auto select = [this](int col, int row) { StringGrid1->setCurrentCell(row, col); };
        // False means the user chose to set A and B again: nothing is saved and the dialog stays
        // open with its fields unchanged.
        if (!quillon::BuildSeries(table_, s, shared_, prompter_, select)) return;
        // The save's result is not used; the dialog stays open so another conversion can follow.
        quillon::SaveTableSeries(table_, InputFile, shared_, prompter_);
    });
}
