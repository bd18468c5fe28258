#include "Hooks.h"

// Through an alias of std::function: crosses.
void Register(Channels& c) {
    c.Redrawn = [] {};
}
