#include "editor/importers/Probe/ProbeCommandIds.h"
// refused with the main window's header named: an importer includes it
#include "editor/main/TForm1.h"
