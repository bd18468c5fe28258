#include "editor/importers/WaveHunter/WaveHunter.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/QuotedText.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace wavehunter {

namespace {

constexpr uint8_t kUnitMsec = 1, kUnitSec = 2, kUnitMin = 3, kUnitHr = 4;
constexpr int64_t kTableSize = 65536, kTableSizeK10 = 262144;
// Times within this many days count as the expected burst time.
constexpr double kTimeTolerance = 1e-4;
constexpr const char* kNotWaveHunter = "ウェーブハンターのデータではありません。\n終了します。";
constexpr const char* kNotMasterH00 = "ウェーブハンターのマスターファイルではありません。名前が「M."
                                      "H00」か「R.H00」で終わるファイルを選んでください。\n"
                                      "終了します。";
constexpr const char* kNotMasterH10 = "ウェーブハンターのマスターファイルではありません。名前が「M."
                                      "H10」で終わるファイルを選んでください。\n"
                                      "終了します。";
// What a record file cut short lacks (told with the cut).
constexpr const char* kAddressTable = "バーストのアドレス表";
// What an H10 record cut inside its first header packet lacks.
constexpr const char* kFirstPacketRest = "最初のヘッダーパケットの残り";

const std::vector<TCh> kRowsWH98New{
    {"平均水圧", "mean pressure", "g/cm^2", 1, 0},    {"平均東方流速", "mean Veast", "cm/s", 0.1f, 0},
    {"平均北方流速", "mean Vnorth", "cm/s", 0.1f, 0}, {"平均方位", "mean Compass", "deg", 1, 0},
    {"平均水温", "mean temperature", "deg", 0.1f, 0},
};
const std::vector<TCh> kRowsWH98Old(kRowsWH98New.begin(), kRowsWH98New.begin() + 4);
const std::vector<TCh> kRowsK{
    {"平均方位", "mean Compass", "deg", 1, 0},
    {"平均水温", "mean temperature", "deg", 0.1f, 0},
};
const std::vector<TCh> kRowsH10{
    {"平均方位(流速)", "mean Comp_curren", "deg", 1, 0},
    {"平均水温", "mean water temp", "deg", 0.1f, 0},
};

int16_t I16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Random access to the source; every read is checked against the size.
class Source {
  public:
    explicit Source(const std::string& FL) : in_(FL, std::ios::binary) {
        if (!in_) throw core::FileError("ファイルを開けません: " + FL);
        in_.seekg(0, std::ios::end);
        size_ = static_cast<int64_t>(in_.tellg());
        in_.seekg(0);
    }
    int64_t Size() const { return size_; }
    bool Read(int64_t off, void* buf, int64_t n) {
        if (off < 0 || n < 0 || off > size_ || n > size_ - off) return false;
        in_.clear();
        in_.seekg(off);
        in_.read(static_cast<char*>(buf), n);
        return in_.gcount() == n;
    }

