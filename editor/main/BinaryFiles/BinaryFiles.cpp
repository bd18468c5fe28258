#include "editor/main/BinaryFiles/BinaryFiles.h"

#include "core/BinaryFile.h"
#include "core/Committed.h"
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/NumberText.h"
#include "core/OverwriteQuestion.h"
#include "core/SourceReport.h"
#include "core/TsdLastValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

static_assert(std::endian::native == std::endian::little,
              "the binary formats are little-endian; add byte swapping");

namespace binfiles {

const char* const kMsgUnknownKind = "ﾌｧｲﾙの種類が分かりません。";
const char* const kMsgCalibration = "ｷｬﾘﾌﾞﾚｰｼｮﾝの次数が１を超えています。";
const char* const kMsgShortFile = "ファイルがヘッダーの示す長さより短いため、変換できません。";

namespace {

const char kSdfMagic[] = "Standard Burst-Interval Data Format Ver.";
const char kTsdMagic[] = "Time Series Data Text Format Ver.";
const char kAddcMagic[] = "AD/DC DATA FILE Ver.2   ";
const char kDrf1Magic[] = "DRF1 Ver.3          ";
constexpr std::size_t kHeadBytes = 50;

const char kMsgConverting[] = "ただ今、データの変換中．．．．";
const char kMsgHeaderRewritten[] = "ヘッダーを書き換えました。";
const char kMsgChannels[] = "チャンネル数が正しくありません。";
const char kMsgInterval[] = "サンプリング間隔が正しくありません。";
const char kMsgFrequency[] = "サンプリング周波数が正しくありません。";
const char kMsgNoSamples[] = "1バーストのデータ数が0です。";
const char kMsgBurstInterval[] = "バースト間隔が正しくありません。";

template <typename T> T Get(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// ANSI text of a fixed field, ending at the first NUL byte, as UTF-8.
std::string FieldText(const unsigned char* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    return core::Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(p), len));
}

std::string CutPad(std::string_view cp932, std::size_t width) {
    std::string s(core::CutCp932(cp932, width));
    s.resize(width, ' ');
    return core::Cp932ToUtf8(s);
}

int Percent(long long done, long long total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::clamp<long long>((done * 200 + total) / (2 * total), 0, 100));
}

bool SamePath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

void Message(core::SDFdata& sdf, const std::string& text, core::MsgType type = core::MsgType::Error) {
    sdf.Prompt().MessageDlg(text, type, core::Buttons::Ok);
}

// A loop cut short: the SDF header announces the bursts written and the
// file is put in place; a TSD output, an output without a single burst, or
// an output that could not be written (keep false) is not made, and a file
// of that name from before stays. The text saying what was kept, or that
// nothing was (empty when keep is false: the failure told it).
std::string EndShortOutput(core::SDFdata& sdf, int written, bool keep = true) {
    core::SourceReport report;
    report.Output = sdf.SaveFileName;
    report.Announced = sdf.Iteration;
    if (!keep || sdf.SavedKind == core::flkdTSD || written == 0) {
        sdf.DiscardSave();
        return keep ? core::SourceOutputText(report) : std::string();
    }
    sdf.Iteration = static_cast<int16_t>(written);
    if (!sdf.SaveSDFHeader(report.Output)) {
        sdf.DiscardSave();
        Message(sdf, sdf.HeaderWriteFailure(report.Output));
        return {};
    }
    sdf.CommitSave();
    report.ReadBack();
    return core::SourceOutputText(report);
}

// Puts the output of whole bursts in place and says what it holds
// and which older file it replaced, after `before` (what was wrong with
// values on the way) in the same box; with `held` the report goes there
// instead, to be told with a batch's other outputs.
void CommitWhole(core::SDFdata& sdf, const std::string& before, core::SourceReport* held) {
    core::SourceReport report;
    report.Output = sdf.SaveFileName;
    sdf.CommitSave();
    report.ReadBack();
    if (held) {
        *held = report;
        if (!before.empty()) Message(sdf, before, core::MsgType::Warning);
        return;
    }
    Message(sdf, core::WholeOutputText(before, report),
            before.empty() ? core::OutputMsgType(report) : core::MsgType::Warning);
}

// A message followed by what was kept of the output, if anything.
std::string WithKept(const std::string& message, const std::string& kept) {
    return kept.empty() ? message : message + "\n" + kept;
}

