/*
 * Merges each first-measurement .sdf file with its re-measurement into one output whose channels
 * are chosen items of both. For each pair, burst 0 of the two compared items is cross-correlated
 * over lags up to the job's maximum. The best lag then shifts side 2 in every burst, and the
 * output takes the re-measurement's timing fields and either the whole first record or only the
 * span both cover. MergeRepeatedFiles checks the job, names the outputs, asks before overwriting a
 * single output, and writes each pair through a save session committed once all its bursts are
 * written. Hooks report status, mark the pair and poll for cancel.
 */
#include "editor/main/UnifyRepeatedFL/UnifyRepeated.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/OverwriteQuestion.h"
#include "core/SourceReport.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace unify {

const char* const kMsgMergeSaved = "併合ファイルを保存しました。";
const char* const kMsgMergeCancelled = "併合を中止しました。";
const char* const kMsgBurstCountsDiffer = "以下の2つのファイルはリピート回数が異なるため、統合できません。";
const char* const kMsgIntervalsDiffer = "以下の2つのファイルはサンプリング間隔が異なるため、統合できません。";
const char* const kMsgNoLag = "比較できるデータがないため、ラグを0とします。";
const char* const kMsgRepeatedName = "統合ファイル名が重複しています。";
const char* const kMsgNotMerged = "このファイルは統合できません。";

