#pragma once
// SDF files as workbooks of two sheets: "memo" with the comment, "data" with
// the time and each channel's physical values, every burst in order.
#include "core/SDFdata.h"
#include "core/workbook/Workbook.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tranbooks {

// Rows a sheet holds.
constexpr int64_t kMaxSheetRows = 1048576;

// The name written for the chosen one: without an extension ".xls" is added.
std::string WorkbookNameFor(const std::string& chosen);

// Writes the SDF file whose header sdf holds (ExecLoadHeader done) to path,
// burst by burst. False when cancelled (nothing written); raises core
// errors for a file that cannot be read or written, and before writing
// when the rows do not fit one sheet.
bool WriteSdfWorkbook(core::SDFdata& sdf, const std::string& source, const std::string& path,
                      bool unitsInName, core::ProgressSink& progress);

struct TBookChoices {
    // The save dialog: path holds the proposal; false ends the command.
    std::function<bool(std::string& path)> chooseSave;
    // Shows the written workbook (the answer Yes to "view it?").
    std::function<void(const std::string& path)> view;
};

// The command over the chosen SDF files: the header dialog for each (a
// decline ends the command), the save dialog (a cancel ends it), the
// question before an existing workbook is replaced ("いいえ" skips the
// file), then the workbook. A file that fails is named in a message and the next follows.
// Gives the number of workbooks written.
int ConvertSdfFilesToWorkbooks(core::SDFdata& sdf, const std::vector<std::string>& files, bool unitsInName,
                               const TBookChoices& choices, workbook::XlsNotice& notice);

extern const char* const kMsgUnitsQuestion;
extern const char* const kMsgOverwrite;
extern const char* const kMsgBookDone;

} // namespace tranbooks
