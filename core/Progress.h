#pragma once
// Progress of a long loop with a cancel flag. The programs plug in the
// progress window; headless runs use NullProgress.
#include <string>

namespace core {

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    // Shows the window with a title; clears the detail line, the bar and the cancel flag.
    virtual void Reset(const std::string& caption) = 0;
    // Percent of the work done; keeps the program responsive.
    virtual void BarPosition(int percent) = 0;
    virtual bool IsCancelled() const = 0;
    virtual void SetComment(const std::string& /*text*/) {}
    virtual void Hide() = 0;
};

class NullProgress : public ProgressSink {
  public:
    void Reset(const std::string&) override { cancelled = false; }
    void BarPosition(int percent) override {
        last = percent;
        ++steps;
        if (cancelAtStep >= 0 && steps > cancelAtStep) cancelled = true;
    }
    bool IsCancelled() const override { return cancelled; }
    void Hide() override {}

    bool cancelled = false;
    int last = -1;
    int steps = 0;
    int cancelAtStep = -1; // for tests: cancel after this many steps
};

} // namespace core
