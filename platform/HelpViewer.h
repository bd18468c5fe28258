#pragma once
// Help by topic keyword. The programs carry no compiled help file; help
// pages are looked for in a local HTML folder beside the program
// ("<program>_help/", "<keyword>.html" or "index.html"). Without one the
// user is told so in a message box.
#include "Prompt.h"

#include <string>

// helpDir: folder of the HTML pages (ending in '/'); keyword empty for the
// contents. Returns the page to open, or an empty string when none exists.
std::string FindHelpPage(const std::string& helpDir, const std::string& keyword);

// Opens the page in the desktop's browser; false (after a message) when
// there is no help page.
bool ShowHelp(core::Prompter& prompter, const std::string& helpDir, const std::string& keyword);
