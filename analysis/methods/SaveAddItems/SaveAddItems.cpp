/*
 * Writes SDF files that copy chosen observed channels and add calculated items, smoothed or
 * differentiated series, wave elevation, orbital and principal velocity, and per-burst values,
 * each stored as a 16-bit raw value through its channel's coefficients (value = raw × A + B).
 * SetOutputChannels runs once on the first file: it builds the Channel table, lets the user edit
 * the header and takes snapshots of the first file's channels. SaveFilesWithAddedItems then calls
 * SaveOne for each file, which loads the header, checks channels, works out the coefficients,
 * writes every burst and commits the file. SourceGuard points the wave and velocity services at
 * this run's InputValue while either phase lasts. NErr_conv and NErr_range add up over the run and
 * are reported at its end.
 */
#include "analysis/methods/SaveAddItems/SaveAddItems.h"

#include "analysis/main/Channels.h"
#include "analysis/methods/DirectVel/DirectVel.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/OverwriteQuestion.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace saveadd {

namespace {

// The marker written into double buffers for an absent value; Present treats it as missing.
constexpr double kMissing = core::MissingValue;

// NaN, infinities and anything at or above core::MissingValueLimit count as missing.
bool Present(double v) {
    return std::isfinite(v) && v < core::MissingValueLimit;
}

// The raw form of a present value, or nothing when it does not fit.
std::optional<int16_t> Fit(double B, double A, double value) {
    // With A of zero no raw value maps back to a value, so nothing fits.
    if (A == 0) return std::nullopt;
    // Worked in long double and checked before rounding, so a huge value cannot overflow the
    // integer conversion. Example: B = 0, A = 0.01, value 1.234 gives q = 123.4 and raw 123; value
    // 400 gives q = 40000, which is rejected.
    const long double q = (static_cast<long double>(value) - B) / A;
    if (!std::isfinite(static_cast<double>(q)) || q < -32768.5L || q >= 32767.5L) return std::nullopt;
    const int32_t r = core::RoundToInteger(q);
    // q = -32768.5 passes the test above; if RoundToInteger rounds halves away from zero it
    // becomes -32769, and this line rejects it.
    if (r < INT16_MIN || r > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(r);
}

// Puts the run's own sample source into the wave and velocity services and
// gives them theirs back afterwards.
template <class F> class Swap {
  public:
    // With a null slot the guard does nothing, on construction or destruction.
    Swap(F* slot, F with) : slot_(slot) {
        if (!slot_) return;
        saved_ = std::move(*slot_);
        *slot_ = std::move(with);
    }
    // Restores the service's own function when the scope ends, including on an early return or an
    // exception.
    ~Swap() {
        if (slot_) *slot_ = std::move(saved_);
    }
    // A copy would restore the saved function twice.
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;

  private:
    F* slot_;
    F saved_;
};

// Appended to the source file's name by both of CheckChannels' refusals.
const char* const kDifferentChannels = "のチャンネル情報が異なるため、処理を中止します。";

} // namespace

// The wave and velocity services read the run's sources while it lasts:
// the file's channels, then the calculated items.
class TSaveAddRun::SourceGuard {
  public:
    // w1_ and v1_ read samples through InputValue, w2_ gives each channel's A and B, and w3_ gives
    // the sampling interval in seconds as DT times the unit's factor. An index past both the file
    // channels and the calculated items leaves A and B untouched.
    explicit SourceGuard(TSaveAddRun& run)
        : w1_(run.x_.Wave ? &run.x_.Wave->Input.StoreData : nullptr, Store(run)),
          w2_(run.x_.Wave ? &run.x_.Wave->Input.ChannelScale : nullptr,
              [&run](int ich, double& A, double& B) {
                  const core::SDFdata& d = *run.x_.In;
                  // The same numbering InputValue uses: indices below Nch are file channels, and
                  // the ones after them are calculated items.
                  if (ich < d.Nch) {
                      A = d.A[ich];
                      B = d.B[ich];
                  } else if (run.x_.CalItems) {
                      const velmora::TCalItem it = run.x_.CalItems->Item(ich - d.Nch);
                      A = it.A;
                      B = it.B;
                  }
              }),
          w3_(run.x_.Wave ? &run.x_.Wave->Input.SamplingSeconds : nullptr,
              [&run] {
                  return static_cast<double>(static_cast<long double>(run.x_.In->DT) *
                                             core::TimeUnitAt(run.x_.In->SampInterUnit).factor);
              }),
          v1_(run.x_.Vtheta ? &run.x_.Vtheta->StoreData : nullptr,
              [store = Store(run)](int ich, std::vector<double>& dat) {
                  // An empty vector is skipped, since its last index would be -1.
                  if (!dat.empty()) store(ich, 0, static_cast<int>(dat.size()) - 1, dat);
              }) {}

