/*
 * Builds the sheet chooser and sends every sheet read through ReadGrid. ReadGrid opens the
 * workbook named in ExcelFile again, reads the sheet whose index is selected in ComboBoxSheet,
 * turns it into a GridTable and hides the progress window whether it succeeds or fails.
 * SetExcelFile must run first, because it sets ExcelFile and fills the sheet list that ReadGrid
 * indexes. The two ReadExcelSheet overloads put that table either into a caller's string grid,
 * cell by cell and under a size limit, or into the form's own view. Saving goes the other way,
 * from grid cells or the data object into a workbook, after xlsNotice_ is given the file name.
 */
#include "core/ui/TFrmExcel.h"

#include "core/ui/SheetView.h"
#include "core/ui/StringGrid.h"
#include "core/workbook/CellText.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/workbook/Books.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Null services are allowed: Progress() and Prompt() fall back to the form's own null progress and
// scripted prompter, and a null sdf only makes SaveExcelFromSDFAs raise.
TFrmExcel::TFrmExcel(core::SDFdata* sdf, core::ProgressSink* progress, core::Prompter* prompter,
                     QWidget* parent)
    : QDialog(parent), sdf_(sdf), progress_(progress), prompter_(prompter) {
    setObjectName("FrmExcel");
    setWindowTitle(QStringLiteral("エクセル・シートの選択"));
    setFixedSize(498, 316);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("シート："), this));
    ComboBoxSheet = new QComboBox(this);
    ComboBoxSheet->setObjectName("ComboBoxSheet");
    ComboBoxSheet->setMinimumWidth(200);
    top->addWidget(ComboBoxSheet);
    ButtonReadExcelSheet = new QPushButton(QStringLiteral("シートの更新"), this);
    ButtonReadExcelSheet->setObjectName("ButtonReadExcelSheet");
    top->addWidget(ButtonReadExcelSheet);
    top->addStretch();

    StringGrid1 = new TSheetView(this);
    StringGrid1->setObjectName("StringGrid1");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("行数："), this));
    EditRowCount = new QLineEdit(this);
    EditRowCount->setObjectName("EditRowCount");
    EditRowCount->setMaximumWidth(100);
    bottom->addWidget(EditRowCount);
    bottom->addStretch();
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    bottom->addWidget(BitBtnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(bottom);

    connect(ButtonReadExcelSheet, &QPushButton::clicked, this, &TFrmExcel::ButtonReadExcelSheetClick);
    // OK is the only path to Accepted, so closing the window any other way makes ShowExcelData and
    // ShowExcelDataWithIndex return false.
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// The workbook is opened only to list its sheets and is not kept. The function returns true or
// throws, and the catch hides the progress window before rethrowing.
bool TFrmExcel::SetExcelFile(const std::string& FL) {
    ExcelFile = FL;
    setWindowTitle(QStringLiteral("エクセル・シートの選択－") +
                   QString::fromStdString(core::ExtractFileName(FL)));
    Progress().Reset("ファイルを開いています...");
    try {
        auto book = workbook::OpenWorkbook(FL);
        ComboBoxSheet->clear();
        for (const auto& name : book->SheetNames())
            ComboBoxSheet->addItem(QString::fromStdString(name));
        // A workbook with no sheets leaves the index at -1, and ReadGrid passes that index on to
        // ReadSheet.
        ComboBoxSheet->setCurrentIndex(ComboBoxSheet->count() > 0 ? 0 : -1);
    } catch (...) {
        Progress().Hide();
        throw;
    }
    Progress().Hide();
    return true;
}

workbook::GridTable TFrmExcel::ReadGrid(uint16_t FixedCols, uint16_t FixedRows, bool isCompact,
                                        int& sheetRows) {
    Progress().Reset("シートの読み込み中...");
    try {
        auto book = workbook::OpenWorkbook(ExcelFile);
        workbook::SheetData sheet = book->ReadSheet(ComboBoxSheet->currentIndex());
        // The row count comes from the sheet, not from the converted grid, so the count shown in
        // EditRowCount can differ from g.rowCount.
        sheetRows = sheet.rowCount;
        workbook::GridTable g = workbook::SheetToGrid(sheet, FixedCols, FixedRows, isCompact);
        Progress().Hide();
        return g;
    } catch (...) {
        Progress().Hide();
        throw;
    }
}

bool TFrmExcel::ReadExcelSheet(TStringGrid& grid, uint16_t FixedCols, uint16_t FixedRows, bool isCompact) {
    int rows = 0;
    workbook::GridTable g = ReadGrid(FixedCols, FixedRows, isCompact, rows);
    // The product is formed in 64 bits, so a large sheet cannot overflow. For example, 100000 rows
    // by 60 columns gives 6000000 cells, which is above kMaxGridCells (5000000), and the sheet is
    // refused before the grid is touched.
    const long long cells = static_cast<long long>(g.rowCount) * g.colCount;
    if (cells > kMaxGridCells)
        throw core::RangeError("シートの範囲が広すぎて表に読み込めません（" + std::to_string(g.rowCount) +
                               "行×" + std::to_string(g.colCount) + "列）。\n" +
                               "データのあるセルだけを残したシートにして下さい。");
    grid.setUpdatesEnabled(false);
    // The old rows are cleared before the column and fixed counts change, and the final row count
    // is set last, with painting suspended for the whole fill.
    grid.SetRowCount(0);
    grid.SetColCount(g.colCount);
    grid.SetFixedCols(g.fixedCols);
    grid.SetFixedRows(g.fixedRows);
    grid.SetRowCount(g.rowCount);
    // place.first is the row and place.second the column, and SetCell takes the column first, as
    // Cells(c, r) does in SaveAsExcelSheet.
    for (const auto& [place, text] : g.texts)
        grid.SetCell(place.second, place.first, QString::fromStdString(text));
    grid.setUpdatesEnabled(true);
    EditRowCount->setText(QString::number(rows));
    return true;
}

bool TFrmExcel::ReadExcelSheet(TSheetView& view, uint16_t FixedCols, uint16_t FixedRows, bool isCompact) {
    int rows = 0;
    view.SetGrid(ReadGrid(FixedCols, FixedRows, isCompact, rows));
    EditRowCount->setText(QString::number(rows));
    return true;
}

bool TFrmExcel::LoadExcelSheet(const std::string& FL, const std::string& Sheet) {
    if (!SetExcelFile(FL)) return false;
    int found = -1;
    for (int i = 0; i < ComboBoxSheet->count(); ++i)
        if (ComboBoxSheet->itemText(i).toStdString() == Sheet) found = i; // the last of equal names
    if (found < 0) return false;
    ComboBoxSheet->setCurrentIndex(found);
    // Pending events are handled so the new selection is painted before a possibly long read.
    QApplication::processEvents();
    return ReadExcelSheet(*StringGrid1, 1, 1, false);
}

bool TFrmExcel::ShowExcelData(const std::string& FL) {
    if (!SetExcelFile(FL)) return false;
    // The result is not checked because failures arrive as exceptions and leave before exec.
    ReadExcelSheet(*StringGrid1, 1, 1, false);
    return exec() == QDialog::Accepted;
}

bool TFrmExcel::ShowExcelDataWithIndex(const std::string& FL) {
    if (!SetExcelFile(FL)) return false;
    ReadExcelSheet(*StringGrid1, 0, 0, false);
    return exec() == QDialog::Accepted;
}

void TFrmExcel::ButtonReadExcelSheetClick() {
    try {
        // The refresh button always re-reads with no fixed rows or columns, whatever counts the
        // preview was opened with. Only std::exception errors are turned into a message box.
        ReadExcelSheet(*StringGrid1, 0, 0, false);
    } catch (const std::exception& e) {
        Prompt().MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
}

std::string TFrmExcel::VariantToText(const workbook::CellValue& v) {
    return workbook::VariantToText(v);
}

bool TFrmExcel::SaveAsExcelSheet(TStringGrid& Table, int C1, int R1, int C2, int R2, const std::string& FL,
                                 const std::string& Sheet) {
    std::vector<std::vector<std::string>> rows;
    // Both ranges are inclusive: C1=2, C2=4, R1=0, R2=9 builds 10 rows of 3 strings, and R2 below
    // R1 builds no rows.
    for (int r = R1; r <= R2; ++r) {
        rows.emplace_back();
        for (int c = C1; c <= C2; ++c)
            rows.back().push_back(Table.Cells(c, r).toStdString());
    }
    xlsNotice_.TellOnce(FL, Prompt());
    workbook::SaveTableInWorkbook(rows, FL, Sheet);
    return true;
}

bool TFrmExcel::SaveExcelFromSDF() {
    const QString xlsx = QStringLiteral("Excel 2007 (*.xlsx)");
    const QString xls = QStringLiteral(" Excel 97 - 2003 (*.xls)");
    QString chosen = xlsx;
    QString name = QFileDialog::getSaveFileName(this, QString(), QString(), xlsx + ";;" + xls, &chosen);
    if (name.isEmpty()) return false;
    // The chosen filter comes back in chosen and is compared by text with the xls label, so the
    // labels must match exactly. Any other choice gets the .xlsx extension.
    std::string FL = core::ChangeFileExt(name.toStdString(), chosen == xls ? ".xls" : ".xlsx");
    return SaveExcelFromSDFAs(FL);
}

bool TFrmExcel::SaveExcelFromSDFAs(const std::string& FL) {
    if (!sdf_) throw core::Error("No time series to save");
    xlsNotice_.TellOnce(FL, Prompt());
    return workbook::SaveSDFBurstAsWorkbook(*sdf_, FL, Progress());
}
