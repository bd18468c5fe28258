#pragma once
// The import settings file ".tfp" (ini format, CP932 with CR LF): the memo,
// where the start time is written, the sampling and burst settings, the row
// selection, the error code and, per data column, the read flag, item name,
// unit, A and B. A save keeps the keys it does not write; a load reads only
// the keys that apply and leaves the rest of the dialog as it is.
#include "core/tables/TableImport.h"

#include <string>

namespace tables {

// The keys a dialog reads and writes: all of them, or the analysis
// program's subset (no memo and no error code; skip and step as the texts
// of their boxes, read back as they stand).
enum class TfpKeys { All, NoMemoNoErrorCode };

// The name a save writes: the chosen name with the extension ".tfp".
std::string TfpName(const std::string& chosen);

// Raises core::ConversionError for a skip or step that is not an integer
// (nothing is written then) and core::FileError when the file cannot be written.
void SaveTfp(const std::string& path, const TTableDialog& d, TfpKeys keys = TfpKeys::All);

// Loads into d and the importer's read flags and entries; columns from the
// file's column count on keep their flags and texts. Skip and step are
// clamped to the ranges of their up-downs (0..1000, 1..100). A missing or
// unreadable file gives the defaults.
void LoadTfp(const std::string& path, TTableDialog& d, TTableImporter& importer, TfpKeys keys = TfpKeys::All);

} // namespace tables
