#pragma once
// The question asked before an existing file is replaced.
#include "core/Errors.h"

#include <string>

namespace core {

// The command's own wording, then the file it would replace (NamingFile),
// so that every such question names its file the same way.
inline std::string OverwriteQuestion(const std::string& text, const std::string& file) {
    return NamingFile(text, file);
}

} // namespace core
