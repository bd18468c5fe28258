#pragma once
// The order of a command among the menu items of a command table: the menu
// bar's order of its top menu, then the place of each submenu on its path,
// then its own place. Both programs' tables list their items by this key.
#include "core/Errors.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace core {

// `menus` are the table's menus in layout order (each with Path and Place);
// `path` is the command's menu path, not empty. RangeError for a path the
// layout does not have.
template <class Menu>
std::vector<int> MenuOrderKey(const std::vector<Menu>& menus, const std::vector<std::string>& path, int place,
                              const std::string& id) {
    std::vector<int> key;
    for (std::size_t n = 1; n <= path.size(); ++n) {
        const std::vector<std::string> head(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
        const auto it =
            std::find_if(menus.begin(), menus.end(), [&](const Menu& m) { return m.Path == head; });
        if (it == menus.end()) throw RangeError("No menu for command " + id);
        if (n == 1) {
            // Top menus in menu-bar order.
            int top = 0;
            for (auto m = menus.begin(); m != it; ++m)
                if (m->Path.size() == 1) ++top;
            key.push_back(top);
        } else {
            key.push_back(it->Place);
        }
    }
    key.push_back(place);
    return key;
}

// Puts `row` into `rows`, kept in the order of keyOf(row), after the rows of
// an equal key. A binary search: each insertion works out a few keys, not
// one per row already there.
template <class Row, class KeyOf> Row& InsertInMenuOrder(std::vector<Row>& rows, Row row, KeyOf keyOf) {
    const std::vector<int> key = keyOf(row);
    const auto at = std::upper_bound(rows.begin(), rows.end(), key,
                                     [&](const std::vector<int>& k, const Row& r) { return k < keyOf(r); });
    return *rows.insert(at, std::move(row));
}

} // namespace core
