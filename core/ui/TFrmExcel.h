#pragma once
// The sheet chooser: lists the sheets of a workbook, previews the chosen
// sheet's used range in a grid and lets the user confirm it; also the
// service through which importers read a named sheet into a grid and the
// file core writes tables and bursts as workbooks. The work itself is done
// by the workbook library; this form only holds the controls.
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class TSheetView;
class TStringGrid;

namespace core {
class SDFdata;
}

class TFrmExcel : public QDialog {
    Q_OBJECT
  public:
    // Services are not owned; sdf is the time series SaveExcelFromSDF writes.
    TFrmExcel(core::SDFdata* sdf, core::ProgressSink* progress, core::Prompter* prompter,
              QWidget* parent = nullptr);

    // Lists the sheets of FL and selects the first. Raises the reader's
    // error (core::FileError, core::FormatError) after hiding the progress.
    bool SetExcelFile(const std::string& FL);
    // The used range of the sheet selected in ComboBoxSheet into grid (a
    // string grid has an item per cell: a used range beyond kMaxGridCells
    // is refused with a message), or into the form's own view.
    bool ReadExcelSheet(TStringGrid& grid, uint16_t FixedCols, uint16_t FixedRows, bool isCompact);
    bool ReadExcelSheet(TSheetView& view, uint16_t FixedCols, uint16_t FixedRows, bool isCompact);
    static constexpr long long kMaxGridCells = 5'000'000;
    // Reads the sheet named Sheet (the last of equal names) into StringGrid1
    // with its first row and column as grid row and column 0; false when the
    // workbook has no such sheet.
    bool LoadExcelSheet(const std::string& FL, const std::string& Sheet);
    // Preview and modal choice; true when confirmed with OK.
    bool ShowExcelData(const std::string& FL);
    bool ShowExcelDataWithIndex(const std::string& FL);

    static std::string VariantToText(const workbook::CellValue& v);

    // Cells C1..C2 × R1..R2 of Table into the sheet Sheet of the existing
    // workbook FL, from its first row and column.
    bool SaveAsExcelSheet(TStringGrid& Table, int C1, int R1, int C2, int R2, const std::string& FL,
                          const std::string& Sheet);
    // The current burst as a new workbook chosen with a save dialog.
    bool SaveExcelFromSDF();
    // The same without the dialog: false when cancelled.
    bool SaveExcelFromSDFAs(const std::string& FL);

    std::string ExcelFile;

    QComboBox* ComboBoxSheet;
    QPushButton* ButtonReadExcelSheet;
    TSheetView* StringGrid1; // the cells present, however far apart
    QPushButton* BitBtnOK;
    QLineEdit* EditRowCount;

  private slots:
    void ButtonReadExcelSheetClick();

  private:
    // The chosen sheet as a grid (the progress window shown meanwhile).
    workbook::GridTable ReadGrid(uint16_t FixedCols, uint16_t FixedRows, bool isCompact, int& sheetRows);
    core::SDFdata* sdf_;
    core::ProgressSink* progress_;
    core::Prompter* prompter_;
    core::NullProgress noProgress_;
    core::ScriptedPrompter noPrompter_;
    workbook::XlsNotice xlsNotice_;

    core::ProgressSink& Progress() { return progress_ ? *progress_ : noProgress_; }
    core::Prompter& Prompt() { return prompter_ ? *prompter_ : noPrompter_; }
};
