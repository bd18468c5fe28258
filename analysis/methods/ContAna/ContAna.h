#pragma once
// Per-burst batch analysis of a burst-recorded file: for every burst of a
// chosen range, statistics of chosen items over a chosen sample range
// (item statistics, per-burst values, velocity and wave-gauge results), one
// row per burst, written as an SDF file with one sample per burst, a CSV
// file with a time column or a workbook.
//
// Plain C++: the dialog TFrmContAna edits ContAnaSettings and the check
// lists and calls Run; tests and benchmarks call the same run headless.
// Questions go through the prompter, the burst counter, the burst's time
// and the stop button through the progress sink.
#include "analysis/numerics/PeakStat.h"
#include "analysis/numerics/WaveProcessing.h"
#include "analysis/services/model/MethodSettings.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora {
class CalItemSource;
}
namespace unitwave {
class WaveAnalysis;
enum class DepthFault;
} // namespace unitwave
namespace smoothing {
class SmoothingService;
}
namespace methods {
class MethodMenu;
}
namespace workbook {
class WorkbookWriter;
}

namespace contana {

struct CurrentStats;
struct VelocityAxis;

// Most output items of a workbook; an SDF or CSV file holds at most
// core::kMaxSampleChannels channels.
constexpr int kMaxItems = 1000;
// Most data rows of a workbook sheet (one row is the header).
constexpr int kMaxWorkbookRows = 1048575;
constexpr int kItemRows = 10; // statistics rows per item

// One check list of the dialog: rows, marks and which rows may be checked.
struct CheckList {
    std::vector<std::string> Items;
    std::vector<char> Checked, Enabled;
    bool PageEnabled = true;

    void Reset(const std::vector<std::string>& items); // all unchecked and enabled
    int Count() const { return static_cast<int>(Items.size()); }
    bool IsChecked(int i) const;
    void Check(int i, bool on);
    void Disable(int i); // unchecks it too
    void Enable(int i);
    bool Any() const;
    bool AnyIn(int first, int last) const; // rows first..last (clipped)
    void CheckAll();                       // every enabled row
    void ClearAll();
};

// Captions of the lists as the dialog shows them.
extern const std::array<const char*, 9> kItemRowCaptions; // rows 1..9 of an item
extern const std::array<const char*, 13> kVelocityCaptions;
extern const std::array<const char*, 22> kMainFluctCaptions;
extern const std::array<const char*, 20> kSpecDirectCaptions;
extern const std::array<const char*, 4> kPeakCaptions;
extern const std::array<const char*, 5> kVelToWaveCaptions;
extern const std::array<const char*, 30> kPresToWaveCaptions;

enum TFileForm : int { ffSDF = 0, ffCSV = 1, ffExcel = 2 };

// The settings of a run, named after the dialog's controls that edit them.
// Numbers keep the text they were typed as (captions show it); a text that
// is no number raises core::ConversionError when the run needs it. Radio
// groups and combo boxes are item indices.
struct ContAnaSettings {
    // "出力"
    int RadioGroupFileForm = ffSDF;
    std::string EditFileName;
    std::string Memo1;
    methods::RealSetting EditPeriodCoefA = methods::RealSetting::FromText("0.01");
    // "範囲": samples from 1; first and last burst from 0
    methods::IntSetting EditFirstData = 1, EditLastData;
    int ScrollBar1 = 0, ScrollBar2 = 0;
    // "前処理"
    int RadioGroupPretreatmentRange = 0; // 0 whole burst, 1 analysis range
    bool CheckBoxTreatMissingData = false;
    methods::RealSetting EditMaxComplemented = 5; // percent
    // "流速ﾃﾞｰﾀ処理"
    int RadioGroupDim = 0; // dimension - 1
    int ComboBoxVeast = 0, ComboBoxVnorth = 0, ComboBoxVup = 0;
    bool CheckBoxPressureWaveDirection = false;
    methods::RealSetting EditAngle = 0; // offshore bearing, degrees clockwise from north
    methods::RealSetting EditSpecAng1 = 0, EditSpecAng2 = 90;
    methods::RealSetting EditPeakthreshold = 0;
    methods::RealSetting EditDepth = 10, Ediths = 0.5; // m
    bool CheckBoxDepthFromWaveMeter = false;
    bool CheckBoxHzMax_vel = true, CheckBoxHzMin_vel = true;
    methods::RealSetting EditHzMax_vel = 0.3, EditHzMin_vel = 0.04; // Hz
    int RadioGroupUnitVel = 0;                                      // "m/s", "cm/s"
    // "波高ﾃﾞｰﾀ処理"
    int ComboBoxWaveItem = 0;
    int RadioGroupDataType = 0;                            // pressure, ultrasonic
    methods::RealSetting Edith_pres = 0, Edith_velcal = 0; // heights above the bed, m
};

// What the velocity page shows for the chosen dimension.
struct VelocityView {
    std::string LabelVeast;
    bool NorthVisible = false, UpVisible = false;
    bool EditAngleVisible = false, EditSpecAng2Visible = false;
    bool EditSpecAng1Enabled = false;
    bool PressureWaveDirectionVisible = false;
};

// One output channel: name padded as built (16 CP932 bytes at most), unit
// (8 bytes at most), and the 16-bit storage scale.
struct OutputItem {
    std::string Name, Unit;
    float A = 1, B = 0;
};

// Everything the run uses besides its settings. None is owned; all must
// outlive the analysis.
struct Services {
    core::SDFdata* Sdf = nullptr;                     // the loaded file; bursts are read into it
    const velmora::CalItemSource* CalItems = nullptr; // calculated items (none when null)
    unitwave::WaveAnalysis* Wave = nullptr;           // the wave dialog's logic
    smoothing::SmoothingService* Smoothing = nullptr; // pretreatment
    methods::MethodMenu* Methods = nullptr;           // method settings, filter band
    numerics::PeakStat* Engine = nullptr;             // zero crossing
    core::Prompter* Prompter = nullptr;
    core::ProgressSink* Progress = nullptr;
    // New workbooks (the .xlsx writer when unset).
    std::function<std::unique_ptr<workbook::WorkbookWriter>()> NewWorkbook;
    // Opens a saved workbook in the desktop's program ("view").
    std::function<void(const std::string& path)> OpenInDesktop;
};

// How a run ended, for the caller that shows or restores files.
struct RunResult {
    bool Ran = false;        // the settings were accepted and bursts were read
    bool Ok = false;         // the result was saved
    bool ShowResult = false; // the user wants to see the saved SDF file
    std::string Output;
};

class ContAna {
  public:
    // itemProcess and velProcess: the zero-crossing records of the items
    // and of the velocity, kept in the analysis parameters.
    ContAna(Services services, numerics::TWaveProcessing& itemProcess, numerics::TWaveProcessing& velProcess);
    ~ContAna();

