/*
 * Implements the checks and the writing behind the merging of time-series files. CheckCombineFile
 * reads only headers, compares each new file with the first listed one, and records in listed_ the
 * header values that WriteCombinedFile later relies on. WriteCombinedFile reopens every listed
 * file and checks that its header still matches. Then, for each burst, it fills the shared
 * object's block with the error code, copies each file's samples to the output sample nearest in
 * time, and writes the block. Any failure shows a message, hides the progress and returns Failed;
 * only a fully written output is committed.
 */
#include "editor/main/CombineSDF/CombineSDF.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/SourceReport.h"

#include <cmath>
#include <fstream>
#include <memory>

namespace combinesdf {
namespace {

// Converts a count of a time unit into days through the unit table. The result shares the units of
// TDateTime differences, which the callers divide by it. long double keeps precision when it is
// added to a start time.
long double Days(int32_t count, uint8_t unit) {
    return count * core::TimeUnitAt(unit).days;
}

// Opens in binary mode and drops a trailing '\r', so a CRLF header compares equal. Gives an empty
// string when the file cannot be read.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The merging asks its own wording of the file core's question on text
// values beyond the 16-bit range; everything else passes through.
class TMergePrompter : public core::Prompter {
  public:
    explicit TMergePrompter(core::Prompter& inner) : inner_(inner) {}
    // Only the first occurrence of the phrase is replaced; every other text passes unchanged.
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        static const std::string core = "エラーデータに変換してよろしいですか。";
        std::string t = text;
        if (const auto p = t.find(core); p != std::string::npos)
            t.replace(p, core.size(), "エラーデータに変換しますか。");
        return inner_.MessageDlg(t, type, buttons);
    }
    void ShowMessage(const std::string& text) override { inner_.ShowMessage(text); }
    void Beep() override { inner_.Beep(); }

  private:
    core::Prompter& inner_;
};

// Frees the block of a reader once its values are copied: one block of one
// file is held at a time.
void ReleaseBlock(core::SDFdata& r) {
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    // ReserveMemArea is called before each LoadBlockData to restore the buffers.
    for (auto& v : r.DataInt)
        std::vector<int16_t>().swap(v);
}

} // namespace

TCombineSDF::TCombineSDF(core::SDFdata& shared, core::Prompter& prompter, core::ProgressSink& progress)
    : shared_(shared), prompter_(prompter), progress_(progress) {}

bool TCombineSDF::Refuse(const std::string& text) {
    prompter_.MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
    return false;
}

// Only a Yes answer counts as consent; any other result is taken as No.
bool TCombineSDF::Ask(const std::string& text, core::MsgType type) {
    return prompter_.MessageDlg(text, type, core::Buttons::YesNo) == core::mrYes;
}

