#include "editor/main/EditSDF/EditSDF.h"

#include "core/BinaryFile.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace editsdf {
namespace {

const char kMsgReadError[] = "ソースデータの読み取りでエラー発生。終了します。";
const char kMsgSaved[] = "ファイルを保存しました。";
const char kMsgCancelled[] = "データファイルの作成を中止しました。元のファイルはそのままです。";

bool IsTsd(const std::string& path) {
    return core::UpperCase(core::ExtractFileExt(path)) == ".TSD";
}

// Percent of `done` out of `total`, for progress bars.
int Percent(long long done, long long total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::clamp<long long>((done * 200 + total) / (2 * total), 0, 100));
}

// Reports a percentage only when it changes: the progress window pumps
// events and pauses on every call.
struct SampleProgress {
    core::ProgressSink* sink;
    long long total;
    int last = -1;
    void At(long long done) {
        if (!sink) return;
        const int p = Percent(done, total);
        if (p != last) sink->BarPosition(last = p);
    }
};

// Item and unit cut to the channel record's widths without splitting a
// double-byte character.
std::string CutUtf8(const std::string& utf8, std::size_t bytes) {
    const std::string cp = core::Utf8ToCp932(utf8);
    return core::Cp932ToUtf8(core::CutCp932(cp, bytes));
}

} // namespace

std::string ChannelEntry(int number, const std::string& item) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d", number);
    return "ch" + std::string(num) + ":" + item;
}

