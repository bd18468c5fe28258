// Another source of the module's own folder may include its ids.
#include "editor/importers/Probe/ProbeCommandIds.h"
