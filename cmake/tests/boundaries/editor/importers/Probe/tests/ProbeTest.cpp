// Tests drive whole programs: they may include any module's ids.
#include "editor/importers/Probe/ProbeCommandIds.h"
#include "editor/main/CommandIds.h"
#include "editor/main/TForm1.h"

// Tests may make an id from a text: kept.
void Plugs(Context& app) {
    app.Commands.Plug(core::CommandId{"Merge"}, [] {});
}
