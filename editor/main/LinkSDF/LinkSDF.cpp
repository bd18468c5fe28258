/*
 * Joins several time-series files into one output, a binary SDF file or a TSD text file, after
 * planning how they fit together. AddLinkFiles and Delete keep the rows (one per file) with their
 * headers. AnalyseLinkFiles rereads every header, ranks the files by start time and maps their
 * channels onto the output's. It then checks each later file against the earliest one and places
 * it on the output's grid, all in Plan, with a copy kept in analysedPlan_. PrepareSave restores
 * that copy, asks the user's questions and may rerun the analysis on a burst grid. WriteLinkedFile
 * then sizes the output, sets the header in the shared object and streams the linkable files
 * through TJoinWriter into a save session. A save needs a finished analysis first, since analysed_
 * gates both PrepareSave and WriteLinkedFile.
 */
#include "editor/main/LinkSDF/LinkSDF.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/NumberText.h"
#include "core/SDFHeader.h"
#include "core/SourceReport.h"
#include "editor/main/LinkSDF/JoinWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace linksdf {
namespace {

// The byte limit is counted in CP932, not UTF-8. A name within the limit comes back as given; only
// a longer one is converted, cut and converted back.
std::string CutName(const std::string& utf8, std::size_t bytes) {
    const std::string cp = core::Utf8ToCp932(utf8);
    if (cp.size() <= bytes) return utf8;
    return core::Cp932ToUtf8(core::CutCp932(cp, bytes));
}

// Any byte up to the space character counts as blank. UTF-8 lead and continuation bytes are 0x80
// or above after the unsigned cast, so Japanese text at either end stays. An all-blank string
// becomes empty.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// A join is asked about when its output is larger than this many times the
// files joined, and larger than kPlannedFreeBytes.
constexpr uint64_t kPlannedFactor = 10;
// 1 MiB: an output of at most this size is never questioned, however small the inputs.
constexpr uint64_t kPlannedFreeBytes = 1u << 20;

// Bytes a user may still write in the folder of `output` (links followed);
// the largest value when the system does not tell.
uint64_t FreeBytesFor(const std::string& output) {
    // weakly_canonical follows links in the existing part of the path, so statvfs looks at the
    // file system the file will land on. A bare file name has no folder and falls back to the
    // current one.
    std::string dir = core::ExtractFileDir(std::filesystem::weakly_canonical(output).string());
    if (dir.empty()) dir = ".";
    struct statvfs fs;
    if (::statvfs(dir.c_str(), &fs) != 0) return UINT64_MAX;
    // Blocks available to an unprivileged user times the fragment size. A failing statvfs gives
    // UINT64_MAX, so the size check then never refuses.
    return static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
}

std::string SizeText(uint64_t bytes) {
    // Whole units from ten of them, one decimal below.
    auto in = [&](int shift, const char* unit) {
        // Tenths of the unit, truncated. For example, 1,536,000 bytes in MB gives 15,360,000 >> 20
        // = 14, shown as "1.4 MB". 12,582,912 bytes gives 120, shown as "12 MB".
        const uint64_t tenths = (bytes * 10) >> shift;
        return tenths >= 100 ? std::to_string(tenths / 10) + " " + unit
                             : std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + unit;
    };
    // Below 10,240 bytes the plain count is shown. In the KB range the tenths are always at least
    // 100, so KB values are whole. MB and GB values below ten keep one decimal, e.g. exactly 1 MiB
    // reads "1.0 MB".
    if (bytes < (10u << 10)) return std::to_string(bytes) + " バイト";
    if (bytes < (1u << 20)) return in(10, "KB");
    if (bytes < (1ull << 30)) return in(20, "MB");
    return in(30, "GB");
}

const char kMsgReadError[] = "データの読み込みでエラーが発生しました。";
const char kMsgFixAndLink[] = "修正してから連結して下さい。";

} // namespace

// Outside the anonymous namespace, so the opening of the size question has external linkage.
const char kPlannedSizeQuestion[] = "連結ファイルの大きさは約";

std::string IntervalText(int32_t value, uint8_t unit) {
    return std::to_string(value) + " " + core::TimeUnitAt(unit).item;
}

// The free-space query is held in FreeBytes so it can be swapped out. CheckPlannedSize treats an
// empty one as unlimited space.
TLinkSDF::TLinkSDF(core::SDFdata& shared, core::Prompter& prompter, core::ProgressSink& progress)
    : FreeBytes(FreeBytesFor), shared_(shared), prompter_(prompter), progress_(progress) {}