namespace {

// Sends the message through the output record's prompter with an OK button; the type defaults to
// error.
void Message(core::SDFdata& sdf, const std::string& text, core::MsgType type = core::MsgType::Error) {
    sdf.Prompt().MessageDlg(text, type, core::Buttons::Ok);
}

// Drops the last four characters, taken as ".sdf": "a.sdf" gives "a", but a name of four
// characters or fewer, such as ".sdf", gives an empty string.
std::string WithoutExtension(const std::string& name) {
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

// True when byte i begins a UTF-8 character (is not a 10xxxxxx continuation byte) or lies past the
// end, so a cut there never splits a character.
bool CharStart(const std::string& s, std::size_t i) {
    return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

std::string JoinDir(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Returns the file name after its first prefixLen bytes, or an empty string when the prefix covers
// the whole name or more.
std::string Rest(const std::string& path, std::size_t prefixLen) {
    const std::string name = core::ExtractFileName(path);
    return prefixLen < name.size() ? name.substr(prefixLen) : std::string();
}

// Gives the sampling interval in seconds: DT times its unit's factor from core::TimeUnitAt.
double IntervalSeconds(const core::SDFdata& s) {
    return static_cast<double>(s.DT) * static_cast<double>(core::TimeUnitAt(s.SampInterUnit).factor);
}

// Formats the coefficient with four decimals for the comment, so 0.98765 becomes "0.9877".
std::string Fixed4(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

} // namespace

// Finds the lag L in [-lagMax, lagMax] where x[i] against y[i+L] gives the largest coefficient
// sxy/sqrt(sxx*syy). The sums use raw values without removing means and skip any pair with a
// missing value. Only a strictly larger r replaces the best, so ties keep the smaller L, and found
// stays false when no lag has usable samples. If y is x delayed by 3 samples, L=3 matches each
// x[i] with y[i+3].
TLag FindBestLag(const std::vector<double>& x, const std::vector<double>& y, int n, int lagMax,
                 const std::function<bool()>& cancelled) {
    TLag best;
    // The span of valid samples of each series: a record of missing values
    // (a header alone) costs nothing, however long its header says it is.
    const auto span = [n](const std::vector<double>& v) {
        int first = 0, last = n - 1;
        while (first <= last && core::IsMissing(v[static_cast<std::size_t>(first)]))
            ++first;
        while (last >= first && core::IsMissing(v[static_cast<std::size_t>(last)]))
            --last;
        return std::pair{first, last};
    };
    const auto [x0, x1] = span(x);
    const auto [y0, y1] = span(y);
    if (x0 > x1 || y0 > y1) return best;
    // Lags beyond n-1 would leave no overlap, so lagMax is capped: n=50 with lagMax 100 gives 49.
    lagMax = std::min(lagMax, n - 1);
    double bestR = -1.0;
    for (int L = -lagMax; L <= lagMax; ++L) {
        // The hook is polled at L=-lagMax, -lagMax+64 and so on, once every 64 lags rather than at
        // each one.
        if (cancelled && (L + lagMax) % 64 == 0 && cancelled()) {
            best.cancelled = true;
            return best;
        }
        // Covers the indices i where x[i] and y[i+L] both lie inside the record and inside each
        // series' valid span. With n=100 and full spans, L=3 gives i from 0 to 96 and L=-2 gives i
        // from 2 to 99.
        const int from = std::max({L < 0 ? -L : 0, x0, y0 - L});
        const int to = std::min({L < 0 ? n - 1 : n - L - 1, x1, y1 - L});
        long double sxx = 0, syy = 0, sxy = 0;
        bool any = false;
        for (int i = from; i <= to; ++i) {
            const double a = x[static_cast<std::size_t>(i)];
            const double b = y[static_cast<std::size_t>(i + L)];
            if (core::IsMissing(a) || core::IsMissing(b)) continue;
            any = true;
            sxx += static_cast<long double>(a) * a;
            syy += static_cast<long double>(b) * b;
            sxy += static_cast<long double>(a) * b;
        }
        // A lag with no usable pair, or with one series all zero over it, gives no coefficient and
        // is skipped.
        if (!any || sxx * syy <= 0) continue;
        const double r = static_cast<double>(sxy / std::sqrt(sxx * syy));
        if (!best.found || r > bestR) {
            bestR = r;
            best = {L, r, true};
        }
    }
    return best;
}

// Rounds seconds/dt to a sample count of at least 0, so 1 s at dt 0.1 s gives 10. A zero, negative
// or NaN interval throws RangeError.
int LagMaxSamples(double seconds, double dt) {
    if (!(dt > 0)) throw core::RangeError("サンプリング間隔が0以下です。");
    return std::max(0, core::RoundToInteger(static_cast<long double>(seconds) / dt));
}

// Shortens the first name, without extension, to the longest lead of each further name that it
// contains anywhere, cutting only at UTF-8 character starts. "ABC_01.sdf" and "ABC_02.sdf" give
// "ABC_0". A name with no lead found leaves the result unchanged, and an empty list gives "".
std::string CommonFilePrefix(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string result = WithoutExtension(names.front());
    for (std::size_t k = 1; k < names.size(); ++k) {
        const std::string name = WithoutExtension(names[k]);
        for (std::size_t len = name.size(); len > 0; --len) {
            if (!CharStart(name, len)) continue;
            const std::string lead = name.substr(0, len);
            if (result.find(lead) != std::string::npos) {
                result = lead;
                break;
            }
        }
    }
    return result;
}

// One pair writes outDir/combinedLabel with its extension set to .sdf. Several pairs each write
// outDir/combinedLabel + the common lead of both files' names after their prefixes + ".sdf", in
// list order.
std::vector<std::string> OutputNames(const TPairJob& job) {
    std::vector<std::string> names;
    if (job.files1.size() == 1) {
        names.push_back(JoinDir(job.outDir, core::ChangeFileExt(job.combinedLabel, ".sdf")));
        return names;
    }
    for (std::size_t p = 0; p < job.files1.size() && p < job.files2.size(); ++p)
        names.push_back(JoinDir(job.outDir, job.combinedLabel +
                                                CommonFilePrefix({Rest(job.files1[p], job.prefixLen1),
                                                                  Rest(job.files2[p], job.prefixLen2)}) +
                                                ".sdf"));
    return names;
}

namespace {

// Why the pair's headers cannot be merged (the caller names the files);
// empty when they can.
std::string PairRefusal(const TPairJob& job, const core::SDFdata& s1, const core::SDFdata& s2) {
    // n1 and n2 are the item counts the job was built from, so a file whose channel count changed
    // since it was listed is refused.
    if (s1.Nch != job.n1 || s2.Nch != job.n2) return "項目数が異なります。";
    if (s1.Iteration != s2.Iteration) return kMsgBurstCountsDiffer;
    const double dt = IntervalSeconds(s1);
    // Intervals must match within a relative 1e-9 of side 1's interval; the 1e-300 floor keeps the
    // bound positive when that interval is 0.
    if (std::fabs(dt - IntervalSeconds(s2)) > 1e-9 * std::max(dt, 1e-300)) return kMsgIntervalsDiffer;
    // A header without bursts holds nothing to pair.
    if (s1.Iteration <= 0) return "併合するデータがありません。";
    return {};
}

// The output's comment: the pair, the items compared, the lag found and
// both sources' own comments.
std::string MergedComment(const TPairJob& job, const core::SDFdata& s1, const core::SDFdata& s2,
                          const std::string& name1, const std::string& name2, const TLag& lag) {
    const std::string nl = "\r\n";
    // compare2 indexes side 2's items, which follow side 1's n1 items in outItems, hence n1 +
    // compare2. Lines end with CR LF.
    std::string comment = "併合ファイル：" + name1 + " + " + name2 + nl + "位相照合項目：" +
                          job.outItems[static_cast<std::size_t>(job.compare1)] + " vs. " +
                          job.outItems[static_cast<std::size_t>(job.n1 + job.compare2)] + nl +
                          "併合のための調整ラグ(観測点数)：" + std::to_string(lag.lag) + ", 相互相関係数：" +
                          Fixed4(lag.coefficient) + nl + job.memo + nl + "Source File 1:" + name1;
    if (!job.suffix1.empty()) comment += nl + "Item suffix:" + job.suffix1;
    comment += nl + s1.Comment + nl + nl + "Source File 2:" + name2;
    if (!job.suffix2.empty()) comment += nl + "Item suffix:" + job.suffix2;
    comment += nl + s2.Comment;
    return comment;
}

// Header fields of the re-measurement, the output's own extent (from
// `start`, nsOut samples) and its channels (outCh: the items written, side
// 1 first).
void SetMergedHeader(const TPairJob& job, const std::vector<int>& outCh, const core::SDFdata& s1,
                     const core::SDFdata& s2, double start, int nsOut, core::SDFdata& out) {
    // The output starts at the first sample written and takes the re-measurement's interval, burst
    // and time-scale fields, while ChItem, ChScale, A and B come from each item's own side.
    out.StartTime = start;
    out.DT = s2.DT;
    out.SampInterUnit = s2.SampInterUnit;
    out.BurstInterval = s2.BurstInterval;
    out.BurstInterUnit = s2.BurstInterUnit;
    out.Iteration = s2.Iteration;
    out.TimeScale = s2.TimeScale;
    out.Nch = static_cast<int16_t>(outCh.size());
    out.Nch2 = 0;
    out.NS = nsOut;
    for (std::size_t c = 0; c < outCh.size(); ++c) {
        const int it = outCh[c];
        const core::SDFdata& src = it < job.n1 ? s1 : s2;
        const int sc = it < job.n1 ? it : it - job.n1;
        out.ChItem[c] = job.outItems[static_cast<std::size_t>(it)];
        out.ChScale[c] = src.ChScale[sc];
        out.A[c] = src.A[sc];
        out.B[c] = src.B[sc];
    }
    out.ReserveMemArea();
}

// One burst of the pair into the output's channels: side 1 from its
// sample i0, the re-measurement shifted by the lag L; missing where it
// does not reach.
void CopyMergedBurst(const TPairJob& job, const std::vector<int>& outCh, const core::SDFdata& s1,
                     const core::SDFdata& s2, int i0, int L, int nsOut, core::SDFdata& out) {
    // Output sample j takes side 1's sample i0+j and side 2's sample i0+j+L, or ErrCode when that
    // index falls outside both records. With ns1=100, L=3 and the whole first record kept, output
    // samples 97 to 99 of side 2's items are ErrCode.
    const int ns1 = s1.NS, ns2 = s2.NS;
    for (std::size_t c = 0; c < outCh.size(); ++c) {
        const int it = outCh[c];
        std::vector<int16_t>& dst = out.DataInt[c];
        if (it < job.n1) {
            const std::vector<int16_t>& src = s1.DataInt[it];
            for (int j = 0; j < nsOut; ++j)
                dst[static_cast<std::size_t>(j)] = src[static_cast<std::size_t>(i0 + j)];
        } else {
            // A re-measurement longer than the first one is cut at NS1.
            const std::vector<int16_t>& src = s2.DataInt[it - job.n1];
            const int valid = std::min(ns1, ns2);
            for (int j = 0; j < nsOut; ++j) {
                const int i = i0 + j + L;
                dst[static_cast<std::size_t>(j)] =
                    i >= 0 && i < valid ? src[static_cast<std::size_t>(i)] : core::ErrCode;
            }
        }
    }
}

// The run of MergeRepeatedFiles; `saved` gathers what each output written
// holds, naming it.
int MergePairs(core::SDFdata& out, const TPairJob& job, const TPairHooks& hooks, std::string& saved) {
    // All checks run before any file is opened: equal list lengths, a consistent job, the allowed
    // count of checked items, and distinct output names. Each refusal is told and returns 0, while
    // an inconsistent job throws.
    const std::size_t pairs = job.files1.size();
    if (pairs != job.files2.size()) {
        Message(out, "統合するファイルの数が異なります。");
        return 0;
    }
    const int nItems = job.n1 + job.n2;
    if (job.n1 < 1 || job.n2 < 1 || static_cast<int>(job.checked.size()) != nItems ||
        static_cast<int>(job.outItems.size()) != nItems || job.compare1 < 0 || job.compare1 >= job.n1 ||
        job.compare2 < 0 || job.compare2 >= job.n2)
        throw core::RangeError("Pairing job with inconsistent item lists");
    std::vector<int> outCh; // output channel -> item index (side 1 first)
    for (int c = 0; c < nItems; ++c)
        if (job.checked[static_cast<std::size_t>(c)]) outCh.push_back(c);
    if (outCh.empty() || outCh.size() > static_cast<std::size_t>(core::kMaxSampleChannels)) {
        Message(out, "出力項目の数は1から999までです。");
        return 0;
    }

    const std::vector<std::string> names = OutputNames(job);
    // Two pairs that would write the same path are refused before anything is written, which
    // happens when their remainders share one common lead.
    if (std::set<std::string>(names.begin(), names.end()).size() != names.size()) {
        Message(out, kMsgRepeatedName);
        return 0;
    }
    // One pair with a file cut short is told so before the question about
    // an older output (a run of several pairs tells it with the pair).
    if (pairs == 1)
        for (const std::string& fl : {job.files1[0], job.files2[0]}) {
            core::SDFdata h;
            h.SetPrompter(&out.Prompt());
            // A header that does not load ends this check, and the pair loop then throws a
            // FileError for it.
            if (!h.ExecLoadHeader(fl)) break;
            if (const std::string cut = core::CutShortSDFMessage(h, fl); !cut.empty()) {
                Message(out, cut + "\n" + kMsgNotMerged);
                return 0;
            }
        }
    // Only a single pair asks before replacing an existing file; with several pairs each output is
    // written without asking.
    if (pairs == 1 && core::FileExists(names[0]) &&
        out.Prompt().MessageDlg(
            core::OverwriteQuestion("同名のファイルが存在します。\n上書き保存してよろしいですか。", names[0]),
            core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
        return 0;

    auto status = [&](const std::string& s) {
        if (hooks.status) hooks.status(s);
    };
    // A missing hook counts as not cancelled.
    auto cancelled = [&] { return hooks.cancelled && hooks.cancelled(); };
    int written = 0;
    bool allRead = true; // every output read back
    for (std::size_t p = 0; p < pairs; ++p) {
        status("ファイルの処理中(" + std::to_string(p + 1) + "/" + std::to_string(pairs) + ")");
        if (hooks.pairStarted) hooks.pairStarted(p);
        // Cancel is checked after the pair is marked, so a cancel at that point writes nothing for
        // the pair and ends the run.
        if (cancelled()) break;
        const std::string& fl1 = job.files1[p];
        const std::string& fl2 = job.files2[p];
        const std::string name1 = core::ExtractFileName(fl1), name2 = core::ExtractFileName(fl2);
        core::SDFdata s1, s2;
        // A header that does not load throws and ends the whole run; MergeRepeatedFiles then names
        // the pairs already written.
        if (!s1.ExecLoadHeader(fl1)) throw core::FileError("ファイルを読めません。\n" + fl1);
        if (!s2.ExecLoadHeader(fl2)) throw core::FileError("ファイルを読めません。\n" + fl2);
        // Cut short since it was listed: the pair is not written padded.
        if (std::string cut = core::CutShortSDFMessage(s1, fl1);
            !cut.empty() || !(cut = core::CutShortSDFMessage(s2, fl2)).empty()) {
            Message(out, cut + "\n" + kMsgNotMerged);
            continue;
        }
        // A burst that does not read is told with the file it is in and
        // what the reader found.
        auto loadBoth = [&](int burst) {
            std::string wrong;
            if (!core::ReadHoldingMessages(
                    s1, [&] { return s1.LoadBlockData(burst); }, wrong))
                throw core::FileError(core::ReadFailureText("ファイルを読めません。", wrong, fl1));
            if (!core::ReadHoldingMessages(
                    s2, [&] { return s2.LoadBlockData(burst); }, wrong))
                throw core::FileError(core::ReadFailureText("ファイルを読めません。", wrong, fl2));
        };
        s1.SDFfile = fl1;
        s2.SDFfile = fl2;
        // A refused pair is told with both names and skipped, and the later pairs still run.
        if (const std::string refusal = PairRefusal(job, s1, s2); !refusal.empty()) {
            Message(out, refusal + "\n" + name1 + "\n" + name2);
            continue;
        }
        const double dt = IntervalSeconds(s1);
        const int ns1 = s1.NS, ns2 = s2.NS;
        const int bursts = s1.Iteration;

        // Burst 0 decides the shift and the output's extent.
        loadBoth(0);
        // y has ns1 entries like x, but side 2 fills them only up to the shorter record; the rest
        // stay missing and never count in the correlation.
        std::vector<double> x(static_cast<std::size_t>(ns1)),
            y(static_cast<std::size_t>(ns1), core::MissingValue);
        for (int i = 0; i < ns1; ++i)
            x[static_cast<std::size_t>(i)] = s1.Value(job.compare1, i);
        for (int i = 0; i < std::min(ns1, ns2); ++i)
            y[static_cast<std::size_t>(i)] = s2.Value(job.compare2, i);
        // The lag found on burst 0 applies to every burst of the pair.
        TLag lag = FindBestLag(x, y, ns1, LagMaxSamples(job.lagMaxSeconds, dt), cancelled);
        if (lag.cancelled) break;
        // With no lag found, the pair is still merged, using lag 0 and writing coefficient 0 into
        // the comment.
        if (!lag.found) {
            Message(out, std::string(kMsgNoLag) + "\n" + name1 + "\n" + name2, core::MsgType::Warning);
            lag = {0, 0, false};
        }
        const int L = lag.lag;
        int i0 = 0, i1 = ns1 - 1;
        // Keeps only the common span: ns1=100 with L=3 gives samples 0..96 (side 2 from 3 to 99),
        // and L=-2 gives 2..99 (side 2 from 0 to 97). Otherwise all ns1 samples of side 1 are
        // kept.
        if (job.onlyCommon) {
            i0 = L < 0 ? -L : 0;
            i1 = L < 0 ? ns1 - 1 : ns1 - L - 1;
        }
        // An empty span is told and the pair skipped.
        if (i1 < i0) {
            Message(out, "併合できる範囲がありません。\n" + name1 + "\n" + name2);
            continue;
        }
        const int nsOut = i1 - i0 + 1;

        out.Comment = MergedComment(job, s1, s2, name1, name2, lag);
        // StartTime is in days, so skipping i0 samples adds i0*dt/86400; i0=2 at dt 0.5 s adds
        // 1/86400 day.
        SetMergedHeader(job, outCh, s1, s2, s1.StartTime + static_cast<double>(i0) * dt / 86400.0, nsOut,
                        out);

        // The pair's output replaces a file of its name only when complete.
        core::SaveSession save(out);
        out.BeginSave(names[p]);
        if (!out.SaveSDFHeader(names[p])) throw core::FileError(out.HeaderWriteFailure(names[p]));
        out.SaveFileName = names[p];
        bool stop = false;
        // Each burst is loaded (burst 0 already is), copied and written in turn. Cancel is checked
        // between bursts but not after the last, so a pair whose bursts are all written goes on to
        // be committed.
        for (int k = 0; k < bursts; ++k) {
            if (k > 0) loadBoth(k);
            CopyMergedBurst(job, outCh, s1, s2, i0, L, nsOut, out);
            if (!out.WriteSDFData(k)) throw core::FileError("ファイルに書き込めませんでした。\n" + names[p]);
            if (k + 1 < bursts && cancelled()) {
                stop = true;
                break;
            }
        }
        if (stop) break; // the temporary file goes with `save`
        core::SourceReport report;
        report.Output = names[p];
        // Committing puts the output in place under its name; it is then read back, and its report
        // line is added to saved.
        save.Commit();
        report.ReadBack();
        ++written;
        allRead = allRead && report.Unread.empty();
        saved += "\n" + core::SourceOutputText(report);
    }
    status("");
    // Nothing is told when no output was written, since each refusal was already told on its own.
    // Cancel is checked again here, so a run cancelled after some pairs reports them with the
    // cancel message.
    if (written > 0) {
        if (cancelled())
            Message(out, kMsgMergeCancelled + saved, core::MsgType::Warning);
        else if (!allRead) // no words of success for a file not read back
            Message(out, saved.substr(1), core::MsgType::Warning);
        else
            Message(out, kMsgMergeSaved + saved, core::MsgType::Information);
    }
    return written;
}

} // namespace

// Runs the merge. A FileError raised after some outputs were written is rethrown with their list
// appended and its code kept; other exceptions pass through unchanged.
int MergeRepeatedFiles(core::SDFdata& out, const TPairJob& job, const TPairHooks& hooks) {
    std::string saved;
    try {
        return MergePairs(out, job, hooks, saved);
    } catch (const core::FileError& e) {
        // The pairs written before the failure stay, and are told with it.
        if (saved.empty()) throw;
        throw core::FileError(e.what() + saved, e.Code());
    }
}

// Returns the item names of a file's channels in order, used to check a side's files before they
// are listed. The cut-short check applies only to files whose kind is core::flkdSDF.
std::vector<std::string> CheckedItems(const std::string& path) {
    core::SDFdata h;
    if (!h.ExecLoadHeader(path)) throw core::FileError("ファイルを読めません。\n" + path);
    if (h.isFileKind == core::flkdSDF)
        if (const std::string cut = core::CutShortSDFMessage(h, path); !cut.empty())
            throw core::FormatError(cut + "\n" + kMsgNotMerged);
    std::vector<std::string> items;
    for (int c = 0; c < h.Nch; ++c)
        items.push_back(h.ChItem[static_cast<std::size_t>(c)]);
    return items;
}

} // namespace unify
