/*
 * Simulates an analog-input driver. Every call first passes through Enter, which logs the call,
 * returns any injected failure code and checks that the device was opened under kDeviceId. Init
 * opens the device and StartAi begins a burst. Sampling starts at once, or with a non-zero start
 * trigger only after TriggerPolls status polls. GetAiSamplingCount and GetAiSamplingDataEx then
 * report and hand out samples, either by elapsed clock time or as SamplesPerPoll more on each
 * count poll, capped at stopTimes_. Data are sine values computed for each sample's time.
 */
#include "acquisition/SimulatedAio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dravelin {

// For example, channel 1 at 1.25 s has amplitude 1.5 and frequency 0.2 Hz, so sin(2π·0.2·1.25) =
// sin(π/2) gives 1.5 V.
double TSimulatedAio::Volts(int channel, double seconds) {
    const double amplitude = 1.0 + 0.5 * channel;
    const double hz = 0.1 * (channel + 1);
    return amplitude * std::sin(2.0 * std::numbers::pi * hz * seconds);
}

double TSimulatedAio::SampleSeconds(long sample) const {
    // Takes the sampling start in seconds from the device origin and adds sample × aiDT_
    // microseconds. With a start 2000 ms after the origin, aiDT_ 1000 µs and sample 500, this
    // gives 2.0 + 0.5 = 2.5 s.
    return (samplingStartMs_ - originMs_) * 1e-3 + static_cast<double>(sample) * aiDT_ * 1e-6;
}

void TSimulatedAio::InjectFailure(const std::string& op, long code, int skip, int times) {
    // A second injection for the same op replaces the first one together with its counters.
    failures_[op] = {code, skip, times};
}

long TSimulatedAio::Enter(const char* op, short id, bool needsOpen) {
    Calls.emplace_back(op);
    auto it = failures_.find(op);
    if (it != failures_.end()) {
        Failure& f = it->second;
        // Skipped calls run normally and only count down. After that, each of the `times` calls
        // returns the code. The last one erases the entry, so later calls succeed again.
        if (f.skip > 0) {
            --f.skip;
        } else if (f.times > 0) {
            if (--f.times == 0) {
                long code = f.code;
                failures_.erase(it);
                return code;
            }
            return f.code;
        }
    }
    // The open check comes after injection, so an injected code is returned even on a closed
    // device. Only QueryDeviceName and Init skip the check.
    if (needsOpen && (!open_ || id != kDeviceId)) return kErrNotOpen;
    return 0;
}

long TSimulatedAio::QueryDeviceName(int index, std::string& name, std::string& model) {
    if (long r = Enter("QueryDeviceName", 0, false)) return r;
    // Only index 0 is listed.
    if (index != 0) return kErrNoDevice;
    name = kDeviceName;
    model = kDeviceModel;
    return 0;
}

long TSimulatedAio::Init(const std::string& name, short& id) {
    if (long r = Enter("Init", 0, false)) return r;
    if (name != kDeviceName) return kErrNoDevice;
    open_ = true;
    running_ = sampling_ = false;
    id = kDeviceId;
    return 0;
}

long TSimulatedAio::ResetDevice(short id) {
    if (long r = Enter("ResetDevice", id)) return r;
    running_ = sampling_ = false;
    return 0;
}

long TSimulatedAio::SetAiRangeAll(short id, short range) {
    if (long r = Enter("SetAiRangeAll", id)) return r;
    // The range must be one of the codes listed in InputRangeTable.
    if (std::none_of(InputRangeTable.begin(), InputRangeTable.end(),
                     [&](const TInputRange& e) { return e.code == range; }))
        return kErrBadArgument;
    range_ = range;
    return 0;
}

long TSimulatedAio::SetAiInputMethod(short id, short method) {
    if (long r = Enter("SetAiInputMethod", id)) return r;
    if (method != 0 && method != 1) return kErrBadArgument;
    method_ = method;
    return 0;
}

long TSimulatedAio::GetAiMaxChannels(short id, short& count) {
    if (long r = Enter("GetAiMaxChannels", id)) return r;
    // Method 1 halves the count from 32 to 16.
    count = method_ == 0 ? 32 : 16;
    return 0;
}

long TSimulatedAio::SetAiChannels(short id, short count) {
    if (long r = Enter("SetAiChannels", id)) return r;
    // The limit follows the current input method, so the method must be set before the channel
    // count.
    if (count < 1 || count > (method_ == 0 ? 32 : 16)) return kErrBadArgument;
    nch_ = count;
    return 0;
}

long TSimulatedAio::SetAiMemoryType(short id, short) {
    return Enter("SetAiMemoryType", id);
}
long TSimulatedAio::SetAiClockType(short id, short) {
    return Enter("SetAiClockType", id);
}

long TSimulatedAio::SetAiSamplingClock(short id, float microseconds) {
    if (long r = Enter("SetAiSamplingClock", id)) return r;
    // The negated comparison also rejects NaN and zero.
    if (!(microseconds > 0)) return kErrBadArgument;
    aiDT_ = microseconds;
    return 0;
}

