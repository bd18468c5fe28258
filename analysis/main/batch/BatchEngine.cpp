/*
 * Runs one batch over a list of files: it checks the settings, reads every burst of each file,
 * computes the chosen statistics, wave values and peak period of each chosen item over a sample
 * range, and writes a block of lines per burst to a temporary summary table that is then put in
 * place as text or as a workbook. CheckRange turns the range settings into zero-based first and
 * last indices, and ComputeItemValues, with PeakPeriod, gives one item's values for one burst. Run
 * holds the state of a run: Execute calls Checks, then Loop, which calls Burst for each burst, and
 * Burst calls CalculatedItems and Pretreat; Finish then places the table and reports. Every
 * message goes through Ask, which first hides the progress window. RunBatch wraps a single Run and
 * calls the context's Restore once a run has started.
 */
#include "analysis/main/batch/BatchEngine.h"

#include "analysis/numerics/Spectrum.h"
#include "analysis/numerics/Statistics.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/OverwriteQuestion.h"
#include "core/Progress.h"
#include "core/RawSample.h"
#include "core/SDFdata.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"
#include "core/workbook/Workbook.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace batch {

namespace {

constexpr const char* kOverwrite = "同名のファイルが存在します。\n上書き保存してよろしいですか。";
constexpr const char* kNoItem = "解析項目が選択されていません。\n停止します。";
constexpr const char* kNoInterp = "指定された方法では前処理における欠測値の補間はできません。";
constexpr const char* kRatio = "「平滑化処理を行う欠測値の最大発生率」は100%より小さくして下さい。";
constexpr const char* kNotPow2 = "解析データ数が２のべき乗個でないため，DFTを適用します。\n計算が少し遅くなり"
                                 "ますが，このまま実行してよろしいですか。";
constexpr const char* kLengthDiffers =
    "サンプル数の異なるファイルが見つかりました。\nサンプル数を変更して処理を続ける場合は「はい」を、\nスキッ"
    "プして処理を続ける場合は「いいえ」を、\n処理を終了する場合は「キャンセル」を押して下さい。";

// Accepts text that parses as a finite whole number no larger than 2e9 in magnitude, so "12" or
// "12.0" gives 12, while "1.5" and "3e10" fail; the bound keeps the later int32 casts in range.
bool ParseInt(const std::string& s, long long& v) {
    long double x = 0;
    if (!core::TryStrToFloat(s, x) || !std::isfinite(static_cast<double>(x))) return false;
    if (x != std::floor(x) || std::fabs(static_cast<double>(x)) > 2e9) return false;
    v = static_cast<long long>(x);
    return true;
}

// Gives ErrCode, the missing raw code, for a non-finite value, for one at or above
// MissingValueLimit, or when ToRawSample throws; otherwise it gives the raw sample for
// coefficients a and b.
int16_t RawOrMissing(double value, float a, float b) {
    if (!std::isfinite(value) || value >= core::MissingValueLimit) return core::ErrCode;
    try {
        return core::ToRawSample(value, a, b);
    } catch (const core::Error&) {
        return core::ErrCode;
    }
}

// Tries the target's name with a .csv extension, then stem(1).csv, stem(2).csv and so on,
// returning the first name that does not exist: for out.xlsx it gives out.csv, or out(1).csv if
// out.csv is there.
std::string UniqueCsvBeside(const std::string& target) {
    std::string name = core::ChangeFileExt(target, ".csv");
    if (!core::FileExists(name)) return name;
    const std::string stem = core::ChangeFileExt(target, "");
    for (int i = 1;; ++i) {
        std::string n = stem + "(" + std::to_string(i) + ").csv";
        if (!core::FileExists(n)) return n;
    }
}

} // namespace

