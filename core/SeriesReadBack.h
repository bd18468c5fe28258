#pragma once
// Reading back an SDF or TSD output by the format its writer wrote, whatever
// its name's extension (a recording's output named by the user).
#include "core/SourceReport.h"

#include <string>

namespace core {

// As ReadBackSeries(file), read as an SDF (`sdf`) or a TSD file.
SourceReport::OnDisk ReadBackSeries(const std::string& file, bool sdf);

} // namespace core
