/*
 * Runs one acquisition from device setup, through bursts, to the written file, as a state machine
 * that Tick steps through Idle, Waiting, BetweenBursts, Reading and WritePending. SetUpDevice must
 * succeed before Start. Start also needs a Header and Plan filled by CheckParameters, since it
 * refuses a burst buffer of the wrong size. Start opens the writer's run, programs the device, and
 * then either waits or starts the first burst. Tick polls the clock and the device, copies samples
 * into Header.Data, hands each complete burst to the TBurstWriter, and ends the run. StopNow and
 * FinishStop complete the file and close the device, while status lines, lastError_ and the view
 * callbacks report progress.
 */
#include "acquisition/Acquisition.h"

#include "core/FileReplace.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

namespace dravelin {
namespace {

core::TDateTime LocalNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r fills tm. tm_sec may be 60 on a leap second and is capped at 59 before encoding.
    localtime_r(&t, &tm);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return core::EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                std::min(tm.tm_sec, 59), ms);
}

// A sample in the range's unit to the stored 16-bit integer (thousandths:
// millivolts on the voltage ranges). Values beyond 16 bits are clipped so
// that they never wrap or turn into the missing-sample code.
int16_t ToRaw(float value) {
    // A non-finite sample is stored as the missing-sample code.
    if (!std::isfinite(value)) return core::ErrCode;
    // For example, 1.5 becomes 1500. A value of 40 clamps to 32767, and -40 clamps to -32767.
    long double x = static_cast<long double>(value) * 1000;
    x = std::clamp(x, -32767.0L, 32767.0L);
    return static_cast<int16_t>(core::RoundToInteger(x));
}

} // namespace

