#pragma once
// The progress window shown for one piece of work and hidden whichever way
// the work ends: a return, a cancel or an error raised.
#include "core/Progress.h"

#include <string>

namespace core {

class ProgressShown {
  public:
    ProgressShown(ProgressSink& progress, const std::string& caption) : progress_(progress) {
        progress_.Reset(caption);
    }
    ~ProgressShown() { progress_.Hide(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

  private:
    ProgressSink& progress_;
};

} // namespace core
