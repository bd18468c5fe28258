#pragma once
// Entry points of the GUI run their work through GuardedCall: an error
// raised inside (range, conversion, file or format error) is shown in a
// message box and the program goes on.
#include "core/Prompt.h"

#include <functional>
#include <string>

// Returns false when the work raised an error.
bool GuardedCall(core::Prompter& prompter, const std::function<void()>& work);

// As GuardedCall for work on the file `path`: the message names the file
// once, whether or not the error's own text does.
bool GuardedCallOn(core::Prompter& prompter, const std::string& path, const std::function<void()>& work);