// The result is floored to whole seconds, and negative times show as zero. For example, 3725400 ms
// gives "01:02:05". Hours are not wrapped at 24.
std::string FormatHms(double ms) {
    long long s = ms > 0 ? static_cast<long long>(std::floor(ms / 1000.0)) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

TAcquisition::TAcquisition(TAioDevice& device, const TMsClock& clock, TAcqView& view)
    : Now(LocalNow), device_(device), clock_(clock), view_(view) {}

// In the pattern, "%d" becomes the numeric code and "%s" becomes the driver's text for it. Every
// other character, including a lone '%', is copied as is.
std::string TAcquisition::ErrorText(const char* pattern, long code) {
    std::string text = device_.GetErrorString(code);
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(code);
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            out += text;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// lastError_ keeps the text so that callers which reset the status lines can show it again.
void TAcquisition::Fail(const char* pattern, long code) {
    lastError_ = ErrorText(pattern, code);
    Status(1, lastError_);
}

// ---------------------------------------------------------------- device

std::vector<TDeviceEntry> TAcquisition::SearchDevices() {
    std::vector<TDeviceEntry> found;
    // A bound keeps a driver that never reports the end from looping forever.
    for (int i = 0; i < 256; ++i) {
        TDeviceEntry e;
        // The search stops at the first index the driver answers with a nonzero result.
        if (device_.QueryDeviceName(i, e.Name, e.Model) != 0) break;
        e.Simulated = device_.Simulated();
        found.push_back(e);
    }
    return found;
}

void TAcquisition::MarkDeviceUninitialized() {
    Status(0, "デバイス未初期化");
    deviceInitialized_ = false;
    view_.StateChanged();
}

// The order is Init, ResetDevice, range, then input method. Any failure leaves deviceInitialized_
// false, which keeps Start refused.
bool TAcquisition::SetUpDevice(const std::string& name, int rangeIndex, int inputMethod) {
    Status(0, "初期化");
    deviceName_ = name;
    deviceInitialized_ = false;
    short id = 0;
    if (device_.Init(name, id) != 0) {
        Status(1, "デバイス未設定");
        view_.StateChanged();
        return false;
    }
    deviceId_ = id;
    if (long r = device_.ResetDevice(deviceId_)) {
        Fail("リセットエラー %d : %s", r);
        view_.StateChanged();
        return false;
    }
    // A range or method the device refuses leaves the device unusable: its
    // error text stays and Start stays off.
    if (!SetRange(rangeIndex) || !SetInputMethod(inputMethod)) {
        view_.StateChanged();
        return false;
    }
    deviceInitialized_ = true;
    Status(0, "初期化");
    Status(1, "正常終了");
    view_.StateChanged();
    return true;
}

bool TAcquisition::SetRange(int rangeIndex) {
    rangeIndex_ = rangeIndex;
    // An index outside InputRangeTable sends code 0 and reports the table's first entry's name.
    const bool known = rangeIndex >= 0 && rangeIndex < static_cast<int>(InputRangeTable.size());
    const short code = known ? InputRangeTable[rangeIndex].code : 0;
    Status(0, "入力レンジ設定");
    if (long r = device_.SetAiRangeAll(deviceId_, code)) {
        Fail("入力レンジ設定エラー %d : %s", r);
        return false;
    }
    view_.InputKind(IsCurrentRange(code));
    Status(1, std::string(known ? InputRangeTable[rangeIndex].name : InputRangeTable[0].name) + "に設定");
    return true;
}

bool TAcquisition::SetInputMethod(int inputMethod) {
    inputMethod_ = inputMethod;
    Status(0, "入力様式設定");
    if (long r = device_.SetAiInputMethod(deviceId_, static_cast<short>(inputMethod))) {
        Fail("エラー %d : %s", r);
        return false;
    }
    Status(1, inputMethod == 0 ? "シングルエンド設定完了" : "差動入力設定完了");
    short count = 0;
    if (long r = device_.GetAiMaxChannels(deviceId_, count)) {
        Fail("最大チャンネル数取得エラー %d : %s", r);
        return false;
    }
    // A device with no analog inputs is refused without Fail, so lastError_ keeps its earlier
    // text.
    if (count <= 0) {
        Status(1, "アナログ入力の機能を持っていません。");
        return false;
    }
    maxChannels_ = count;
    view_.ChannelLimits(count);
    return true;
}

bool TAcquisition::ExitDevice() {
    Status(0, "終了処理");
    // The device counts as uninitialized even when Exit fails.
    deviceInitialized_ = false;
    if (long r = device_.Exit(deviceId_)) {
        Fail("デバイス終了処理エラー %d : %s", r);
        return false;
    }
    Status(1, "正常終了");
    return true;
}

// ---------------------------------------------------------------- run

bool TAcquisition::SetSamplingConditions() {
    Status(0, "計測条件設定");
    Status(1, "");
    const short id = deviceId_;
    long r = 0;
    // Each comma expression records the error and returns false. The first failing driver call
    // stops the setup, so later settings are not applied.
    if ((r = device_.SetAiChannels(id, Header.Nch))) return Fail("チャンネル数設定エラー %d : %s", r), false;
    if ((r = device_.SetAiMemoryType(id, 0))) return Fail("メモリ形式設定エラー %d : %s", r), false;
    if ((r = device_.SetAiClockType(id, 0))) return Fail("クロック種類設定エラー %d : %s", r), false;
    if ((r = device_.SetAiSamplingClock(id, Plan.AiDT))) return Fail("変換速度設定エラー %d : %s", r), false;
    // The level condition is programmed only for the level start (3), and before the start trigger
    // that uses it.
    if (Plan.TriggerKind == 3 &&
        (r = device_.SetAiStartLevelEx(id, Plan.TriggerChannel, Plan.TriggerLevel, Plan.TriggerDirection)))
        return Fail("レベル比較開始設定エラー %d : %s", r), false;
    if ((r = device_.SetAiStartTrigger(id, Plan.TriggerKind)))
        return Fail("開始条件設定エラー %d : %s", r), false;
    if ((r = device_.SetAiStopTrigger(id, 0))) return Fail("停止条件設定エラー %d : %s", r), false;
    if ((r = device_.SetAiStopTimes(id, Header.NS)))
        return Fail("サンプリング回数設定エラー %d : %s", r), false;
    if ((r = device_.SetAiEvent(id, 32))) return Fail("イベント要因設定エラー %d : %s", r), false;
    Status(0, "正常終了");
    return true;
}

bool TAcquisition::Start() {
    if (Running() || !deviceInitialized_) return false;
    // A header whose buffer does not match NS × Nch has not been through CheckParameters, and the
    // run is refused.
    if (Header.Data.size() != static_cast<std::size_t>(Header.NS) * static_cast<std::size_t>(Header.Nch))
        return false;
    // The run's file is opened before the device is set: a folder or file
    // that cannot be written refuses the start before anything is recorded.
    if (writer_) {
        try {
            writer_->NewRun(Header);
        } catch (const std::exception& e) {
            Status(0, "計測を開始できません");
            Status(1, ReasonOf(e));
            view_.ShowError(std::string(e.what()) + "\n計測を開始しませんでした。");
            return false;
        }
    }
    // The writer's run is already open here, so it is closed quietly before returning when the
    // device cannot be programmed.
    if (!SetSamplingConditions()) {
        if (writer_) PutInPlaceQuietly();
        return false;
    }
    aiData_.assign(Header.Data.size(), 0.f);
    // Counters belong to this run from here on, so that a Stop during the
    // wait never touches the previous run's file.
    stopRequested_ = false;
    lastBurst_ = false;
    burstCount_ = 0;
    sampleCount_ = 0;
    announced_ = Header.Iteration;
    lastRemaining_.clear();
    if (Plan.WaitTimeMs > 0) {
        state_ = TState::Waiting;
        waitStart_ = clock_.NowMs();
        Status(0, "計測待ち");
        view_.StateChanged();
    } else {
        // Without a wait, the schedule's start tick is taken now and the first burst starts
        // immediately.
        BeginSchedule();
        view_.StateChanged();
        StartBurst();
    }
    return true;
}

void TAcquisition::BeginSchedule() {
    // Every later burst is due at startTick_ plus whole intervals, so delays never accumulate.
    startTick_ = clock_.NowMs();
    Header.StartTime = Now();
    nextBurstTick_ = startTick_;
    state_ = TState::BetweenBursts;
}

void TAcquisition::Tick() {
    if (state_ == TState::Idle) return;
    try {
        switch (state_) {
        case TState::Idle:
            break;
        case TState::Waiting: {
            if (stopRequested_) {
                FinishStop(true);
                break;
            }
            // The status shows the remaining wait, for example "開始まであと00:00:05".
            const double elapsed = clock_.NowMs() - waitStart_;
            if (elapsed < Plan.WaitTimeMs) {
                Status(1, "開始まであと" + FormatHms(Plan.WaitTimeMs - elapsed));
                break;
            }
            BeginSchedule();
            StartBurst();
            break;
        }
        case TState::BetweenBursts:
            if (stopRequested_)
                FinishStop(true);
            else if (clock_.NowMs() < nextBurstTick_)
                ShowRemainingTime();
            else
                StartBurst();
            break;
        case TState::Reading:
            if (stopRequested_)
                FinishStop(true);
            else
                ReadSamples();
            break;
        // The write happens on the Tick after the burst completed, so the status text set in
        // ReadSamples is shown during it.
        case TState::WritePending:
            WriteCurrentBurst();
            if (lastBurst_) {
                if (writer_) writer_->PutInPlace();
                Status(0, "保存しました");
                EndRun();
                if (writer_) TellRunSaved(false, -1);
            } else {
                state_ = TState::BetweenBursts;
                Status(0, std::to_string(burstCount_ + 1) + "回目の計測待ち");
                // A Stop requested while the burst was being written is acted on now, once the
                // burst is on file.
                if (stopRequested_) FinishStop(true);
            }
            break;
        }
    } catch (const std::exception& e) {
        // A burst that cannot be written ends the run; the device stays set up.
        WriteFailed(e);
    }
}

// The device is left set up. The shown error gets the writer's note about what was kept, when
// there is one.
void TAcquisition::WriteFailed(const std::exception& e) {
    EndRun();
    Status(0, "保存できませんでした");
    Status(1, ReasonOf(e));
    std::string text = e.what();
    const std::string kept = writer_ ? writer_->KeptText(text) : std::string();
    if (!kept.empty()) text += "\n" + kept;
    view_.ShowError(text);
}

void TAcquisition::PutInPlaceQuietly() {
    try {
        writer_->PutInPlace();
    } catch (const std::exception&) {
        // Nothing was recorded: nothing to tell of a file.
    }
}

// A stopped run's report is prefixed with the cancellation line. Otherwise it is the output text
// alone.
std::string RunSavedText(const core::SourceReport& r) {
    // A recording stopped by the user is told as a recording, not as a
    // conversion; its source is the device, never cut.
    return (r.Cancelled ? "計測を中止しました。\n" : "") + core::SourceOutputText(r);
}

std::string ReasonOf(const std::exception& e) {
    // A file error with a system code is told by the system's text. Otherwise the last line of
    // what() is used, so "a\nb" gives "b".
    if (const auto* f = dynamic_cast<const core::FileError*>(&e); f && f->Code() != 0)
        return core::SystemErrorText(f->Code());
    const std::string what = e.what();
    const auto lastLine = what.rfind('\n');
    return lastLine == std::string::npos ? what : what.substr(lastLine + 1);
}

void TAcquisition::ShowRemainingTime() {
    std::string text = "残り時間：" + FormatHms(nextBurstTick_ - clock_.NowMs());
    // The status is rewritten only when the shown second changes.
    if (text != lastRemaining_) {
        lastRemaining_ = text;
        Status(1, text);
    }
}

void TAcquisition::StartBurst() {
    sampleCount_ = 0;
    const int r = StartConversion();
    // 0 is a run started immediately, and 2 is a run waiting on a TTL or level trigger. Both count
    // the burst as started, and the trigger case keeps the "trigger waiting" text.
    if (r == 0 || r == 2) {
        ++burstCount_;
        if (r == 0) Status(0, std::to_string(burstCount_) + "回目計測中");
        Status(1, "");
        lastRemaining_.clear();
        view_.StateChanged();
        view_.ClearSeries();
        return;
    }
    // A burst that cannot start ends the run as Stop does, keeping the
    // device's error text in view.
    const std::string error = lastError_;
    FinishStop(true);
    Status(1, error);
}

int TAcquisition::StartConversion() {
    // The state is set to BetweenBursts first, so a failure here leaves FinishStop treating no
    // burst as being read.
    state_ = TState::BetweenBursts;
    Status(0, "変換開始設定");
    if (long r = device_.ResetAiMemory(deviceId_)) {
        Fail("メモリリセットエラー %d : %s", r);
        return -1;
    }
    if (long r = device_.StartAi(deviceId_)) {
        Fail("変換開始エラー %d : %s", r);
        return -1;
    }
    if (Plan.TriggerKind == 0) {
        state_ = TState::Reading;
        return 0;
    }
    long status = 0;
    if (long r = device_.GetAiStatus(deviceId_, status)) {
        Fail("アナログ入力ステータス取得エラー %d : %s", r);
        return -1;
    }
    if (status & kAiStatusWaitingTrigger) Status(0, "トリガー待ち");
    state_ = TState::Reading;
    return 2;
}

void TAcquisition::ReadSamples() {
    long status = 0;
    if (long r = device_.GetAiStatus(deviceId_, status)) return Fail("ステータス取得エラー %d : %s", r);
    // With a trigger start, the status changes to "measuring" once the device stops waiting for
    // the trigger.
    if (Plan.TriggerKind != 0 && !(status & kAiStatusWaitingTrigger))
        Status(0, std::to_string(burstCount_) + "回目計測中");
    long count = 0;
    if (long r = device_.GetAiSamplingCount(deviceId_, count))
        return Fail("メモリ内格納サンプリング数の取得エラー %d : %s", r);
    if (count <= 0) return;
    // Never more than the burst still needs: the buffers hold one burst.
    const long remaining = Header.NS - sampleCount_;
    // The count is capped at what the burst still needs before the read, so aiData_, which holds
    // one burst, is not overrun. It is clamped again in case the driver changed it.
    count = std::min(count, remaining);
    if (long r = device_.GetAiSamplingDataEx(deviceId_, count, aiData_.data()))
        return Fail("変換データ取得エラー = %d : %s", r);
    count = std::clamp(count, 0L, remaining);
    const int nch = Header.Nch;
    for (long i = 0; i < count; ++i)
        for (int j = 0; j < nch; ++j)
            Header.At(sampleCount_ + static_cast<int32_t>(i), j) =
                ToRaw(aiData_[static_cast<std::size_t>(i) * nch + j]);
    view_.SamplesArrived(sampleCount_, static_cast<int32_t>(count));
    sampleCount_ += static_cast<int32_t>(count);
    Status(1, std::to_string(sampleCount_ + 1) + "/" + std::to_string(Header.NS));
    if (sampleCount_ < Header.NS) return;

    // The burst is complete. The next one is due on the fixed schedule,
    // computed before the write so that writing never shifts it.
    Status(1, "");
    state_ = TState::BetweenBursts;
    // Example: with a 1 hr interval, when burst 2 ends the next burst is due at startTick_ + 2 ×
    // 3,600,000 ms, however long the burst took.
    if (burstCount_ < Header.Iteration) nextBurstTick_ = startTick_ + burstCount_ * Plan.BurstIntervalMs;
    lastBurst_ = burstCount_ >= Header.Iteration;
    if (lastBurst_) {
        // After the last burst the device is closed and set up again with the same name, range and
        // method before the file is written.
        ExitDevice();
        SetUpDevice(deviceName_, rangeIndex_, inputMethod_);
        Status(0, "計測終了");
        view_.EndingSound();
    }
    Status(0, "ファイルに保存中...");
    state_ = TState::WritePending;
}

void TAcquisition::WriteCurrentBurst() {
    if (writer_) writer_->WriteBurst(Header, burstCount_ - 1);
}

void TAcquisition::FinishStop(bool reopen) {
    // Whether a burst was being read is taken before the state becomes Idle, because the writer
    // pads only that case.
    const bool reading = state_ == TState::Reading;
    state_ = TState::Idle;
    std::exception_ptr failure;
    // A writer failure is held, so the device is still closed and reopened. It is then rethrown to
    // the caller's handler.
    try {
        if ((reading || burstCount_ > 0) && writer_)
            writer_->FinishStoppedFile(Header, reading, sampleCount_, burstCount_);
        if (writer_) writer_->PutInPlace();
    } catch (...) {
        failure = std::current_exception();
    }
    ExitDevice();
    if (reopen) SetUpDevice(deviceName_, rangeIndex_, inputMethod_);
    Status(0, "変換中止");
    Status(1, "");
    view_.StateChanged();
    if (failure) std::rethrow_exception(failure);
    // A run that failed to start its first burst has its error in view and
    // nothing to tell about a file.
    if (writer_ && (burstCount_ > 0 || stopRequested_))
        TellRunSaved(true, reading && burstCount_ > 0 ? sampleCount_ : -1);
}

// Callers call this only when a writer is set. Both Announced and Held start as the iteration
// count of the run.
core::SourceReport TAcquisition::FileReport(bool stopped, int64_t paddedFrom) const {
    core::SourceReport r;
    r.Output = Header.FileName;
    r.Announced = r.Held = announced_;
    r.Cancelled = stopped;
    r.BurstSamples = Header.NS;
    // What the file holds is read from it, not from the counts of the run.
    writer_->ReadBack(r, paddedFrom);
    return r;
}

void TAcquisition::TellRunSaved(bool stopped, int64_t paddedFrom) {
    const core::SourceReport r = FileReport(stopped, paddedFrom);
    // A file that could not be read back is reported on the status lines, and the view still gets
    // the report.
    if (!r.Unread.empty()) {
        Status(0, "保存した出力ファイルを読み直せませんでした");
        Status(1, r.Unread);
    }
    view_.RunSaved(r);
}

void TAcquisition::StopNow() {
    stopRequested_ = true;
    try {
        // A burst already complete is written before stopping, so it reaches the file. If it was
        // the last burst, the run ends as saved rather than stopped.
        if (state_ == TState::WritePending) {
            WriteCurrentBurst();
            if (lastBurst_) {
                if (writer_) writer_->PutInPlace();
                EndRun();
                ExitDevice();
                if (writer_) TellRunSaved(false, -1);
                return;
            }
            // Leaving WritePending for BetweenBursts makes FinishStop treat no burst as
            // interrupted.
            state_ = TState::BetweenBursts;
        }
        // A run in progress is finished without reopening the device. Otherwise only the device is
        // closed.
        if (Running())
            FinishStop(false);
        else
            ExitDevice();
    } catch (const std::exception& e) {
        // The device is closed again here, since the failure may have come before FinishStop
        // reached its own exit.
        ExitDevice();
        WriteFailed(e);
    }
}

void TAcquisition::EndRun() {
    state_ = TState::Idle;
    view_.StateChanged();
}

} // namespace dravelin
