// CSV export with a time column.
#include "SDFdata.h"

#include "Errors.h"

namespace core {

bool SDFdata::SaveDataInCSVWithTime(const std::string& FL) { throw FileError("CSV export is not available yet: " + FL); }

} // namespace core