// The bursts of the SDF or TSD source sdf.SDFfile to the output the header
// dialog confirmed; a whole output's report goes to `whole` when given.
TCopyEnd CopyBursts(core::SDFdata& sdf, bool sourceTsd, core::SourceReport* whole) {
    core::ProgressSink& progress = sdf.Progress();
    progress.Reset(kMsgConverting);
    progress.SetComment(sdf.SDFfile + " => " + sdf.SaveFileName);
    const int total = sdf.Iteration;
    int i = 0;
    TCopyEnd end = TCopyEnd::Complete;
    core::HeldMessages held(sdf);
    try {
        for (; i < total; ++i) {
            // The bar pumps the events that may set the cancel flag.
            progress.BarPosition(Percent(i, total));
            if (progress.IsCancelled()) {
                end = TCopyEnd::Cancelled;
                break;
            }
            const bool loaded = sourceTsd ? sdf.LoadTSDData(i) : sdf.LoadSDFData(i);
            if (!loaded || !sdf.WriteBlockData(i)) {
                end = TCopyEnd::Failed;
                break;
            }
        }
    } catch (const core::FileError& e) {
        const std::string before = held.Release();
        progress.Hide();
        EndShortOutput(sdf, i, false);
        Message(sdf, before.empty() ? std::string(e.what()) : before + "\n" + e.what());
        return TCopyEnd::Failed;
    } catch (const std::exception& e) {
        const std::string before = held.Release();
        progress.Hide();
        const std::string source = sdf.SDFfile;
        const std::string kept = EndShortOutput(sdf, i);
        const std::string said = core::NamingFile(e.what(), source);
        Message(sdf, WithKept(before.empty() ? said : before + "\n" + said, kept));
        return TCopyEnd::Failed;
    }
    const std::string wrong = held.Release();
    progress.Hide();
    if (end != TCopyEnd::Complete) {
        // What was wrong (naming the source) and what was kept (naming the
        // output), as one message.
        const std::string kept = EndShortOutput(sdf, i);
        if (!wrong.empty())
            Message(sdf, WithKept(wrong, kept));
        else if (!kept.empty())
            Message(sdf, kept, core::MsgType::Warning);
    } else {
        CommitWhole(sdf, wrong, whole);
    }
    return end;
}

// Whole bursts of the TSD file sdf.SDFfile, at most its header's count;
// what the search for them says is left to the copy that follows.
int TsdBurstsHeld(core::SDFdata& sdf) {
    core::HeldMessages quiet(sdf);
    return sdf.TSDBurstsHeld();
}

std::string DateField(const std::string& text, std::size_t from, std::size_t n) {
    return from < text.size() ? text.substr(from, n) : std::string();
}

} // namespace

TFormat ClassifyBytes(std::string_view head) {
    if (head.size() < kHeadBytes) return TFormat::fmOther;
    head = head.substr(0, kHeadBytes);
    head = head.substr(0, std::min(head.size(), head.find('\0')));
    auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
    if (starts(kSdfMagic)) return TFormat::fmSDF;
    if (starts(kTsdMagic)) return TFormat::fmTSD;
    if (starts(kAddcMagic)) return TFormat::fmADDC;
    if (starts(kDrf1Magic)) return TFormat::fmDRF1;
    return TFormat::fmOther;
}

TFormat ClassifyFile(const std::string& path) {
    core::BinaryFile f(path, O_RDONLY);
    char head[kHeadBytes];
    const std::size_t got = f.ReadAt(head, kHeadBytes, 0);
    return ClassifyBytes(std::string_view(head, got));
}

void SplitItemUnit(std::string_view cp932, std::string& item, std::string& unit) {
    const std::size_t open = cp932.find('(');
    const std::size_t close = open == std::string_view::npos ? open : cp932.find(')', open + 1);
    if (close == std::string_view::npos) {
        item = CutPad(cp932, 16);
        unit = std::string(8, ' ');
        return;
    }
    item = CutPad(cp932.substr(0, open), 16);
    unit = CutPad(cp932.substr(open + 1, close - open - 1), 8);
}

