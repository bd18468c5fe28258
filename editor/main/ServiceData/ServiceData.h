#pragma once
// Converters of data-service files into one-burst series: JMA hourly
// weather tables and hourly tide files, JODC coastal marine weather,
// NOWPHAS wave files (three layouts) and the fishing-port wave database.
//
// Each converter reads one file into the shared data object (header,
// channel table, burst 0) and proposes the output name in EditFileName; on
// false nothing is to be written (the reason was already told). Texts in
// the files are CP932: fixed columns count its bytes, fields are decoded
// after cutting. Raw samples are formed only through core::ToRawSample; a
// value beyond 16 bits stops the file with a message naming item and line.
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servicedata {

struct TAngle {
    const char* name;
    float deg;
};
// N, NNE, ... NNW at 22.5° steps from north.
extern const std::array<TAngle, 16> CompassPoints;

struct TStn {
    const char* symbol;
    const char* name;
};
// The JMA tide stations by their two-letter symbols.
extern const std::array<TStn, 71> TideStations;

struct TCh {
    const char* name;
    const char* scale;
    double A;
};
// Items of fields 4 to 11 of a JODC coastal weather line.
extern const std::array<TCh, 8> JODCWeatherItems;
// Weather letters; a letter is stored as its index + 1.
extern const std::array<const char*, 13> WeatherLetters;

// The converters' messages: the progress window is hidden before each, so
// that no box stands over a bar that no longer moves (after a question the
// window shows again at the converter's next stage).
class TServicePrompter : public core::Prompter {
  public:
    TServicePrompter(core::Prompter& inner, core::ProgressSink& progress)
        : inner_(inner), progress_(progress) {}
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        progress_.Hide();
        return inner_.MessageDlg(text, type, buttons);
    }
    int MessageDlgDefault(const std::string& text, core::MsgType type, core::Buttons buttons,
                          int defaultButton) override {
        progress_.Hide();
        return inner_.MessageDlgDefault(text, type, buttons, defaultButton);
    }
    int MessageDlgTitled(const std::string& title, const std::string& text, core::MsgType type,
                         core::Buttons buttons) override {
        progress_.Hide();
        return inner_.MessageDlgTitled(title, text, type, buttons);
    }
    void ShowMessage(const std::string& text) override {
        progress_.Hide();
        inner_.ShowMessage(text);
    }
    void Beep() override { inner_.Beep(); }

  private:
    core::Prompter& inner_;
    core::ProgressSink& progress_;
};

// What the converters need of the program around them.
struct TServiceContext {
    using InputBoxFn = std::function<std::string(const std::string& caption, const std::string& prompt,
                                                 const std::string& def)>;
    using YesNoCancelInputFn =
        std::function<int(const std::string& caption, const std::string& message, std::string& text)>;
    TServiceContext(core::Prompter& prompter, core::ProgressSink& progress, InputBoxFn inputBox = {},
                    YesNoCancelInputFn yesNoCancelInput = {}, bool showProgress = true)
        : Prompter(prompter, progress), Progress(progress), InputBox(std::move(inputBox)),
          YesNoCancelInput(std::move(yesNoCancelInput)), ShowProgress(showProgress) {}

    TServicePrompter Prompter;
    core::ProgressSink& Progress;
    // Input box of the tide datum: caption, prompt and default text in; the
    // text entered out (the default when the box is cancelled).
    InputBoxFn InputBox;
    // The editable-line question of the NOWPHAS converter: caption, message,
    // the text to edit; gives core::mrYes, mrNo or mrCancel.
    YesNoCancelInputFn YesNoCancelInput;
    // False in the NOWPHAS automatic mode: no progress window opens.
    bool ShowProgress = true;
    // What the last conversion found its source lacked at its end (Source,
    // CutValue, CutValueAlone, CutLine: a doubtful last value stored
    // missing, or a last line left out), told again when the output is
    // written; whoever runs a converter empties it first.
    core::SourceReport Found;
};

// "2020年 1月 1日 24時" and the like: numbers closed by 年, 月, 日, 時, 分,
// 秒 in that order, each from the month on optional; blanks between the
// parts are allowed. Hour 24 is 00:00 of the next day. A text without 年
// raises core::ConversionError, an impossible date core::RangeError.
core::TDateTime JpDateStrToDateTime(std::string_view text);

// The runs of characters other than " " of the trimmed line, at most
// maxFields of them.
std::vector<std::string> SplitBlankFields(std::string_view line, std::size_t maxFields = 1000);

bool ConvertJMAWeatherData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx);
bool ConvertJMATideData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx);
bool ConvertJODCCoastalWeather(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx);
bool ConvertNowphasData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx);
bool ConvertFishingPortWaveData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx);

// The NOWPHAS batch over the chosen files, as the window runs it.
struct TNowphasBatch {
    // Status bar text ("" clears it).
    std::function<void(const std::string&)> SetStatus;
    // The main window's continuous-treatment check box: shown and ticked
    // (true), or hidden and unticked (false).
    std::function<void(bool)> SetContinuous;
    // Shows the source on the header dialog.
    std::function<void(const std::string&)> SetDialogCaption;
};

// Converts, confirms and writes each file; gives the number written. The
// status text, the data object's automatic mode and the check box are
// reset however the batch ends.
int RunNowphasBatch(const std::vector<std::string>& files, const TNowphasBatch& batch, core::SDFdata& sdf,
                    TServiceContext& ctx);

} // namespace servicedata
