#pragma once
// Where dropped files and the command line go. The routes are the entry
// points of the editor's modules; a route that is empty (its module is not
// part of this build) is answered with a message naming the file.
#include "core/Prompt.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillon {

// Instrument families of JFE Advantech raw files.
enum class TJFEModel { Unknown, CEM, CWH, AEM, AWH, MDS, DEFI };

struct TDropRoutes {
    // SDF editor on one file; gives the dialog's modal result (1 = OK).
    std::function<int(const std::string&)> EditFile;
    // Wave Hunter header reader; ignores names it does not know.
    std::function<void(const std::string&)> WaveHunterLoadHeader;
    std::function<TJFEModel(const std::string&)> IdentifyJFEInstrument;
    // Header reader per identified family.
    std::map<TJFEModel, std::function<void(const std::string&)>> JFELoadHeader;
};

// Routes each file, in the order given, by its upper-cased extension:
// ".SDF" to the SDF editor, ".RAW" to the JFE identification and then the
// family's header reader, anything else to the Wave Hunter reader. An error
// raised for one file is shown and the next file is taken.
void RouteDroppedFiles(const std::vector<std::string>& files, const TDropRoutes& routes,
                       core::Prompter& prompter);

// The arguments joined with one blank: a path with blanks arrives split.
std::string JoinCommandLine(const std::vector<std::string>& args);

// With at least one argument and an ".SDF" path, runs the SDF editor on it
// and, when the editor returns OK, makes the path's folder the open
// dialog's initial folder. Other paths are ignored. True when the editor ran.
bool RunCommandLine(const std::vector<std::string>& args, const TDropRoutes& routes, core::Prompter& prompter,
                    std::string& openInitialDir);

// The message for a route whose module is missing from this build.
std::string NotBuiltMessage(const std::string& what, const std::string& file);

} // namespace quillon
