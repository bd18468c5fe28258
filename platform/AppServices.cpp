/*
 * Completes an AppServices: folders get a trailing '/', and an empty settings folder or program
 * name takes the program's own.
 */
#include "platform/AppServices.h"

namespace {

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

} // namespace

AppServices WithDefaults(AppServices s, const std::string& programName) {
    s.ProgramDir = WithSlash(s.ProgramDir);
    // ProgramDir is finished first, so a defaulted SettingsDir already ends in '/'.
    s.SettingsDir = s.SettingsDir.empty() ? s.ProgramDir : WithSlash(s.SettingsDir);
    if (s.ProgramName.empty()) s.ProgramName = programName;
    return s;
}