  private:
    using WaveStore = std::function<void(int, int, int, std::vector<double>&)>;
    static WaveStore Store(TSaveAddRun& run) {
        return [&run](int ich, int i1, int i2, std::vector<double>& dat) {
            // Bounded by both i2 and the buffer size, so a short buffer takes only its first
            // entries; dat is indexed from zero at sample i1.
            for (int s = i1; s <= i2 && static_cast<std::size_t>(s - i1) < dat.size(); ++s)
                dat[static_cast<std::size_t>(s - i1)] = run.InputValue(ich, s);
        };
    }
    // Members are destroyed in reverse order, so v1_ is restored first and w1_ last.
    Swap<WaveStore> w1_;
    Swap<std::function<void(int, double&, double&)>> w2_;
    Swap<std::function<double()>> w3_;
    Swap<std::function<void(int, std::vector<double>&)>> v1_;
};

// Both a missing value and one that does not fit give core::ErrCode, so a caller cannot tell the
// two apart.
int16_t ConvertToRaw(double B, double A, double value) {
    if (!Present(value)) return core::ErrCode;
    return Fit(B, A, value).value_or(core::ErrCode);
}

TSaveAddRun::TSaveAddRun(TSaveAddSettings settings, TSaveAddServices services)
    : s_(std::move(settings)), x_(std::move(services)) {}

// With no prompter the answer counts as No.
bool TSaveAddRun::Ask(const std::string& text) const {
    return x_.Prompter &&
           x_.Prompter->MessageDlg(text, core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes;
}

// With no prompter the error is not shown.
void TSaveAddRun::Error(const std::string& text) const {
    if (x_.Prompter) x_.Prompter->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

// Calculated items follow the file's channels; with no calculated-items service they read as
// missing.
double TSaveAddRun::InputValue(int src, int s) const {
    const core::SDFdata& in = *x_.In;
    if (src < in.Nch) return in.Value(src, s);
    return x_.CalItems ? x_.CalItems->CalItemValue(src - in.Nch, s) : kMissing;
}

// Overwriting keeps the source name. One file takes EditPath as the file name; several take
// EditPath as a folder. Example: EditPath "out", source "/d/a.sdf", AddChar "_x" gives
// "out/a_x.sdf". The extension is always forced to .sdf.
std::string TSaveAddRun::OutputName(const std::string& source, int count) const {
    if (s_.Overwrite) return source;
    std::string out;
    if (count < 2) {
        out = s_.EditPath;
    } else {
        std::string dir = s_.EditPath;
        // A separator is added only when missing; an empty EditPath leaves the bare file name.
        if (!dir.empty() && dir.back() != '/') dir += '/';
        out = dir + core::ChangeFileExt(core::ExtractFileName(source), "") + s_.AddChar + ".sdf";
    }
    return core::ChangeFileExt(out, ".sdf");
}

bool TSaveAddRun::ConfirmOutputs(const std::vector<std::string>& files) const {
    // Nothing is checked here when overwriting, since the outputs are the sources.
    if (s_.Overwrite) return true; // the sources themselves, as chosen
    const int count = static_cast<int>(files.size());
    std::vector<std::string> existing;
    for (const std::string& source : files) {
        const std::string out = OutputName(source, count);
        // Each output is compared with every source of the run, not just its own, so no output can
        // land on any file the run reads.
        for (const std::string& other : files)
            if (core::SameFile(out, other)) {
                Error(core::NamingFile("出力ファイルが元ファイルと同じです。別のファイル名を指定して下さい。",
                                       out));
                return false;
            }
        if (core::FileExists(out)) existing.push_back(out);
    }
    if (existing.empty()) return true;
    // At most eight names are listed. Example: 11 existing files give eight names and a line for
    // the other 3.
    constexpr std::size_t kListed = 8;
    std::string text;
    if (existing.size() == 1) {
        text = core::OverwriteQuestion("同名のファイルが存在します。上書きしてよろしいですか。", existing[0]);
    } else {
        // Several: the list of them, as long as a message box can hold.
        text = "次のファイルが存在します。上書きしてよろしいですか。";
        for (std::size_t i = 0; i < existing.size() && i < kListed; ++i)
            text += "\n" + existing[i];
    }
    // Only more than eight files reach this, which is always the several-file branch.
    if (existing.size() > kListed) text += "\nほか" + std::to_string(existing.size() - kListed) + "個";
    // With no prompter the overwrite is refused.
    return x_.Prompter &&
           x_.Prompter->MessageDlg(text, core::MsgType::Warning, core::Buttons::YesNo) == core::mrYes;
}

core::SourceReport TSaveAddRun::SourceOf(const std::string& source, const std::string& output) const {
    core::SourceReport report;
    report.Source = source;
    report.Output = output;
    // Announced is the burst count the header gives, and Held is the count the file really
    // contains; KeepWholeBursts compares them.
    report.Announced = x_.In->Iteration;
    report.Held = x_.In->BurstsInFile();
    return report;
}

// The report is taken by value, so clearing Output leaves the caller's copy alone.
void TSaveAddRun::TellNothingWritten(core::SourceReport report, bool overwrite) const {
    if (overwrite) report.Output.clear(); // the source, named already
    if (x_.Prompter)
        core::TellSourceReport(*x_.Prompter, report, {}, core::MsgType::Information,
                               overwrite ? "途中で切れたファイルには上書き保存しません。" : "");
}

// Channel is built in a fixed order. Observed, calculated, smoothed, elevation, orbital velocity
// and principal velocity make up the Nch sampled channels. Burst values, d_mean and Ang_p follow
// as the Nch2 per-burst channels. On success the first file's channels are kept for CheckChannels
// and the user's header edits are applied.
bool TSaveAddRun::SetOutputChannels(int fileCount) {
    core::SDFdata& in = *x_.In;
    // The one file to be rewritten in place is cut short: said before any
    // question, since nothing will be written over it.
    if (fileCount == 1 && s_.Overwrite && in.BurstsInFile() < in.Iteration) {
        TellNothingWritten(SourceOf(in.SDFfile, in.SDFfile), true);
        return false;
    }
    // SetConditions and SetParameters below read samples and coefficients through the services, so
    // the guard must be in place first.
    SourceGuard sources(*this);
    const bool wave = x_.Wave && (s_.Elevation || s_.OrbitalVel);
    if (wave && !x_.Wave->SetConditions(0, in.NS - 1)) {
        Error("波高データ処理の条件設定エラー");
        return false;
    }
    if (x_.Vtheta && (s_.PrincipalVel || s_.AngP)) x_.Vtheta->SetParameters();

    // Snapshots of the first file that CheckChannels compares each later file against.
    NchIni_ = in.Nch;
    Nch2Ini_ = in.Nch2;
    items0_.assign(in.ChItem.begin(), in.ChItem.begin() + in.Nch + in.Nch2);
    units0_.assign(in.ChScale.begin(), in.ChScale.begin() + in.Nch + in.Nch2);
    a0_.assign(in.A.begin(), in.A.begin() + in.Nch + in.Nch2);
    b0_.assign(in.B.begin(), in.B.begin() + in.Nch + in.Nch2);
    nsIni_ = in.NS;

    // A selection vector shorter than the channel count leaves the rest unselected.
    const auto at = [](const std::vector<bool>& v, std::size_t i) { return i < v.size() && v[i]; };
    const int ncal = x_.CalItems ? x_.CalItems->NumberOfCalItems() : 0;
    Channel.clear();
    for (int i = 0; i < in.Nch; ++i)
        if (at(s_.Observed, static_cast<std::size_t>(i)))
            Channel.push_back({in.ChItem[i], in.ChScale[i], in.A[i], in.B[i], srObserved, i});
    for (int k = 0; k < ncal; ++k)
        if (at(s_.CalItems, static_cast<std::size_t>(k))) {
            const velmora::TCalItem it = x_.CalItems->Item(k);
            Channel.push_back(
                {it.Title, it.Scale, static_cast<float>(it.A), static_cast<float>(it.B), srCalItem, k});
        }
    // Smoothed channels use the same index space as InputValue: observed first, calculated after.
    for (int k = 0; k < in.Nch + ncal; ++k) {
        if (!at(s_.Smoothed, static_cast<std::size_t>(k))) continue;
        TOutChannel c;
        c.Source = srSmoothed;
        c.Index = k;
        if (k < in.Nch) {
            c.Item = in.ChItem[k];
            c.Scale = in.ChScale[k];
        } else {
            const velmora::TCalItem it = x_.CalItems->Item(k - in.Nch);
            c.Item = it.Title;
            c.Scale = it.Scale;
        }
        if (s_.Differentiate) {
            // Example: item "P" in "kPa" becomes "(d/dt)P" in "kPa/s".
            c.Item = "(d/dt)" + c.Item;
            c.Scale += "/s";
        } else {
            c.Item += x_.SmoothedSuffix;
        }
        Channel.push_back(c);
    }
    if (wave && s_.Elevation)
        Channel.push_back({s_.RecordMWL ? "eta_cal" : "d_cal", "", 1, 0, srElevation, 0});
    if (wave && s_.OrbitalVel) Channel.push_back({"Uw_cal", "", 1, 0, srOrbitalVel, 0});
    if (x_.Vtheta && s_.PrincipalVel) {
        const int ich = x_.Vtheta->ich_Vnorth;
        TOutChannel c{"Up", "", 1, 0, srPrincipalVel, 0};
        // The principal velocity takes the unit of the north velocity channel, which may be
        // observed or calculated; an index in neither range leaves the unit empty.
        if (ich >= 0 && ich < in.Nch) c.Scale = in.ChScale[ich];
        if (ich >= in.Nch && ich < in.Nch + ncal) c.Scale = x_.CalItems->Item(ich - in.Nch).Scale;
        Channel.push_back(c);
    }
    // Everything pushed after this point is a per-burst value, written once per burst.
    Nch = static_cast<int>(Channel.size());
    for (int k = 0; k < in.Nch2; ++k)
        Channel.push_back(
            {in.ChItem[in.Nch + k], in.ChScale[in.Nch + k], in.A[in.Nch + k], in.B[in.Nch + k], srBurst, k});
    // d_mean and Ang_p are added after this count, so the header dialog neither shows nor edits
    // them.
    const int shown = static_cast<int>(Channel.size()); // the header dialog shows these
    if (wave && s_.Elevation && s_.RecordMWL) Channel.push_back({"d_mean", "", 1, 0, srDMean, 0});
    if (x_.Vtheta && s_.AngP) Channel.push_back({"Ang_p", "deg", 0.1f, 0, srAngP, 0});
    Nch2 = static_cast<int>(Channel.size()) - Nch;
    // The run needs at least one sampled channel and must stay within the format's channel limits.
    if (Nch < 1 || Nch > core::kMaxSampleChannels || Nch + Nch2 > core::kMaxChannels) {
        Error(Nch < 1 ? "保存項目が選択されていません。" : "保存項目が多すぎます。");
        return false;
    }
    // Filled before the header dialog so the user sees the coefficients the derived channels will
    // use.
    TableCoefficients();

    Comment = in.Comment;
    if (s_.AddCommonNote)
        Comment = s_.MemoFirst ? s_.Memo + "\r\n" + in.Comment : in.Comment + "\r\n" + s_.Memo;
    TOutHeader h;
    h.Comment = Comment;
    h.Nch = Nch;
    h.Channel.assign(Channel.begin(), Channel.begin() + shown);
    h.FileName = OutputName(in.SDFfile, fileCount);
    // One file cut short: the header shown holds the bursts that will be written.
    if (fileCount == 1) h.Bursts = std::min<int>(in.Iteration, in.BurstsInFile());
    // With no dialog callback the header is used as built; a false return cancels the run.
    if (x_.ConfirmHeader && !x_.ConfirmHeader(h)) return false;
    Comment = h.Comment;
    calChanged_.assign(Channel.size(), false);
    // Bounded by both counts in case the dialog returns fewer channels than it was shown.
    for (int i = 0; i < shown && i < static_cast<int>(h.Channel.size()); ++i) {
        TOutChannel& c = Channel[static_cast<std::size_t>(i)];
        const TOutChannel& d = h.Channel[static_cast<std::size_t>(i)];
        c.Item = d.Item;
        c.Scale = d.Scale;
        if (c.Source == srCalItem) {
            // Edits to a calculated item's coefficients are always dropped. The question only lets
            // the user stop and change them in the item settings; No goes on with the item's own
            // values.
            if ((d.A != c.A || d.B != c.B) && Ask("計算項目の係数はここでは変更できません。\n「計算項目設定」"
                                                  "で変更して下さい。\n計算を中止して変更しますか。"))
                return false;
            continue; // calculated items keep their own coefficients
        }
        c.A = d.A;
        c.B = d.B;
    }
    return true;
}

// Coefficients of the derived channels, from their sources (the file in
// process, the calculated items, the wave and velocity settings).
void TSaveAddRun::TableCoefficients() {
    const core::SDFdata& in = *x_.In;
    // Called once when the table is built and again for each file, so derived channels follow the
    // current file's coefficients. Observed, calculated and Ang_p channels fall through to default
    // and keep what they have.
    for (TOutChannel& c : Channel) {
        switch (c.Source) {
        case srSmoothed:
            if (c.Index < in.Nch) {
                c.A = in.A[c.Index];
                c.B = in.B[c.Index];
            } else if (x_.CalItems) {
                const velmora::TCalItem it = x_.CalItems->Item(c.Index - in.Nch);
                c.A = static_cast<float>(it.A);
                c.B = static_cast<float>(it.B);
            }
            break;
        case srElevation:
        case srDMean:
            // The elevation and d_mean share the wave service's unit and its A.
            c.Scale = x_.Wave->etaUnit;
            c.A = static_cast<float>(x_.Wave->CoefA_eta);
            // The elevation about the mean is stored without the offset, as
            // the wave dialog stores it.
            c.B = c.Source == srElevation && s_.RecordMWL ? 0.0f : static_cast<float>(x_.Wave->CoefB_eta);
            break;
        case srOrbitalVel:
            c.Scale = x_.Wave->VelUnit;
            c.A = static_cast<float>(x_.Wave->CoefA_Velpres);
            // The orbital velocity is stored with no offset.
            c.B = 0;
            break;
        case srPrincipalVel: {
            const int ich = x_.Vtheta->ich_Vnorth;
            // The same ranges as when the unit was chosen in SetOutputChannels.
            if (ich >= 0 && ich < in.Nch) {
                c.A = in.A[ich];
                c.B = in.B[ich];
            } else if (x_.CalItems && ich >= in.Nch && ich < in.Nch + x_.CalItems->NumberOfCalItems()) {
                const velmora::TCalItem it = x_.CalItems->Item(ich - in.Nch);
                c.A = static_cast<float>(it.A);
                c.B = static_cast<float>(it.B);
            }
            break;
        }
        case srBurst:
            // Per-burst source channels follow the Nch sampled ones in the input's arrays.
            c.A = in.A[in.Nch + c.Index];
            c.B = in.B[in.Nch + c.Index];
            break;
        default:
            break;
        }
    }
}

// Item names and units must match the first file exactly, or the run stops. Coefficients are
// compared with the previous file's, and the user is asked about them at most once, since the
// answer replaces Confirm. Example: a Yes on the third file rescales that file and every later one
// to the first file's coefficients.
bool TSaveAddRun::CheckChannels(const std::string& source) {
    core::SDFdata& in = *x_.In;
    // A different channel count refuses the file before any names are compared.
    bool same = in.Nch == NchIni_ && in.Nch2 == Nch2Ini_;
    for (int i = 0; same && i < in.Nch + in.Nch2; ++i)
        same = in.ChItem[i] == items0_[static_cast<std::size_t>(i)] &&
               in.ChScale[i] == units0_[static_cast<std::size_t>(i)];
    if (!same) {
        Error(source + kDifferentChannels);
        return false;
    }
    if (isDifferentAB == Confirm) {
        bool differs = false;
        for (int i = 0; i < in.Nch + in.Nch2 && !differs; ++i)
            differs =
                in.A[i] != a0_[static_cast<std::size_t>(i)] || in.B[i] != b0_[static_cast<std::size_t>(i)];
        if (differs) {
            const int a = x_.Prompter
                              ? x_.Prompter->MessageDlg(
                                    "観測項目の係数値が異なります。\n"
                                    "係数の値を最初のファイルと同じ値に変更して処理を続ける。⇒「はい」\n"
                                    "元ファイルと同じ係数値のまま処理を続ける。⇒「いいえ」\n"
                                    "処理を中止する。⇒「キャンセル」",
                                    core::MsgType::Confirmation, core::Buttons::YesNoCancel)
                              : core::mrCancel;
            if (a == core::mrYes) {
                isDifferentAB = ChangeAB;
            } else if (a == core::mrNo) {
                isDifferentAB = KeepAB;
            } else {
                Error(source + kDifferentChannels);
                return false;
            }
        }
    }
    // Records this file's coefficients, so the next file is compared against it.
    for (int i = 0; i < in.Nch + in.Nch2; ++i) {
        a0_[static_cast<std::size_t>(i)] = in.A[i];
        b0_[static_cast<std::size_t>(i)] = in.B[i];
    }
    return true;
}

bool TSaveAddRun::SaveFilesWithAddedItems(const std::vector<std::string>& files) {
    // One guard covers every file of the run.
    SourceGuard sources(*this);
    const int count = static_cast<int>(files.size());
    bool complete = true;
    for (int r = 0; r < count; ++r) {
        // Done moves on to the next file; EndRun stops the run and makes the result false.
        if (SaveOne(files[static_cast<std::size_t>(r)], r, count) == FileEnd::EndRun) {
            complete = false;
            break;
        }
    }
    // Puts back the plain caption after the per-file counters.
    if (x_.Caption) x_.Caption("計算項目データの連続ファイル保存");
    if (x_.Prompter && NErr_conv > 0)
        x_.Prompter->MessageDlg("係数A, Bの変更により、データの整数化で" + std::to_string(NErr_conv) +
                                    "個の変換エラーが発生しました。",
                                core::MsgType::Confirmation, core::Buttons::Ok);
    if (x_.Prompter && NErr_range > 0)
        x_.Prompter->MessageDlg("計算値が係数A, Bで表せる範囲を超えたため、" + std::to_string(NErr_range) +
                                    "個のデータを欠測値として保存しました。",
                                core::MsgType::Warning, core::Buttons::Ok);
    return complete;
}

// One file's output while it is written: the series written into a
// temporary file beside its name (replacing an older file only once
// committed), what the source announced and holds, and the bursts in it.
struct TSaveAddRun::FileOutput {
    // out is declared before save, so it exists when save is built around it; changing the member
    // order would bind save to an unbuilt object.
    FileOutput(std::string name, core::SourceReport source, bool overSource)
        : finalName(std::move(name)), report(std::move(source)), overwrite(overSource) {}
    core::SDFdata out;
    core::SaveSession save{out};
    std::string finalName;
    core::SourceReport report;
    bool overwrite; // over the source itself
    // The bursts written so far; KeepWritten puts this count into the header.
    int written = 0;
};

// Per observed output channel, the raw value of the first file's
// coefficients from this file's: raw × a + b (1 and 0: copied as it is).
struct TSaveAddRun::Rescale {
    // Example: first file A = 0.01, B = 0, this file A = 0.02, B = 1 gives a = 2, b = 100. Raw 50
    // becomes 200, and 200 × 0.01 = 2 = 50 × 0.02 + 1.
    std::vector<float> a, b;
};

// A burst's wave and velocity items, and the buffers the items are worked
// in (kept between bursts).
struct TSaveAddRun::BurstItems {
    // Only v is sized here; rec, eta, vel and vp are assigned for each burst.
    explicit BurstItems(std::size_t ns) : v(ns) {}
    std::vector<double> v, rec, eta, vel, vp;
    // mwl0, etaFactor and ang are reset for each burst by WriteBursts.
    double mwl0 = kMissing, etaFactor = 1, ang = kMissing;
};

// The steps are: load the header, check for whole bursts, prepare, open a temporary save, work out
// the coefficients, fill the header, then write and commit. Skipped files return Done so the run
// goes on.
TSaveAddRun::FileEnd TSaveAddRun::SaveOne(const std::string& source, int r, int count) {
    ShowFileProgress(source, r, count);
    if (!LoadSourceHeader(source)) return FileEnd::Done; // unreadable: skipped
    const std::string finalName = OutputName(source, count);
    // A name equal to the source counts as overwriting even when not chosen.
    const bool overwrite = s_.Overwrite || finalName == source;
    core::SourceReport report = SourceOf(source, finalName);
    if (!KeepWholeBursts(report, overwrite)) return FileEnd::Done;
    // Shown only for one file with one burst; otherwise the file name and burst counter serve as
    // progress.
    if (count == 1 && x_.In->Iteration == 1 && x_.Status) x_.Status(0, "ただ今、データの処理中...");
    if (!PrepareFile(source, r)) return FileEnd::EndRun;

    // The file replaces one of its name only when complete.
    FileOutput o(finalName, std::move(report), overwrite);
    try {
        o.out.BeginSave(finalName);
    } catch (const core::Error& e) {
        Error(e.what());
        return FileEnd::EndRun;
    }
    // Worked out after PrepareFile and before the header is filled, so the header carries this
    // file's coefficients when KeepAB is chosen.
    const Rescale rescale = FileCoefficients();
    FillOutputHeader(o.out, count);
    try {
        // A value means the file stopped early and StopPart already kept or discarded it; only a
        // full write reaches KeepWritten.
        if (const std::optional<FileEnd> stopped = WriteBursts(o, rescale)) return *stopped;
        KeepWritten(o);
    } catch (const core::Error& e) {
        Error(e.what());
        o.out.DiscardSave();
        return FileEnd::EndRun;
    }
    // Told with the others at the end of the run, a cut source as well.
    Saved.push_back(o.report);
    return FileEnd::Done;
}

void TSaveAddRun::ShowFileProgress(const std::string& source, int r, int count) const {
    if (x_.Status) x_.Status(0, source);
    if (x_.Caption && count > 1)
        x_.Caption("計算項目データの連続ファイル保存 - ファイル (" + std::to_string(r + 1) + "/" +
                   std::to_string(count) + ")の処理中");
}

// A header that cannot be read, or that throws, makes the file skipped rather than ending the run.
bool TSaveAddRun::LoadSourceHeader(const std::string& source) {
    core::SDFdata& in = *x_.In;
    try {
        if (!in.ExecLoadHeader(source)) return false;
    } catch (const core::Error&) {
        return false;
    }
    in.SDFfile = source;
    in.ReserveMemArea();
    return true;
}

// Example: 24 announced and 17 held sets Iteration to 17. Nothing held, or overwriting, writes
// nothing.
bool TSaveAddRun::KeepWholeBursts(const core::SourceReport& report, bool overwrite) {
    // A file cut short is told once: only its whole bursts are written, and
    // never over the file itself, which would then look whole.
    if (report.Held >= report.Announced) return true;
    if (report.Held == 0 || overwrite) {
        TellNothingWritten(report, overwrite);
        return false;
    }
    x_.In->Iteration = static_cast<int16_t>(report.Held);
    return true;
}

// Wave conditions are set again for the first file and whenever the sample count changes.
// Smoothing parameters are set for every file from its NS.
bool TSaveAddRun::PrepareFile(const std::string& source, int r) {
    const core::SDFdata& in = *x_.In;
    if (!CheckChannels(source)) return false;
    if (WavesWanted() && (r == 0 || in.NS != nsIni_) && !x_.Wave->SetConditions(0, in.NS - 1)) {
        Error("波高データ処理の条件設定でエラーが発生しました。\n処理を中止します。");
        return false;
    }
    nsIni_ = in.NS;
    bool anySmoothed = false;
    for (const TOutChannel& c : Channel)
        anySmoothed = anySmoothed || c.Source == srSmoothed;
    // A missing smoothing callback counts as a failed setting.
    if (anySmoothed && !(x_.SetSmoothingParameters && x_.SetSmoothingParameters(in.NS))) {
        Error("平滑化・微分の方法の設定に誤りがあるため、処理を中止します。");
        return false;
    }
    return true;
}

// The same condition SetOutputChannels uses for its wave flag.
bool TSaveAddRun::WavesWanted() const {
    return x_.Wave && (s_.Elevation || s_.OrbitalVel);
}

// In Confirm mode no difference has been found, so raw values are copied. KeepAB gives the header
// this file's A and B and copies raw values. ChangeAB keeps the first file's coefficients and
// rescales this file's raw values. An A of zero leaves the channel copied as it is.
TSaveAddRun::Rescale TSaveAddRun::FileCoefficients() {
    const core::SDFdata& in = *x_.In;
    TableCoefficients();
    Rescale r{std::vector<float>(Channel.size(), 1.0f), std::vector<float>(Channel.size(), 0.0f)};
    for (std::size_t k = 0; k < Channel.size(); ++k) {
        TOutChannel& c = Channel[k];
        if (c.Source != srObserved || isDifferentAB == Confirm) continue;
        const float af = in.A[c.Index], bf = in.B[c.Index];
        // This writes into Channel, so each file overwrites the previous file's values.
        if (isDifferentAB == KeepAB) {
            c.A = af;
            c.B = bf;
        } else if (c.A != 0) {
            r.a[k] = af / c.A;
            r.b[k] = (bf - c.B) / c.A;
        }
    }
    return r;
}

void TSaveAddRun::FillOutputHeader(core::SDFdata& out, int count) const {
    const core::SDFdata& in = *x_.In;
    // With one file or SameMemo the edited comment is used; otherwise each file's own comment,
    // with the memo added when chosen.
    out.Comment = s_.SameMemo || count == 1
                      ? Comment
                      : (s_.AddCommonNote
                             ? (s_.MemoFirst ? s_.Memo + "\r\n" + in.Comment : in.Comment + "\r\n" + s_.Memo)
                             : in.Comment);
    out.StartTime = in.StartTime;
    out.NS = in.NS;
    out.DT = in.DT;
    out.SampInterUnit = in.SampInterUnit;
    // This may be a count cut by KeepWholeBursts; KeepWritten replaces it with the number of
    // bursts actually written.
    out.Iteration = in.Iteration;
    out.BurstInterval = in.BurstInterval;
    out.BurstInterUnit = in.BurstInterUnit;
    out.Nch = static_cast<int16_t>(Nch);
    out.Nch2 = static_cast<int16_t>(Nch2);
    // Sampled and per-burst channels share one index space in the header arrays.
    for (std::size_t k = 0; k < Channel.size(); ++k) {
        out.ChItem[k] = Channel[k].Item;
        out.ChScale[k] = Channel[k].Scale;
        out.A[k] = Channel[k].A;
        out.B[k] = Channel[k].B;
    }
}

void TSaveAddRun::KeepWritten(FileOutput& o) {
    // The header is saved again with the real burst count before the temporary file replaces the
    // final name.
    o.out.Iteration = static_cast<int16_t>(o.written);
    if (!o.out.SaveSDFHeader(o.finalName)) throw core::FileError(o.out.HeaderWriteFailure(o.finalName));
    o.report.Output = o.finalName;
    o.save.Commit();
    // What the run tells of the file is what it holds now.
    o.report.ReadBack();
    Written.push_back(o.finalName);
}

// Work that stops after the bursts written keeps them when `question` (if
// any) is answered Yes, and says what it kept or that it kept nothing.
// Over the source itself a part is never kept: the rest of the source would
// be lost, so the source stays whole.
void TSaveAddRun::StopPart(FileOutput& o, const std::string& question, const std::string& why) {
    // A part is kept only if at least one burst was written, the output is not the source, and the
    // question, if any, is answered Yes.
    const bool kept = o.written > 0 && !o.overwrite && (question.empty() || Ask(question));
    if (kept) {
        KeepWritten(o);
    } else {
        o.out.DiscardSave();
        o.report.ReadBack(); // nothing placed: the older file of the name stays
    }
    // A cancel with nothing written and no reason stays silent.
    if ((o.written > 0 || !why.empty()) && x_.Prompter)
        core::TellSourceReport(*x_.Prompter, o.report, {}, core::MsgType::Information, why);
}

std::optional<TSaveAddRun::FileEnd> TSaveAddRun::WriteBursts(FileOutput& o, const Rescale& rescale) {
    const core::SDFdata& in = *x_.In;
    core::SDFdata& out = o.out;
    // The header first goes out with the full burst count; KeepWritten or StopPart settle what
    // remains.
    if (!out.SaveSDFHeader(o.finalName)) throw core::FileError(out.HeaderWriteFailure(o.finalName));
    out.SaveFileName = o.finalName;
    out.ReserveMemArea();

    const bool wave = WavesWanted();
    BurstItems items(static_cast<std::size_t>(in.NS));
    // Bursts are read from in.Iteration, which KeepWholeBursts may have cut.
    for (int s = 0; s < in.Iteration; ++s) {
        LoadSourceBurst(s);
        // Checked after burst s is loaded but before it is written, so bursts 0 to s-1 are what
        // can be kept. Over the source no question is asked, since nothing would be kept.
        if (x_.IsCancelled && x_.IsCancelled()) {
            o.report.Cancelled = true;
            StopPart(o, o.overwrite ? std::string() : "処理を中止します。処理済みデータを保存しますか。", {});
            return FileEnd::EndRun;
        }
        if (in.Iteration > 1 && x_.Status)
            x_.Status(1, "Burst " + std::to_string(s + 1) + "/" + std::to_string(in.Iteration));

        // Wave and velocity items first: a wave record that cannot be
        // loaded ends this file before the burst is written.
        items.mwl0 = kMissing;
        items.etaFactor = 1;
        // A failed wave record ends only this file; Done lets the run go on.
        if (wave && !WaveItems(items)) {
            StopPart(o, {},
                     "バースト" + std::to_string(s + 1) +
                         "の水圧データから水面変位を計算できないため、このファイルの処理を終えました。");
            return FileEnd::Done;
        }
        items.ang = kMissing;
        if (x_.Vtheta && (s_.PrincipalVel || s_.AngP)) VelocityItems(items);

        // FillSampled has already reported the error; the partial output is dropped and the run
        // ends.
        if (!FillSampled(out, rescale, items)) {
            out.DiscardSave();
            return FileEnd::EndRun;
        }
        FillPerBurst(out, items);
        out.WriteSDFData(s);
        ++o.written;
    }
    return std::nullopt;
}

void TSaveAddRun::LoadSourceBurst(int s) {
    core::SDFdata& in = *x_.In;
    bool loaded = false;
    try {
        loaded = in.LoadBlockData(s);
    } catch (const core::Error&) {
        loaded = false;
    }
    // An unreadable or throwing burst is filled with ErrCode and written as missing instead of
    // stopping the file.
    if (loaded) return;
    // An unreadable burst is written as missing samples.
    for (int c = 0; c < in.Nch; ++c)
        std::fill(in.DataInt[static_cast<std::size_t>(c)].begin(),
                  in.DataInt[static_cast<std::size_t>(c)].begin() + in.NS, core::ErrCode);
    std::fill(in.DataInt2.begin(), in.DataInt2.end(), core::ErrCode);
}

bool TSaveAddRun::WaveItems(BurstItems& items) const {
    const auto ns = static_cast<std::size_t>(x_.In->NS);
    // All three series start missing, so samples outside the wave record stay missing.
    items.rec.assign(ns, kMissing);
    items.eta.assign(ns, kMissing);
    items.vel.assign(ns, kMissing);
    unitwave::WaveAnalysis& w = *x_.Wave;
    const std::size_t nd = static_cast<std::size_t>(std::max(0, w.ND));
    double mwl = 0;
    bool ok = nd > 0 && nd <= ns && w.LoadData(std::span<double>(items.rec.data(), nd), mwl);
    if (ok) items.mwl0 = mwl + w.h_pres;
    // A water depth that is not positive counts as a failed record.
    if (!ok || !(items.mwl0 > 0)) return false;
    std::vector<double> d(nd), u(nd);
    unitwave::WaveStats st;
    w.CalWaveMotion(mwl, items.mwl0, std::span<const double>(items.rec.data(), nd), d, u, st);
    items.etaFactor = w.eta_factor;
    const std::size_t first = static_cast<std::size_t>(std::max(0, w.FirstData));
    for (std::size_t i = 0; i < nd && first + i < ns; ++i) {
        items.eta[first + i] =
            Present(d[i]) ? (s_.RecordMWL ? d[i] : d[i] + items.mwl0 * items.etaFactor) : kMissing;
        items.vel[first + i] = u[i];
    }
    return true;
}

void TSaveAddRun::VelocityItems(BurstItems& items) const {
    const int NS = x_.In->NS;
    const auto ns = static_cast<std::size_t>(NS);
    items.vp.assign(ns, kMissing);
    core::NullProgress quiet; // the file's progress stays on screen
    // A failed run leaves vp all missing and ang at the missing value WriteBursts set.
    const directvel::VthetaResult r = x_.Vtheta->Run(x_.Vtheta->Settings, NS, quiet);
    if (!r.Ok) return;
    for (std::size_t i = 0; i < ns && i < r.Vp.size(); ++i)
        items.vp[i] = r.Vp[i];
    // Example: Theta = 0 gives 90; Theta = π gives -90; Theta = -π gives 270, wrapped to -90. The
    // result lies within -180 to 180.
    double ang = (std::numbers::pi / 2 - r.Theta) / std::numbers::pi * 180;
    if (ang > 180) ang -= 360;
    if (ang < -180) ang += 360;
    items.ang = ang;
}

bool TSaveAddRun::FillSampled(core::SDFdata& out, const Rescale& rescale, BurstItems& items) {
    const auto ns = static_cast<std::size_t>(x_.In->NS);
    // Counts the sampled channels handled; a source with no case here makes the total differ from
    // Nch and stops the run.
    int filled = 0;
    const auto store = [&](std::size_t k, const std::vector<double>& vals) {
        StoreValues(k, vals, out.DataInt[k], ns);
        ++filled;
    };
    for (std::size_t k = 0; k < static_cast<std::size_t>(Nch); ++k) {
        const TOutChannel& c = Channel[k];
        switch (c.Source) {
        case srObserved:
            FillObserved(c, rescale.a[k], rescale.b[k], out.DataInt[k]);
            ++filled;
            break;
        case srCalItem:
            if (!FillCalItem(c, out.DataInt[k])) return false;
            ++filled;
            break;
        case srSmoothed:
            SmoothedValues(c, items.v);
            store(k, items.v);
            break;
        case srElevation:
            store(k, items.eta);
            break;
        case srOrbitalVel:
            store(k, items.vel);
            break;
        case srPrincipalVel:
            store(k, items.vp);
            break;
        default:
            break;
        }
    }
    if (filled != Nch) {
        Error("チャンネル数が異常です。\n終了します。");
        return false;
    }
    return true;
}

void TSaveAddRun::StoreValues(std::size_t k, const std::vector<double>& vals, std::vector<int16_t>& dst,
                              std::size_t ns) {
    // Values that do not fit add to NErr_range and are stored as ErrCode; missing values are not
    // counted.
    for (std::size_t i = 0; i < ns; ++i) {
        const double val = vals[i];
        if (!Present(val)) {
            dst[i] = core::ErrCode;
            continue;
        }
        const auto raw = Fit(Channel[k].B, Channel[k].A, val);
        if (!raw) ++NErr_range;
        dst[i] = raw.value_or(core::ErrCode);
    }
}

void TSaveAddRun::FillObserved(const TOutChannel& c, float ra, float rb, std::vector<int16_t>& dst) {
    const core::SDFdata& in = *x_.In;
    const auto ns = static_cast<std::size_t>(in.NS);
    const auto& src = in.DataInt[static_cast<std::size_t>(c.Index)];
    // A factor of 1 and an offset of 0 copy the raw values unchanged.
    if (ra == 1.0f && rb == 0.0f) {
        std::copy(src.begin(), src.begin() + in.NS, dst.begin());
        return;
    }
    for (std::size_t i = 0; i < ns; ++i) {
        if (src[i] == core::ErrCode) {
            dst[i] = core::ErrCode;
            continue;
        }
        // Works out raw × a + b as (value − B) / A with A = 1 and B = −b, so Fit does the range
        // check; failures add to NErr_conv.
        const auto raw = Fit(-static_cast<double>(rb), 1.0, src[i] * static_cast<double>(ra));
        if (!raw) ++NErr_conv;
        dst[i] = raw.value_or(core::ErrCode);
    }
}

bool TSaveAddRun::FillCalItem(const TOutChannel& c, std::vector<int16_t>& dst) {
    const auto ns = static_cast<std::size_t>(x_.In->NS);
    for (std::size_t i = 0; i < ns; ++i) {
        const double val = x_.CalItems->CalItemValue(c.Index, static_cast<int>(i));
        if (!Present(val)) {
            dst[i] = core::ErrCode;
            continue;
        }
        const auto raw = Fit(c.B, c.A, val);
        // Only the first value out of range in the run asks. Yes ignores any more; No ends the
        // run. These values are not counted in NErr_range.
        if (!raw && !isIgnoredErrors) {
            if (!Ask("計算項目" + c.Item +
                     "の計算で範囲外のデータが発生しました。\n"
                     "計算項目の係数A,"
                     "Bの値を修正する必要があります。\nこのまま続けますか。"))
                return false;
            isIgnoredErrors = true;
        }
        dst[i] = raw.value_or(core::ErrCode);
    }
    return true;
}

void TSaveAddRun::SmoothedValues(const TOutChannel& c, std::vector<double>& v) const {
    const int NS = x_.In->NS;
    const auto ns = static_cast<std::size_t>(NS);
    int valid = 0;
    for (std::size_t i = 0; i < ns; ++i) {
        v[i] = InputValue(c.Index, static_cast<int>(i));
        valid += Present(v[i]);
    }
    // Example: NS = 1000 with 50 missing gives 0.05; with ComplementRatio 0.1 the series is
    // smoothed, and with 0.05 it is all missing.
    const double missingShare = static_cast<double>(NS - valid) / NS;
    bool ok = missingShare < s_.ComplementRatio;
    if (ok) {
        const auto& run = s_.Differentiate ? x_.ExecDifferential : x_.ExecSmoothing;
        // A missing callback or a failed smoothing leaves the whole series missing.
        ok = run && run(std::span<double>(v.data(), ns));
    }
    if (!ok) std::fill(v.begin(), v.end(), kMissing);
}

void TSaveAddRun::FillPerBurst(core::SDFdata& out, const BurstItems& items) {
    const core::SDFdata& in = *x_.In;
    for (std::size_t k = static_cast<std::size_t>(Nch); k < Channel.size(); ++k) {
        const TOutChannel& c = Channel[k];
        // Per-burst values sit in DataInt2 from index 0, so channel k goes to k − Nch.
        int16_t& dst = out.DataInt2[k - static_cast<std::size_t>(Nch)];
        if (c.Source == srBurst) {
            dst = static_cast<std::size_t>(c.Index) < in.DataInt2.size()
                      ? in.DataInt2[static_cast<std::size_t>(c.Index)]
                      : core::ErrCode;
        } else {
            // d_mean is mwl0 scaled by etaFactor; Ang_p is the angle in degrees, so with A = 0.1
            // an angle of 45.3 is stored as 453.
            const double val = c.Source == srDMean
                                   ? (Present(items.mwl0) ? items.mwl0 * items.etaFactor : kMissing)
                                   : items.ang;
            // A missing value is stored as ErrCode without counting as a range error.
            const auto raw = Present(val) ? Fit(c.B, c.A, val) : std::optional<int16_t>(core::ErrCode);
            if (!raw) ++NErr_range;
            dst = raw.value_or(core::ErrCode);
        }
    }
}

// A whole file is listed by its output name, and a cut one with its full report; any cut file
// turns the message into a warning.
void TellRunEnd(core::Prompter& prompter, const std::vector<core::SourceReport>& saved) {
    std::string text = saved.empty() ? "保存したファイルはありません。" : "保存を終了しました。";
    bool whole = true;
    for (const core::SourceReport& r : saved) {
        text += "\n" + (r.Whole() ? core::SourceOutputText(r) : core::SourceReportText(r));
        whole = whole && r.Whole();
    }
    prompter.MessageDlg(text, whole ? core::MsgType::Information : core::MsgType::Warning, core::Buttons::Ok);
}

} // namespace saveadd