bool ReadADDCFile(core::SDFdata& sdf, const std::string& FL) {
    struct stat st;
    if (::stat(FL.c_str(), &st) != 0) throw core::FileError("ファイルを開けません：" + FL);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);

    core::BinaryFile f(FL, O_RDONLY);
    const int64_t size = f.Size();
    unsigned char h[128];
    if (f.ReadAt(h, sizeof h, 0) < sizeof h) {
        Message(sdf, std::string(kMsgShortFile) + "\n" + FL);
        return false;
    }
    const std::string comment = FieldText(h + 24, 80);
    const std::string date(reinterpret_cast<const char*>(h + 104), 10);
    const int16_t nch = Get<int16_t>(h + 120);
    const uint16_t ns = Get<uint16_t>(h + 122);
    const float interval = Get<float>(h + 124);
    if (nch < 1 || nch > core::kMaxSampleChannels) {
        Message(sdf, std::string(kMsgChannels) + "（" + std::to_string(nch) + "）\n" + FL);
        return false;
    }
    if (!std::isfinite(interval) || std::trunc(interval) == 0 || std::fabs(interval) >= 2147483648.0f) {
        Message(sdf, std::string(kMsgInterval) + "\n" + FL);
        return false;
    }

    // Two-digit years from 91 on are 1900 + yy; earlier texts carry four digits.
    const int yy = core::StrToInt(date.substr(0, 2));
    int year, month, day;
    if (yy < 91) {
        year = core::StrToInt(DateField(date, 0, 4));
        month = core::StrToInt(DateField(date, 5, 2));
        day = core::StrToInt(DateField(date, 8, 2));
    } else {
        year = 1900 + yy;
        month = core::StrToInt(DateField(date, 3, 2));
        day = core::StrToInt(DateField(date, 6, 2));
    }
    const core::TDateTime start =
        core::EncodeDateTime(year, month, day, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));

    const int64_t recordsEnd = 128 + 24 * static_cast<int64_t>(nch);
    std::vector<unsigned char> records(static_cast<std::size_t>(24 * nch));
    if (f.ReadAt(records.data(), records.size(), 128) < records.size()) {
        Message(sdf, std::string(kMsgShortFile) + "\n" + FL);
        return false;
    }
    for (int c = 0; c < nch; ++c)
        if (records[static_cast<std::size_t>(24 * c + 15)] != '1') {
            Message(sdf, kMsgCalibration);
            return false;
        }
    // Up to 16 channels the data starts at byte 512; beyond, right after the last record.
    const int64_t dataStart = std::max<int64_t>(512, recordsEnd);
    const std::size_t values = static_cast<std::size_t>(ns) * static_cast<std::size_t>(nch);
    if (size < dataStart + static_cast<int64_t>(values) * 2) {
        Message(sdf, std::string(kMsgShortFile) + "\n" + FL);
        return false;
    }

    sdf.Comment = comment;
    sdf.StartTime = start;
    sdf.Nch = nch;
    sdf.NS = ns;
    sdf.DT = static_cast<int32_t>(std::trunc(interval));
    sdf.SampInterUnit = 1;  // msec
    sdf.BurstInterUnit = 2; // sec
    sdf.Nch2 = 0;
    sdf.Iteration = 1;
    sdf.BurstInterval = 0;
    sdf.ReserveMemArea();
    for (int c = 0; c < nch; ++c) {
        const unsigned char* r = &records[static_cast<std::size_t>(24 * c)];
        std::size_t len = 0;
        while (len < 15 && r[len] != 0)
            ++len;
        SplitItemUnit(std::string_view(reinterpret_cast<const char*>(r), len), sdf.ChItem[c], sdf.ChScale[c]);
        sdf.B[c] = Get<float>(r + 16);
        sdf.A[c] = Get<float>(r + 20);
    }
    std::vector<int16_t> data(values);
    f.ReadAt(data.data(), values * 2, dataStart);
    for (std::size_t s = 0; s < ns; ++s)
        for (int c = 0; c < nch; ++c)
            sdf.DataInt[c][s] = data[s * static_cast<std::size_t>(nch) + static_cast<std::size_t>(c)];
    return true;
}