    Services Svc;
    ContAnaSettings Settings;
    numerics::TWaveProcessing& WaveItemProcess;
    numerics::TWaveProcessing& WaveVelProcess;

    // ---- lists
    CheckList PretreatedItem, CheckListBoxItem, CheckListBoxVelocity, CheckListBoxMainFluctVel,
        CheckListBoxSpecDirectVel, CheckListBoxPeakVel, CheckListBoxVelToWave, CheckListBoxPresToWave;
    std::vector<std::string> ItemNames;     // file channels, then calculated items (combo boxes)
    std::vector<std::string> WaveItemNames; // file channels
    bool VelocityTabVisible = false;

    // ---- preparation from the loaded file
    void Initialize();
    void SetDefaultParameters();
    void SetVelocityDimension(); // from Settings.RadioGroupDim
    VelocityView ViewOfVelocity() const;
    void FileFormChanged(); // EditFileName := the default name of the form
    void VeastChanged();    // the east item chosen: its unit proposes the velocity unit
    void WaveItemChanged(); // the wave dialog follows the gauge item
    std::string DefaultName(int form) const;
    std::string BurstStartText(int k) const; // "yyyy/mm/dd hh:nn:ss"
    core::TDateTime BurstStart(int k) const;

    // ---- the run ("計算")
    // Runs over the bursts of input (the loaded file, Svc.Sdf) with
    // settings, which Settings becomes, and the check lists; progress
    // shows the bursts and stops the run.
    RunResult Run(const ContAnaSettings& settings, core::SDFdata& input, core::ProgressSink& progress);
    // The entry a refused run wants changed, for the dialog to show it.
    enum class Field {
        None,
        Items,
        Depth,
        Height,
        MaxComplemented,
        HzMax,
        HzMin,
        SpecAng1,
        SpecAng2,
        PeakThreshold,
        PeriodCoefA,
        Angle,
        HeightPressure,
        HeightVelocity
    };
    Field RefusedField = Field::None;
    bool CheckSettings();
    // Parts of CheckSettings: false after a message.
    bool CheckVelocityToWave();
    bool CheckWaveGauge();
    // False after a message naming the field (and RefusedField set) when
    // the field's text is no number.
    bool IsNumber(const methods::NumberSetting<double>& n, Field f);
    bool ProcessBursts();
    // The output items of the checked rows, in row order.
    std::vector<OutputItem> BuildOutputItems() const;
    bool SaveStatisticsFile(std::vector<OutputItem>& items);

    // ---- per burst (public for tests)
    void AnalyseBurst(std::size_t& index);
    std::array<float, kItemRows> ComputeItemStatistics(int item);
    bool ComputeCalculatedItems();
    void PretreatItems();

