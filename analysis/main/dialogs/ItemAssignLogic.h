#pragma once
// Rules of the item assignment dialog, free of widgets: list entry texts,
// moving entries between the left, right and hidden lists, and the caption
// that a vertical axis gets from the channels on it.
#include <optional>
#include <string>
#include <vector>

namespace chartdlg {

// "Ch." + three-digit channel number (i + 1) + ":" + title: channel 6
// titled Temp is "Ch.007:Temp". The first 7 characters are the fixed prefix.
std::string EntryText(int i, const std::string& title);
constexpr std::size_t kEntryPrefixLength = 7;
// 0-based channel of an entry (the number in characters 4 to 6, minus 1);
// -1 when the entry has no number there.
int ChannelOfEntry(const std::string& entry);
// The entry with its title replaced.
std::string RenamedEntry(const std::string& entry, const std::string& title);

// Inserts text into a list kept sorted by text.
void InsertSorted(std::vector<std::string>& list, const std::string& text);

// Drop of the selected entries (indices into `from`) on another list: each
// is added to `to` (sorted in), then removed from `from`, last index first.
// Dropping on the list the entries came from changes nothing.
void MoveEntries(std::vector<std::string>& from, std::vector<std::string>& to, std::vector<int> selected);

// One channel on an axis: its unit and its series title.
struct AxisEntry {
    std::string unit;
    std::string title;
};

struct AxisCaption {
    std::string caption;
    std::string unit; // the axis's unit; empty when the channels differ
};

// Caption of an axis from its channels in list order: two or more channels
// give their common unit (empty when the units differ); one gives its title,
// followed by " (unit)" when it has a unit; none gives the fallback (the
// vectors drawn on that axis) or an empty caption.
AxisCaption AxisTitleRule(const std::vector<AxisEntry>& entries,
                          const std::optional<AxisEntry>& vectorFallback);

} // namespace chartdlg
