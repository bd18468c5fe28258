#pragma once
// Monotonic millisecond clock of the acquisition schedule. The program uses
// a steady timer; tests drive a manual one.
namespace dravelin {

class TMsClock {
  public:
    virtual ~TMsClock() = default;
    virtual double NowMs() const = 0;
};

class TManualClock : public TMsClock {
  public:
    double NowMs() const override { return now_; }
    void Advance(double ms) { now_ += ms; }
    void Set(double ms) { now_ = ms; }

  private:
    double now_ = 0;
};

} // namespace dravelin
