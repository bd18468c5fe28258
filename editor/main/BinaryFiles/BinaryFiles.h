#pragma once
// Whole files to SDF or TSD: the kind of a source file from its first 50
// bytes, the two binary formats of older acquisition software ("AD/DC DATA
// FILE Ver.2", one burst; "DRF1 Ver.3", several bursts), and the loops of
// the main window's file commands (convert to SDF, SDF to TSD, headers of
// many files, the editor over many files).
//
// Everything goes through the time-series object: questions through
// sdf.Prompt(), progress and cancel through sdf.Progress(), output headers
// through sdf.SaveHeader (the header dialog). No converter leaves a file
// that announces bursts it lacks: a loop cut short rewrites the SDF header
// with the bursts written, and a TSD output cut short is deleted.
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace binfiles {

enum class TFormat { fmSDF, fmTSD, fmADDC, fmDRF1, fmCVS, fmOther };

// The first bytes of a file; fewer than 50 give fmOther.
TFormat ClassifyBytes(std::string_view head);
TFormat ClassifyFile(const std::string& path);

// Item and unit from "item(unit)", each cut or blank-padded to 16 and 8
// bytes (CP932 in, UTF-8 out). Without "(" or ")" the whole text is the
// item and the unit is blank.
void SplitItemUnit(std::string_view cp932, std::string& item, std::string& unit);

// Header, channel table and burst 0 of an ADDC file; the time of day is the
// file's modification time (local time). False after a message when the
// file cannot be converted.
bool ReadADDCFile(core::SDFdata& sdf, const std::string& FL);
// Header and channel table of a DRF1 file. False after a message.
bool ReadDRF1Header(core::SDFdata& sdf, const std::string& FL);

enum class TCopyEnd { Complete, Cancelled, Failed, Short };
// The DRF1 blocks as bursts of the output sdf.SaveHeader wrote. A file
// holding fewer blocks than announced gets the header rewritten with the
// bursts written (a message, no dialog); so does a cancel or a failure.
// A whole output is told, or its report put in `held` when given.
TCopyEnd ConvertDRF1Data(core::SDFdata& sdf, const std::string& FL, core::SourceReport* held = nullptr);

// The "convert to SDF" command over files in the dialog's order; gives the
// number of files written. `caption` shows the source on the header dialog
// (may be empty). A cancel ends the command. What each output holds is
// told: one file's at once, several files' in one box at the end.
int ConvertToSDF(const std::vector<std::string>& files, core::SDFdata& sdf,
                 const std::function<void(const std::string&)>& caption = {});

// One SDF file to TSD through a temporary file: a cancel or a failure
// leaves no output (an existing one untouched) and says so. The source's
// own name is refused; an existing output is overwritten only after a Yes.
bool ConvertSDFToTSD(const std::string& source, const std::string& output, core::SDFdata& sdf);

// The check ConvertSDFToTSD makes of its source before it asks anything,
// for a command to make before it asks where to save: a source that does
// not read, or is cut short, is told (the cut naming the source and that
// nothing was saved at `output`, an older file there staying); false then.
bool SdfToTsdSourceFits(const std::string& source, const std::string& output, core::SDFdata& sdf);

// The header dialog in load mode for each file; `status` gets
// "ただ今i/nのファイルの処理中" before each and "" at the end.
void ShowHeaders(const std::vector<std::string>& files, core::SDFdata& sdf,
                 const std::function<void(const std::string&)>& status);

// The editor over each file: edit(file, id from 1, count) gives its modal
// result; 2 ends the batch. Gives the number of files edited.
int EditFiles(const std::vector<std::string>& files,
              const std::function<int(const std::string& file, int id, int count)>& edit);

// Messages the tests look for.
extern const char* const kMsgUnknownKind;
extern const char* const kMsgCalibration;
extern const char* const kMsgShortFile;

} // namespace binfiles