  private:
    std::ifstream in_;
    int64_t size_ = 0;
};

bool TryEncode(int year, int month, int day, int hour, int minute, int second, core::TDateTime& t) {
    try {
        t = core::EncodeDateTime(year, month, day, hour, minute, second);
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

std::string TimeText(core::TDateTime t) {
    return core::FormatDateTime("yyyy/mm/dd hh:nn:ss", t);
}

bool AskRestart(core::Prompter& prompter, core::TDateTime t) {
    return prompter.MessageDlg("測定が" + TimeText(t) + kRestartQuestionTail, core::MsgType::Confirmation,
                               core::Buttons::YesNo) == core::mrYes;
}

// After a restart the instrument may number on or start again from 1.
bool NumberFits(int number, int i, bool restarted, int iBst1) {
    return number == i + 1 || (restarted && number == i - iBst1 + 1);
}

void SetPositions(WHFile& f) {
    int pos = 0;
    f.Ch_Pres = f.HasPres ? pos++ : -1;
    f.Ch_Velx = f.HasVel ? pos++ : -1;
    f.Ch_Vely = f.HasVel ? pos++ : -1;
    f.Ch_WL = f.HasWL ? pos++ : -1;
}

void CheckCounts(const WHFile& f) {
    const int measured = (f.HasPres ? 1 : 0) + (f.HasVel ? 2 : 0) + (f.HasWL ? 1 : 0);
    if (f.Nch != measured || f.Nch == 0)
        throw core::FormatError("チャンネル数 " + std::to_string(f.Nch) + " が計測項目の数 " +
                                std::to_string(measured) + " と合いません。\n終了します。");
    if (f.NS <= 0) throw core::FormatError("1バーストのサンプリング個数が 0 です。\n終了します。");
}

const char* OnOff(bool on) {
    return on ? "ON     " : "OFF    ";
}

// The first record header of a WH98 or K file.
void ParseRecordHeader(const uint8_t* h, WHFile& f) {
    f.MachineNumber = h[10];
    f.Nch = h[13];
    const int minutes = h[16];
    f.BInt = h[17];
    const uint8_t a = h[18], b = h[19];
    auto& t = f.ParamTexts;
    t.clear();
    if (!f.IsK()) {
        f.SInt = (a & 1) ? 50 : 100;
        f.Rpre = (a & 0x10) ? 100 : 50;
        f.HasPres = b & 1;
        f.HasVel = b & 2;
        f.HasWL = b & 4;
        f.isVelNE = !(b & 8);
        f.Model = (b & 8) ? TModel::isWH98Old : TModel::isWH98New;
        t.push_back({"サンプリング間隔(s)", (a & 1) ? "0.5" : "1.0"});
        t.push_back({"水圧レンジ(m)", (a & 0x10) ? "100" : "50"});
        t.push_back({"水圧の自動ゼロ", (a & 0x20) ? "無効   " : "有効   "});
        t.push_back({"ウォッチドッグ", (a & 0x80) ? "ON     " : "OFF    "});
        t.push_back({"水圧計測", OnOff(f.HasPres)});
        t.push_back({"流速計測", OnOff(f.HasVel)});
        t.push_back({"水位計測", OnOff(f.HasWL)});
        t.push_back({"流速成分", (b & 8) ? "Ｘ流速とＹ流速" : "東方流速と北方流速"});
        t.push_back({"設置方法", (b & 0x10) ? "固定" : "吊下げ"});
        t.push_back({"本体の向き", (b & 0x20) ? "上向き " : "下向き "});
    } else {
        f.SInt = SamplingCode(a & 3);
        f.isVelNE = !(a & 0x20);
        f.HasPres = b & 1;
        if (((b >> 1) & 1) != ((b >> 2) & 1))
            throw core::FormatError("計測モード設定異常：流速成分のうち一方しか計測されていません。");
        f.HasVel = b & 2;
        f.HasWL = b & 8;
        t.push_back({"サンプリング間隔(s)", std::to_string(f.SInt / 100.0).substr(0, 4)});
        t.push_back({"流速成分", (a & 0x20) ? "X流速とY流速" : "東方流速と北方流速"});
        t.push_back({"設置方法", (a & 0x40) ? "固定" : "吊下げ"});
        t.push_back({"本体の向き", (a & 0x80) ? "上向き" : "下向き"});
    }
    f.NS = SamplesPerBurst(minutes, f.SInt);
    CheckCounts(f);
    if (!TryEncode(FullYear(h[11]), h[23], h[22], h[21], h[20], 0, f.StartTime))
        throw core::FormatError("測定開始の日時が正しくありません。\n終了します。");
    f.NR = (static_cast<int64_t>(f.NS) * f.Nch + 12 + 511) / 512;
    SetPositions(f);
}

// Bytes of a record file's burst: its header and samples.
int64_t RecordBurstBytes(const WHFile& f) {
    return kBurstHeaderSize + static_cast<int64_t>(f.NS) * f.Nch * 2;
}

// The burst address table at the end of a record file, when the file ends
// with one: its count fits the table and its first entry is the first burst,
// at the start of the file. A file cut short has lost it (its last bytes are
// samples then).
bool ReadAddressTable(Source& src, int64_t tableSize, std::vector<int64_t>& addresses) {
    addresses.clear();
    if (src.Size() < tableSize) return false;
    uint8_t buf[8];
    const int64_t at = src.Size() - tableSize;
    if (!src.Read(at, buf, 8)) return false;
    const int64_t n = I32(buf);
    if (n < 1 || n > (tableSize - 4) / 4 || I32(buf + 4) != 1) return false;
    std::vector<uint8_t> t(static_cast<std::size_t>(n) * 4);
    if (!src.Read(at + 4, t.data(), n * 4)) return false;
    for (int64_t k = 0; k < n; ++k)
        addresses.push_back(static_cast<int64_t>(I32(&t[static_cast<std::size_t>(k) * 4])) - 1);
    return true;
}

// Scan of a WH98 or K file over its burst address table; without one (the
// file was cut short) over the bursts from the start of the file, which lie
// one after the other, NR records each. A burst cut by the end of its bytes
// ends the scan, its whole samples counted (PartSamples).
LoadResult ScanRecords(Source& src, WHFile& f, core::Prompter& prompter, core::ProgressSink& progress) {
    const int64_t tableSize = f.Model == TModel::isWHk10 ? kTableSizeK10 : kTableSize;
    const bool table = ReadAddressTable(src, tableSize, f.AddressOfRecord);
    f.TableLost = !table;
    const int64_t burstBytes = RecordBurstBytes(f);
    const int64_t stride = f.NR * kRecordSize;
    f.DataEnd = table ? src.Size() - tableSize : src.Size();
    const int64_t n =
        table ? static_cast<int64_t>(f.AddressOfRecord.size()) : (f.DataEnd + stride - 1) / stride;
    progress.Reset(kScanCaption);
    core::TDateTime expected = f.StartTime;
    bool restarted = false;
    f.iBst1 = 0;
    f.iBst2 = -1;
    f.PartSamples = 0;
    int64_t reached = 0; // bursts whose header was read
    LoadResult result = LoadResult::Loaded;
    for (int i = 0; i < n && i < INT32_MAX; ++i) {
        progress.SetComment(std::to_string(i));
        progress.BarPosition(static_cast<int>(static_cast<int64_t>(i) * 100 / n));
        if (progress.IsCancelled()) {
            result = LoadResult::Cancelled;
            break;
        }
        uint8_t h[kBurstHeaderSize];
        const int64_t addr = table ? f.AddressOfRecord[static_cast<std::size_t>(i)] : i * stride;
        // A burst owns the bytes before the address table only.
        if (addr < 0 || kBurstHeaderSize > f.DataEnd - addr || !src.Read(addr, h, kBurstHeaderSize)) break;
        core::TDateTime t;
        if (!TryEncode(FullYear(h[11]), h[23], h[22], h[21], h[20], 0, t)) break;
        if (std::fabs(static_cast<double>(t - expected)) > kTimeTolerance) {
            if (!AskRestart(prompter, t)) {
                f.Announced = i; // the user ends the record here
                progress.Hide();
                return result;
            }
            f.StartTime = t;
            f.iBst1 = i;
            restarted = true;
        }
        expected = t + f.BInt / 1440.0;
        if (!NumberFits(U16(h + 14), i, restarted, f.iBst1)) break;
        if (!table) f.AddressOfRecord.push_back(addr);
        reached = i + 1;
        if (burstBytes > f.DataEnd - addr) {
            // Written in part: its whole samples are kept.
            f.PartSamples = static_cast<int32_t>((f.DataEnd - addr - kBurstHeaderSize) / (2 * f.Nch));
            if (f.PartSamples <= 0) {
                f.PartSamples = 0;
                reached = i;
            }
            break;
        }
        f.iBst2 = i;
    }
    f.Announced = table ? static_cast<int>(n) : static_cast<int>(reached);
    progress.Hide();
    return result;
}

// An H10 packet's kind.
bool IsPacket(const uint8_t* p) {
    return p[0] == 0x5A;
}
bool IsBurstHeader(const uint8_t* p) {
    return (p[2] & 0x80) && (p[2] & 7) == 3;
}
int SampleOffset(const uint8_t* p) {
    if (p[2] & 0x80) return 256;
    if (p[2] & 0x40) return 8;
    return kPacketSize; // neither: no samples
}
// Bytes that tell a packet's kind, and those of a burst header packet's
// fields (time, burst number, compass and temperature).
constexpr int64_t kPacketKindBytes = 3, kHeaderFieldBytes = 84;
// Sample words in the first `avail` bytes of a packet (the last one of a
// file may be written in part).
int64_t WordsIn(const uint8_t* p, int64_t avail) {
    return std::max<int64_t>(0, (avail - SampleOffset(p)) / 2);
}

bool WavePacketDate(const uint8_t* p, core::TDateTime& t) {
    return TryEncode(FullYear(p[13]), p[12], p[11], p[10], p[9], p[8], t);
}

void ParseHeaderPacket(const uint8_t* p, WHFile& f) {
    f.MachineNumber = p[1];
    const int minutes = p[14];
    f.BInt = p[15];
    const uint8_t prm = p[16];
    f.SInt = SamplingCode(prm & 3);
    f.isVelNE = !(prm & 0x20);
    f.WHtype = H10ModelName(p[63] & 0x0F);
    int pres = 0, vel = 0, wl = 0, other = 0;
    f.Nch = 0;
    for (int k = 0; k < 16; ++k) {
        const uint8_t c = p[64 + k];
        if (c == 0) continue;
        ++f.Nch;
        if (c == 0xC1)
            ++pres;
        else if (c == 0xC2)
            ++vel;
        else if (c == 0xC4)
            ++wl;
        else
            ++other;
    }
    if (other > 0 || pres > 1 || wl > 1 || (vel != 0 && vel != 2))
        throw core::FormatError("チャンネル数 " + std::to_string(f.Nch) +
                                " が計測項目の数と合いません。\n終了します。");
    f.HasPres = pres == 1;
    f.HasVel = vel == 2;
    f.HasWL = wl == 1;
    f.NS = SamplesPerBurst(minutes, f.SInt);
    CheckCounts(f);
    if (!WavePacketDate(p, f.StartTime))
        throw core::FormatError("測定開始の日時が正しくありません。\n終了します。");
    f.NR = H10PacketsPerBurst(f.NS, f.Nch);
    SetPositions(f);
    auto& t = f.ParamTexts;
    t.clear();
    t.push_back({"機種", f.WHtype});
    t.push_back({"流速成分", (prm & 0x20) ? "X流速とY流速" : "東方流速と北方流速"});
    t.push_back({"設置方法", (prm & 0x40) ? "固定" : "吊下げ"});
    t.push_back({"本体の向き", (prm & 0x80) ? "上向き" : "下向き"});
}

// A record that ends inside its first header packet before a whole sample
// of it: a cut record, told as the other cut records are, nothing written.
[[noreturn]] void RefuseCutInFirstPacket(const std::string& FL) {
    // The record announces no count of bursts: what is cut is told as lacking.
    core::SourceReport cut;
    cut.Source = FL;
    cut.Output = core::ChangeFileExt(FL, ".sdf");
    cut.Announced = 0;
    cut.Held = 0;
    cut.Lacks = kFirstPacketRest;
    throw core::FormatError(core::SourceReportText(cut));
}

LoadResult LoadH10File(Source& src, const std::string& FL, WHFile& f, core::Prompter& prompter,
                       core::ProgressSink& progress, const SkipTimeAsker& askSkip) {
    uint8_t first[kPacketSize] = {};
    // The first packet may be cut: what it holds must still begin as a
    // header packet does.
    const int64_t held = std::min<int64_t>(src.Size(), kPacketSize);
    if (!src.Read(0, first, held) || (held >= 1 && !IsPacket(first)) ||
        (held >= kPacketKindBytes && !(first[2] & 0x80)))
        throw core::FormatError("マスターファイル*m.h10ではありません。\n終了します。");
    if (held >= kPacketKindBytes && (first[2] & 7) != 3)
        throw core::FormatError("最初のパケットがヘッダーではありません。\n終了します。");
    if (held < kHeaderFieldBytes) RefuseCutInFirstPacket(FL);
    f.Model = TModel::isWHh10;
    ParseHeaderPacket(first, f);
    if (WordsIn(first, held) < f.Nch) RefuseCutInFirstPacket(FL);

    progress.Reset(kScanCaption);
    f.AddressOfRecord.clear();
    f.WordsOfBurst.clear();
    f.iBst1 = 0;
    f.iBst2 = -1;
    core::TDateTime expected = f.StartTime;
    bool skipSet = false, restarted = false;
    core::TDateTime skip = 0;
    int index = -1;             // burst of the last header packet
    int64_t packetsOfBurst = 0; // of the last burst, its header packet included
    const int64_t size = src.Size();
    constexpr int64_t kChunk = 4096 * kPacketSize;
    std::vector<uint8_t> buf(static_cast<std::size_t>(kChunk));
    // The last packet may be written in part: its whole words count.
    for (int64_t pos = 0; pos < size;) {
        const int64_t n = std::min(kChunk, size - pos);
        if (!src.Read(pos, buf.data(), n)) break;
        progress.SetComment(std::to_string(std::max(index, 0)));
        progress.BarPosition(static_cast<int>(pos * 100 / size));
        if (progress.IsCancelled()) {
            progress.Hide();
            return LoadResult::Cancelled;
        }
        for (int64_t k = 0; k < n; k += kPacketSize, pos += kPacketSize) {
            const uint8_t* p = buf.data() + k;
            const int64_t avail = std::min<int64_t>(kPacketSize, n - k);
            if (avail < kPacketKindBytes || !IsPacket(p)) {
                progress.Hide();
                return LoadResult::Loaded; // a damaged packet ends the scan
            }
            if (!IsBurstHeader(p)) {
                if (!f.WordsOfBurst.empty() && packetsOfBurst < f.NR) {
                    f.WordsOfBurst.back() += WordsIn(p, avail);
                    ++packetsOfBurst;
                }
                continue;
            }
            // A burst's header packet cut before its fields starts no burst.
            if (avail < kHeaderFieldBytes) {
                progress.Hide();
                return LoadResult::Loaded;
            }
            ++index;
            core::TDateTime d;
            if (!WavePacketDate(p, d)) {
                progress.Hide();
                return LoadResult::Loaded;
            }
            if (skipSet) {
                if (skip <= d) {
                    f.StartTime = d;
                    skipSet = false;
                    f.iBst1 = index;
                    restarted = true;
                }
            } else if (std::fabs(static_cast<double>(expected - d)) > kTimeTolerance) {
                if (AskRestart(prompter, d)) {
                    f.StartTime = d;
                    f.iBst1 = index;
                    restarted = true;
                } else if (prompter.MessageDlg(kSkipQuestion, core::MsgType::Confirmation,
                                               core::Buttons::YesNo) == core::mrYes) {
                    for (;;) {
                        const std::string text = askSkip ? askSkip(d) : TimeText(d);
                        core::TDateTime s;
                        if (!core::TryStrToDateTime(text, s)) {
                            prompter.MessageDlg("'" + core::PrintableUtf8(text) + "' は日時ではありません。",
                                                core::MsgType::Error, core::Buttons::Ok);
                            continue;
                        }
                        if (s < d - 1e-9) {
                            prompter.MessageDlg(kSkipEarlier, core::MsgType::Error, core::Buttons::Ok);
                            continue;
                        }
                        skip = s;
                        skipSet = true;
                        break;
                    }
                } else {
                    f.iBst2 = std::min(f.iBst2, index - 1);
                    progress.Hide();
                    return LoadResult::Loaded;
                }
            }
            if (NumberFits(U16(p + 28), index, restarted, f.iBst1)) f.iBst2 = index;
            f.AddressOfRecord.push_back(pos);
            f.WordsOfBurst.push_back(WordsIn(p, avail));
            packetsOfBurst = 1;
            expected = d + f.BInt / 1440.0;
        }
    }
    progress.Hide();
    return LoadResult::Loaded;
}

void StoreSample(const WHFile& f, const int16_t* w, int sample, const Rotation& rot, bool missingAware,
                 core::SDFdata& sdf) {
    const auto at = static_cast<std::size_t>(sample);
    if (f.Ch_Pres >= 0) sdf.DataInt[static_cast<std::size_t>(f.Ch_Pres)][at] = w[f.Ch_Pres];
    if (f.Ch_Velx >= 0) {
        const auto v = rot.Apply(w[f.Ch_Velx], w[f.Ch_Vely], missingAware);
        sdf.DataInt[static_cast<std::size_t>(f.Ch_Velx)][at] = v[0];
        sdf.DataInt[static_cast<std::size_t>(f.Ch_Vely)][at] = v[1];
    }
    if (f.Ch_WL >= 0) sdf.DataInt[static_cast<std::size_t>(f.Ch_WL)][at] = w[f.Ch_WL];
}

double RotationAngle(const WHFile& f, const WHSettings& s, int compass) {
    const double decli = s.TransVel ? s.Decli : 0.0;
    return f.isVelNE ? -decli : compass - decli;
}

void StoreCh2(const WHSettings& s, const std::vector<int16_t>& values, core::SDFdata& sdf) {
    std::size_t k = 0;
    for (std::size_t r = 0; r < values.size() && r < s.Ch2.size(); ++r)
        if (s.Ch2[r] && k < sdf.DataInt2.size()) sdf.DataInt2[k++] = values[r];
}

// Reads the first `samples` samples of a record file's burst; the rest of
// the burst are missing values.
bool LoadRecordBurst(Source& src, const WHFile& f, const WHSettings& s, int iBlk, int32_t samples,
                     core::SDFdata& sdf) {
    int64_t addr;
    if (f.Model == TModel::isWH98Old) {
        addr = f.NR * kRecordSize * iBlk;
    } else {
        if (iBlk < 0 || iBlk >= static_cast<int>(f.AddressOfRecord.size())) return false;
        addr = f.AddressOfRecord[static_cast<std::size_t>(iBlk)];
    }
    samples = std::clamp<int32_t>(samples, 0, f.NS);
    const int64_t bytes = kBurstHeaderSize + static_cast<int64_t>(samples) * f.Nch * 2;
    if (f.DataEnd >= 0 && (addr < 0 || bytes > f.DataEnd - addr)) return false;
    std::vector<uint8_t> b(static_cast<std::size_t>(bytes));
    if (!src.Read(addr, b.data(), bytes)) return false;
    const uint8_t* h = b.data();
    const bool k = f.IsK();
    const Rotation rot(RotationAngle(f, s, I16(h + 6)), s.TransVel);
    if (k) {
        StoreCh2(s, {I16(h + 6), I16(h + 8)}, sdf);
    } else {
        const auto m = rot.Apply(I16(h + 2), I16(h + 4), false);
        StoreCh2(s, {I16(h), m[0], m[1], I16(h + 6), I16(h + 8)}, sdf);
    }
    int16_t w[4];
    for (int32_t i = 0; i < samples; ++i) {
        const uint8_t* p = h + kBurstHeaderSize + static_cast<int64_t>(i) * f.Nch * 2;
        for (int c = 0; c < f.Nch; ++c)
            w[c] = I16(p + 2 * c);
        StoreSample(f, w, i, rot, k, sdf);
    }
    for (int c = 0; c < f.Nch; ++c) {
        auto& ch = sdf.DataInt[static_cast<std::size_t>(c)];
        std::fill(ch.begin() + samples, ch.end(), core::ErrCode);
    }
    return true;
}

// Gives the samples read from the burst's packets (the rest are missing), or
// -1 when the burst cannot be read.
int32_t LoadH10Burst(Source& src, const WHFile& f, const WHSettings& s, int iBlk, core::SDFdata& sdf) {
    if (iBlk < 0 || iBlk >= static_cast<int>(f.AddressOfRecord.size())) return -1;
    const int64_t pos = f.AddressOfRecord[static_cast<std::size_t>(iBlk)];
    // The last packet of a file may be written in part.
    const int64_t bytes = std::min(f.NR * kPacketSize, src.Size() - pos);
    if (bytes < kHeaderFieldBytes) return -1;
    std::vector<uint8_t> b(static_cast<std::size_t>(bytes));
    if (!src.Read(pos, b.data(), bytes)) return -1;
    const uint8_t* head = b.data();
    if (!IsPacket(head) || !IsBurstHeader(head)) return -1;
    for (int c = 0; c < f.Nch; ++c)
        std::fill(sdf.DataInt[static_cast<std::size_t>(c)].begin(),
                  sdf.DataInt[static_cast<std::size_t>(c)].end(), core::ErrCode);
    StoreCh2(s, {I16(head + 80), I16(head + 82)}, sdf);
    const Rotation rot(RotationAngle(f, s, I16(head + 80)), s.TransVel);
    int16_t w[4];
    int word = 0;
    int32_t sample = 0;
    for (int64_t k = 0; k < bytes && sample < f.NS; k += kPacketSize) {
        const uint8_t* p = b.data() + k;
        const int64_t avail = std::min<int64_t>(kPacketSize, bytes - k);
        if (avail < kPacketKindBytes || !IsPacket(p) || (k > 0 && IsBurstHeader(p))) break;
        for (int64_t o = SampleOffset(p); o + 1 < avail && sample < f.NS; o += 2) {
            w[word++] = I16(p + o);
            if (word == f.Nch) {
                StoreSample(f, w, sample++, rot, true, sdf);
                word = 0;
            }
        }
    }
    return sample;
}

} // namespace

int FullYear(int twoDigits) {
    return twoDigits >= 90 ? 1900 + twoDigits : 2000 + twoDigits;
}

int SamplingCode(int code) {
    static constexpr int kSInt[4] = {100, 50, 20, 10};
    return kSInt[code & 3];
}

int32_t SamplesPerBurst(int minutes, int sInt) {
    return sInt > 0 ? minutes * 6000 / sInt : 0;
}

std::string H10ModelName(int code) {
    static const char* const kModels[] = {"WH-508", "HJ-504", "HJ-509", "WH-403R2", "WH-503",
                                          "HJ-500", "HJ-501", "HJ-502", "HJ-503"};
    return code >= 0 && code < 9 ? kModels[code] : "unknown";
}

int64_t H10PacketsPerBurst(int32_t ns, int nch) {
    const int64_t rest = static_cast<int64_t>(ns) * nch * 2 - 256;
    return 1 + (rest > 0 ? (rest + 503) / 504 : 0);
}

std::array<int16_t, 2> RotateVelocity(int16_t c1, int16_t c2, double phiDeg, bool rotate, bool missingAware) {
    return Rotation(phiDeg, rotate).Apply(c1, c2, missingAware);
}

Rotation::Rotation(double phiDeg, bool rotate) : on_(rotate) {
    const double phi = phiDeg * std::numbers::pi / 180;
    cos_ = std::cos(phi);
    sin_ = std::sin(phi);
}

const std::vector<TCh>& WHFile::Rows() const {
    switch (Model) {
    case TModel::isWH98New:
        return kRowsWH98New;
    case TModel::isWH98Old:
    case TModel::isOldType:
        return kRowsWH98Old;
    case TModel::isWHk02:
    case TModel::isWHk10:
        return kRowsK;
    case TModel::isWHh10:
        break;
    }
    return kRowsH10;
}

namespace {

// A record file that ends before a whole sample of its first burst: a cut
// record (its address table, kept at the end, lost with the rest), told as
// the other cut records are, nothing written.
[[noreturn]] void RefuseRecordCutInFirstBurst(const std::string& FL) {
    core::SourceReport cut;
    cut.Source = FL;
    cut.Output = core::ChangeFileExt(FL, ".sdf");
    cut.Lacks = kAddressTable;
    throw core::FormatError(core::SourceReportText(cut));
}

// The first burst's header of a record file; a file shorter than it is cut
// when the bytes it holds begin as the header does (`magic`: the K files'
// first word, 0 for none).
void ReadFirstRecordHeader(Source& src, const std::string& FL, uint16_t magic,
                           uint8_t (&h)[kBurstHeaderSize]) {
    if (src.Read(0, h, kBurstHeaderSize)) {
        if (magic != 0 && U16(h) != magic) throw core::FormatError(kNotWaveHunter);
        return;
    }
    const int64_t held = std::min<int64_t>(src.Size(), 2);
    if (!src.Read(0, h, held)) throw core::FormatError(kNotWaveHunter);
    const uint8_t word[2] = {static_cast<uint8_t>(magic & 0xFF), static_cast<uint8_t>(magic >> 8)};
    if (magic != 0 && std::memcmp(h, word, static_cast<std::size_t>(held)) != 0)
        throw core::FormatError(kNotWaveHunter);
    RefuseRecordCutInFirstBurst(FL);
}

} // namespace

LoadResult LoadWaveHunterFile(const std::string& FL, WHFile& f, core::Prompter& prompter,
                              core::ProgressSink& progress, const SkipTimeAsker& askSkip) {
    const std::string up = core::UpperCase(FL);
    const std::string ext = core::UpperCase(core::ExtractFileExt(FL));
    f = WHFile{};
    LoadResult r;
    if (EndsWith(up, "M.H00") || EndsWith(up, "R.H00")) {
        Source src(FL);
        uint8_t h[kBurstHeaderSize];
        ReadFirstRecordHeader(src, FL, 0, h);
        f.Model = TModel::isWH98New;
        f.WHtype = "WH99";
        ParseRecordHeader(h, f);
        r = ScanRecords(src, f, prompter, progress);
        if (r == LoadResult::Loaded && f.NBst() <= 0 && f.PartSamples <= 0 && f.TableLost &&
            src.Size() < RecordBurstBytes(f))
            RefuseRecordCutInFirstBurst(FL);
    } else if (ext == ".K02" || ext == ".K10") {
        Source src(FL);
        uint8_t h[kBurstHeaderSize];
        ReadFirstRecordHeader(src, FL, 0x4321, h);
        f.Model = ext == ".K02" ? TModel::isWHk02 : TModel::isWHk10;
        f.WHtype = "unknown";
        ParseRecordHeader(h, f);
        r = ScanRecords(src, f, prompter, progress);
        if (r == LoadResult::Loaded && f.NBst() <= 0 && f.PartSamples <= 0 && f.TableLost &&
            src.Size() < RecordBurstBytes(f))
            RefuseRecordCutInFirstBurst(FL);
    } else if (EndsWith(up, "M.H10")) {
        Source src(FL);
        r = LoadH10File(src, FL, f, prompter, progress, askSkip);
    } else if (ext == ".H00") {
        // Offered by the open dialog (WH*.H00) or of the instrument's kind,
        // but only the master files hold the records.
        throw core::FormatError(kNotMasterH00);
    } else if (ext == ".H10") {
        // A record of the instrument's kind whose name the dialog does not
        // offer: only the master file holds the header.
        throw core::FormatError(kNotMasterH10);
    } else {
        return LoadResult::Ignored;
    }
    if (r == LoadResult::Loaded && f.NBst() <= 0 && f.PartSamples <= 0)
        throw core::FormatError("変換できるバーストがありません。\n終了します。");
    return r;
}

void FillSDFHeader(const WHFile& f, const WHSettings& s, core::SDFdata& sdf) {
    if (f.NBst() <= 0 && f.PartSamples <= 0) throw core::RangeError("変換できるバーストがありません。");
    if (f.NBst() > INT16_MAX)
        throw core::RangeError("バースト数 " + std::to_string(f.NBst()) + " はSDFファイルに記録できません。");
    core::TDateTime start;
    if (!core::TryStrToDateTime(s.StartTime, start))
        throw core::ConversionError("'" + core::PrintableUtf8(s.StartTime) + "' は日時ではありません。");
    // The first 160 characters; a UTF-8 sequence is never cut.
    std::string comment;
    int chars = 0;
    for (std::size_t i = 0; i < s.Memo.size(); ++i) {
        const auto c = static_cast<unsigned char>(s.Memo[i]);
        if ((c & 0xC0) != 0x80 && ++chars > 160) break;
        comment += s.Memo[i];
    }
    sdf.Comment = comment;
    sdf.StartTime = start;
    sdf.Nch = static_cast<int16_t>(f.Nch);
    sdf.NS = f.NS;
    sdf.Iteration = static_cast<int16_t>(f.NBst());
    if ((f.SInt * 10) % 1000 == 0) {
        sdf.DT = f.SInt / 100;
        sdf.SampInterUnit = kUnitSec;
    } else {
        sdf.DT = f.SInt * 10;
        sdf.SampInterUnit = kUnitMsec;
    }
    if (f.BInt > 0 && f.BInt % 60 == 0) {
        sdf.BurstInterval = f.BInt / 60;
        sdf.BurstInterUnit = kUnitHr;
    } else {
        sdf.BurstInterval = f.BInt;
        sdf.BurstInterUnit = kUnitMin;
    }
    auto set = [&](int c, const std::string& item, const std::string& unit, float a, float b) {
        sdf.ChItem[static_cast<std::size_t>(c)] = item;
        sdf.ChScale[static_cast<std::size_t>(c)] = unit;
        sdf.A[static_cast<std::size_t>(c)] = a;
        sdf.B[static_cast<std::size_t>(c)] = b;
    };
    if (f.Ch_Pres >= 0) set(f.Ch_Pres, "Pressure", "g/cm^2", 1, 0);
    if (f.Ch_Velx >= 0) {
        const bool ne = s.TransVel || f.isVelNE;
        const std::string x = s.TransVel ? "Veast" : ne ? "Vmag_east" : "Vx";
        const std::string y = s.TransVel ? "Vnorth" : ne ? "Vmag_north" : "Vy";
        set(f.Ch_Velx, x, "cm/s", 0.1f, 0);
        set(f.Ch_Vely, y, "cm/s", 0.1f, 0);
    }
    if (f.Ch_WL >= 0) set(f.Ch_WL, "WL", "cm", 1, 0);
    const auto& rows = f.Rows();
    int n2 = 0;
    for (std::size_t r = 0; r < rows.size() && r < s.Ch2.size(); ++r)
        if (s.Ch2[r]) set(f.Nch + n2++, rows[r].eng, rows[r].scale, rows[r].a, rows[r].b);
    sdf.Nch2 = static_cast<int16_t>(n2);
    sdf.ReserveMemArea();
}

bool LoadBurst(const std::string& FL, const WHFile& f, const WHSettings& s, int iBlk, core::SDFdata& sdf) {
    try {
        Source src(FL);
        return f.IsH10() ? LoadH10Burst(src, f, s, iBlk, sdf) >= 0
                         : LoadRecordBurst(src, f, s, iBlk, f.NS, sdf);
    } catch (const core::FileError&) {
        return false;
    }
}

LoadResult WaveHunterImporter::LoadHeader(const std::string& FL, const SkipTimeAsker& askSkip) {
    WHFile f;
    LoadResult r{};
    // A refusal names the file, whoever tells it.
    try {
        r = LoadWaveHunterFile(FL, f, prompter_, sdf_.Progress(), askSkip);
    } catch (const core::Error&) {
        core::RethrowNamingFile(FL);
    }
    if (r != LoadResult::Loaded) return r;
    file_ = std::move(f);
    // Kept as given: file names are case-sensitive here.
    SetFLSource(FL);
    Settings = {};
    Settings.Memo = "Measurements from Wave Hunter (type: " + file_.WHtype + ", Machine No." +
                    std::to_string(file_.MachineNumber) + ")";
    Settings.StartTime = TimeText(file_.StartTime);
    Settings.TransVel = file_.HasVel;
    Settings.Ch2.assign(file_.Rows().size(), true);
    OutputFile = core::ChangeFileExt(FL, ".sdf");
    return r;
}

void WaveHunterImporter::SetSDFHeader() {
    Settings.Decli = Settings.TransVel && Declination ? Declination() : 0.0;
    FillSDFHeader(file_, Settings, sdf_);
}

std::optional<importers::SourceScan> WaveHunterImporter::ScanSource() const {
    importers::SourceScan scan;
    if (!file_.IsH10()) {
        // The header scan counted the whole bursts and the samples of one
        // written in part after them, which is kept padded.
        scan.whole = file_.NBst();
        scan.partSamples = file_.PartSamples;
        if (file_.TableLost) scan.lacks = kAddressTable;
        return scan;
    }
    // The conversion ends at the first burst whose packets hold less than
    // the burst, written padded. The record announces no count of bursts:
    // the cut is told by what it lacks.
    for (int b = file_.iBst1; b <= file_.iBst2; ++b) {
        const auto at = static_cast<std::size_t>(b);
        const int64_t held = at < file_.WordsOfBurst.size() ? file_.WordsOfBurst[at] / file_.Nch : 0;
        if (held < file_.NS) {
            scan.partSamples = held;
            scan.lacks = "バースト" + std::to_string(scan.whole + 1) + "の残りのパケット";
            break;
        }
        ++scan.whole;
    }
    return scan;
}

void WaveHunterImporter::Convert(importers::BurstWriter& w, importers::ImportOutcome& out) {
    // One open of the source for all bursts.
    Source src(FLSource());
    // A record file's burst written in part follows its whole ones; an H10
    // burst short of samples is among them.
    const bool part = !file_.IsH10() && file_.PartSamples > 0;
    const int last = file_.iBst2 + (part ? 1 : 0);
    for (int iBlk = file_.iBst1; iBlk <= last && !w.Done(); ++iBlk) {
        w.ShowProgress(importers::BurstPercent(iBlk - file_.iBst1 + 1, sdf_.Iteration));
        const int32_t want = iBlk > file_.iBst2 ? file_.PartSamples : sdf_.NS;
        const int32_t samples = file_.IsH10()
                                    ? LoadH10Burst(src, file_, Settings, iBlk, sdf_)
                                    : (LoadRecordBurst(src, file_, Settings, iBlk, want, sdf_) ? want : -1);
        // The bursts written before stay, the header counting them; the
        // error, raised to the importer, is told once with what was written.
        if (samples < 0)
            throw core::FormatError("バースト " + std::to_string(iBlk + 1) +
                                    " を読み込めません。変換を中止します。");
        w.WriteBurst();
        if (samples < sdf_.NS) {
            // Its data end early: the burst is kept with the rest missing,
            // and the conversion ends there, as at the end of a file.
            out.sourceEnded = true;
            out.keptSamples = samples;
            return;
        }
        if (w.Cancelled()) {
            out.cancelled = true;
            return;
        }
    }
    // The address table announced more bursts than the file holds whole.
    if (w.Burst() < AnnouncedBursts()) out.sourceEnded = true;
}

} // namespace wavehunter