// Each reader lives in the inner braces, so it is destroyed before the comparisons. `continue`
// skips a file; `break` stops the examination of all remaining files. Files are compared with
// listed_.front(), which may come from an earlier call.
bool TCombineSDF::CheckCombineFile(const std::vector<std::string>& files) {
    bool any = false;
    for (const auto& path : files) {
        TListed f;
        f.Path = path;
        {
            core::SDFdata r;
            core::NullProgress np;
            r.SetPrompter(&prompter_);
            r.SetProgress(&np);
            try {
                if (!r.ExecLoadHeader(path)) continue;
            } catch (const core::Error&) {
                continue; // a header that cannot be read is skipped
            }
            // A file whose bursts hold no value (no channel, or interval
            // channels without samples) holds no data, whatever bursts its
            // header counts: merged, they would only add bursts of nothing.
            if (static_cast<int64_t>(r.NS) * r.Nch + r.Nch2 <= 0) {
                Refuse("結合するデータがありません。\n" + path);
                continue;
            }
            // An old text-format TSD refuses the file and stops the remaining files too.
            if (r.isFileKind == core::flkdTSD && FirstLine(path) == "Time Series Data Text Format Ver.1") {
                Refuse("バージョンが古すぎます。最新のバージョンに変換して下さい。");
                break;
            }
            // A file cut short is refused as it is added, not padded with
            // missing values when the merged file is written.
            if (r.isFileKind == core::flkdSDF)
                if (const std::string cut = core::CutShortSDFMessage(r, path); !cut.empty()) {
                    Refuse(cut + "\n結合できません。");
                    continue;
                }
            f.Nch = r.Nch;
            f.Nch2 = r.Nch2;
            f.Iteration = r.Iteration;
            f.NS = r.NS;
            f.DT = r.DT;
            f.SampInterUnit = r.SampInterUnit;
            f.BurstInterval = r.BurstInterval;
            f.BurstInterUnit = r.BurstInterUnit;
            f.StartTime = r.StartTime;
            f.Comment = r.Comment;
            for (int i = 0; i < r.Nch + r.Nch2; ++i)
                f.Channels.push_back({r.ChItem[i], r.ChScale[i], r.A[i], r.B[i]});
        }
        // The first file is listed without comparisons; it sets the reference for the rest.
        if (!listed_.empty()) {
            const TListed& F = listed_.front();
            const bool bursts = f.Iteration > 1;
            // With IgnoreTime, start equals the first file's start, so the time check below never
            // triggers.
            const core::TDateTime start = IgnoreTime ? F.StartTime : f.StartTime;
            if (start != F.StartTime) {
                const std::string first = "計測開始時刻（" +
                                          core::FormatDateTime("yyyy/mm/dd hh:nn:ss", start) +
                                          "）が異なります。";
                if (bursts) {
                    Refuse(first + "\nバースト記録方式では計測開始時刻は同じでなければ、結合できません。");
                    break;
                }
                if (!Ask(first + "\n結合しますか。", core::MsgType::Warning)) break;
                // m is how far the first file starts after the new one, and w how far the new one
                // starts after the first, each as a fraction of the earlier file's duration (DT ×
                // NS). Example: the first runs 10:00 to 11:00 and the new one starts at 10:30, so
                // w = 0.5 and the merge proceeds. A start at 11:30 gives w = 1.5 and m < 0, so it
                // is refused.
                const long double m = (F.StartTime - start) / (Days(f.DT, f.SampInterUnit) * f.NS);
                const long double w = (start - F.StartTime) / (Days(F.DT, F.SampInterUnit) * F.NS);
                if (!((0 < m && m < 1) || (0 < w && w < 1))) {
                    Refuse("計測期間に同じ時間帯がないため、結合できません。");
                    break;
                }
            }
            if (f.NS != F.NS) {
                if (bursts) {
                    Refuse(
                        "サンプル数（" + std::to_string(f.NS) +
                        "）が異なります。\nバースト記録方式ではサンプル数も同じでなければ、結合できません。");
                    break;
                }
                if (!Ask("サンプル数が異なりますが、結合しますか。", core::MsgType::Confirmation)) break;
            }
            if (f.DT != F.DT || f.SampInterUnit != F.SampInterUnit) {
                if (bursts) {
                    Refuse("計測時間間隔が異なります。\nバースト記録方式では計測時間間隔も同じでなければ、結"
                           "合できません。");
                    break;
                }
                if (!Ask("計測時間間隔が異なります。結合しますか。", core::MsgType::Confirmation)) break;
            }
            // A different burst count is only asked about, even for burst files. The burst
            // interval must match whenever the first file has bursts.
            if (f.Iteration != F.Iteration &&
                !Ask("バースト観測回数が異なりますが、結合しますか。", core::MsgType::Confirmation))
                break;
            if (F.Iteration > 1 &&
                (f.BurstInterval != F.BurstInterval || f.BurstInterUnit != F.BurstInterUnit)) {
                Refuse("バースト時間間隔が異なります。結合できません。");
                break;
            }
        }
        // Reached only when the file passed every check or the user accepted each difference.
        listed_.push_back(std::move(f));
        any = true;
    }
    return any;
}

// The limit is 999 output channels, interval and burst counted together.
bool TCombineSDF::TooManyItems(std::size_t items) {
    if (items < 1000) return false;
    prompter_.MessageDlg("併合ファイルの項目数が保存上限(999)を超えています。", core::MsgType::Error,
                         core::Buttons::Ok);
    return true;
}

