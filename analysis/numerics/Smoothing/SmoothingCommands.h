#pragma once
// The smoothing dialog's commands in Velmora9's command table.
class Velmora9App;

namespace smoothing {

void Register(Velmora9App& app);

} // namespace smoothing
