// Fuzz target: the SDF editor's channel entries built from item names of
// outside files, read back by number, carried over and dropped between lists.
#include "editor/main/EditSDF/EditSDF.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Items separated by NUL bytes; the first byte picks the dropped entries.
    std::vector<std::string> items(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            items.emplace_back();
        else
            items.back() += static_cast<char>(data[i]);
    }
    std::vector<std::string> entries;
    for (size_t i = 0; i < items.size(); ++i) {
        entries.push_back(editsdf::ChannelEntry(static_cast<int>(i), items[i]));
        (void)editsdf::EntryNumber(items[i]);
        (void)editsdf::EntryNumber(entries.back());
    }
    editsdf::TChannelLists lists;
    editsdf::CarryOver(lists, entries);
    std::vector<int> picked;
    const int mask = size > 0 ? data[0] : 0;
    for (int i = 0; i < 8; ++i)
        if (mask & (1 << i)) picked.push_back(i * 3 - 2);
    editsdf::DropEntries(lists.Selected, picked, lists.Unselected);
    editsdf::DropEntries(lists.Unselected, picked, lists.Unselected);
    editsdf::CarryOver(lists, entries);
    (void)editsdf::FindListItem(lists.Selected, items.front());
    return 0;
}
