#pragma once
// Plugs the period-statistics command into Velmora9's command table.
class Velmora9App;

namespace monthlyana {
void Register(Velmora9App& app);
}
