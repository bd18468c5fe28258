/*
 * String and list rules behind the item assignment dialog. Entry texts carry a zero-padded channel
 * number that can be read back. Lists stay sorted as entries move between them. An axis caption is
 * derived from the units and titles of its channels.
 */
#include "analysis/main/dialogs/ItemAssignLogic.h"

#include <algorithm>
#include <cctype>

namespace chartdlg {

std::string EntryText(int i, const std::string& title) {
    // Padding with two zeros and keeping the last three characters gives i = 11 -> "0012" ->
    // "012".
    const std::string n = "00" + std::to_string(i + 1);
    return "Ch." + n.substr(n.size() - 3) + ":" + title;
}

int ChannelOfEntry(const std::string& entry) {
    // Anything shorter than "Ch." plus three digits has no channel number.
    if (entry.size() < 6) return -1;
    const std::string digits = entry.substr(3, 3);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    // "Ch.012:x" gives the digits "012", stoi gives 12, and the channel is 11.
    return std::stoi(digits) - 1;
}

std::string RenamedEntry(const std::string& entry, const std::string& title) {
    // An entry shorter than the prefix is kept whole and the title is appended to it.
    return entry.substr(0, std::min(entry.size(), kEntryPrefixLength)) + title;
}

void InsertSorted(std::vector<std::string>& list, const std::string& text) {
    // upper_bound places a duplicate after its equal entries.
    list.insert(std::upper_bound(list.begin(), list.end(), text), text);
}

void MoveEntries(std::vector<std::string>& from, std::vector<std::string>& to, std::vector<int> selected) {
    if (&from == &to) return;
    // Sorting, removing duplicates and dropping out-of-range indices lets the reverse erase loop
    // remove each entry once, from the back, so the indices still to erase stay valid.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [&](int i) { return i < 0 || i >= static_cast<int>(from.size()); }),
                   selected.end());
    for (int i : selected)
        InsertSorted(to, from[static_cast<std::size_t>(i)]);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        from.erase(from.begin() + *it);
}

AxisCaption AxisTitleRule(const std::vector<AxisEntry>& entries,
                          const std::optional<AxisEntry>& vectorFallback) {
    std::string unit, title;
    std::size_t count = 0;
    for (const AxisEntry& e : entries) {
        // The first entry fixes the title and the unit. Once the unit is cleared it stays empty,
        // because any later unit either differs from empty or is empty itself.
        if (count == 0) {
            unit = e.unit;
            title = e.title;
        } else if (e.unit != unit) {
            unit.clear();
        }
        ++count;
    }
    if (count == 0 && vectorFallback) {
        unit = vectorFallback->unit;
        title = vectorFallback->title;
        count = 1;
    }
    AxisCaption c;
    c.unit = unit;
    // Examples: units V and V give the caption "V". One channel Temp in degC gives "Temp (degC)".
    // Channels in V and A give an empty caption and an empty unit.
    if (count >= 2)
        c.caption = unit;
    else if (unit.empty())
        c.caption = title;
    else
        c.caption = title + " (" + unit + ")";
    return c;
}

} // namespace chartdlg
