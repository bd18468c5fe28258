#pragma once
// Opening a written file with the program the desktop registers for its
// type ("ファイルを見ますか" → はい, "保存ファイルを開く"): one way for
// every program, so a file no program is registered for is said so in a
// message instead of failing out of sight.
#include "core/Prompt.h"

#include <functional>
#include <string>

class QUrl;

// Starts the desktop's program for the file; false when none is registered
// for its type or it cannot be started.
bool OpenWithDesktopApplication(const QUrl& url);

// The message shown when nothing opens `path`.
std::string NoProgramMessage(const std::string& path);

// Opens `path` through `opener` (the desktop's program when empty); when it
// does not open, says so. False then.
bool OpenFileOrSay(core::Prompter& prompter, const std::string& path,
                   const std::function<bool(const std::string&)>& opener = {});
