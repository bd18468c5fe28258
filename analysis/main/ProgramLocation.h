#pragma once
// Where the program keeps its settings files: beside the program file, or,
// when that folder is not writable (an installed program), in the user's
// configuration folder for the program, under the same names.
#include <string>

namespace velmora {

struct ProgramLocation {
    std::string ProgramDir;  // ends with '/'
    std::string ProgramName; // file name without extension ("Velmora9")

    // ProgramDir + ProgramName + ext (ext with its point: ".ini").
    std::string FileWithExt(const std::string& ext) const { return ProgramDir + ProgramName + ext; }
};

// programFile: path of the program file; userConfigDir: fallback folder
// (created when needed).
ProgramLocation ResolveProgramLocation(const std::string& programFile, const std::string& userConfigDir);

bool IsWritableDir(const std::string& dir);

} // namespace velmora
