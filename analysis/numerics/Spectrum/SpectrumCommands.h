#pragma once
// The spectrum and correlation commands in Velmora9's command table.
class Velmora9App;

namespace spectrum {

void Register(Velmora9App& app);

} // namespace spectrum