// SDF: header records of 256 bytes, then 2 bytes per value: ns·nch interval values plus nch2 burst
// values per burst. For example, one burst of 1000 samples on 3 channels gives the header plus
// 6000 bytes.
uint64_t TLinkSDF::PlannedBytes(bool sdf) const {
    const TLinkPlan& P = Plan;
    const uint64_t nch = P.Channels.size(), nch2 = P.BurstChannels.size();
    const uint64_t bursts = static_cast<uint64_t>(std::max(P.Iteration_New, 1));
    const uint64_t ns = static_cast<uint64_t>(std::max<int32_t>(P.NS_New, 0));
    if (sdf)
        return static_cast<uint64_t>(core::SDFHeaderRecords(static_cast<int>(nch), static_cast<int>(nch2))) *
                   256 +
               bursts * (ns * nch + nch2) * 2;
    // "No.k" CR LF, then lines of "=" between commas ending CR LF.
    return bursts * (6 + ns * 2 * std::max<uint64_t>(nch, 1) + 2 * nch2);
}

// Refused when the output cannot fit the target's disk; asked about when it
// is far larger than the files joined, before anything is written.
TWriteResult TLinkSDF::CheckPlannedSize(const std::string& OutputFL, bool sdf) {
    const uint64_t planned = PlannedBytes(sdf);
    const uint64_t free = FreeBytes ? FreeBytes(OutputFL) : UINT64_MAX;
    if (planned > free) {
        prompter_.MessageDlg("保存先の空き容量が足りません。\n" + OutputFL + "\n連結ファイルの大きさ: 約" +
                                 SizeText(planned) + "\n空き容量: " + SizeText(free),
                             core::MsgType::Error, core::Buttons::Ok);
        return TWriteResult::Failed;
    }
    // Only linkable files are counted. A file that stat cannot read adds nothing.
    uint64_t inputs = 0;
    for (std::size_t p = 0; p < Plan.order.size(); ++p) {
        if (!Plan.FLOK[p]) continue;
        struct stat st;
        // FLOK is indexed by plan position, so the row is found through order.
        if (::stat(rows_[Plan.order[p]].Path.c_str(), &st) == 0) inputs += static_cast<uint64_t>(st.st_size);
    }
    // Asked only when both hold. For example, 2 MB of inputs and a planned 30 MB gives 3 MB > 2
    // MB, so the user is asked. Any answer but Yes cancels before anything is written.
    if (planned > kPlannedFreeBytes && planned / kPlannedFactor > inputs &&
        prompter_.MessageDlg(std::string(kPlannedSizeQuestion) + SizeText(planned) +
                                 "になります（連結するファイルは合わせて" + SizeText(inputs) +
                                 "）。\n記録のない区間は欠測で埋められます。\n保存しますか。",
                             core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
        return TWriteResult::Cancelled;
    return TWriteResult::Written;
}

void TLinkSDF::Clear() {
    rows_.clear();
    headers_.clear();
    Plan = TLinkPlan{};
    // analysedPlan_ is emptied too, because a forced burst analysis reads its burst interval from
    // there.
    analysedPlan_ = Plan;
    analysed_ = false;
}

bool TLinkSDF::ReadHeader(const std::string& path, THeader& h, bool report) {
    // Reset first, so a failed read leaves a row with only its Path and HeaderRead false. The
    // local SDFdata with a NullProgress keeps header reads off the visible progress bar.
    h = THeader{};
    h.row.Path = path;
    core::SDFdata r;
    core::NullProgress np;
    r.SetPrompter(&prompter_);
    r.SetProgress(&np);
    try {
        if (!r.ExecLoadHeader(path)) return false;
    } catch (const core::Error&) {
        return false; // a file that cannot be read is not linkable
    }
    // Nor is one holding fewer bursts than its header announces: the plan
    // would be sized by bursts that are not there.
    if (r.BurstsInFile() < r.Iteration) {
        // Only AddLinkFiles passes report as true. Rereads during analysis refuse silently.
        if (report && !r.CutToldOnRead(path)) // an old-format file's read told it
            prompter_.MessageDlg(core::SDFdata::MissingBurstsMessage(path, r.Iteration, r.BurstsInFile()),
                                 core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    TLinkRow& w = h.row;
    w.HeaderRead = true;
    w.StartTime = r.StartTime;
    w.NS = r.NS;
    w.DT = r.DT;
    w.SampInterUnit = r.SampInterUnit;
    w.Iteration = r.Iteration;
    w.BurstInterval = r.BurstInterval;
    w.BurstInterUnit = r.BurstInterUnit;
    // The time of the last sample: start + (Iteration − 1) burst intervals + (NS − 1) sample
    // steps. For example, 3 bursts an hour apart of 60 one-second samples end 2 h 59 s after the
    // start. The sum is taken on the continuous day scale so that it orders correctly across day
    // 0.
    w.LastTime = core::FromContinuousDays(static_cast<double>(
        core::ContinuousDays(r.StartTime) + Days(r.BurstInterval, r.BurstInterUnit) * (r.Iteration - 1) +
        Days(r.DT, r.SampInterUnit) * (r.NS - 1)));
    h.Nch = r.Nch;
    h.Nch2 = r.Nch2;
    h.Comment = r.Comment;
    // One entry per channel, interval channels first, then burst channels. Item names are cut to
    // 16 CP932 bytes and units to 8.
    for (int i = 0; i < r.Nch + r.Nch2; ++i)
        h.ch.push_back({CutName(r.ChItem[i], 16), CutName(r.ChScale[i], 8), r.A[i], r.B[i]});
    return true;
}

void TLinkSDF::AddLinkFiles(const std::vector<std::string>& files) {
    for (const auto& f : files) {
        THeader h;
        // Files that do not read are still added as rows; analysis ranks them last and never links
        // them.
        ReadHeader(f, h, true);
        rows_.push_back(h.row);
        headers_.push_back(std::move(h));
    }
}

void TLinkSDF::Delete(int index) {
    // The remaining paths are reloaded from scratch. Clear drops the plan, so the analysis has to
    // run again before a save.
    if (index < 0 || index >= NumLoadFile()) return;
    std::vector<std::string> rest;
    for (int i = 0; i < NumLoadFile(); ++i)
        if (i != index) rest.push_back(rows_[i].Path);
    Clear();
    AddLinkFiles(rest);
}

int TLinkSDF::LinkableCount() const {
    // FLOK holds 0 or 1 per plan position; the count of ones is the number of linkable files.
    return static_cast<int>(std::count(Plan.FLOK.begin(), Plan.FLOK.end(), 1));
}

int TLinkSDF::UnlinkableCount() const {
    return NumLoadFile() - LinkableCount();
}

// Rank maps a row to its plan position. Before any analysis Rank is empty, so every row reads as
// not linkable.
bool TLinkSDF::RowLinkable(int row) const {
    if (row < 0 || row >= static_cast<int>(Plan.Rank.size())) return false;
    const int p = Plan.Rank[row];
    return p >= 0 && p < static_cast<int>(Plan.FLOK.size()) && Plan.FLOK[p];
}

// The grid the files are placed on: the sample step for single-burst output, otherwise the burst
// step.
long double TLinkSDF::StepDays() const {
    return Plan.isSingle ? Days(Plan.DT_New, Plan.SampInterUnit_New)
                         : Days(Plan.BurstInterval_New, Plan.BurstInterUnit_New);
}

bool TLinkSDF::Ask(const std::string& file, const std::string& text, bool asked) {
    // True means go on. While quiet_ is set or questions are off, nothing is shown; only a shown
    // question answered with anything but Yes stops.
    if (quiet_ || !asked) return true;
    return prompter_.MessageDlg("ファイル" + core::ExtractFileName(file) + "\n" + text + "\n続けますか。",
                                core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes;
}

bool TLinkSDF::AnalyseLinkFiles(const TLinkSettings& s) {
    settings_ = s;
    analysed_ = false;
    TLinkPlan& P = Plan;
    P = TLinkPlan{};
    const int n = NumLoadFile();
    // Every analysis reads the headers anew: the files may have changed.
    headers_.assign(static_cast<std::size_t>(n), THeader{});
    for (int i = 0; i < n; ++i) {
        ReadHeader(rows_[i].Path, headers_[i]);
        rows_[i] = headers_[i].row;
    }
    // Order by start time; files whose header cannot be read come last.
    P.Rank.assign(static_cast<std::size_t>(n), -1);
    int readable = 0;
    for (int i = 0; i < n; ++i) {
        if (!rows_[i].HeaderRead) continue;
        ++readable;
        // A file's rank is the number of readable files starting strictly before it. For example,
        // starts of 10:00, 09:00 and 11:00 get ranks 1, 0 and 2.
        int rank = 0;
        for (int j = 0; j < n; ++j)
            if (rows_[j].HeaderRead && Between(rows_[i].StartTime, rows_[j].StartTime) < 0) ++rank;
        P.Rank[i] = rank;
    }
    // Equal start times would share a rank and leave a hole in order, so the analysis stops there.
    // Times are compared exactly.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (rows_[i].HeaderRead && rows_[j].HeaderRead && rows_[i].StartTime == rows_[j].StartTime) {
                prompter_.MessageDlg(rows_[i].Path + "と" + rows_[j].Path + "\nの計測開始時刻は同じです。",
                                     core::MsgType::Confirmation, core::Buttons::Ok);
                return false;
            }
    int next = readable;
    // Unreadable rows take the ranks after the readable ones, in row order.
    for (int i = 0; i < n; ++i)
        if (P.Rank[i] < 0) P.Rank[i] = next++;
    P.order.assign(static_cast<std::size_t>(n), 0);
    // order is the inverse of Rank: plan position to row.
    for (int i = 0; i < n; ++i)
        P.order[P.Rank[i]] = i;
    if (readable == 0) return false;

    // The parent is the earliest file, position 0.
    const THeader& par = headers_[P.order[0]];
    const TLinkRow& pr = par.row;
    // A burst longer than the burst interval would overlap the next burst.
    if (pr.Iteration > 1 &&
        Days(pr.BurstInterval, pr.BurstInterUnit) < Days(pr.DT, pr.SampInterUnit) * pr.NS) {
        prompter_.MessageDlg("\"" + core::ExtractFileName(pr.Path) +
                                 "\"のバースト記録時間間隔が短すぎます。\n" + kMsgFixAndLink,
                             core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    P.FLOK.assign(static_cast<std::size_t>(n), 0);
    P.Reason.assign(static_cast<std::size_t>(n), std::string());
    P.PosCh.assign(static_cast<std::size_t>(n), {});
    // Interval channels: the parent's first, then matches by item and unit.
    for (int p = 0; p < n; ++p) {
        const THeader& h = headers_[P.order[p]];
        if (!h.row.HeaderRead) continue;
        P.PosCh[p].assign(static_cast<std::size_t>(h.Nch + h.Nch2), -1);
        for (int l = 0; l < h.Nch; ++l) {
            if (p == 0) {
                P.Channels.push_back(h.ch[l]);
                P.PosCh[0][l] = l;
                continue;
            }
            const auto it = std::find_if(P.Channels.begin(), P.Channels.end(), [&](const TOutChannel& c) {
                return c.Item == h.ch[l].Item && c.Unit == h.ch[l].Unit;
            });
            if (it != P.Channels.end()) {
                P.PosCh[p][l] = static_cast<int>(it - P.Channels.begin());
            } else if (s.SaveAllItems) {
                P.PosCh[p][l] = static_cast<int>(P.Channels.size());
                P.Channels.push_back(h.ch[l]);
            }
        }
    }

    // The parent sets the output.
    P.FLOK[0] = 1;
    // forceBurst_ makes even a single-burst parent produce burst output.
    P.isSingle = pr.Iteration < 2 && !forceBurst_;
    P.StartTime_New = s.SetStartTime ? s.StartTime : pr.StartTime;
    P.NS_New = pr.NS;
    P.DT_New = s.GivenSampInterval ? s.DT : pr.DT;
    P.SampInterUnit_New = s.GivenSampInterval ? s.SampInterUnit : pr.SampInterUnit;
    if (forceBurst_) {
        // The burst interval entered in the dialog.
        P.BurstInterval_New = analysedPlan_.BurstInterval_New;
        P.BurstInterUnit_New = analysedPlan_.BurstInterUnit_New;
    } else {
        P.BurstInterval_New = pr.BurstInterval;
        P.BurstInterUnit_New = pr.BurstInterUnit;
    }
    P.Comment_New = Trim(par.Comment);
    P.LastTime = 0;
    // A fraction of one grid step, compared against the distance from the nearest grid point here
    // and in the writer.
    P.Tolerance = s.TolerancePercent / 100;
    // At this point only the parent's burst channels exist; CheckFile matches and adds the others.
    for (int j = 0; j < par.Nch2; ++j) {
        P.BurstChannels.push_back(par.ch[par.Nch + j]);
        P.PosCh[0][par.Nch + j] = j;
    }
    // The negated comparison also catches NaN, as well as zero and negative steps.
    if (!(StepDays() > 0)) {
        prompter_.MessageDlg(P.isSingle ? "計測時間間隔の異常です。" : "バースト時間間隔の異常です。",
                             core::MsgType::Error, core::Buttons::Ok);
        return false;
    }

    for (int p = 1; p < n; ++p)
        if (!CheckFile(p)) break; // cancelled: the files after it stay un-linkable
    Place();
    analysed_ = true;
    // A forced burst rerun leaves analysedPlan_ alone, so PrepareSave always starts again from the
    // dialog's analysis.
    if (!forceBurst_) analysedPlan_ = P;
    return true;
}

// Checks of the file at position p against the output. False when a
// question was cancelled.
bool TLinkSDF::CheckFile(int p) {
    TLinkPlan& P = Plan;
    const THeader& h = headers_[P.order[p]];
    if (!h.row.HeaderRead) return true;
    const TLinkRow& w = h.row;
    const bool asked = settings_.ShowQuestions;
    // Linkable until a refuse clears it. The questions asked through Ask alone never clear it.
    P.FLOK[p] = 1;
    if (OnCheckRow) OnCheckRow(P.order[p]);
    const bool burstOut = !P.isSingle;
    // A failed test makes the file un-linkable whatever the answer.
    auto refuse = [&](const char* text) {
        P.FLOK[p] = 0;
        P.Reason[p] = text;
        return Ask(w.Path, text, asked);
    };

    // A different channel count is only a question; the file stays linkable.
    if (!settings_.SaveAllItems && h.Nch != static_cast<int>(P.Channels.size()))
        if (!Ask(w.Path, "チャンネル数が異なります。", asked)) return false;

    if (w.Iteration > 1 && w.NS != P.NS_New && !refuse("サンプル数が異なります。")) return false;

    const long double DTf = Days(w.DT, w.SampInterUnit);
    const long double DTn = Days(P.DT_New, P.SampInterUnit_New);
    if (burstOut) {
        // Blocks are copied sample for sample: in bursts the samples per
        // burst and the sampling interval must agree, one burst or several.
        if (P.FLOK[p] && (w.NS != P.NS_New || std::fabs(DTf - DTn) / DTn > 0.001L) &&
            !refuse("バースト記録がある場合に計測の時間間隔または回数が異なっています。"))
            return false;
    } else if (P.FLOK[p]) {
        // In interval output the file's step must be a whole multiple of the output's to within
        // 0.1 %. For example, 2 s on a 1 s grid passes, while 1.5 s leads to a question but stays
        // linkable. The 2e9 bound keeps the rounding within integer range.
        const long double q = DTf / DTn;
        const bool whole = std::isfinite(q) && std::fabs(q) < 2e9L &&
                           std::fabs(core::RoundToInteger(q) * DTn - DTf) / DTn <= 0.001L;
        if (!whole && !Ask(w.Path, "計測時間間隔が異なります。", asked)) return false;
    }

    if (P.FLOK[p] && w.Iteration > 1 &&
        (w.BurstInterval != P.BurstInterval_New || w.BurstInterUnit != P.BurstInterUnit_New) &&
        !refuse("バースト時間間隔が異なります。"))
        return false;

    for (int j = 0; j < h.Nch2; ++j) {
        const TOutChannel& c = h.ch[h.Nch + j];
        const auto it = std::find_if(P.BurstChannels.begin(), P.BurstChannels.end(),
                                     [&](const TOutChannel& o) { return o.Item == c.Item; });
        if (it != P.BurstChannels.end()) {
            // Burst channels match by Item alone. A differing unit, A or B is always asked about
            // while questions are shown, but quiet_ still silences it.
            if ((it->Unit != c.Unit || it->A != c.A || it->B != c.B) &&
                !Ask(w.Path, "バースト記録項目が異なります。", true))
                return false;
            P.PosCh[p][h.Nch + j] = static_cast<int>(it - P.BurstChannels.begin());
        } else if (settings_.SaveAllItems) {
            P.PosCh[p][h.Nch + j] = static_cast<int>(P.BurstChannels.size());
            P.BurstChannels.push_back(c);
        }
    }

    // The file's offset from the output start, in grid steps, must lie within tolerance of a whole
    // step. For example, on a 1 h grid a start 2 h 3 min later gives x = 2.05. Non-finite or huge
    // offsets are refused.
    const long double x = Between(P.StartTime_New, w.StartTime) / StepDays();
    if ((!(std::fabs(x) < 2e9L) || std::fabs(x - core::RoundToInteger(x)) > P.Tolerance) &&
        !refuse("記録同時性は許容範囲外です。\n連結できません。"))
        return false;
    return true;
}

void TLinkSDF::Place() {
    TLinkPlan& P = Plan;
    const std::size_t n = P.order.size();
    // Unlinkable positions keep zeros in these arrays.
    P.Iteration_load.assign(n, 0);
    P.StartTime_load.assign(n, 0);
    P.StartBlockNo.assign(n, 0);
    const long double step = StepDays();
    // The span starts from the first file's own end: a fixed start (the
    // day 0 of the calendar) would stretch a record of any other date to it.
    bool first = true;
    for (std::size_t p = 0; p < n; ++p) {
        if (!P.FLOK[p]) continue;
        const TLinkRow& w = headers_[P.order[p]].row;
        P.Iteration_load[p] = w.Iteration;
        P.StartTime_load[p] = w.StartTime;
        // The grid index where the file begins, rounded.
        P.StartBlockNo[p] = core::RoundToInteger(Between(P.StartTime_New, w.StartTime) / step);
        // The burst count reaches the end of the furthest file. For example, a file starting at
        // block 5 with 3 bursts needs 8.
        if (!P.isSingle) P.Iteration_New = std::max(P.Iteration_New, P.StartBlockNo[p] + w.Iteration);
        // The latest end among the linkable files. The first one sets it whatever its date.
        if (first || Between(P.LastTime, w.LastTime) > 0) P.LastTime = w.LastTime;
        first = false;
    }
}

bool TLinkSDF::RefuseLimits() {
    const TLinkPlan& P = Plan;
    const char* msg = nullptr;
    // Only the first failing limit is shown, in this order. True means refused.
    if (P.Channels.size() > static_cast<std::size_t>(core::kMaxSampleChannels))
        msg = "インターバル記録項目数が保存上限(999)を超えています。";
    else if (P.Channels.size() + P.BurstChannels.size() > static_cast<std::size_t>(core::kMaxChannels))
        msg = "連結ファイルの項目数が保存上限(1000)を超えています。";
    else if (P.DT_New <= 0)
        msg = "計測時間間隔の異常です。";
    else if (!P.isSingle && P.BurstInterval_New <= 0)
        msg = "バースト時間間隔の異常です。";
    else if (P.Iteration_New < 1 || P.Iteration_New > 32767)
        msg = "連結ファイルのバースト数が保存上限(32767)を超えています。";
    else if (P.NS_New < 1)
        msg = "連結するデータがありません。";
    if (!msg) return false;
    prompter_.MessageDlg(msg, core::MsgType::Error, core::Buttons::Ok);
    return true;
}

TSaveStep TLinkSDF::PrepareSave(int32_t burstInterval, uint8_t burstUnit, bool& enableBurstEdit) {
    enableBurstEdit = false;
    if (!analysed_) return TSaveStep::StayOpen;
    // Start from what the dialog shows, whatever an earlier attempt changed.
    Plan = analysedPlan_;
    TLinkPlan& P = Plan;
    P.BurstInterval_New = burstInterval;
    P.BurstInterUnit_New = burstUnit;
    analysedPlan_.BurstInterval_New = burstInterval;
    analysedPlan_.BurstInterUnit_New = burstUnit;

    // Files that do not read count as unlinkable too.
    const int bad = UnlinkableCount();
    if (bad >= 1 &&
        prompter_.MessageDlg(std::to_string(bad) +
                                 "個のファイルが連結できません。\nこのまま実行してよろしいですか。",
                             core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
        return TSaveStep::StayOpen;

    bool single = P.isSingle;
    for (std::size_t p = 0; p < P.FLOK.size(); ++p)
        if (P.FLOK[p] && P.Iteration_load[p] > 1) single = false;
    bool interval = false;
    // With no burst channels and no multi-burst file, the user chooses. Declining asks for bursts,
    // which must each fit in the entered burst interval; otherwise the burst field is enabled for
    // editing.
    if (P.BurstChannels.empty() && single) {
        if (prompter_.MessageDlg("インターバル記録方式で保存します。\nよろしいですか。",
                                 core::MsgType::Confirmation, core::Buttons::YesNo) == core::mrYes) {
            interval = true;
        } else if (Days(P.DT_New, P.SampInterUnit_New) * P.NS_New > Days(burstInterval, burstUnit)) {
            prompter_.MessageDlg(std::string("バースト記録時間間隔が短すぎます。\n") + kMsgFixAndLink,
                                 core::MsgType::Error, core::Buttons::Ok);
            enableBurstEdit = true;
            return TSaveStep::StayOpen;
        }
    }
    if (interval) {
        P.Iteration_New = 1;
        const long double dtn = Days(P.DT_New, P.SampInterUnit_New);
        if (!(dtn > 0)) {
            RefuseLimits();
            return TSaveStep::StayOpen;
        }
        // Samples from the output start to the latest end, both included. For example, one day at
        // one minute gives 1440 + 1 = 1441.
        P.NS_New = core::RoundToInteger(Between(P.StartTime_New, P.LastTime) / dtn + 1);
    } else if (P.isSingle) {
        // A single-burst parent written in bursts: the checks and the
        // placement again, on the grid of the entered burst interval.
        if (!(Days(burstInterval, burstUnit) > 0)) {
            prompter_.MessageDlg("バースト時間間隔の異常です。", core::MsgType::Error, core::Buttons::Ok);
            return TSaveStep::StayOpen;
        }
        std::vector<char> linkableBefore(static_cast<std::size_t>(NumLoadFile()));
        // Recorded before the rerun so that only files newly dropped by the burst checks get
        // explained.
        for (int row = 0; row < NumLoadFile(); ++row)
            linkableBefore[row] = RowLinkable(row);
        forceBurst_ = true;
        quiet_ = true;
        // Clears forceBurst_ and quiet_ on every return from here on.
        struct Reset {
            bool& a;
            bool& b;
            ~Reset() { a = b = false; }
        } reset{forceBurst_, quiet_};
        // Questions are off for the rerun. settings_ is restored afterwards because
        // AnalyseLinkFiles overwrites it.
        const TLinkSettings keep = settings_;
        TLinkSettings s = settings_;
        s.ShowQuestions = false;
        const bool ok = AnalyseLinkFiles(s);
        settings_ = keep;
        if (!ok) return TSaveStep::StayOpen;
        // Files that bursts leave out: why, and whether to go on.
        std::string why;
        for (int row = 0; row < NumLoadFile(); ++row) {
            const int p = Plan.Rank[row];
            // Listed are only rows linkable before the rerun, refused now, and refused with a
            // stated reason.
            if (Plan.FLOK[p] || !linkableBefore[row] || Plan.Reason[p].empty()) continue;
            why += "ファイル" + core::ExtractFileName(rows_[row].Path) + "\n" + Plan.Reason[p] + "\n";
        }
        const int nowBad = UnlinkableCount();
        // Asked only when the rerun dropped more files than the user already accepted.
        if (nowBad > bad &&
            prompter_.MessageDlg(why + std::to_string(nowBad) +
                                     "個のファイルが連結できません。\nこのまま実行してよろしいですか。",
                                 core::MsgType::Confirmation, core::Buttons::YesNo) != core::mrYes)
            return TSaveStep::StayOpen;
    }
    return RefuseLimits() ? TSaveStep::StayOpen : TSaveStep::Write;
}

TWriteResult TLinkSDF::WriteLinkedFile(const std::string& OutputFL, const std::string& comment) {
    // The writer counts the values it had to mark missing into this total, from zero for each
    // write.
    OutOfRange = 0;
    if (!analysed_ || RefuseLimits()) return TWriteResult::Failed;
    // Any extension other than .TSD, compared case-insensitively, gives SDF output.
    const bool sdf = core::UpperCase(core::ExtractFileExt(OutputFL)) != ".TSD";
    if (const TWriteResult r = CheckPlannedSize(OutputFL, sdf); r != TWriteResult::Written) return r;

    // The header goes into the shared object before the session begins; WriteOutput writes it from
    // there.
    SetOutputHeader(comment);
    // The output replaces a file of its name only when complete.
    core::SaveSession save(shared_);
    if (const TWriteResult r = WriteOutput(OutputFL, sdf); r != TWriteResult::Written) return r;
    core::SourceReport report;
    report.Output = OutputFL;
    try {
        // Storage that cannot confirm the file is a warning and counts as written, without the
        // report.
        save.Commit();
    } catch (const core::StorageUnconfirmed& e) {
        // The joined file is in place: said as such, not as a write error.
        progress_.Hide();
        prompter_.MessageDlg(e.what(), core::MsgType::Warning, core::Buttons::Ok);
        return TWriteResult::Written;
    } catch (const core::Error& e) {
        return Fail(std::string("ファイルの書き込みでエラーが発生しました。\n") + e.what());
    }
    report.ReadBack();
    // The report names how many values became missing because they did not fit 16 bits.
    core::TellSourceReport(prompter_, report, core::WholeOutputText(JoinedText(OutOfRange), report));
    return TWriteResult::Written;
}

// The output header in the shared object, from the plan.
void TLinkSDF::SetOutputHeader(const std::string& comment) {
    const TLinkPlan& P = Plan;
    const int nch = static_cast<int>(P.Channels.size());
    const int nch2 = static_cast<int>(P.BurstChannels.size());
    core::SDFdata& o = shared_;
    o.Comment = comment;
    o.StartTime = P.StartTime_New;
    o.NS = P.NS_New;
    // The narrowing casts rely on RefuseLimits, run before this, capping bursts at 32767 and the
    // channel counts.
    o.Iteration = static_cast<int16_t>(P.Iteration_New);
    o.DT = P.DT_New;
    o.SampInterUnit = P.SampInterUnit_New;
    o.BurstInterval = P.BurstInterval_New;
    o.BurstInterUnit = P.BurstInterUnit_New;
    o.Nch = static_cast<int16_t>(nch);
    o.Nch2 = static_cast<int16_t>(nch2);
    // Interval channels first, then burst channels: the same order the writer's conversions use.
    for (int i = 0; i < nch + nch2; ++i) {
        const TOutChannel& c = i < nch ? P.Channels[i] : P.BurstChannels[i - nch];
        o.ChItem[i] = c.Item;
        o.ChScale[i] = c.Unit;
        o.A[i] = c.A;
        o.B[i] = c.B;
    }
}

TWriteResult TLinkSDF::Fail(const std::string& text) {
    // The progress bar is hidden before the modal message.
    progress_.Hide();
    prompter_.MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
    return TWriteResult::Failed;
}

// The header, then the linkable files in order, into the temporary file of
// the save session begun here; Written when all of it is there.
TWriteResult TLinkSDF::WriteOutput(const std::string& OutputFL, bool sdf) {
    core::SDFdata& o = shared_;
    try {
        o.BeginSave(OutputFL);
        // Any header failure ends the write, with the reason the shared object gives.
        if (!(sdf ? o.SaveSDFHeader(OutputFL) : o.SaveTSDHeader(OutputFL)))
            return Fail("ファイルの書き込みでエラーが発生しました。\n" + OutputFL + "\n" +
                        o.HeaderWriteError());
    } catch (const core::Error& e) {
        return Fail(std::string("ファイルの書き込みでエラーが発生しました。\n") + e.what());
    }

    // Hides the progress bar on any exit from the block, thrown errors included.
    struct HideProgress {
        core::ProgressSink& p;
        ~HideProgress() { p.Hide(); }
    };
    try {
        // Built before the progress reset; for text output in interval mode its constructor
        // already queues the one burst line.
        TJoinWriter writer(Plan, o.WritePath(OutputFL), sdf, progress_, OutOfRange);
        HideProgress hide{progress_};
        progress_.Reset("ファイルの連結中....");
        // The files are read through a time-series object apart from the
        // shared one, which holds the output header; its buffers serve file
        // after file.
        core::SDFdata r;
        core::NullProgress np;
        r.SetPrompter(&prompter_);
        r.SetProgress(&np);
        // What the reader finds wrong with a file is told in the one message
        // that stops the join, naming that file once.
        std::string wrong;
        auto failReading = [&](const std::string& path) {
            return Fail(core::ReadFailureText(kMsgReadError, wrong, path) + "\n" + kMsgFixAndLink);
        };
        // Files go in start order; rows refused at analysis are skipped.
        for (std::size_t p = 0; p < Plan.order.size(); ++p) {
            if (!Plan.FLOK[p]) continue;
            const int row = Plan.order[p];
            if (OnCheckRow) OnCheckRow(row);
            progress_.SetComment(core::ExtractFileName(rows_[row].Path));
            if (progress_.IsCancelled()) break;

            const std::string& path = rows_[row].Path;
            wrong.clear();
            // A changed channel count since analysis would misalign PosCh, so it is taken as a
            // read failure.
            if (!core::ReadHoldingMessages(
                    r, [&] { return r.ExecLoadHeader(path); }, wrong) ||
                r.Nch + r.Nch2 != static_cast<int>(Plan.PosCh[p].size()))
                return failReading(path);
            // The writer reads by path to slice an SDF file, so the path is set here.
            r.SDFfile = path;
            if (!writer.AddFile(p, r, wrong)) return failReading(path);
            if (progress_.IsCancelled()) break;
        }
        // On cancel Finish is skipped and the session is left without a commit.
        if (progress_.IsCancelled()) return TWriteResult::Cancelled;
        // Pads the output to the announced size with missing values and writes what is held.
        writer.Finish();
    } catch (const core::FileError& e) {
        // A write into the temporary file is told with the output's name.
        if (e.Code() != 0 && std::string(e.what()).find(o.WritePath(OutputFL)) != std::string::npos)
            return Fail(core::WriteFailureText(OutputFL, e.Code()));
        return Fail(std::string("データの読み込みまたは書き込みでエラーが発生しました。\n") + e.what());
    } catch (const core::Error& e) {
        return Fail(std::string("データの読み込みまたは書き込みでエラーが発生しました。\n") + e.what());
    }
    return TWriteResult::Written;
}

} // namespace linksdf
