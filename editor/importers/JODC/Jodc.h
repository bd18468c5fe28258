#pragma once
// JODC current-meter files (fixed-column text, one record a line): the header
// reader with its scan of the data records, and the conversion of one file
// into the one burst of the shared time-series object. Columns count CP932
// bytes, so a Japanese sea-area name shifts nothing.
//
// Errors reach the caller as core::Error whose text is the message the form
// shows or the batch lists.
#include "core/DateTime.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jodc {

// YYYYMMDDhhmm, seconds 0; a day beyond the month's length is its last day.
// Raises core::ConversionError.
core::TDateTime JODCStrToDateTime(std::string_view s);

struct OrgCode {
    int code = 0;
    std::string name;
};
struct DataType {
    std::string code, name, symbol;
};
struct InstrCode {
    std::string code1, code2, instrument;
};

// The code workbook's three tables (empty when it could not be read).
struct CodeTables {
    std::vector<OrgCode> organizations;
    std::vector<DataType> dataTypes;
    std::vector<InstrCode> instruments;

    // The code text itself unless the table names it; a code that is not an
    // integer while the table has records raises core::ConversionError.
    std::string OrganizationName(const std::string& code) const;
    std::string InstrumentName(const std::string& code1, const std::string& code2) const;
};

// Reads the sheets "Organization", "DataType", "Instrument" of the workbook
// (row 1 a heading). False when the workbook or the sheet cannot be read.
bool LoadOrganizationCodes(const std::string& workbook, CodeTables& t);
bool LoadDataTypeCodes(const std::string& workbook, CodeTables& t);
bool LoadInstrumentCodes(const std::string& workbook, CodeTables& t);

// Position formats of the form: 0 degrees, 1 degrees/minutes/seconds,
// 2 degrees and decimal minutes.
std::string FormatLatLong(double x, int format);

struct OtherItem {
    std::string code, name, symbol, unit;
    int columns = 0;  // value columns
    int decimals = 0; // value in units of 10^-decimals
};

// What the header reader puts into the form: the texts of its edits and the
// numbers the conversion needs.
struct Header {
    std::string refNo, organization, area, instrumentSystem;
    double latitude = 0, longitude = 0; // decimal degrees, unsigned
    std::string latSign, longSign;
    core::TDateTime startTime = 0, lastTime = 0; // first and last record (record zone)
    std::string timeZone = "00:00";
    double dtTimeZone = 0; // days, positive east of Greenwich

    int intervalKind = 0; // 0 s, 1 min, 2 uneven
    int interval = 0;
    double dt = 0; // days
    std::string sampInterval;

    std::string depth, mooring, instrument, dataKind, directionKind, magneticND;
    std::string angleUnit, velUnit;
    int angleDataLen = 0, velDataLen = 0, noDecimals = 0;
    int nOthers = 0;
    std::vector<OtherItem> others; // in header order

    std::vector<std::string> comments;
    std::string levelBase;
    double level0 = 0;
    bool levelVaries = false;
    std::string instrumentLevel; // "0.0" text or "variable"
    // Offset of the level channel, chosen once for the file: 3200 m when a
    // level beyond 3200 m occurs (0.1 m steps reach only 3276.7 m).
    float levelOffset = 0;
    int NL = 0; // data records

    // Place of an item code in the header's list, -1 when not declared.
    int OtherItemIndex(std::string_view code) const;
};

struct Options {
    int positionFormat = 0; // FormatLatLong's format
    bool eastNorth = true;  // "東流、北流"; else speed and direction
    bool japanTime = true;  // "日本標準時"; else UTC
    bool qcFlags = false;
};

// Reads the two header records, the comments and scans the data records.
// Further items need the data-type table: `needDataTypes` is called once to
// load it when it is empty (false: it cannot be had).
Header LoadJODCHeader(const std::string& FL, CodeTables& tables, int positionFormat,
                      const std::function<bool(CodeTables&)>& needDataTypes = {});
Header ReadHeaderText(std::string bytes, CodeTables& tables, int positionFormat,
                      const std::function<bool(CodeTables&)>& needDataTypes = {});

// Fills the header fields, channel table and burst 0 of sdf from the data
// records. Returns warnings (empty when there are none); a failure raises
// core::Error with the message the batch lists, and no file is written.
// A DE record without its line end and shorter than the record above has
// the values it ends inside stored missing; `doubtful`, where given, gets
// its last value and line (CutValue, CutLine, CutValueAlone).
std::string ConvertJODCdata(const std::string& FL, const Header& h, const Options& o, core::SDFdata& sdf,
                            core::SourceReport* doubtful = nullptr);
std::string ConvertText(std::string bytes, const std::string& FL, const Header& h, const Options& o,
                        core::SDFdata& sdf, core::SourceReport* doubtful = nullptr);

} // namespace jodc
