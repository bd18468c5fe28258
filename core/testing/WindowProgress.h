#pragma once
// A headless progress sink that knows whether its window would be open:
// tests check that no message is shown over it.
#include "core/Progress.h"

#include <string>

namespace testfiles {

struct WindowProgress : core::NullProgress {
    bool open = false;
    void Reset(const std::string& caption) override {
        NullProgress::Reset(caption);
        open = true;
    }
    void Hide() override { open = false; }
};

} // namespace testfiles