long TSimulatedAio::SetAiStartLevelEx(short id, short channel, float, short) {
    if (long r = Enter("SetAiStartLevelEx", id)) return r;
    // The channel is checked against nch_, so SetAiChannels must come first.
    return channel < 0 || channel >= nch_ ? kErrBadArgument : 0;
}

long TSimulatedAio::SetAiStartTrigger(short id, short kind) {
    if (long r = Enter("SetAiStartTrigger", id)) return r;
    trigger_ = kind;
    return 0;
}

long TSimulatedAio::SetAiStopTrigger(short id, short) {
    return Enter("SetAiStopTrigger", id);
}

long TSimulatedAio::SetAiStopTimes(short id, long times) {
    if (long r = Enter("SetAiStopTimes", id)) return r;
    if (times < 1) return kErrBadArgument;
    stopTimes_ = times;
    return 0;
}

long TSimulatedAio::SetAiEvent(short id, long) {
    return Enter("SetAiEvent", id);
}

long TSimulatedAio::ResetAiMemory(short id) {
    if (long r = Enter("ResetAiMemory", id)) return r;
    delivered_ = granted_ = 0;
    return 0;
}

long TSimulatedAio::StartAi(short id) {
    if (long r = Enter("StartAi", id)) return r;
    StartTimes.push_back(clock_.NowMs());
    running_ = true;
    delivered_ = granted_ = 0;
    // Kind 0 samples at once. Any other kind waits through TriggerPolls status polls.
    triggerPollsLeft_ = trigger_ == 0 ? 0 : TriggerPolls;
    sampling_ = triggerPollsLeft_ == 0;
    // The start time is set here even while waiting, and GetAiStatus sets it again when sampling
    // really begins.
    samplingStartMs_ = clock_.NowMs();
    if (sampling_) SamplingStarts.push_back(samplingStartMs_);
    return 0;
}

long TSimulatedAio::GetAiStatus(short id, long& status) {
    if (long r = Enter("GetAiStatus", id)) return r;
    status = 0;
    // Each poll while waiting reports waiting and counts down. The first poll that finds the count
    // at 0 starts sampling and reports status 0. With TriggerPolls 2, polls 1 and 2 report waiting
    // and poll 3 starts sampling.
    if (running_ && !sampling_) {
        if (triggerPollsLeft_ > 0) {
            --triggerPollsLeft_;
            status = kAiStatusWaitingTrigger;
        } else {
            sampling_ = true;
            samplingStartMs_ = clock_.NowMs();
            SamplingStarts.push_back(samplingStartMs_);
        }
    }
    return 0;
}

long TSimulatedAio::Produced() const {
    if (!running_ || !sampling_) return 0;
    const double elapsedUs = (clock_.NowMs() - samplingStartMs_) * 1000.0;
    // For example, 25 ms elapsed at aiDT_ 1000 µs gives 25000 / 1000 = 25 samples. The result
    // never exceeds stopTimes_.
    const double n = std::floor(elapsedUs / static_cast<double>(aiDT_));
    return static_cast<long>(std::min(n, static_cast<double>(stopTimes_)));
}

long TSimulatedAio::GetAiSamplingCount(short id, long& count) {
    if (long r = Enter("GetAiSamplingCount", id)) return r;
    if (!running_ || !sampling_) {
        count = 0;
    } else if (SamplesPerPoll > 0) {
        // granted_ grows on every count poll, whether or not anything is read. With SamplesPerPoll
        // 100 and stopTimes_ 250 it goes 100, 200, 250.
        granted_ = std::min<long>(stopTimes_, granted_ + SamplesPerPoll);
        count = granted_ - delivered_;
    } else {
        count = Produced() - delivered_;
    }
    return 0;
}

long TSimulatedAio::GetAiSamplingDataEx(short id, long& count, float* data) {
    if (long r = Enter("GetAiSamplingDataEx", id)) return r;
    // A request larger than what is available is cut down, and a negative one becomes 0. data must
    // hold count × nch_ floats, interleaved sample by sample.
    const long available = (SamplesPerPoll > 0 ? granted_ : Produced()) - delivered_;
    count = std::clamp(count, 0L, available);
    for (long i = 0; i < count; ++i)
        for (int c = 0; c < nch_; ++c)
            data[i * nch_ + c] = static_cast<float>(Volts(c, SampleSeconds(delivered_ + i)));
    delivered_ += count;
    // Once all stopTimes_ samples have been delivered the burst ends, and later count polls report
    // 0.
    if (delivered_ >= stopTimes_) running_ = false;
    return 0;
}

long TSimulatedAio::Exit(short id) {
    if (long r = Enter("Exit", id)) return r;
    open_ = running_ = sampling_ = false;
    return 0;
}

std::string TSimulatedAio::GetErrorString(long code) {
    switch (code) {
    case kErrNotOpen:
        return "Device is not open";
    case kErrNoDevice:
        return "No such device";
    case kErrBadArgument:
        return "Invalid argument";
    // Any other code, including injected ones, gets this text.
    default:
        return "Simulated failure";
    }
}

} // namespace dravelin
