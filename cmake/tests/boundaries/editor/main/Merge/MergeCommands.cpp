#include "editor/main/Merge/MergeCommandIds.h"
// crosses: the main window's own ids in a module
#include "editor/main/CommandIds.h"
// crosses: another module's ids
#include "editor/importers/Probe/ProbeCommandIds.h"
// refused with the main window's header named: a module in its folder includes it
#include "editor/main/TForm1.h"
