#pragma once
// The number of Velmora9's commands once every module has registered. Pinned
// by the menu-tree test: a module that adds a command raises it here and
// shows in menu_tree.txt where its items went; one that forgot to add its
// rows (or lost them) fails before anyone misses a menu item.
#include <cstddef>

namespace velmoratest {

inline constexpr std::size_t kVelmoraCommandCount = 61;

} // namespace velmoratest
