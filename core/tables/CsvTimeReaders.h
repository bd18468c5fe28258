#pragma once
// Readers of comma-separated files whose first column holds time stamps:
// the suite's own CSV file with a time column (three heading lines: items,
// units, scales), and any table whose time stamps are found in its first
// one or two columns, which then goes through the table importer's dialog.
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/tables/TableImport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tables {

// Error codes of ReadCSVWithTime.
enum : uint8_t {
    kCsvOk = 0,
    kCsvRowError = 1, // a data row could not be read (the user was asked)
    kCsvNoHeader = 2, // no three heading lines (a time-stamped row among them, or
                      // a third line that is no list of scales): not such a file
    kCsvStructure = 3 // field counts differ, unequal steps, or no data row
};

extern const char* const kMsgUnequalSteps;
extern const char* const kMsgBadResolution;
extern const char* const kMsgNoTimeCode;
extern const char* const kMsgSaved;
extern const char* const kMsgNotTimeCsv;

// Reads FL as the suite's CSV file with a time column into sdf, runs the
// header dialog on FL with ".sdf" and writes the file (SDF or TSD by the name
// chosen). True when the output was written; Err as above (0 when FL does not
// exist).
bool ReadCSVWithTime(const std::string& FL, uint8_t& Err, core::SDFdata& sdf, core::Prompter& prompter);

// Velmora9's check of the heading lines, made before anything is asked:
// line 1 begins with the field "Time", line 2 with an empty field, line 3 is
// the scales (a line beginning with a time stamp is data, not a heading).
// False after a message naming FL and the line that is missing.
bool CheckTimeCsvHeadings(const std::string& FL, core::Prompter& prompter);
// The message for heading line `line` (1 items, 2 units, 3 scales) missing.
std::string MissingHeadingMessage(int line, const std::string& FL);

// Velmora9's reader of the same files: line 1 must begin with the field
// "Time" and line 2 with an empty field (else kMsgNotTimeCsv and false); a
// third line of one field has no scales. With an empty sdfFL the table is
// only loaded into sdf (nothing written, true); otherwise the header dialog
// runs on sdfFL and the result is the write's. No saved message: `written`,
// where given, gets what the output holds as read back from the disk and
// what the source lacked (its doubtful last value), for the caller's end
// message.
// A last row without its line end whose last value may have been cut while
// written has that value stored missing (and the values it lacks), told
// before the dialog unless `doubtfulTold`; cut inside its time, the row is
// left out and told.
bool ReadTimeCsvChecked(const std::string& csvFL, const std::string& sdfFL, core::SDFdata& sdf,
                        core::Prompter& prompter, core::SourceReport* written = nullptr,
                        bool doubtfulTold = false);

// What the reading of FL (its headings checked) will tell of its last row,
// naming the file: a doubtful last value stored missing, or a row cut inside
// its time left out; empty when there is nothing to tell. So that Velmora9
// tells it before it asks anything.
std::string TimeCsvDoubtfulEndText(const std::string& FL);

// What the search for time stamps found in a table.
struct TAnyTimeLayout {
    int16_t Coldate = -1, Coltime = -1;
    int Nch = 0;
    int headerLines = 0; // lines before the first data row (SkipRow)
    double dt_days = 0;
    double bst = 0;
    int32_t NS = 0; // rows of the first burst; 0 when the file ended first
    bool burst = false;
    std::string startTime; // "yyyy/mm/dd hh:nn:ss.zzz"
    int32_t samplingValue = 0;
    uint8_t samplingUnit = 2;
    int32_t burstValue = 0;
    uint8_t burstUnit = 2;
    bool haveNames = false;
    std::vector<std::string> items, units; // from the name line
    std::vector<std::string> memo;         // the title lines above the name line
};

// Finds the first row with time stamps, the sampling interval, the burst
// length and the burst interval. False (after a message) when FL has no time
// stamps or its first intervals are not positive; false silently when FL does
// not exist. Raises core::ConversionError for stamps that cannot be read.
bool FindAnyTimeLayout(const std::string& FL, TAnyTimeLayout& out, core::Prompter& prompter);

// Prepares the importer and its dialog for the layout found.
void ApplyAnyTimeLayout(const TAnyTimeLayout& layout, TTableImporter& importer, TTableDialog& dialog);

} // namespace tables
