#pragma once
// The device set-up and the acquisition loop of the acquisition program as
// a state machine without widgets. The window calls the operations from its
// buttons and calls Tick() from a timer on the GUI thread while Running();
// each Tick does one step (countdown, burst start, one poll or one write),
// so the window stays responsive between steps and no step busy-waits.
#include "acquisition/AcqClock.h"
#include "acquisition/AcqRecord.h"
#include "acquisition/AcqSettings.h"
#include "acquisition/AioDevice.h"
#include "core/Prompt.h"
#include "core/SourceReport.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace dravelin {

// What the state machine tells the window.
class TAcqView {
  public:
    virtual ~TAcqView() = default;
    // Panel 0 (state) and 1 (detail) of the status bar.
    virtual void SetStatus(int panel, const std::string& text) = 0;
    // The device or run state changed: Start, Stop and the other controls.
    virtual void StateChanged() {}
    // The device's channel count under the chosen input method (> 0).
    virtual void ChannelLimits(int /*maxChannels*/) {}
    // The input range is a current (true) or a voltage range.
    virtual void InputKind(bool /*current*/) {}
    // A burst starts: the charts are emptied.
    virtual void ClearSeries() {}
    // Samples first .. first + count - 1 of the burst are in the header's Data.
    virtual void SamplesArrived(int32_t /*first*/, int32_t /*count*/) {}
    // The last burst is complete.
    virtual void EndingSound() {}
    // An error ended the run (a file that could not be written).
    virtual void ShowError(const std::string& /*text*/) {}
    // The run ended (its last burst written, or stopped) and this is what
    // its file holds: the bursts, a padded one, the older file replaced.
    virtual void RunSaved(const core::SourceReport& /*report*/) {}
};

struct TDeviceEntry {
    std::string Name, Model;
    bool Simulated = false; // no hardware: the signal is computed
};

class TAcquisition {
  public:
    enum class TState { Idle, Waiting, BetweenBursts, Reading, WritePending };

    TAcquisition(TAioDevice& device, const TMsClock& clock, TAcqView& view);

    // Finished bursts go here (not owned; none: bursts are not written).
    void SetWriter(TBurstWriter* writer) { writer_ = writer; }
    // Wall-clock date-time of the first burst (tests fix it).
    std::function<core::TDateTime()> Now;

    // ---- device
    std::vector<TDeviceEntry> SearchDevices();
    // Opens, resets and sets up the named device with the range and method.
    bool SetUpDevice(const std::string& name, int rangeIndex, int inputMethod);
    bool SetRange(int rangeIndex);
    bool SetInputMethod(int inputMethod);
    bool ExitDevice();
    bool DeviceInitialized() const { return deviceInitialized_; }
    void MarkDeviceUninitialized();
    int MaxChannels() const { return maxChannels_; }

    // ---- acquisition; the header and plan come from CheckParameters
    TAcqHeader Header;
    TAcqPlan Plan;
    bool SetSamplingConditions();
    // Configures the device and starts the run (the first step is the wait
    // or the first burst). False when the device refuses a condition.
    bool Start();
    // Stop only sets the flag; the next Tick finishes the file (after a
    // pending write) and closes and sets up the device again.
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_; }
    // Runs the stop at once (window closing).
    void StopNow();
    void Tick();

    bool Running() const { return state_ != TState::Idle; }
    TState State() const { return state_; }
    int BurstCount() const { return burstCount_; }
    int32_t SampleCount() const { return sampleCount_; }
    double NextBurstTick() const { return nextBurstTick_; }
    double StartTick() const { return startTick_; }

    // Driver call results shown in the status bar: pattern with %d and %s.
    std::string ErrorText(const char* pattern, long code);

  private:
    void BeginSchedule();
    void ShowRemainingTime();
    void StartBurst();
    int StartConversion(); // 0 started, 2 waiting for the start condition, -1 failed
    void ReadSamples();
    void WriteCurrentBurst();
    void FinishStop(bool reopen);
    // What the run's file holds now, read back from it (`paddedFrom`: the
    // burst in progress was completed with missing samples from there; -1
    // none).
    core::SourceReport FileReport(bool stopped, int64_t paddedFrom) const;
    // Tells the ended run's file (FileReport): the box, and the status line
    // where the file could not be read back, so that no word of success
    // stands beside it.
    void TellRunSaved(bool stopped, int64_t paddedFrom);
    void EndRun();
    // A write failure ended the run: the status line tells it and the box
    // what was kept where.
    void WriteFailed(const std::exception& e);
    // Removes the empty file of a run that did not start.
    void PutInPlaceQuietly();
    void Fail(const char* pattern, long code);
    void Status(int panel, const std::string& text) { view_.SetStatus(panel, text); }

    TAioDevice& device_;
    const TMsClock& clock_;
    TAcqView& view_;
    TBurstWriter* writer_ = nullptr;

    // device
    short deviceId_ = 0;
    bool deviceInitialized_ = false;
    int maxChannels_ = 0;
    std::string deviceName_;
    int rangeIndex_ = 0;
    int inputMethod_ = 0;

    // run
    TState state_ = TState::Idle;
    bool stopRequested_ = false;
    bool lastBurst_ = false;
    int burstCount_ = 0;
    int32_t sampleCount_ = 0;
    int announced_ = 0; // bursts the run set out to record
    double waitStart_ = 0;
    double startTick_ = 0;
    double nextBurstTick_ = 0;
    std::vector<float> aiData_; // driver buffer of this run, NS × Nch
    std::string lastRemaining_;
    std::string lastError_;
};

// What the box at the end of a run says of its file: a stopped run is told
// as a recording stopped, then what its file holds.
std::string RunSavedText(const core::SourceReport& r);

// The reason of a failure for the status line: the system's reason of a
// file error, else the last line of its text.
std::string ReasonOf(const std::exception& e);

// "hh:mm:ss" of a count of milliseconds (hours not wrapped).
std::string FormatHms(double ms);

} // namespace dravelin