// Numbers takes 1-based sample numbers, e.g. "1" and "200" with NS 200 give 0..199; the other
// method takes how many samples to drop at each end, e.g. 10 and 5 with NS 200 give 10..194. focus
// tells which field (0 first, 1 last) a message concerns.
RangeCheck CheckRange(const RangeSettings& r, int32_t NS) {
    RangeCheck c;
    if (r.allData) {
        c.ok = NS >= 1;
        c.FirstData = 0;
        c.LastData = NS - 1;
        return c;
    }
    long long a = 0, b = 0;
    const bool aOk = ParseInt(r.first, a);
    const bool bOk = ParseInt(r.last, b);
    if (r.method == RangeMethod::Numbers) {
        if (!aOk || !bOk || a < 1 || a >= b) {
            // The upper bound shown is the parsed last number minus one, or NS-1 when the last
            // field does not parse.
            c.message = "最初のデータ番号は1～" + std::to_string(bOk ? b - 1 : NS - 1) + "整数にして下さい。";
            c.focus = aOk && !bOk ? 1 : 0;
            return c;
        }
        if (b > NS) {
            c.message = "最後のデータ番号は" + std::to_string(a + 1) + "～" + std::to_string(NS) +
                        "整数にして下さい。";
            c.focus = 1;
            return c;
        }
        c.FirstData = static_cast<int32_t>(a - 1);
        c.LastData = static_cast<int32_t>(b - 1);
    } else {
        if (!bOk) {
            c.message = "最後のデータ数は0～" + std::to_string(NS - 1) + "整数にして下さい。";
            c.focus = 1;
            return c;
        }
        // Requires first < last after dropping, so at least two samples remain; a negative last
        // count is caught only afterwards, so the first-field message comes first.
        if (!aOk || a < 0 || a >= NS - 1 - b) {
            c.message = "最初のデータ数は0～" + std::to_string(NS - 1 - b) + "整数にして下さい。";
            return c;
        }
        if (b < 0) {
            c.message = "最後のデータ数は0～" + std::to_string(NS - a - 1) + "整数にして下さい。";
            c.focus = 1;
            return c;
        }
        c.FirstData = static_cast<int32_t>(a);
        c.LastData = static_cast<int32_t>(NS - 1 - b);
    }
    c.ok = true;
    return c;
}

// The hint matches CheckRange's bounds: 1..NS for sample numbers, 0..NS-1 for counts dropped.
std::string RangeHint(RangeMethod m, int32_t NS) {
    if (m == RangeMethod::Numbers) return "1～" + std::to_string(NS) + "間の整数を入力";
    return "0～" + std::to_string(NS - 1) + "間の整数を入力";
}

// d is taken by value because the DFT branch removes the mean in place; fewer than two samples, or
// any missing or non-finite sample, gives MissingValue.
double PeakPeriod(const ValueSettings& s, std::vector<double> d) {
    const int NS = static_cast<int>(d.size());
    const int half = NS / 2;
    if (NS < 2) return core::MissingValue;
    for (double x : d)
        if (!std::isfinite(x) || x >= core::MissingValueLimit) return core::MissingValue;
    std::vector<double> S, F;
    if (s.spMethod == SpecMethod::DFT) {
        double mean = 0;
        for (double x : d)
            mean += x;
        mean /= NS;
        for (double& x : d)
            x -= mean;
        std::vector<numerics::TComplex> X(NS);
        numerics::DFT(NS, d, X);
        S.resize(half + 1);
        // Periodogram bins 0..half: |X_k|² × DT / NS.
        for (int k = 0; k <= half; ++k)
            S[k] = (X[k].Re * X[k].Re + X[k].Im * X[k].Im) * s.DTsec / NS;
    } else {
        if (!numerics::MEM_Cal(s.DTsec, s.Fmin, s.Fmax, half, NS, d, F, S)) return core::MissingValue;
    }
    int h = 0;
    if (s.smoothing != SpecSmoothing::None && s.MoveAve >= 3) {
        const auto kind = s.smoothing == SpecSmoothing::Rect ? numerics::TSmoothingSpec::ssRect
                                                             : numerics::TSmoothingSpec::ssTriangle;
        // The width is forced odd, e.g. MoveAve 4 gives 5, and h = 2 bins at each end are left out
        // of the peak search.
        const int m = s.MoveAve | 1;
        if (static_cast<int>(S.size()) >= m) numerics::SmoothingSpec(kind, m, static_cast<int>(S.size()), S);
        h = m / 2;
    }
    int best = -1;
    // Bin 0, the mean, is never a candidate; the largest positive bin wins, and ties keep the
    // lower frequency.
    for (int k = h + 1; k <= half - h && k < static_cast<int>(S.size()); ++k)
        if (S[k] > 0 && (best < 0 || S[k] > S[best])) best = k;
    if (best < 0) return core::MissingValue;
    // The DFT period is the record length over the bin, e.g. NS 200, DT 1 s and best bin 10 give
    // 20 s; MEM gives 1/F at the peak.
    if (s.spMethod == SpecMethod::DFT) return NS * s.DTsec / best;
    return F[best] > 0 ? 1.0 / F[best] : core::MissingValue;
}