bool ReadDRF1Header(core::SDFdata& sdf, const std::string& FL) {
    core::BinaryFile f(FL, O_RDONLY);
    // The header records and the start time at the head of the first block.
    unsigned char h[512 + 19];
    if (f.ReadAt(h, sizeof h, 0) < sizeof h) {
        Message(sdf, std::string(kMsgShortFile) + "\n" + FL);
        return false;
    }
    const int16_t nch = Get<int16_t>(h + 100), nch2 = Get<int16_t>(h + 102);
    const uint16_t ns = Get<uint16_t>(h + 104);
    const float frequency = Get<float>(h + 106);
    const int16_t iteration = Get<int16_t>(h + 110);
    const float hours = Get<float>(h + 112);
    // The channel records must end within the second 256-byte record.
    if (nch < 0 || nch2 < 0 || nch + nch2 < 1 || nch + nch2 > 9) {
        Message(sdf, std::string(kMsgChannels) + "（" + std::to_string(nch) + ", " + std::to_string(nch2) +
                         "）\n" + FL);
        return false;
    }
    if (ns == 0) {
        Message(sdf, std::string(kMsgNoSamples) + "\n" + FL);
        return false;
    }
    if (!(frequency > 0) || !std::isfinite(frequency)) {
        Message(sdf, std::string(kMsgFrequency) + "\n" + FL);
        return false;
    }
    int32_t dt = 0, burstInterval = 0;
    try {
        dt = core::RoundToInteger(1000.0L / frequency);
    } catch (const core::RangeError&) {
        Message(sdf, std::string(kMsgFrequency) + "\n" + FL);
        return false;
    }
    try {
        burstInterval = core::RoundToInteger(static_cast<long double>(hours) * 3600);
    } catch (const core::RangeError&) {
        Message(sdf, std::string(kMsgBurstInterval) + "\n" + FL);
        return false;
    }
    // "yy/mm/dd hh:nn:ss"; the year is always 1900 + yy.
    const std::string t(reinterpret_cast<const char*>(h + 512), 19);
    const core::TDateTime start = core::EncodeDateTime(
        1900 + core::StrToInt(t.substr(0, 2)), core::StrToInt(t.substr(3, 2)), core::StrToInt(t.substr(6, 2)),
        core::StrToInt(t.substr(9, 2)), core::StrToInt(t.substr(12, 2)), core::StrToInt(t.substr(15, 2)));

    sdf.Comment = FieldText(h + 20, 80);
    sdf.Nch = nch;
    sdf.Nch2 = nch2;
    sdf.NS = ns;
    sdf.DT = dt;
    sdf.SampInterUnit = 1; // msec
    sdf.Iteration = iteration;
    sdf.BurstInterval = burstInterval;
    sdf.BurstInterUnit = 2; // sec
    for (int c = 0; c < nch + nch2; ++c) {
        const unsigned char* r = h + 256 + 28 * c;
        std::size_t len = 0;
        while (len < 20 && r[len] != 0)
            ++len;
        const std::string_view text(reinterpret_cast<const char*>(r), len);
        sdf.ChItem[c] = core::Cp932ToUtf8(text.substr(0, std::min<std::size_t>(len, 16)));
        sdf.ChScale[c] = len > 16 ? core::Cp932ToUtf8(text.substr(16)) : std::string();
        sdf.A[c] = Get<float>(r + 20);
        sdf.B[c] = Get<float>(r + 24);
    }
    sdf.StartTime = start;
    return true;
}

