#include "editor/importers/Probe/ProbeCommandIds.h"
// refused with the main window's header named: an importer includes it
#include "editor/main/TForm1.h"

// crosses: an id made from the merging module's text plugs over its handler
void Register(Context& app) {
    app.Commands.Plug(core::CommandId{"Merge"}, [] {});
}
