#pragma once
// Progress of a long loop with a cancel flag. The programs plug in the
// progress window; headless runs use NullProgress.
#include <cstdint>
#include <string>

namespace core {

// Lets a window redraw a value at most once per interval: a loop that
// reports every step of tens of thousands would otherwise spend its time
// drawing. Times are the caller's clock in milliseconds.
class UpdatePacer {
  public:
    explicit UpdatePacer(int64_t intervalMs) : interval_(intervalMs) {}
    // True when an update is due at nowMs (the first after Restart always),
    // which it counts as done.
    bool Due(int64_t nowMs) {
        if (started_ && nowMs - last_ < interval_) return false;
        started_ = true;
        last_ = nowMs;
        return true;
    }
    void Restart() { started_ = false; }

  private:
    int64_t interval_;
    int64_t last_ = 0;
    bool started_ = false;
};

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
