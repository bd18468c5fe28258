// TSD text files.
#include "SDFdata.h"

#include "Errors.h"

namespace core {

bool SDFdata::ReadTSDParameters(const std::string& FL) { throw FileError("TSD files cannot be read yet: " + FL); }
bool SDFdata::LoadTSDData(int) { throw FileError("TSD files cannot be read yet: " + SDFfile); }
bool SDFdata::LoadTSDChData(int, int16_t, std::vector<double>&) { throw FileError("TSD files cannot be read yet"); }
bool SDFdata::SaveTSDHeader(const std::string&) { return false; }
bool SDFdata::WriteTSDData(int) { throw FileError("TSD files cannot be written yet"); }

} // namespace core
