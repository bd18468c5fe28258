#pragma once
// The conversion of every listed JODC file, each into its own SDF file,
// optionally named JODC_CM + serial number and described in an index
// workbook (sheet "data": title, headings, one row per converted file). An
// existing index can be extended; files it already describes are skipped.
#include "core/Prompt.h"
#include "editor/importers/JODC/Jodc.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace jodc {

struct IndexEntry {
    std::string index, site, note;
    double latitude = 0, longitude = 0; // decimal degrees
    double level = 0;                   // m; core::MissingValue when it varies
    core::TDateTime start = 0;          // first record, in the record's zone
};

// "JODC_CM" + the serial number k + 1 in at least four digits.
std::string SerialName(int k);

// Reads an index workbook's first sheet. Raises core::FileError
// ("インデックスファイルが読み込めません。") when it cannot be read and
// core::FormatError ("インデックスファイルに必要な情報がありません。") when a
// heading is missing. An empty or non-numeric level reads as varying.
std::vector<IndexEntry> ReadIndexWorkbook(const std::string& FL);
// Writes the whole index through a temporary file beside FL.
void WriteIndexWorkbook(const std::string& FL, const std::vector<IndexEntry>& entries);

// An entry of the same position (1e-6 degrees), level (0.05 m; varying
// matches varying) and start time (30 s). Positions come back from a
// workbook rebuilt from degrees and decimal minutes, so exact equality
// would miss them.
bool IsRegisteredInIndex(const std::vector<IndexEntry>& entries, const Header& h);

struct BatchServices {
    core::Prompter* prompter = nullptr;
    // Save dialog of the index: folder and proposed name in, chosen name out
    // (none when cancelled).
    std::function<std::optional<std::string>(const std::string& dir, const std::string& name)>
        saveIndexDialog;
    // File i (from 0) of n is about to be converted; the form selects it,
    // shows the count and lets pending events run.
    std::function<void(int i, int n)> onFile;
    // A file's header has been read (the form shows the last one).
    std::function<void(const Header&)> onHeader;
    // The run had errors or warnings: the form shows its error page before
    // the failure box comes.
    std::function<void(const std::string& errors)> showErrors;
    std::function<bool()> cancelled; // "中止" pressed
    // Loads the data-type table when a file declares further items.
    std::function<bool(CodeTables&)> needDataTypes;
    // The window has already shown this refusal of this file in a box (as
    // it showed the file): the box at the end does not tell it again.
    std::function<bool(const std::string& file, const std::string& reason)> toldBefore;
};

struct BatchResult {
    bool started = false; // false when the run ended before any file
    std::string errors;   // the error page's lines
    int failures = 0;     // files not converted (duplicates included)
    int converted = 0;
    std::string indexFile; // written index, empty without one
    std::string lastError; // Err of the last file
    // The files not converted, each with its own reason (the file named
    // once, an older output of its name that stays), as the box lists them.
    std::vector<std::string> refusals;
};

// The box at the end of a run: the files not converted counted, then each
// with its reason (the first eight; the rest counted, their reasons on the
// error page). Empty without any.
std::string RefusalsText(const std::vector<std::string>& refusals);

// Converts files (full names, all in one folder) with the form's options.
// sdf.isAutoMode is autoMode for each file and restored when the run ends.
BatchResult RunBatch(const std::vector<std::string>& files, const Options& o, bool autoMode,
                     CodeTables& tables, core::SDFdata& sdf, const BatchServices& services);

} // namespace jodc
