#pragma once
// Opening a written file with the program the desktop registers for its
// type ("ファイルを見ますか" → はい, "保存ファイルを開く"): one way for
// every program, so a file no program is registered for is said so in a
// message instead of failing out of sight.
#include "core/Prompt.h"

#include <functional>
#include <string>

class QString;
class QUrl;

// The suite's own file kinds, as the shared MIME description installed with
// the programs (platform/desktop/) names them.
extern const char* const kSdfMimeType;
extern const char* const kTsdMimeType;

// Whether the desktop may be given the file at `path`, of the type
// `mimeType` it takes it for: an SDF or TSD file (by its extension) only
// when the desktop knows it as one. Without the description installed it
// takes their ASCII header for plain text and would open a text editor.
bool DesktopKnowsTheKind(const QString& path, const QString& mimeType);

// Starts the desktop's program for the file; false when none is registered
// for its type, the desktop does not know an SDF or TSD file as one, or the
// program cannot be started.
bool OpenWithDesktopApplication(const QUrl& url);

// The message shown when nothing opens `path`.
std::string NoProgramMessage(const std::string& path);

// Opens `path` through `opener` (the desktop's program when empty); when it
// does not open, says so. False then.
bool OpenFileOrSay(core::Prompter& prompter, const std::string& path,
                   const std::function<bool(const std::string&)>& opener = {});
