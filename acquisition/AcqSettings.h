#pragma once
// The settings of one acquisition as the window holds them, their check,
// and what the check derives for the device and the charts.
#include "acquisition/AcqRecord.h"
#include "core/Prompt.h"

#include <string>
#include <vector>

namespace dravelin {

// Start conditions in the order of the window's choice.
enum TTriggerChoice { tcElapsedTime = 0, tcTtl = 1, tcLevel = 2 };

// Texts and choices of the window's controls.
struct TAcqForm {
    std::string DataPath; // with trailing separator, or empty
    std::string FileNameText;
    int Nch = 1;
    std::string NSText = "512";
    std::string IterationText = "1";
    int FileType = ftSDF;
    int TriggerChoice = tcElapsedTime;
    int TriggerChannel = 1; // 1-based
    std::string TriggerLevelText = "1";
    std::string WaitTimeText = "0"; // seconds
    std::string BurstIntervalText = "1";
    int BurstUnitIndex = 2; // 0 sec, 1 min, 2 hr
    std::string SIntervalText = "100";
    int SampUnitIndex = 1; // 0 sec, 1 msec, 2 μs
    std::vector<std::string> MemoLines;
    struct Row {
        std::string Item, Unit, A, B;
    };
    std::vector<Row> Rows; // channel rows 1 to Nch
};

// What the check derives for the device, the schedule and the charts.
struct TAcqPlan {
    short TriggerKind = 0; // driver start condition: 0 elapsed time, 1 TTL, 3 level
    short TriggerChannel = 0;
    float TriggerLevel = 1;
    short TriggerDirection = 1;
    int32_t WaitTimeMs = 0;
    double BurstIntervalMs = 0;
    float AiDT = 100000; // sampling clock in microseconds
    double DisplayStep = 0;
    std::string DisplayUnit;
};

struct TCheckResult {
    bool Ok = true;
    std::string Message;
    core::MsgType Type = core::MsgType::Error;
    int Page = -1;          // page to show, -1 none
    int Row = -1, Col = -1; // grid cell to mark, -1 none
};

// Fills the header (file name, counts, units, comment, channel table and a
// burst buffer of NS × Nch) and the plan from the form. On refusal the
// header and plan may be partly filled; the caller shows the message.
TCheckResult CheckParameters(const TAcqForm& f, TAcqHeader& h, TAcqPlan& plan);

// Why `file` cannot take a record of `fileType` (its extension names
// another format, or none); empty when it can.
std::string FormatNameRefusal(int fileType, const std::string& file);

// The file a run writes, named in full: `name` in the chosen folder
// `dataPath` (with its separator), or with none chosen in the program's
// working folder; a `name` typed in full (from the root) is that file,
// whatever the folder.
std::string OutputPath(const std::string& dataPath, const std::string& name);

// The text fields of the parameters page, each checked as it is typed or
// read from a parameter file, by the same rule as at Start.
enum class TAcqField { WaitTime, TriggerLevel, Iteration, BurstInterval, SInterval, DataNum };
// The refusal message for `text` in `field`; empty when the text is valid.
std::string CheckFieldText(TAcqField field, const std::string& text);

// x axis unit of the charts: the largest unit from the sampling unit up to
// "hr" in which the burst lasts at least 10; the sampling unit itself when
// the burst is shorter than 10 of those.
void ComputeDisplayUnit(int32_t NS, int32_t DT, int sampInterUnit, double& step, std::string& unit);

} // namespace dravelin