TCopyEnd ConvertDRF1Data(core::SDFdata& sdf, const std::string& FL, core::SourceReport* held) {
    sdf.ReserveMemArea();
    core::BinaryFile f(FL, O_RDONLY);
    core::ProgressSink& progress = sdf.Progress();
    progress.Reset("ただ今、変換中．．．．");
    progress.SetComment(FL + " => " + sdf.SaveFileName);
    const std::size_t perSample = static_cast<std::size_t>(sdf.NS) * static_cast<std::size_t>(sdf.Nch);
    const std::size_t values = perSample + static_cast<std::size_t>(sdf.Nch2);
    const int64_t records = (36 + 2 * static_cast<int64_t>(values) + 255) / 256;
    std::vector<int16_t> buf(values);
    const int announced = sdf.Iteration;
    int k = 0;
    TCopyEnd end = TCopyEnd::Complete;
    try {
        // A header announcing no bursts: the blocks run to the end of the file.
        while (announced <= 0 || k < announced) {
            progress.BarPosition(Percent(k, announced));
            if (progress.IsCancelled()) {
                end = TCopyEnd::Cancelled;
                break;
            }
            const int64_t offset = 512 + static_cast<int64_t>(k) * records * 256 + 36;
            // A block cut short by the end of the file is not written.
            if (f.ReadAt(buf.data(), values * 2, offset) < values * 2) {
                if (announced > 0) end = TCopyEnd::Short;
                break;
            }
            for (int32_t s = 0; s < sdf.NS; ++s)
                for (int c = 0; c < sdf.Nch; ++c)
                    sdf.DataInt[c][s] =
                        buf[static_cast<std::size_t>(s) * static_cast<std::size_t>(sdf.Nch) + c];
            for (int c = 0; c < sdf.Nch2; ++c)
                sdf.DataInt2[c] = buf[perSample + static_cast<std::size_t>(c)];
            if (!sdf.WriteBlockData(k)) {
                end = TCopyEnd::Failed;
                break;
            }
            ++k;
        }
    } catch (const core::FileError& e) {
        progress.Hide();
        EndShortOutput(sdf, k, false);
        Message(sdf, e.what());
        return TCopyEnd::Failed;
    } catch (const std::exception& e) {
        progress.Hide();
        const std::string kept = EndShortOutput(sdf, k);
        Message(sdf, WithKept(core::NamingFile(e.what(), FL), kept));
        return TCopyEnd::Failed;
    }
    progress.Hide();
    if (k == announced) CommitWhole(sdf, {}, held);
    if (k != announced) {
        const bool tsd = sdf.SavedKind == core::flkdTSD;
        const std::string kept = EndShortOutput(sdf, k);
        if (end == TCopyEnd::Short)
            Message(sdf,
                    WithKept("ファイルはヘッダーの示すバースト数（" + std::to_string(announced) +
                                 "）より短く、" + std::to_string(k) + "バーストで終わっています。\n" +
                                 (tsd ? std::string("出力ファイルは削除しました。")
                                      : "ヘッダーのバースト数を" + std::to_string(k) + "に修正しました。"),
                             kept),
                    core::MsgType::Warning);
        else if (!kept.empty())
            Message(sdf, kept, core::MsgType::Warning);
    }
    return end;
}

namespace {

// The files converted in turn; a whole output's report goes to `held` when
// given (a batch tells them together), else it is told at once.
int ConvertEach(const std::vector<std::string>& files, core::SDFdata& sdf,
                const std::function<void(const std::string&)>& caption,
                std::vector<core::SourceReport>* held) {
    int written = 0;
    core::SourceReport whole;
    core::SourceReport* const hold = held ? &whole : nullptr;
    // What the file's conversion put in place whole, to be told at the end.
    const auto keep = [&] {
        if (held && whole.OutputWritten) held->push_back(whole);
        whole = {};
    };
    for (const auto& file : files) {
        // Whatever a file's conversion leaves uncommitted goes; the output's
        // previous file stays.
        core::SaveSession save(sdf);
        try {
            const TFormat kind = ClassifyFile(file);
            if (kind == TFormat::fmOther || kind == TFormat::fmCVS) {
                Message(sdf, std::string(kMsgUnknownKind) + "\n" + file, core::MsgType::Warning);
                continue;
            }
            sdf.DialogCaption = file;
            if (caption) caption(file);
            sdf.EditFileName = core::ChangeFileExt(file, ".sdf");
            switch (kind) {
            case TFormat::fmSDF:
            case TFormat::fmTSD: {
                const bool tsd = kind == TFormat::fmTSD;
                sdf.isFileKind = tsd ? core::flkdTSD : core::flkdSDF;
                sdf.SDFfile = file;
                if (!(tsd ? sdf.ReadTSDParameters(file) : sdf.ReadSDFParameters(file))) continue;
                // A source cut short is told, and not converted, before the
                // header dialog would announce bursts it does not hold.
                core::SourceReport report;
                report.Source = file;
                if (tsd) report.Output = sdf.EditFileName; // an SDF source is its own output
                report.Announced = sdf.Iteration;
                sdf.SDFfile = file;
                report.Held = tsd ? TsdBurstsHeld(sdf) : sdf.BurstsInFile();
                if (report.SourceCut()) {
                    core::TellSourceReport(sdf.Prompt(), report, {});
                    continue;
                }
                // A last value that may be cut is told before anything is asked too.
                if (tsd) {
                    const std::string doubtful = core::TsdDoubtfulEndText(sdf);
                    if (!doubtful.empty()) Message(sdf, doubtful, core::MsgType::Warning);
                }
                if (!tsd) sdf.EditFileName = file;
                if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) continue;
                // Onto itself: the header confirmed in the dialog replaces the
                // file's own, in a copy of the file that replaces it whole.
                if (!tsd && SamePath(sdf.SaveFileName, file)) {
                    sdf.DiscardSave();
                    core::SourceReport rewritten;
                    rewritten.Source = file;
                    rewritten.Output = file;
                    if (!sdf.ReplaceSDFHeader(file)) {
                        Message(sdf, sdf.HeaderWriteFailure(file));
                        continue;
                    }
                    rewritten.ReadBack();
                    rewritten.ReplacedOlder = false; // the file itself, not an older one of its name
                    if (held)
                        held->push_back(rewritten);
                    else
                        Message(sdf, core::WholeOutputText(kMsgHeaderRewritten, rewritten),
                                core::OutputMsgType(rewritten));
                    ++written;
                    continue;
                }
                const TCopyEnd end = CopyBursts(sdf, tsd, hold);
                keep();
                if (end == TCopyEnd::Cancelled) return written;
                if (end == TCopyEnd::Complete) ++written;
                break;
            }
            case TFormat::fmADDC: {
                if (!ReadADDCFile(sdf, file)) continue;
                if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) continue;
                if (!sdf.WriteBlockData(0)) continue;
                CommitWhole(sdf, {}, hold);
                keep();
                ++written;
                break;
            }
            case TFormat::fmDRF1: {
                if (!ReadDRF1Header(sdf, file)) continue;
                if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) continue;
                const TCopyEnd end = ConvertDRF1Data(sdf, file, hold);
                keep();
                if (end == TCopyEnd::Complete || end == TCopyEnd::Short) ++written;
                if (end == TCopyEnd::Cancelled || sdf.Progress().IsCancelled()) return written;
                break;
            }
            default:
                break;
            }
        } catch (const core::FileError& e) {
            Message(sdf, e.what()); // names the file
        } catch (const std::exception& e) {
            // One file's failure is reported; the next file follows.
            Message(sdf, core::NamingFile(e.what(), file));
        }
    }
    return written;
}

} // namespace

