#pragma once
// Rules of the tool commands that start the analysis program and open the
// recorded file. Plain C++ so they are tested without the window.
#include <string>

namespace dravelin {

// The program started by the analysis command: the one the user chose, else
// "Velmora9" in the program folder `cdr` (with its trailing separator).
std::string AnalysisProgram(const std::string& applicationSoft, const std::string& cdr);

// Working folder of that program: the data folder, else the program folder
// without its trailing separator.
std::string AnalysisWorkingFolder(const std::string& dataPath, const std::string& cdr);

// Whether the output file may be handed to the desktop's opener. The name
// comes from parameter files, and the desktop's default action may run a
// program, a script or a launcher file: only existing regular files with a
// data extension (".sdf", ".tsd", ".xlsx", ".xls", any case) are opened,
// and only when they read back as what they claim to be (a series with a
// whole burst by the format its bytes hold, a workbook with its sheets):
// an emptied or unreadable file is not offered. `unread` gets the reason of
// an Unreadable file.
enum class RecordedFileCheck { Ok, NotADataFile, Missing, Unreadable };
RecordedFileCheck CheckRecordedFile(const std::string& path, std::string* unread = nullptr);

// The message shown instead of opening `path` (empty for Ok); `unread` the
// reason of an Unreadable file.
std::string RecordedFileMessage(RecordedFileCheck check, const std::string& path,
                                const std::string& unread = {});

// An SDF or TSD file by its extension (any case): the analysis program
// opens it when the desktop cannot.
bool IsSeriesFile(const std::string& path);

// What is added to the desktop's "no program" message when the analysis
// program `program` does not open a series either: it was not found, or it
// did not start.
std::string NoAnalysisProgramText(const std::string& program, bool programFound);

} // namespace dravelin
