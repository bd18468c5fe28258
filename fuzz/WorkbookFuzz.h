#pragma once
// What the xlsx and xls targets share: open a workbook as the programs do,
// read every sheet (up to 8) and lay a small one out as the sheet dialog's
// grid. Only the suite's own errors may come out of a damaged file.
#include "core/Errors.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"

#include <string>

namespace fuzz {

inline void ReadWorkbook(const std::string& path) {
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

} // namespace fuzz