int ConvertToSDF(const std::vector<std::string>& files, core::SDFdata& sdf,
                 const std::function<void(const std::string&)>& caption) {
    // Several files: the outputs are told in one box at the end, so that the
    // header dialogs follow one another.
    std::vector<core::SourceReport> held;
    const int written = ConvertEach(files, sdf, caption, files.size() > 1 ? &held : nullptr);
    if (!held.empty()) Message(sdf, core::WrittenOutputsText(held), core::MsgType::Information);
    return written;
}

namespace {

// What the SDF source read into `sdf` announces and holds, for `output`.
core::SourceReport SdfToTsdReport(const std::string& source, const std::string& output, core::SDFdata& sdf) {
    core::SourceReport report;
    report.Source = source;
    report.Output = output;
    report.Announced = sdf.Iteration;
    report.Held = sdf.BurstsInFile();
    return report;
}

} // namespace

bool SdfToTsdSourceFits(const std::string& source, const std::string& output, core::SDFdata& sdf) {
    if (!sdf.ReadSDFParameters(source)) return false;
    const core::SourceReport report = SdfToTsdReport(source, output, sdf);
    if (!report.SourceCut()) return true;
    // An old-format source's cut was told by its read: only the outcome is left.
    if (sdf.CutToldOnRead(source))
        sdf.Prompt().MessageDlg(core::SourceOutputText(report), core::MsgType::Warning, core::Buttons::Ok);
    else
        core::TellSourceReport(sdf.Prompt(), report, {});
    return false;
}