    // ---- fields set by the check and the run
    int NumberOfChannels = 0, Nch2 = 0, DimVel = 1;
    int ich_Vnorth = 0, ich_Veast = 0, ich_Vup = 0, ich_Pressure = 0;
    int FirstData = 0, LastData = 0, ND = 0;
    double DTsec = 0, STsec = 0;
    float Tlow = 0, Thigh = 0, PeriodCoefA = 0.01f;
    int Nhigh = 0, Nlow = 0, NlowVel = 0, NhighVel = 1;
    bool isVelocity = false, isVelToWave = false, isFilter = false, isZeroCross = false,
         isMainFluctVel = false, isSpecDirectVel = false, isPeakCal = false, isVelPeriod = false,
         isPresUsed = false, isPresToWave = false;
    double SpecAng1 = 0, SpecAng2 = 0, Velfactor = 1, Depth_vel = 10, hs_vel = 0.5;
    double Ang_offshore = 0, Ang_onshore = 0, ComplementRatio = 0.05, PeakThreshold = 0;
    std::string DefaultSDFfilename, DefaultCSVfilename, DefaultExcelfilename;
    int BlockCount = 0, NItem = 0;
    // What the last save wrote, told when the run ends.
    core::SourceReport Saved;
    // Bursts of the last run whose pressure gave no water above the sensor:
    // their wave results are missing.
    int DryBursts = 0;
    // Bursts of the last run whose gauge depth (unitwave::JudgeDepth) was
    // too shallow for what the run took from it: the values that need the
    // depth are missing (a pressure gauge's wave results, a surface gauge's
    // velocities, a depth taken from the gauge).
    int ShallowBursts = 0;
    std::vector<float> dstat;               // rows of NItem values
    std::vector<std::vector<int16_t>> dcal; // calculated items over the analysis range
    bool isIgnoredErrors = false;

  private:
    // Parts of Initialize.
    void LayOutItemRows();
    void ProposeVelocityComponents();
    double SamplingSeconds() const; // of the loaded file
    int NumberOfCalItems() const;
    std::string ItemUnit(int item) const;
    float ItemA(int item) const;
    float ItemB(int item) const;
    // Sample FirstData + j after pretreatment; read for every sample of
    // every burst, so defined here where each part's loops can inline it.
    int16_t RawAt(int item, int j) const {
        const core::SDFdata& d = *Svc.Sdf;
        if (item < d.Nch)
            return d.DataInt[static_cast<std::size_t>(item)][static_cast<std::size_t>(FirstData + j)];
        return dcal[static_cast<std::size_t>(item - d.Nch)][static_cast<std::size_t>(j)];
    }
    void Put(std::size_t& index, double value);
    // The values of the checked rows of L, or missing values for them.
    void PutChecked(std::size_t& index, const CheckList& L, std::span<const double> values);
    void PutMissing(std::size_t& index, const CheckList& L);
    void AnalyseVelocity(std::size_t& index, std::span<const double> x, bool failed, double MWL);
    // Steps of AnalyseVelocity, in its order: the components into u_, v_,
    // w_ (false at a missing sample), their spectrum into S_, the principal
    // axis (z_ := the series along it), the rows of each list (z_ := the
    // series of that list), the wave rows of z_.
    bool LoadVelocity();
    void VelocitySpectrum();
    VelocityAxis PrincipalAxis(const CurrentStats& c, std::span<const double> x, bool failed, double MWL);
    std::array<double, 22> MainFluctRows(const CurrentStats& c, const VelocityAxis& a);
    std::array<double, 20> GivenDirectionRows();
    std::array<double, 4> SpeedPeaks();
    std::array<double, 15> ZeroCrossRows(numerics::TWaveProcessing method, double level);
    void AnalyseWaveGauge(std::size_t& index, std::span<const double> x, bool failed, double MWL);
    bool Ask(const std::string& text, core::MsgType type);
    void Error(const std::string& text);
    // Steps of SaveStatisticsFile: the scales the values need (asked), the
    // table's n items as raw samples of out (told when some do not fit).
    void FitScalesToValues(std::vector<OutputItem>& items);
    void StoreRows(core::SDFdata& out, core::TDateTime start, std::size_t n);
    bool SaveExcel(const std::string& path, const std::vector<OutputItem>& items);
    void ShowState(const std::string& text);

    // The gauge depth of the burst being analysed (None without a gauge).
    unitwave::DepthFault gaugeDepth_{};
    // Work series kept between bursts.
    std::vector<double> u_, v_, w_, z_, S_, S2_, work_, eta_;
    bool xlsToldOnce_ = false;
};

// Text cut to at most maxBytes CP932 bytes without splitting a character.
std::string CutBytes(const std::string& utf8, std::size_t maxBytes);

} // namespace contana
