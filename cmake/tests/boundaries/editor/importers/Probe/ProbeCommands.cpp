#include "editor/importers/Probe/ProbeCommandIds.h"
