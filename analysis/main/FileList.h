#pragma once
// The files of the main window without widgets: the order in which several
// chosen files are shown, and the recent-file list of the Open submenu.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace core {
class ProgressSink;
}

namespace velmora {

// Answer of the sort question: a whole number from 0 to 255, else none.
std::optional<int> ParseSortAnswer(const std::string& text);

enum TSortOrder { soStartTime = 1, soFileName = 2 };

struct TSortedFiles {
    std::vector<std::string> Files;      // display order
    std::vector<std::string> Unreadable; // headers that could not be read (at the end of Files)
};

// Start time (days) of a file's header, or none when it cannot be read.
using StartTimeReader = std::function<std::optional<double>(const std::string& path)>;

// Orders the chosen files: answer 1 by start time, 2 by path (16-bit code
// units, case-sensitive), anything else keeps the chosen order. An exchange
// sort, so files of equal start time keep the order the exchanges leave.
// Files whose header cannot be read go last in their chosen order.
// progress: "ファイルの並べ替え中", one step per sorted position.
TSortedFiles SortLoadedFiles(const std::vector<std::string>& chosen, int answer,
                             const StartTimeReader& startTimeOf, core::ProgressSink& progress);

// Puts file at the top of the recent list (newest first, at most
// MaxListedFiles). Returns false when it was already at the top (nothing
// changes); an older entry of the same path is removed first.
bool AssignRecentFile(std::vector<std::string>& list, const std::string& file);
// Caption of entry i of the Open submenu: "&i:" + file name without folder.
std::string RecentFileCaption(int i, const std::string& path);

} // namespace velmora
