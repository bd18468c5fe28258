// Another source of the module's own folder may include its ids.
#include "editor/importers/Probe/ProbeCommandIds.h"

// crosses: an id declared outside an ids header
inline constexpr core::CommandId Hidden{"Hidden"};
