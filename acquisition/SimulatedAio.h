#pragma once
// A stand-in analog-input device for machines without a vendor driver and
// for tests: one listed device with 32 single-ended (16 differential)
// inputs, deterministic sine signals in volts, samples produced by a clock
// or a fixed number per poll, a start condition that is met after a set
// number of status polls, and failures injectable per driver call.
#include "acquisition/AcqClock.h"
#include "acquisition/AioDevice.h"

#include <map>
#include <string>
#include <vector>

namespace dravelin {

class TSimulatedAio : public TAioDevice {
  public:
    static constexpr const char* kDeviceName = "AIO000";
    static constexpr const char* kDeviceModel = "AIO-163202FX-USB";
    static constexpr short kDeviceId = 1;

    // The signal's time starts with the device object, so that each burst
    // continues it where the clock has gone on.
    explicit TSimulatedAio(const TMsClock& clock) : clock_(clock), originMs_(clock.NowMs()) {}

    // A device that only simulates one: the window says so.
    bool Simulated() const override { return true; }

    // The signal of channel c (from 0) at `seconds` after the device was
    // made: (1 + 0.5 c) V × sin(2π (0.1 (c + 1)) Hz × t).
    static double Volts(int channel, double seconds);
    // The time of sample s of the running burst, sampled every aiDTus
    // microseconds from its start: the burst's sampling start on the clock,
    // then s steps.
    double SampleSeconds(long sample) const;
    // The clock's times at which the bursts' sampling started.
    std::vector<double> SamplingStarts;

    // 0: samples arrive with the clock (one per sampling interval);
    // n > 0: every sampling-count poll finds n more samples.
    int SamplesPerPoll = 0;
    // Status polls that still report "waiting for the start condition" after
    // a start with an external or level trigger.
    int TriggerPolls = 0;

    // Makes the call named `op` ("StartAi", "GetAiStatus", ...) return
    // `code` on its (skip + 1)-th to (skip + times)-th call from now on.
    void InjectFailure(const std::string& op, long code, int skip = 0, int times = 1);

    // Names of the driver calls in order, and the clock at each StartAi.
    std::vector<std::string> Calls;
    std::vector<double> StartTimes;
    bool IsOpen() const { return open_; }
    short Range() const { return range_; }
    short Channels() const { return nch_; }
    float SamplingClock() const { return aiDT_; }
    short StartTrigger() const { return trigger_; }

    long QueryDeviceName(int index, std::string& name, std::string& model) override;
    long Init(const std::string& name, short& id) override;
    long ResetDevice(short id) override;
    long SetAiRangeAll(short id, short range) override;
    long SetAiInputMethod(short id, short method) override;
    long GetAiMaxChannels(short id, short& count) override;
    long SetAiChannels(short id, short count) override;
    long SetAiMemoryType(short id, short type) override;
    long SetAiClockType(short id, short type) override;
    long SetAiSamplingClock(short id, float microseconds) override;
    long SetAiStartLevelEx(short id, short channel, float level, short direction) override;
    long SetAiStartTrigger(short id, short kind) override;
    long SetAiStopTrigger(short id, short kind) override;
    long SetAiStopTimes(short id, long times) override;
    long SetAiEvent(short id, long mask) override;
    long ResetAiMemory(short id) override;
    long StartAi(short id) override;
    long GetAiStatus(short id, long& status) override;
    long GetAiSamplingCount(short id, long& count) override;
    long GetAiSamplingDataEx(short id, long& count, float* data) override;
    long Exit(short id) override;
    std::string GetErrorString(long code) override;

    // Driver codes of the simulated device.
    static constexpr long kErrNotOpen = 10001;
    static constexpr long kErrNoDevice = 10002;
    static constexpr long kErrBadArgument = 10003;

  private:
    // Failure or bookkeeping common to every call: logs it and returns the
    // injected code, kErrNotOpen for a call on a closed device, else 0.
    long Enter(const char* op, short id, bool needsOpen = true);
    long Produced() const; // samples sampled so far in the running burst

    struct Failure {
        long code;
        int skip;
        int times;
    };
    const TMsClock& clock_;
    double originMs_ = 0;
    std::map<std::string, Failure> failures_;
    bool open_ = false;
    short range_ = 0;
    short method_ = 0;
    short nch_ = 1;
    float aiDT_ = 1000.f;
    short trigger_ = 0;
    long stopTimes_ = 1;
    bool running_ = false;
    bool sampling_ = false;
    int triggerPollsLeft_ = 0;
    double samplingStartMs_ = 0;
    long delivered_ = 0;
    long granted_ = 0;
};

} // namespace dravelin