bool ConvertSDFToTSD(const std::string& source, const std::string& output, core::SDFdata& sdf) {
    if (SamePath(source, output)) {
        Message(sdf, "変換元のファイルには書き込めません。別の名前を指定して下さい。\n" + output,
                core::MsgType::Warning);
        return false;
    }
    // What is wrong with the source is told before the question about the
    // output, and nothing is written then.
    if (!SdfToTsdSourceFits(source, output, sdf)) return false;
    core::SourceReport report = SdfToTsdReport(source, output, sdf);
    // Bursts holding no value would only give lines of burst numbers.
    if (static_cast<int64_t>(sdf.NS) * sdf.Nch + sdf.Nch2 <= 0) {
        Message(sdf, "変換するデータがありません。\n" + source + "\n" + core::SourceOutputText(report),
                core::MsgType::Warning);
        return false;
    }
    if (core::FileExists(output) &&
        sdf.Prompt().MessageDlg(
            core::OverwriteQuestion("同名のファイルが存在します。上書きしてよろしいですか。", output),
            core::MsgType::Warning, core::Buttons::YesNo) != core::mrYes)
        return false;
    core::ProgressSink& progress = sdf.Progress();
    progress.Reset(kMsgConverting);
    progress.SetComment(core::ExtractFileName(source) + " => " + core::ExtractFileName(output));
    struct HideAtEnd {
        core::ProgressSink& p;
        ~HideAtEnd() { p.Hide(); }
    } hide{progress};
    // The output appears only once complete: a cancel or a failure leaves
    // an existing file of that name as it was.
    core::SaveSession save(sdf);
    sdf.BeginSave(output);
    if (!sdf.SaveTSDHeader(output)) {
        progress.Hide();
        Message(sdf, sdf.HeaderWriteFailure(output));
        return false;
    }
    sdf.SDFfile = source;
    sdf.SaveFileName = output;
    int i = 0;
    for (; i < sdf.Iteration; ++i) {
        progress.BarPosition(Percent(i, sdf.Iteration));
        if (progress.IsCancelled() || !sdf.LoadSDFData(i) || !sdf.WriteTSDData(i)) break;
    }
    progress.Hide();
    if (i < sdf.Iteration) {
        Message(sdf, "変換を中止しました。出力ファイルは作成していません。", core::MsgType::Warning);
        return false;
    }
    report.Output = output;
    save.Commit();
    report.ReadBack();
    core::TellSourceReport(sdf.Prompt(), report, core::WholeOutputText("変換を正常に終了しました。", report));
    return true;
}

void ShowHeaders(const std::vector<std::string>& files, core::SDFdata& sdf,
                 const std::function<void(const std::string&)>& status) {
    const int n = static_cast<int>(files.size());
    for (int i = 0; i < n; ++i) {
        if (status) status("ただ今" + std::to_string(i + 1) + "/" + std::to_string(n) + "のファイルの処理中");
        const std::string& chosen = files[static_cast<std::size_t>(i)];
        std::string fl = chosen;
        try {
            // A file cut short is told before its header is shown, where the
            // user may edit it and be asked whether to save it.
            const bool sdfFile = ClassifyFile(fl) == TFormat::fmSDF;
            if (sdfFile && sdf.ExecLoadHeader(fl) && !sdf.CutToldOnRead(fl))
                if (const std::string cut = core::CutShortSDFMessage(sdf, fl); !cut.empty())
                    Message(sdf, cut, core::MsgType::Warning);
            (void)core::TakeCommit(chosen); // a note of an earlier save is not this one's
            sdf.LoadHeader(fl);             // the user may also edit and save the header there
            // A header saved there replaced the file: it is told as any
            // output is, with the bursts the file holds (its data stay as
            // they were). A file another program changed meanwhile is no
            // header saved here.
            const core::Committed saved = core::TakeCommit(chosen);
            if (sdfFile && fl == chosen && !saved.target.empty()) {
                core::SourceReport report;
                report.Source = chosen;
                report.Announced = sdf.Iteration;
                report.Held = sdf.BurstsInFile();
                report.Output = chosen;
                report.ReadBack(saved);
                report.ReplacedOlder = false; // the file itself, not an older one of its name
                Message(sdf, core::WholeOutputText(kMsgHeaderRewritten, report),
                        report.Whole() ? core::MsgType::Information : core::MsgType::Warning);
            }
        } catch (const std::exception& e) {
            Message(sdf, core::NamingFile(e.what(), files[static_cast<std::size_t>(i)]));
        }
    }
    if (status) status("");
}

int EditFiles(const std::vector<std::string>& files,
              const std::function<int(const std::string& file, int id, int count)>& edit) {
    const int n = static_cast<int>(files.size());
    int edited = 0;
    for (int i = 0; i < n; ++i) {
        const int r = edit(files[static_cast<std::size_t>(i)], i + 1, n);
        if (r == core::mrCancel) break;
        if (r == core::mrOk) ++edited;
    }
    return edited;
}

} // namespace binfiles