TWriteResult TCombineSDF::WriteCombinedFile(const std::string& OutputFL, const std::string& comment,
                                            const std::vector<TChannel>& items,
                                            const std::vector<TChannel>& burstItems, double allowance) {
    // With no listed file, the result is Failed without any message.
    if (listed_.empty() || TooManyItems(items.size() + burstItems.size())) return TWriteResult::Failed;
    std::size_t nch = 0, nch2 = 0;
    for (const auto& f : listed_) {
        nch += static_cast<std::size_t>(f.Nch);
        nch2 += static_cast<std::size_t>(f.Nch2);
    }
    // Thrown before the try block below, so it reaches the caller.
    if (items.size() != nch || burstItems.size() != nch2)
        throw core::RangeError("The item grids do not match the listed files");
    const TListed& F = listed_.front();
    // Any extension other than .TSD, compared case-insensitively, writes SDF.
    const bool sdf = core::UpperCase(core::ExtractFileExt(OutputFL)) != ".TSD";

    // The output header: the first file's stored time base, the grids' channels.
    core::SDFdata& o = shared_;
    o.Comment = comment;
    o.StartTime = F.StartTime;
    o.NS = F.NS;
    o.Iteration = static_cast<int16_t>(F.Iteration);
    o.DT = F.DT;
    o.SampInterUnit = F.SampInterUnit;
    o.BurstInterval = F.BurstInterval;
    o.BurstInterUnit = F.BurstInterUnit;
    o.Nch = static_cast<int16_t>(nch);
    o.Nch2 = static_cast<int16_t>(nch2);
    // Interval channels come first, then burst channels. Example: with nch = 3, i = 3 takes
    // burstItems[0].
    for (std::size_t i = 0; i < nch + nch2; ++i) {
        const TChannel& c = i < nch ? items[i] : burstItems[i - nch];
        o.ChItem[i] = c.Item;
        o.ChScale[i] = c.Unit;
        o.A[i] = c.A;
        o.B[i] = c.B;
    }

    auto fail = [&](const std::string& text) {
        progress_.Hide();
        prompter_.MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
        return TWriteResult::Failed;
    };
    // SaveFileName is set to OutputFL during the write. The Restore object puts back the previous
    // name on every exit, including exceptions; it is destroyed after the SaveSession.
    const std::string keptSaveName = o.SaveFileName;
    struct Restore {
        std::string& field;
        const std::string value;
        ~Restore() { field = value; }
    } restore{o.SaveFileName, keptSaveName};
    // Its instance below hides the progress on any exit from the block loop, whether by return or
    // by exception.
    struct HideProgress {
        core::ProgressSink& p;
        ~HideProgress() { p.Hide(); }
    };

    // The output replaces a file of its name only when complete.
    core::SaveSession save(o);
    core::SourceReport report;
    try {
        o.BeginSave(OutputFL);
        if (!(sdf ? o.SaveSDFHeader(OutputFL) : o.SaveTSDHeader(OutputFL)))
            return fail("ファイルの書き込みでエラーが発生しました。\n" + OutputFL + "\n" +
                        o.HeaderWriteError());
        // Must come after the header fields are set, because the fills and the placement below
        // index the output's block buffers by the header's counts.
        o.ReserveMemArea();
        o.SaveFileName = OutputFL;

        TMergePrompter mergePrompt(prompter_);
        core::NullProgress np;
        std::vector<std::unique_ptr<core::SDFdata>> readers;
        // All files are reopened and rechecked against the counts recorded when they were listed.
        // A mismatch in Nch, Nch2 or NS, or a cut-short SDF, fails the whole merge before anything
        // is placed.
        for (const auto& f : listed_) {
            auto r = std::make_unique<core::SDFdata>();
            r->SetPrompter(&mergePrompt);
            r->SetProgress(&np);
            if (!r->ExecLoadHeader(f.Path) || r->Nch != f.Nch || r->Nch2 != f.Nch2 || r->NS != f.NS)
                return fail("データの読み込みでエラーが発生しました。\n" + f.Path);
            if (r->isFileKind == core::flkdSDF)
                if (const std::string cut = core::CutShortSDFMessage(*r, f.Path); !cut.empty())
                    return fail(cut + "\n結合できません。");
            r->SDFfile = f.Path;
            // Only the header is kept, so that one block of one file is held at a time.
            ReleaseBlock(*r);
            readers.push_back(std::move(r));
        }

        HideProgress hide{progress_};
        progress_.Reset("ただ今、ファイルの作成中！");
        const long double dtOut = Days(o.DT, o.SampInterUnit);
        const long double biOut = Days(o.BurstInterval, o.BurstInterUnit);
        const int n = NumLoadFile();
        // Each output burst starts as all error codes, so output samples that no file reaches keep
        // the error value.
        for (int D = 0; D < o.Iteration; ++D) {
            if (o.Iteration > 1) progress_.BarPosition(D * 100 / o.Iteration);
            for (std::size_t c = 0; c < nch; ++c)
                std::fill(o.DataInt[c].begin(), o.DataInt[c].end(), core::ErrCode);
            std::fill(o.DataInt2.begin(), o.DataInt2.end(), core::ErrCode);
            const long double TD = o.StartTime + biOut * D;
            std::size_t offset = 0, offset2 = 0;
            // offset and offset2 place each file's channels after those of the earlier files. They
            // advance even for a file with fewer bursts, whose columns then stay as error codes.
            for (int i = 0; i < n; ++i) {
                const TListed& f = listed_[i];
                core::SDFdata& r = *readers[i];
                if (D < f.Iteration) {
                    // Cancelling breaks out of the file loop; the check after the loop then
                    // returns Cancelled before the block is written.
                    if (progress_.IsCancelled()) break;
                    r.ReserveMemArea();
                    std::string wrong;
                    if (!core::ReadHoldingMessages(
                            r, [&] { return r.LoadBlockData(D); }, wrong))
                        return fail(
                            core::ReadFailureText("データの読み込みでエラーが発生しました。", wrong, f.Path));
                    // Burst D of this file begins at its own start, or the output start when
                    // IgnoreTime is set, plus D of its own burst intervals.
                    const long double start = (IgnoreTime ? o.StartTime : f.StartTime) +
                                              Days(f.BurstInterval, f.BurstInterUnit) * D;
                    const long double dtf = Days(f.DT, f.SampInterUnit);
                    for (int32_t j = 0; j < f.NS; ++j) {
                        // h is the sample's position in output samples. Example: dtOut = 1 s and
                        // the file's sample lies 3.05 s after TD, so h = 3.05, k = 3 and the
                        // remainder 0.05 is within an allowance of 0.1. At 2.5 s the remainder is
                        // 0.5, so the sample is dropped.
                        const long double h = (start + j * dtf - TD) / dtOut;
                        // The negated comparison also rejects NaN and infinities, keeping h inside
                        // int32_t range before rounding.
                        if (!(std::fabs(h) < 2e9L)) continue;
                        const int32_t k = core::RoundToInteger(h);
                        // When two samples of one file round to the same k, the later one is the
                        // one kept.
                        if (std::fabs(h - k) > allowance || k < 0 || k >= o.NS) continue;
                        for (int c = 0; c < f.Nch; ++c)
                            o.DataInt[offset + c][k] = r.DataInt[c][j];
                        // For single-burst output, progress is updated every 4096 samples as a
                        // share of all files. Example: n = 2, i = 1, j = NS/2 gives 75. Cancelling
                        // here ends only this file's samples.
                        if (o.Iteration == 1 && (j & 4095) == 0) {
                            progress_.BarPosition(
                                static_cast<int>((static_cast<double>(j) / f.NS + i) / n * 100));
                            if (progress_.IsCancelled()) break;
                        }
                    }
                    // Burst values are copied one per channel, with no time placement.
                    for (int k = 0; k < f.Nch2; ++k)
                        o.DataInt2[offset2 + k] = r.DataInt2[k];
                    ReleaseBlock(r);
                }
                offset += static_cast<std::size_t>(f.Nch);
                offset2 += static_cast<std::size_t>(f.Nch2);
            }
            if (progress_.IsCancelled()) return TWriteResult::Cancelled;
            if (!(sdf ? o.WriteSDFData(D) : o.WriteTSDData(D)))
                return fail("ファイルの書き込みでエラーが発生しました。\n" + OutputFL + "\n" +
                            o.HeaderWriteError());
        }
        // The report is read back only after the output is committed.
        report.Output = OutputFL;
        save.Commit();
        report.ReadBack();
    } catch (const core::FileError& e) {
        return fail(e.what()); // names the file and the reason
    } catch (const core::Error& e) {
        return fail(std::string("データの読み込みまたは書き込みでエラーが発生しました。\n") + e.what());
    }
    progress_.Hide();
    core::TellSourceReport(prompter_, report,
                           core::WholeOutputText("結合したファイルを保存しました。", report));
    return TWriteResult::Written;
}

} // namespace combinesdf
