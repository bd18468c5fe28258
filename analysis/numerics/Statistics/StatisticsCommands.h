#pragma once
// The statistics window's commands in Velmora9's command table.
class Velmora9App;

namespace statwin {

void Register(Velmora9App& app);

} // namespace statwin
