// .xlsx reader: package, workbook, relationships, shared strings, styles and
// every sheet, laid out as the sheet dialog's grid when the range is small.
#include "fuzz/FuzzInput.h"
#include "fuzz/WorkbookFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::InputPath(".xlsx");
    fuzz::WriteInput(path, data, size);
    fuzz::ReadWorkbook(path);
    return 0;
}