int EntryNumber(const std::string& entry) {
    if (entry.size() < 5) return -1;
    int n = 0;
    for (std::size_t i = 2; i < 5; ++i) {
        const char c = entry[i];
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

unsigned FindListItem(const std::vector<std::string>& list, const std::string& text) {
    auto it = std::find(list.begin(), list.end(), text);
    if (it == list.end()) return kNoListItem;
    return static_cast<unsigned>(std::min<std::ptrdiff_t>(it - list.begin(), kNoListItem));
}

bool CarryOver(TChannelLists& lists, const std::vector<std::string>& entries) {
    bool keep = lists.Selected.size() + lists.Unselected.size() == entries.size();
    for (std::size_t i = 0; keep && i < entries.size(); ++i)
        keep = FindListItem(lists.Selected, entries[i]) != kNoListItem ||
               FindListItem(lists.Unselected, entries[i]) != kNoListItem;
    if (keep) return true;
    lists.Selected = entries;
    lists.Unselected.clear();
    return false;
}

std::vector<std::string> IntervalEntries(const core::SDFdata& sdf) {
    std::vector<std::string> e;
    for (int c = 0; c < sdf.Nch; ++c)
        e.push_back(ChannelEntry(c, sdf.ChItem[c]));
    return e;
}

std::vector<std::string> BurstEntries(const core::SDFdata& sdf) {
    std::vector<std::string> e;
    for (int c = 0; c < sdf.Nch2 && sdf.Nch + c < core::kMaxChannels; ++c)
        e.push_back(ChannelEntry(c, sdf.ChItem[sdf.Nch + c]));
    return e;
}

void DropEntries(std::vector<std::string>& source, std::vector<int> picked,
                 std::vector<std::string>& target) {
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    std::vector<std::string> moving;
    for (int i : picked)
        if (i >= 0 && static_cast<std::size_t>(i) < source.size()) moving.push_back(source[i]);
    for (auto it = picked.rbegin(); it != picked.rend(); ++it)
        if (*it >= 0 && static_cast<std::size_t>(*it) < source.size()) source.erase(source.begin() + *it);
    // With source and target the same list the entries were deleted first, so they land at its end.
    target.insert(target.end(), moving.begin(), moving.end());
}

TRange RangeOf(const core::SDFdata& sdf) {
    TRange r;
    r.OneBurst = sdf.Iteration == 1;
    r.Count = r.OneBurst ? sdf.NS : sdf.Iteration;
    return r;
}

std::string PositionTime(const core::SDFdata& sdf, const TRange& range, int position) {
    long double days = range.OneBurst ? static_cast<long double>(position) * sdf.DT *
                                            core::TimeUnitAt(sdf.SampInterUnit).days
                                      : static_cast<long double>(position) * sdf.BurstInterval *
                                            core::TimeUnitAt(sdf.BurstInterUnit).days;
    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss", static_cast<double>(sdf.StartTime + days));
}

int MaxDataStep(const core::SDFdata& sdf) {
    return std::max(1, sdf.NS - 1);
}
int MaxBurstStep(const core::SDFdata& sdf) {
    return std::max(1, sdf.Iteration - 1);
}

std::string CheckRequest(const core::SDFdata& sdf, const TEditRequest& request) {
    if (request.IntervalEntries.empty()) return "「抽出チャンネル」に選択された項目がありません。";
    const TRange range = RangeOf(sdf);
    if (range.Count < 1) return "データがありません。";
    if (request.First < 0 || request.Last >= range.Count || request.First > request.Last)
        return "抽出データ範囲の最初と最後を確かめて下さい。（最初 " + std::to_string(request.First) +
               "、最後 " + std::to_string(request.Last) + "）";
    if (request.DataStep < 1 || request.DataStep > MaxDataStep(sdf))
        return "インターバル記録データの読込みステップ数は1から" + std::to_string(MaxDataStep(sdf)) +
               "の範囲で指定して下さい。";
    if (request.BurstStep < 1 || request.BurstStep > MaxBurstStep(sdf))
        return "バースト記録データの読込みステップ数は1から" + std::to_string(MaxBurstStep(sdf)) +
               "の範囲で指定して下さい。";
    for (const auto& e : request.IntervalEntries) {
        const int n = EntryNumber(e);
        if (n < 0 || n >= sdf.Nch) return "チャンネルがファイルにありません：" + e;
    }
    for (const auto& e : request.BurstEntries) {
        const int n = EntryNumber(e);
        if (n < 0 || n >= sdf.Nch2) return "チャンネルがファイルにありません：" + e;
    }
    return {};
}

std::string OutputNameRefusal(const std::string& output) {
    const std::string ext = core::UpperCase(core::ExtractFileExt(output));
    if (core::ChangeFileExt(core::ExtractFileName(output), "").empty() || (ext != ".SDF" && ext != ".TSD"))
        return "出力ファイル名を確かめて下さい。拡張子が.sdfまたは.tsdのファイル名を入れて下さい。（\"" +
               output + "\"）";
    return {};
}

std::string OutputBesideSource(const std::string& output, const std::string& source) {
    if (output.empty() || !core::ExtractFileDir(output).empty()) return output;
    return core::ExtractFileDir(source) + "/" + output;
}

TEditPlan PlanEdit(const core::SDFdata& sdf, const TEditRequest& request) {
    const std::string refusal = CheckRequest(sdf, request);
    if (!refusal.empty()) throw core::RangeError(refusal);
    TEditPlan p;
    p.OneBurst = RangeOf(sdf).OneBurst;
    p.NDataStep = request.DataStep;
    p.NBurstStep = request.BurstStep;
    for (const auto& e : request.IntervalEntries)
        p.ChNo.push_back(static_cast<int16_t>(EntryNumber(e)));
    for (const auto& e : request.BurstEntries)
        p.ChNo2.push_back(static_cast<int16_t>(EntryNumber(e)));
    if (p.OneBurst) {
        p.FirstDataNo = request.First;
        p.LastDataNo = request.Last;
    } else {
        p.LastDataNo = sdf.NS - 1;
        p.FirstBurstNo = request.First;
        p.LastBurstNo = request.Last;
    }
    p.Iteration_out = (p.LastBurstNo - p.FirstBurstNo + p.NBurstStep) / p.NBurstStep;
    p.NS_out = (p.LastDataNo - p.FirstDataNo + p.NDataStep) / p.NDataStep;
    return p;
}

void ApplyOutputHeader(core::SDFdata& sdf, const TEditRequest& request, const TEditPlan& plan) {
    // The output channel table: the chosen interval channels, then the chosen burst channels.
    std::vector<std::string> items, units;
    std::vector<float> a, b;
    auto hold = [&](int source) {
        items.push_back(CutUtf8(sdf.ChItem[source], 16));
        units.push_back(CutUtf8(sdf.ChScale[source], 8));
        a.push_back(sdf.A[source]);
        b.push_back(sdf.B[source]);
    };
    for (int16_t c : plan.ChNo)
        hold(c);
    for (int16_t c : plan.ChNo2)
        hold(sdf.Nch + c);

    sdf.Comment = request.Comment;
    const long double shift =
        static_cast<long double>(sdf.BurstInterval) * core::TimeUnitAt(sdf.BurstInterUnit).days *
            plan.FirstBurstNo +
        static_cast<long double>(sdf.DT) * core::TimeUnitAt(sdf.SampInterUnit).days * plan.FirstDataNo;
    sdf.StartTime = static_cast<double>(sdf.StartTime + shift);
    sdf.Iteration = static_cast<int16_t>(plan.Iteration_out);
    const long long dt = static_cast<long long>(sdf.DT) * plan.NDataStep;
    const long long bi = static_cast<long long>(sdf.BurstInterval) * plan.NBurstStep;
    if (dt > INT32_MAX || dt < INT32_MIN || bi > INT32_MAX || bi < INT32_MIN)
        throw core::RangeError("間引いた後のサンプリング間隔が大き過ぎます。");
    sdf.DT = static_cast<int32_t>(dt);
    sdf.BurstInterval = static_cast<int32_t>(bi);
    sdf.NS = plan.NS_out;
    sdf.Nch = static_cast<int16_t>(plan.ChNo.size());
    sdf.Nch2 = static_cast<int16_t>(plan.ChNo2.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        sdf.ChItem[i] = items[i];
        sdf.ChScale[i] = units[i];
        sdf.A[i] = a[i];
        sdf.B[i] = b[i];
    }
    sdf.CalcRecordSizes();
}

void WriteEditedSDFBlock(const std::string& output, int k, const TEditPlan& plan, const core::SDFdata& src,
                         core::ProgressSink* progress) {
    const std::size_t ni = plan.ChNo.size(), nb = plan.ChNo2.size();
    const int64_t L =
        (static_cast<int64_t>(plan.NS_out) * static_cast<int64_t>(ni) + static_cast<int64_t>(nb)) * 2;
    const int64_t R = 1 + static_cast<int64_t>((ni + nb + 7) / 8);
    std::vector<int16_t> buf;
    buf.reserve(static_cast<std::size_t>(L / 2));
    std::vector<const int16_t*> rows;
    for (int16_t c : plan.ChNo)
        rows.push_back(src.DataInt.at(static_cast<std::size_t>(c)).data());
    SampleProgress bar{plan.OneBurst ? progress : nullptr, plan.LastDataNo - plan.FirstDataNo + 1};
    for (int j = plan.FirstDataNo; j <= plan.LastDataNo; j += plan.NDataStep) {
        bar.At(j - plan.FirstDataNo);
        for (const int16_t* row : rows)
            buf.push_back(row[j]);
    }
    for (int16_t c : plan.ChNo2)
        buf.push_back(src.DataInt2.at(static_cast<std::size_t>(c)));
    core::BinaryFile f(output, O_WRONLY);
    f.WriteAt(buf.data(), buf.size() * 2, R * 256 + static_cast<int64_t>(k) * L);
}

void WriteEditedTSDBlock(const std::string& output, int k, const TEditPlan& plan, const core::SDFdata& src,
                         core::ProgressSink* progress) {
    // Appending to a file without its header would make a file nobody can read.
    if (!core::FileExists(output)) throw core::FileError(core::WriteFailureText(output, ENOENT), ENOENT);
    errno = 0;
    std::ofstream os(output, std::ios::binary | std::ios::app);
    if (!os) throw core::FileError(core::WriteFailureText(output, errno), errno);
    std::string out = "No." + std::to_string(k + 1) + "\r\n";
    auto value = [](int16_t raw, float a, float b) {
        return raw == core::ErrCode ? std::string("=")
                                    : core::FormatGeneral(core::PhysicalValue(raw, a, b), 7);
    };
    SampleProgress bar{plan.OneBurst ? progress : nullptr, plan.LastDataNo - plan.FirstDataNo + 1};
    for (int j = plan.FirstDataNo; j <= plan.LastDataNo; j += plan.NDataStep) {
        bar.At(j - plan.FirstDataNo);
        for (std::size_t i = 0; i < plan.ChNo.size(); ++i) {
            const int c = plan.ChNo[i];
            if (i) out += ',';
            out += value(src.DataInt.at(static_cast<std::size_t>(c))[j], src.A[c], src.B[c]);
        }
        out += "\r\n";
        if (out.size() >= (1u << 20)) {
            os.write(out.data(), static_cast<std::streamsize>(out.size()));
            if (!os) throw core::FileError(core::WriteFailureText(output, errno), errno);
            out.clear();
        }
    }
    if (!plan.ChNo2.empty()) {
        for (std::size_t i = 0; i < plan.ChNo2.size(); ++i) {
            const int c = src.Nch + plan.ChNo2[i];
            if (i) out += ',';
            out += value(src.DataInt2.at(static_cast<std::size_t>(plan.ChNo2[i])), src.A[c], src.B[c]);
        }
        out += "\r\n";
    }
    os.write(out.data(), static_cast<std::streamsize>(out.size()));
    os.flush();
    if (!os) throw core::FileError(core::WriteFailureText(output, errno), errno);
}

namespace {

// Two names of one file (a link and the file it names, or two spellings).
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool Rewrite(core::SDFdata& sdf, const TEditRequest& request, const TBlockHook& afterBlock) {
    const bool sourceTsd = IsTsd(request.Source);
    const TEditPlan plan = PlanEdit(sdf, request);
    ApplyOutputHeader(sdf, request, plan);

    // The source stays as it is while the output is written to a temporary
    // file beside the output, which replaces the output (the source itself
    // when edited in place, the file a link names when it is a link) only
    // once complete. A failure, a cancel or a kill leaves both as they were.
    core::SaveSession save(sdf);
    // The editor has asked before overwriting the source or another file:
    // the header dialog neither asks again nor refuses an in-place TSD edit.
    const std::string agreed = sdf.OverwriteAgreed;
    struct RestoreAgreed {
        core::SDFdata& d;
        std::string value;
        ~RestoreAgreed() { d.OverwriteAgreed = value; }
    } restoreAgreed{sdf, agreed};
    sdf.SDFfile.clear();
    if (request.OverwriteAgreed || SameFile(request.Output, request.Source))
        sdf.OverwriteAgreed = request.Output;
    sdf.EditFileName = request.Output;
    if (sdf.SaveHeader(IsTsd(request.Output) ? core::flkdTSD : core::flkdSDF) != core::mrOk) return false;
    const std::string output = sdf.SaveFileName;
    // The name confirmed in the dialog decides the kind written.
    const bool outputTsd = sdf.SavedKind == core::flkdTSD;

    // The plan and the output header come from the source's header as the
    // editor read it: a source changed since (also while the header dialog
    // was open) is not cut with them.
    sdf.CheckHeldFile(request.Source);
    // From here the header object describes the source for reading.
    const bool read =
        sourceTsd ? sdf.ReadTSDParameters(request.Source) : sdf.ReadSDFParameters(request.Source);
    if (!read) return false;
    sdf.SDFfile = request.Source;
    sdf.SaveFileName = output;
    const std::string& written = sdf.WritePath(output);

    core::ProgressSink& progress = sdf.Progress();
    progress.Reset("ただ今、データファイルの作成中！");
    struct HideAtEnd {
        core::ProgressSink& p;
        ~HideAtEnd() { p.Hide(); }
    } hide{progress};
    const bool manyBursts = plan.LastBurstNo > plan.FirstBurstNo;
    int k = 0;
    for (int b = plan.FirstBurstNo; b <= plan.LastBurstNo; b += plan.NBurstStep, ++k) {
        if (manyBursts)
            progress.BarPosition(Percent(b - plan.FirstBurstNo, plan.LastBurstNo - plan.FirstBurstNo + 1));
        if (progress.IsCancelled()) {
            progress.Hide();
            sdf.Prompt().MessageDlg(kMsgCancelled, core::MsgType::Warning, core::Buttons::Ok);
            return false;
        }
        // What the reader finds wrong with the source is told in the one
        // message that ends the rewrite, which names the source once.
        std::string wrong;
        if (!core::ReadHoldingMessages(
                sdf, [&] { return sourceTsd ? sdf.LoadTSDData(b) : sdf.LoadSDFData(b); }, wrong)) {
            progress.Hide();
            sdf.Prompt().MessageDlg(core::ReadFailureText(kMsgReadError, wrong, request.Source),
                                    core::MsgType::Error, core::Buttons::Ok);
            return false;
        }
        try {
            if (outputTsd)
                WriteEditedTSDBlock(written, k, plan, sdf, &progress);
            else
                WriteEditedSDFBlock(written, k, plan, sdf, &progress);
        } catch (const core::FileError& e) {
            // Told with the name the user gave, not the temporary one.
            throw core::FileError(core::WriteFailureText(output, e.Code()), e.Code());
        }
        if (afterBlock) afterBlock(k);
    }
    progress.Hide();
    // Named as the user gave it: in a batch each file is told by its name.
    core::SourceReport report;
    report.Source = request.Source;
    report.Output = output;
    save.Commit();
    report.ReadBack();
    core::TellSourceReport(sdf.Prompt(), report, core::WholeOutputText(kMsgSaved, report));
    return true;
}

} // namespace

bool WriteEditedFile(core::SDFdata& sdf, const TEditRequest& request, const TBlockHook& afterBlock) {
    // Refused before any file is touched.
    std::string refusal = CheckRequest(sdf, request);
    // A source changed since the editor read its header: the request was
    // made against a header it no longer has.
    if (refusal.empty()) {
        try {
            sdf.CheckHeldFile(request.Source);
        } catch (const core::FormatError& e) {
            refusal = std::string(e.what()) + "\n" + kMsgCutShortNotWritten;
        }
    }
    // A source cut short since it was opened is not written out padded.
    if (refusal.empty() && !IsTsd(request.Source))
        if (const std::string cut = core::CutShortSDFMessage(sdf, request.Source); !cut.empty())
            refusal = cut + "\n" + kMsgCutShortNotWritten;
    if (!refusal.empty()) {
        sdf.Prompt().MessageDlg(refusal, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // After a failure the dialog stays open on the source: its header comes back.
    auto reload = [&] {
        try {
            if (sdf.ExecLoadHeader(request.Source)) sdf.SDFfile = request.Source;
        } catch (const std::exception&) {
        }
    };
    bool ok = false;
    try {
        ok = Rewrite(sdf, request, afterBlock);
    } catch (...) {
        reload();
        throw;
    }
    if (!ok) reload();
    return ok;
}

} // namespace editsdf
