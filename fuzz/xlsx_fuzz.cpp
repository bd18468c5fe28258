// .xlsx reader: package, workbook, relationships, shared strings, styles and
// every sheet, laid out as the sheet dialog's grid when the range is small.
// Only the suite's own errors may come out of a damaged file.
#include "FuzzInput.h"

#include "CellText.h"
#include "Errors.h"
#include "Workbook.h"

static void ReadAll(const std::string& path) {
    try {
        auto book = workbook::OpenWorkbook(path);
        const int sheets = static_cast<int>(book->SheetNames().size());
        for (int i = 0; i < sheets && i < 8; ++i) {
            const workbook::SheetData s = book->ReadSheet(i);
            if (s.rowCount + s.colCount < 4096) (void)workbook::SheetToGrid(s, 0, 0, true);
            for (const auto& c : s.present)
                (void)workbook::VariantToText(c.value);
        }
    } catch (const core::Error&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::InputPath(".xlsx");
    fuzz::WriteInput(path, data, size);
    ReadAll(path);
    return 0;
}
