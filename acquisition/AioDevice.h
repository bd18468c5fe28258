#pragma once
// The analog-input device as the acquisition program drives it: every driver
// operation it calls, with the driver's conventions (0 is success, any other
// result an error code; samples in the unit of the input range). A binding to
// a vendor library or the simulated device plugs in here.
#include <array>
#include <cstdint>
#include <string>

namespace dravelin {

class TAioDevice {
  public:
    virtual ~TAioDevice() = default;
    // The device only simulates one (no hardware is read).
    virtual bool Simulated() const { return false; }

    // 0 while a device with that index exists.
    virtual long QueryDeviceName(int index, std::string& name, std::string& model) = 0;
    virtual long Init(const std::string& name, short& id) = 0;
    virtual long ResetDevice(short id) = 0;
    virtual long SetAiRangeAll(short id, short range) = 0;
    virtual long SetAiInputMethod(short id, short method) = 0; // 0 single-ended, 1 differential
    virtual long GetAiMaxChannels(short id, short& count) = 0;
    virtual long SetAiChannels(short id, short count) = 0;
    virtual long SetAiMemoryType(short id, short type) = 0;
    virtual long SetAiClockType(short id, short type) = 0;
    virtual long SetAiSamplingClock(short id, float microseconds) = 0;
    virtual long SetAiStartLevelEx(short id, short channel, float level, short direction) = 0;
    virtual long SetAiStartTrigger(short id, short kind) = 0;
    virtual long SetAiStopTrigger(short id, short kind) = 0;
    virtual long SetAiStopTimes(short id, long times) = 0;
    virtual long SetAiEvent(short id, long mask) = 0;
    virtual long ResetAiMemory(short id) = 0;
    virtual long StartAi(short id) = 0;
    virtual long GetAiStatus(short id, long& status) = 0;
    virtual long GetAiSamplingCount(short id, long& count) = 0;
    // Moves `count` samples (all channels each, interleaved) into data from
    // index 0; count may come back smaller.
    virtual long GetAiSamplingDataEx(short id, long& count, float* data) = 0;
    virtual long Exit(short id) = 0;
    virtual std::string GetErrorString(long code) = 0;
};

// Status bit set while the device waits for its start condition.
constexpr long kAiStatusWaitingTrigger = 2;

struct TInputRange {
    const char* name;
    short code;
};

// Entries of the input range list, in list order.
extern const std::array<TInputRange, 31> InputRangeTable;

inline bool IsCurrentRange(short code) {
    return code == 100 || code == 101;
}

} // namespace dravelin