ItemValues ComputeItemValues(const ValueSettings& s, std::vector<double>& dat, const ZeroCrossFn& zeroCross,
                             bool& waveFailed) {
    ItemValues v;
    waveFailed = false;
    const int NS = static_cast<int>(dat.size());
    const bool needBasic = s.stats.AnyBasic();
    const bool needWave = s.stats.AnyWave();
    numerics::BasicStat st;
    // The basic statistics are also computed when only wave values are wanted, because an unset
    // zero level takes the mean M1.
    if (needBasic || needWave) st = numerics::CalculateBasicStat(NS, dat);
    if (needBasic) {
        v.N = st.ND;
        v.Min = st.Min;
        v.Max = st.Max;
        v.Mean = st.M1;
        v.Var = st.M2;
        // A missing or negative variance leaves SD missing instead of taking a root.
        v.SD = st.M2 >= core::MissingValueLimit || st.M2 < 0 ? core::MissingValue : std::sqrt(st.M2);
        v.Skewness = st.M3;
        v.Kurtosis = st.M4;
        v.RMS = st.RMS;
    }
    if (!needWave) return v;
    v.waves.fill(core::MissingValue);
    numerics::TWaveProcessing method = s.WaveProcess;
    if (!method.SetZeroLevel) method.ZeroLevel = st.M1;
    const bool anyZeroCross = [&] {
        for (bool w : s.stats.waves)
            if (w) return true;
        return s.stats.Nw || s.stats.StHmax;
    }();
    // The zero-crossing step runs only when some wave field, Nw or StHmax is wanted and a function
    // is given; otherwise the wave fields stay missing.
    if (anyZeroCross && zeroCross) {
        const ZeroCrossResult z = zeroCross(dat, s.DTsec, method);
        waveFailed = z.failed;
        v.Nw = z.NW;
        // A positive StHmax is shifted to time from the burst's start: with FirstData 100 and DT
        // 0.5 s, 50 s is added.
        v.StHmax = z.stHmax > 0 ? z.stHmax + s.FirstData * s.DTsec : z.stHmax;
        v.waves = z.fields;
    }
    if (s.stats.Tp) v.Tp = PeakPeriod(s, dat);
    if (s.stats.AmpPlus || s.stats.AmpMinus) {
        const auto a = numerics::CalAmplitude(dat, NS, s.DTsec, s.WaveProcess.ZeroUp, 0.0);
        v.AmpPlus = a.amp_plus;
        v.AmpMinus = a.amp_minus;
    }
    return v;
}

namespace {

// One run's state: the run loop of the batch.
class Run {
  public:
    // The context's sdf, prompter and progress pointers are dereferenced here, so all three must
    // be set before a run.
    Run(const BatchSettings& s, BatchContext& c)
        : s_(s), c_(c), sdf_(*c.sdf), P_(*c.prompter), G_(*c.progress) {}

    BatchOutcome Execute();

  private:
    bool Checks();
    bool PrepareLength(int32_t ns);
    void Loop();
    bool Burst(int b, const std::string& file);
    bool CalculatedItems();
    void Pretreat();
    void Finish();
    // No message stands over the progress window: it is hidden first and
    // opened again when the next file starts.
    int Ask(const std::string& text, core::MsgType t, core::Buttons b) {
        HideProgress();
        return P_.MessageDlg(text, t, b);
    }
    void HideProgress() {
        if (!progressOpen_) return;
        G_.Hide();
        progressOpen_ = false;
    }
    void ShowProgress() {
        if (progressOpen_) return;
        G_.Reset("計算中....");
        progressOpen_ = true;
    }

    BatchSettings s_; // a copy: the run sets the burst column from the first file
    BatchContext& c_;
    core::SDFdata& sdf_;
    core::Prompter& P_;
    core::ProgressSink& G_;

    BatchOutcome out_;
    // Calculated items follow the file's channels in the layout, so layout channel ch is
    // calculated item ch - nFileCh_ when ch >= nFileCh_.
    int Nch0_ = 0, nCal_ = 0, nFileCh_ = 0;
    // NS_ is the length of the analysed range; FirstData_ and LastData_ are zero-based indices
    // into the burst.
    int32_t NS_ = 0, FirstData_ = 0, LastData_ = 0;
    // The largest fraction of missing samples a pretreated channel may have; Checks sets it from
    // the percentage setting.
    double ratio_ = 0.05;
    bool anyPretreat_ = false, ignoreCalErrors_ = false;
    // adopt_ is set by answering Yes to the length question. skip_ is set by No to that question
    // or by Yes to the data-anomaly question, and from then on both files of another range length
    // and bad bursts pass without asking.
    bool adopt_ = false, skip_ = false;
    double DTsec_ = 1;
    // Raw samples of the calculated items over the current range, one row of NS_ per item,
    // refilled by each burst.
    std::vector<std::vector<int16_t>> dcal_;
    std::vector<double> dat_;
    // The table is written beside the output and then committed or discarded by Finish, so an
    // existing output is touched only when a table is placed.
    std::unique_ptr<core::TempFileBeside> temp_;
    std::unique_ptr<SummaryFile> table_;
    std::vector<std::string> failedFiles_;
    int bursts_ = 0; // bursts the table holds a line of
    bool end_ = false;
    // Lets ShowProgress reset the window once for each opening and HideProgress hide it only when
    // it is shown.
    bool progressOpen_ = false;
};

bool Run::Checks() {
    Nch0_ = static_cast<int>(c_.layoutItems.size());
    nCal_ = c_.cal ? c_.cal->NumberOfCalItems() : 0;
    nFileCh_ = Nch0_ - nCal_;
    // The overwrite question is asked only when the output already exists, and only Yes goes on.
    if (core::FileExists(s_.output) && Ask(core::OverwriteQuestion(kOverwrite, s_.output),
                                           core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
        return false;
    int checked = 0;
    // Only item checks within the layout count; out_.needs names the settings page to go back to
    // after each refusal.
    for (int i = 0; i < Nch0_ && i < static_cast<int>(s_.items.size()); ++i)
        checked += s_.items[i] ? 1 : 0;
    if (checked == 0) {
        Ask(kNoItem, core::MsgType::Error, core::Buttons::Ok);
        out_.needs = BatchOutcome::Page::Data;
        return false;
    }
    // The range is checked against the header loaded before the run; Loop checks it again for each
    // file.
    const auto rc = CheckRange(s_.range, sdf_.NS);
    if (!rc.ok) {
        Ask(rc.message, core::MsgType::Error, core::Buttons::Ok);
        out_.needs = BatchOutcome::Page::Data;
        out_.focus = rc.focus;
        return false;
    }
    FirstData_ = rc.FirstData;
    LastData_ = rc.LastData;
    for (int i = 0; i < Nch0_ && i < static_cast<int>(s_.pretreat.size()); ++i)
        anyPretreat_ = anyPretreat_ || s_.pretreat[i];
    if (anyPretreat_) {
        if (s_.replaceMissingOnly && c_.methodIsFilter) {
            Ask(kNoInterp, core::MsgType::Error, core::Buttons::Ok);
            out_.needs = BatchOutcome::Page::Pretreat;
            return false;
        }
        long double pct = 0;
        // !(pct < 100) also turns away NaN; "5" gives a ratio of 0.05.
        if (!core::TryStrToFloat(s_.maxMissingPercent, pct) || !(pct < 100)) {
            Ask(kRatio, core::MsgType::Error, core::Buttons::Ok);
            out_.needs = BatchOutcome::Page::Pretreat;
            return false;
        }
        ratio_ = static_cast<double>(pct) / 100.0;
    }
    const int32_t ns = LastData_ - FirstData_ + 1;
    const bool isFilter = anyPretreat_ && c_.methodIsFilter && c_.filterBand;
    // With a filter method, a range length that is not a power of two needs the user's Yes to go
    // on.
    if (isFilter && !numerics::IsPowerOfTwo(ns) &&
        Ask(kNotPow2, core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes)
        return false;
    // Sampling interval in seconds: DT times its unit's factor.
    const double dt = static_cast<double>(sdf_.DT * core::TimeUnitAt(sdf_.SampInterUnit).factor);
    if (isFilter && c_.FilterRangeOk && !c_.FilterRangeOk(dt, ns)) {
        Ask("フィルターの設定異常！", core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    return PrepareLength(ns);
}

// Called by Checks and again by Loop when a file's range length differs; dcal_ starts as all
// missing.
bool Run::PrepareLength(int32_t ns) {
    NS_ = ns;
    dat_.assign(NS_, 0.0);
    dcal_.assign(nCal_, std::vector<int16_t>(NS_, core::ErrCode));
    if (anyPretreat_ && c_.smoothing)
        c_.smoothing->SetSmoothingParameters(s_.pretreatWholeBurst ? sdf_.NS : NS_);
    return true;
}

bool Run::CalculatedItems() {
    for (int k = 0; k < nCal_; ++k) {
        const auto item = c_.cal->Item(k);
        for (int32_t j = 0; j < NS_; ++j) {
            const double x = c_.cal->CalItemValue(k, FirstData_ + j);
            int16_t raw = core::ErrCode;
            // Values that are not finite or that exceed 3.0e38 stay missing without a question.
            if (std::isfinite(x) && x <= 3.0e38) {
                bool bad = false;
                try {
                    raw = core::ToRawSample(x, static_cast<float>(item.A), static_cast<float>(item.B));
                } catch (const core::Error&) {
                    bad = true;
                }
                if (bad) {
                    raw = core::ErrCode;
                    if (!ignoreCalErrors_) {
                        const std::string text = "計算項目" + item.Title +
                                                 "の計算で範囲外のデータが発生しました。\n計算項目の係数A,"
                                                 "Bの値を修正する必要があります。\nこのまま続けますか。";
                        // Asked once per run: Yes ignores later conversion failures, No returns
                        // false, which ends the run through Burst.
                        if (Ask(text, core::MsgType::Error, core::Buttons::YesNo) != core::mrYes)
                            return false;
                        ignoreCalErrors_ = true;
                    }
                }
            }
            dcal_[k][j] = raw;
        }
    }
    return true;
}

// Smooths each channel chosen for pretreatment and writes the result back over the range only:
// file channels into sdf_.DataInt in place, calculated items into dcal_.
void Run::Pretreat() {
    const bool whole = s_.pretreatWholeBurst;
    const int32_t L = whole ? sdf_.NS : NS_;
    const int32_t start = whole ? 0 : FirstData_;
    std::vector<double> vals(L);
    for (int ch = 0; ch < Nch0_ && ch < static_cast<int>(s_.pretreat.size()); ++ch) {
        if (!s_.pretreat[ch]) continue;
        const bool isFile = ch < nFileCh_;
        const int k = ch - nFileCh_;
        float a = 1, b = 0;
        if (isFile) {
            a = sdf_.A[ch];
            b = sdf_.B[ch];
        } else {
            const auto item = c_.cal->Item(k);
            a = static_cast<float>(item.A);
            b = static_cast<float>(item.B);
        }
        int32_t valid = 0;
        for (int32_t j = 0; j < L; ++j) {
            double x;
            if (isFile)
                x = sdf_.Value(ch, start + j);
            else if (whole)
                x = c_.cal->CalItemValue(k, j);
            else
                x = core::PhysicalValue(dcal_[k][j], a, b);
            if (!std::isfinite(x) || x >= core::MissingValueLimit) x = core::MissingValue;
            vals[j] = x;
            valid += x < core::MissingValueLimit ? 1 : 0;
        }
        // The share of missing samples must stay below ratio_: with L 200 and ratio 0.05, 12
        // missing (0.06) fails and the channel's whole range becomes missing.
        bool ok = L > 0 && static_cast<double>(L - valid) / L < ratio_ && c_.smoothing != nullptr;
        if (ok) {
            try {
                ok = c_.smoothing->ExecSmoothing(L, vals);
            } catch (const core::Error&) {
                ok = false;
            }
        }
        for (int32_t j = 0; j < NS_; ++j) {
            int16_t& slot = isFile ? sdf_.DataInt[ch][FirstData_ + j] : dcal_[k][j];
            if (!ok) {
                slot = core::ErrCode;
                continue;
            }
            // With replaceMissingOnly, present samples are kept and only missing slots are filled;
            // vals is indexed by burst position in whole mode so that it lines up with the range.
            if (s_.replaceMissingOnly && slot != core::ErrCode) continue;
            slot = RawOrMissing(vals[whole ? FirstData_ + j : j], a, b);
        }
    }
}

bool Run::Burst(int b, const std::string& file) {
    const auto unitDays = static_cast<double>(core::TimeUnitAt(sdf_.BurstInterUnit).days);
    // Burst b starts b intervals after the file's start, in days: an interval of 30 with a unit of
    // 1/1440 day puts burst 2 at start + 1/24.
    const double start = sdf_.StartTime + static_cast<double>(b) * sdf_.BurstInterval * unitDays;
    const std::string info = FileInfoText(s_.layout, core::ExtractFileName(file), sdf_.Comment, b, start);
    // Calculated items are filled before pretreatment because Pretreat reads and rewrites dcal_.
    if (!CalculatedItems()) return false;
    if (anyPretreat_) Pretreat();

    ValueSettings vs;
    vs.stats = s_.stats;
    vs.DTsec = DTsec_;
    vs.FirstData = FirstData_;
    vs.WaveProcess = s_.WaveProcess;
    vs.spMethod = s_.spMethod;
    vs.smoothing = s_.smoothing;
    vs.MoveAve = s_.MoveAve;
    // The longest period gives the lowest frequency; an unset (0) period leaves its bound at 0.
    vs.Fmin = s_.TpMax > 0 ? 1.0 / s_.TpMax : 0;
    vs.Fmax = s_.TpMin > 0 ? 1.0 / s_.TpMin : 0;

    std::vector<std::string> rows;
    for (int ch = 0; ch < Nch0_ && ch < static_cast<int>(s_.items.size()); ++ch) {
        if (!s_.items[ch]) continue;
        if (ch < nFileCh_) {
            for (int32_t j = 0; j < NS_; ++j)
                dat_[j] = sdf_.Value(ch, FirstData_ + j);
        } else {
            const auto item = c_.cal->Item(ch - nFileCh_);
            for (int32_t j = 0; j < NS_; ++j)
                dat_[j] = core::PhysicalValue(dcal_[ch - nFileCh_][j], static_cast<float>(item.A),
                                              static_cast<float>(item.B));
        }
        if (s_.stats.AnyWave() && s_.waveSmoothing) {
            bool ok = c_.smoothing != nullptr;
            try {
                // Smoothing is reset to NS_ for each item; a failure ends the run without a
                // message.
                ok =
                    ok && c_.smoothing->SetSmoothingParameters(NS_) && c_.smoothing->ExecSmoothing(NS_, dat_);
            } catch (const core::Error&) {
                ok = false;
            }
            if (!ok) return false;
        }
        bool waveFailed = false;
        const ItemValues v = ComputeItemValues(vs, dat_, c_.zeroCross, waveFailed);
        if (waveFailed && Ask(file + "の波形処理でエラー発生\n処理を続けますか。", core::MsgType::Error,
                              core::Buttons::YesNo) != core::mrYes)
            return false;
        rows.push_back(ItemRowText(s_.layout, s_.stats, c_.layoutItems[ch], v));
    }
    // One block per burst, appended only after every chosen item succeeded; bursts_ counts these
    // blocks for Finish.
    table_->Append(BurstLines(s_.layout, info, rows));
    ++bursts_;
    return true;
}

void Run::Loop() {
    const int numFile = static_cast<int>(c_.files.size());
    for (int i = 0; i < numFile && !end_; ++i) {
        const std::string& file = c_.files[i];
        ShowProgress();
        G_.SetComment(core::ExtractFileName(file));
        // The bar shows files begun, e.g. file 3 of 10 puts it at 30.
        G_.BarPosition(static_cast<int>(std::lround(100.0 * i / numFile)));
        bool loaded = false;
        try {
            sdf_.SDFfile = file;
            loaded = sdf_.ExecLoadHeader(file);
            // SDFfile is set again after loading so that it names this file whatever the load left
            // there.
            sdf_.SDFfile = file;
        } catch (const core::Error&) {
            loaded = false;
        }
        if (!loaded) {
            if (Ask(file + "の読込みでエラーが発生しました。\n処理を続けますか。", core::MsgType::Error,
                    core::Buttons::YesNo) != core::mrYes)
                return;
            continue;
        }
        DTsec_ = static_cast<double>(sdf_.DT * core::TimeUnitAt(sdf_.SampInterUnit).factor);
        // The range is checked against this file's own NS; a file it does not fit is listed as
        // failed.
        const auto rc = CheckRange(s_.range, sdf_.NS);
        if (!rc.ok) {
            // The settings do not fit this file: it is told and counted, the run goes on.
            Ask(file + "\n" + rc.message, core::MsgType::Error, core::Buttons::Ok);
            failedFiles_.push_back(file);
            continue;
        }
        const int32_t ns = rc.LastData - rc.FirstData + 1;
        if (ns != NS_) {
            if (skip_) continue;
            if (!adopt_) {
                const int a = Ask(kLengthDiffers, core::MsgType::Confirmation, core::Buttons::YesNoCancel);
                if (a == core::mrNo) {
                    skip_ = true;
                    continue;
                }
                // Anything but Yes or No, such as Cancel, ends the loop at once.
                if (a != core::mrYes) return;
                adopt_ = true;
            }
            PrepareLength(ns);
        }
        FirstData_ = rc.FirstData;
        LastData_ = rc.LastData;
        // A file cut short is said to be so once; its bursts that exist are read.
        const int held = sdf_.BurstsInFile();
        if (held < sdf_.Iteration)
            Ask(core::SDFdata::MissingBurstsMessage(file, sdf_.Iteration, held) + "\nファイルにある" +
                    std::to_string(held) + "バーストだけを処理します。",
                core::MsgType::Warning, core::Buttons::Ok);
        bool fileFailed = false;
        for (int b = 0; b < held; ++b) {
            bool ok = false;
            try {
                ok = sdf_.LoadBlockData(b);
            } catch (const core::Error&) {
                ok = false;
            }
            // A burst fits only when the file's channels plus the calculated items match the
            // layout's count and each file channel's name and unit match.
            bool same = sdf_.Nch + nCal_ == Nch0_;
            for (int c = 0; same && c < sdf_.Nch; ++c)
                same = sdf_.ChItem[c] == c_.layoutItems[c].name && sdf_.ChScale[c] == c_.layoutItems[c].unit;
            if (!ok || !same) {
                if (!skip_) {
                    if (Ask(file + "でデータ異常が再検出されました。\nこれ以降、異常を無視して処理を続けます"
                                   "か。",
                            core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes) {
                        end_ = true;
                        break;
                    }
                    skip_ = true;
                }
                // Bad bursts are counted and their file is listed as failed; No to the question
                // sets end_ so that no further file is read.
                ++out_.failedBursts;
                fileFailed = true;
                continue;
            }
            if (!Burst(b, file)) {
                end_ = true;
                break;
            }
            // Cancellation is checked after each burst written, so the burst in progress is kept.
            if (G_.IsCancelled()) {
                out_.cancelled = true;
                end_ = true;
                break;
            }
        }
        if (fileFailed) failedFiles_.push_back(file);
    }
}

// The summary table put in place at `placed` (none: nothing) as an output
// holding a burst a line after its heading, `lines` counting its lines; or
// why it could not be read back.
template <class Lines> core::SourceReport::OnDisk TableOnDisk(const core::Committed& placed, Lines&& lines) {
    core::SourceReport::OnDisk held;
    if (placed.target.empty()) return held;
    held.unread = core::UnreadableReason(placed.target);
    if (!held.unread.empty()) return held;
    try {
        const std::size_t n = lines(placed.target);
        // The first line is the heading, so 4 lines read back mean 3 bursts.
        held.bursts = n > 0 ? static_cast<int64_t>(n - 1) : 0;
    } catch (const std::exception&) {
        held.unread = "ファイルを読み取れませんでした。";
    }
    return held;
}

void Run::Finish() {
    // Closed first so the temporary file and the line count are complete before either is read.
    table_->Close();
    out_.lines = table_->DataLines();
    out_.filesWithFailures = static_cast<int>(failedFiles_.size());
    std::string countText;
    if (out_.filesWithFailures > 0)
        countText = "\n" + std::to_string(c_.files.size()) + "中" + std::to_string(out_.filesWithFailures) +
                    "個のファイルがデータ異常のため処理されませんでした。";
    // The table names what it holds and whether it replaced an older file.
    core::SourceReport report;
    report.Output = s_.output;
    report.Announced = report.Held = bursts_;
    if (bursts_ == 0) {
        // A run that put no burst in the table (ended at its first, or no
        // file holding a whole one) leaves an older file of the name as it
        // was: headings alone are no summary to replace it with.
        temp_->Discard();
        report.NotPlaced(s_.output);
        Ask(core::SourceOutputText(report) + countText, core::MsgType::Warning, core::Buttons::Ok);
        return;
    }
    if (!s_.excel) {
        // Text output: the temporary file replaces the target, which is then read back to count
        // what was placed.
        temp_->Commit();
        // The bursts told are the lines of the table put in place, read back.
        const core::Committed placed = core::TakeCommit(s_.output);
        report.Placed(placed,
                      TableOnDisk(placed, [](const std::string& p) { return ReadTableLines(p).size(); }));
        out_.saved = true;
        out_.savedPath = s_.output;
        Ask(core::SourceOutputText(report) + countText,
            core::OutputMsgType(report, core::MsgType::Confirmation), core::Buttons::Ok);
        return;
    }
    std::string failure;
    try {
        // The workbook is built from the temporary text table; the non-xlsx notice hides the
        // progress window first because TellOnce prompts directly.
        const auto lines = ReadTableLines(temp_->Path());
        auto book = c_.NewBook ? c_.NewBook() : workbook::NewWorkbook();
        FillSummaryBook(*book, lines, s_.bookMemo);
        if (workbook::FileFormatFor(s_.output) != workbook::kFormatXlsx && c_.xlsNotice) {
            HideProgress();
            c_.xlsNotice->TellOnce(s_.output, P_);
        }
        book->SaveAs(s_.output);
        // The bursts told are the rows of the book put in place, read back.
        const core::Committed placed = core::TakeCommit(s_.output);
        report.Placed(placed,
                      TableOnDisk(placed, [](const std::string& p) { return ReadBookTableLines(p); }));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty()) {
        // The book replaced the target, so the text table is no longer needed.
        temp_->Discard();
        out_.saved = true;
        out_.savedPath = s_.output;
        if (!report.ReadBackWhole()) {
            // Neither words of success nor an offer to open a book not seen.
            Ask(core::SourceOutputText(report) + countText, core::MsgType::Warning, core::Buttons::Ok);
            return;
        }
        if (Ask("処理結果をExcelファイルに保存しました。\nファイルを開きますか。",
                core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes &&
            c_.OpenDocument)
            c_.OpenDocument(s_.output);
        Ask(core::SourceOutputText(report) + countText, core::MsgType::Confirmation, core::Buttons::Ok);
        return;
    }
    // The table is kept as text beside the target rather than lost.
    const std::string csv = UniqueCsvBeside(s_.output);
    std::error_code ec;
    // On a failed conversion the text table is moved beside the target; if that move fails too,
    // only the error is shown and out_.saved stays false.
    std::filesystem::rename(temp_->Path(), csv, ec);
    if (ec) {
        Ask("Excelファイルへの変換に失敗しました。\n" + failure, core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    out_.saved = true;
    out_.savedPath = csv;
    Ask("Excelファイルへの変換に失敗しました。\n" + failure + "\n集計表を" + csv + "に保存しました。" +
            countText,
        core::MsgType::Error, core::Buttons::Ok);
}

BatchOutcome Run::Execute() {
    if (!Checks()) return out_;
    try {
        // A failure to create the temporary file ends the run before out_.started is set, so
        // RunBatch does not call Restore.
        temp_ = std::make_unique<core::TempFileBeside>(s_.output);
    } catch (const core::Error& e) {
        Ask(e.what(), core::MsgType::Error, core::Buttons::Ok);
        return out_;
    }
    out_.started = true;
    // The burst number column is added when the header loaded at the start of the run holds more
    // than one burst.
    s_.layout.burstId = sdf_.Iteration > 1;
    const TableLayout& layout = s_.layout;
    std::vector<ItemName> chosen;
    for (int ch = 0; ch < Nch0_ && ch < static_cast<int>(s_.items.size()); ++ch)
        if (s_.items[ch]) chosen.push_back(c_.layoutItems[ch]);
    const auto& symbols = c_.waveSymbols;
    try {
        table_ = std::make_unique<SummaryFile>(
            temp_->Path(), HeaderLine(layout, s_.stats, chosen, SecondsUnitText(s_.siUnits), symbols));
        ShowProgress();
        Loop();
    } catch (const core::Error& e) {
        // Errors from creating the table or from the loop are shown, and Finish still runs
        // whenever the table exists, so the bursts already written are kept.
        Ask(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    if (table_) Finish();
    HideProgress();
    return out_;
}

} // namespace

BatchOutcome RunBatch(const BatchSettings& settings, BatchContext& ctx) {
    Run run(settings, ctx);
    BatchOutcome out = run.Execute();
    // Restore runs only for a started run, after Loop may have loaded other files into the shared
    // header object.
    if (out.started && ctx.Restore) ctx.Restore();
    return out;
}

} // namespace batch
