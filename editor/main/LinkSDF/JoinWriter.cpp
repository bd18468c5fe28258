#include "editor/main/LinkSDF/JoinWriter.h"

#include "core/FileReplace.h"
#include "core/HeldMessages.h"
#include "core/NumberText.h"
#include "core/SDFHeader.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <optional>

namespace linksdf {
namespace {

// The one block of an SDF file read a slice of samples at a time straight
// from the file, by the file's own header (Nch values a sample).
class TSliceReader {
  public:
    TSliceReader(const std::string& path, const core::SDFdata& r)
        : in_(path, O_RDONLY), ns_(r.NS), rn_(r.Nch), dataStart_(static_cast<int64_t>(r.NRecPm()) * 256) {}
    // The values of sample q, in the slice that holds it.
    const int16_t* At(long long q) {
        if (q < start_ || q >= End()) {
            start_ = q;
            len_ = std::min<long long>(1 << 16, ns_ - q);
            slice_.resize(static_cast<std::size_t>(len_ * rn_));
            const std::size_t got =
                in_.ReadAt(slice_.data(), slice_.size() * 2, dataStart_ + q * rn_ * 2) / 2;
            // A block cut short by the end of the file: the rest is missing.
            std::fill(slice_.begin() + static_cast<std::ptrdiff_t>(got), slice_.end(), core::ErrCode);
        }
        return slice_.data() + (q - start_) * rn_;
    }
    // One past the last sample of the slice read last.
    long long End() const { return start_ + len_; }

  private:
    core::BinaryFile in_;
    const long long ns_;
    const int rn_;
    const int64_t dataStart_;
    std::vector<int16_t> slice_;
    long long start_ = 0, len_ = 0;
};

} // namespace

long double Days(int32_t count, uint8_t unit) {
    return count * core::TimeUnitAt(unit).days;
}

long double Between(core::TDateTime from, core::TDateTime to) {
    return static_cast<long double>(core::ContinuousDays(to)) - core::ContinuousDays(from);
}

std::vector<TConv> ChannelConversions(const TLinkPlan& plan, const std::vector<int>& posCh,
                                      const core::SDFdata& r) {
    const int nch = static_cast<int>(plan.Channels.size());
    std::vector<TConv> conv(static_cast<std::size_t>(nch) + plan.BurstChannels.size());
    for (int l = 0; l < r.Nch + r.Nch2; ++l) {
        const int to = posCh[l];
        if (to < 0) continue;
        const int outIndex = l < r.Nch ? to : nch + to;
        const TOutChannel& oc = l < r.Nch ? plan.Channels[to] : plan.BurstChannels[to];
        conv[outIndex] = {l < r.Nch ? l : l - r.Nch, r.A[l] == oc.A && r.B[l] == oc.B, r.A[l], r.B[l]};
    }
    return conv;
}

int16_t Rescale(int16_t r, const TConv& c, const TOutChannel& oc, long long& outOfRange, bool& ok) {
    ok = false;
    if (c.src < 0 || r == core::ErrCode) return core::ErrCode;
    ok = true;
    if (c.same) return r;
    const long double v = (static_cast<long double>(r) * c.a + static_cast<long double>(c.b) - oc.B) /
                          static_cast<long double>(oc.A);
    if (!(std::fabs(v) < 32767.5L)) {
        ++outOfRange;
        ok = false;
        return core::ErrCode;
    }
    return static_cast<int16_t>(core::RoundToInteger(v));
}

void MissingLine(std::string& line, int n) {
    line.clear();
    for (int c = 0; c < n; ++c)
        line += c ? ",=" : "=";
    line += "\r\n";
}

std::string JoinedText(long long outOfRange) {
    std::string msg = "連結ファイルを保存しました。";
    if (outOfRange > 0)
        msg += "\n出力チャンネルの範囲（16ビット）を超えた" + std::to_string(outOfRange) +
               "個の値を欠測にしました。";
    return msg;
}

TOutput::TOutput(const std::string& path, bool sdf, int64_t dataStart) : file_(path, O_WRONLY) {
    offset_ = sdf ? dataStart : file_.Size();
    if (sdf)
        raw_.resize(kChunk / 2);
    else
        text_.reserve(kChunk + 4096);
}

int16_t* TOutput::Claim(std::size_t n) {
    if (used_ + n > raw_.size()) {
        Flush();
        if (n > raw_.size()) raw_.resize(n);
    }
    int16_t* p = raw_.data() + used_;
    used_ += n;
    return p;
}

void TOutput::Text(std::string_view t) {
    text_.append(t);
    if (text_.size() >= kChunk) Flush();
}

void TOutput::Flush() {
    if (used_ > 0) {
        file_.WriteAt(raw_.data(), used_ * 2, offset_);
        offset_ += static_cast<int64_t>(used_ * 2);
        used_ = 0;
    }
    if (!text_.empty()) {
        file_.WriteAt(text_.data(), text_.size(), offset_);
        offset_ += static_cast<int64_t>(text_.size());
        text_.clear();
    }
}

TJoinWriter::TJoinWriter(const TLinkPlan& plan, const std::string& writePath, bool sdf,
                         core::ProgressSink& progress, long long& outOfRange)
    : P(plan), sdf_(sdf), nch_(static_cast<int>(plan.Channels.size())),
      nch2_(static_cast<int>(plan.BurstChannels.size())), burstMode_(plan.Iteration_New != 1),
      DTn_(Days(plan.DT_New, plan.SampInterUnit_New)), progress_(progress), outOfRange_(outOfRange),
      out_(writePath, sdf,
           static_cast<int64_t>(core::SDFHeaderRecords(static_cast<int>(plan.Channels.size()),
                                                       static_cast<int>(plan.BurstChannels.size()))) *
               256) {
    // A text output in one burst has one burst line before all its samples.
    if (!sdf_ && !burstMode_) out_.Text("No.1\r\n");
}

void TJoinWriter::ShowProgress() {
    const long long total = burstMode_ ? P.Iteration_New : P.NS_New;
    const int pct = static_cast<int>(k_ * 100 / std::max(1LL, total));
    if (pct != lastPct_) {
        lastPct_ = pct;
        progress_.BarPosition(pct);
    }
}

void TJoinWriter::MissingSample() {
    if (sdf_) {
        std::fill_n(out_.Claim(static_cast<std::size_t>(nch_)), nch_, core::ErrCode);
        return;
    }
    MissingLine(line_, nch_);
    out_.Text(line_);
}

void TJoinWriter::MissingBlock(long long k) {
    if (sdf_) {
        const std::size_t n = static_cast<std::size_t>(P.NS_New) * static_cast<std::size_t>(nch_) +
                              static_cast<std::size_t>(nch2_);
        std::fill_n(out_.Claim(n), n, core::ErrCode);
        return;
    }
    out_.Text("No." + std::to_string(k + 1) + "\r\n");
    for (int32_t s = 0; s < P.NS_New; ++s)
        MissingSample();
    if (nch2_ > 0) {
        MissingLine(line_, nch2_);
        out_.Text(line_);
    }
}

// The raw value of an SDF output, r not missing.
int16_t TJoinWriter::RescaleRaw(int16_t r, const TConv& c, const TOutChannel& oc) {
    bool ok = false;
    return Rescale(r, c, oc, outOfRange_, ok);
}

// One value of a text line: the physical value r·A + B of the source.
void TJoinWriter::PutValue(int16_t r, const TConv& c, const TOutChannel& oc, bool first) {
    bool ok = false;
    Rescale(r, c, oc, outOfRange_, ok);
    if (!first) line_ += ',';
    if (ok)
        line_ += core::FormatGeneral(core::PhysicalValue(r, c.a, c.b), 7);
    else
        line_ += '=';
}

void TJoinWriter::BindBlock() {
    for (int c = 0; c < nch_; ++c)
        srcOf_[c] = conv_[c].src >= 0 ? r_->DataInt[conv_[c].src].data() : nullptr;
}

// Samples s0 .. s0 + count - 1 of the file's current block as output
// samples (sample-major, nch values each), channel by channel so that
// unchanged values are plain copies.
void TJoinWriter::CopySamples(int16_t* dst, int32_t s0, int32_t count) {
    for (int c = 0; c < nch_; ++c) {
        int16_t* o = dst + c;
        const int16_t* q = srcOf_[c];
        const int32_t avail = q ? std::clamp(r_->NS - s0, 0, count) : 0;
        if (conv_[c].same) {
            for (int32_t i = 0; i < avail; ++i)
                o[static_cast<std::size_t>(i) * nch_] = q[s0 + i];
        } else {
            for (int32_t i = 0; i < avail; ++i) {
                const int16_t v = q[s0 + i];
                o[static_cast<std::size_t>(i) * nch_] =
                    v == core::ErrCode ? v : RescaleRaw(v, conv_[c], P.Channels[c]);
            }
        }
        for (int32_t i = avail; i < count; ++i)
            o[static_cast<std::size_t>(i) * nch_] = core::ErrCode;
    }
}

void TJoinWriter::SampleLine(int32_t s) {
    if (sdf_) {
        CopySamples(out_.Claim(static_cast<std::size_t>(nch_)), s, 1);
        return;
    }
    line_.clear();
    for (int c = 0; c < nch_; ++c) {
        const TConv& cv = conv_[c];
        PutValue(s < r_->NS && cv.src >= 0 ? r_->DataInt[cv.src][s] : core::ErrCode, cv, P.Channels[c],
                 c == 0);
    }
    line_ += "\r\n";
    out_.Text(line_);
}

// The text line of the burst channels' values of the file's current block.
void TJoinWriter::BurstChannelsLine() {
    line_.clear();
    for (int c = 0; c < nch2_; ++c) {
        const TConv& cv = conv_[nch_ + c];
        PutValue(cv.src >= 0 ? r_->DataInt2[cv.src] : core::ErrCode, cv, P.BurstChannels[c], c == 0);
    }
    line_ += "\r\n";
    out_.Text(line_);
}

bool TJoinWriter::AddFile(std::size_t p, core::SDFdata& r, std::string& wrong) {
    r_ = &r;
    conv_ = ChannelConversions(P, P.PosCh[p], r);
    srcOf_.assign(static_cast<std::size_t>(nch_), nullptr);
    return burstMode_ ? CopyBursts(p, wrong) : PlaceSamples(wrong);
}

// Missing bursts up to the file's first, then its bursts, each as one
// output burst, as far as the output reaches.
bool TJoinWriter::CopyBursts(std::size_t p, std::string& wrong) {
    core::SDFdata& r = *r_;
    while (k_ < P.StartBlockNo[p] && !Cancelled()) {
        MissingBlock(k_++);
        ShowProgress();
    }
    for (long long b = k_ - P.StartBlockNo[p]; b < r.Iteration && k_ < P.Iteration_New; ++b) {
        if (Cancelled()) break;
        if (!core::ReadHoldingMessages(
                r, [&] { return r.LoadBlockData(static_cast<int>(b)); }, wrong))
            return false;
        BindBlock();
        if (sdf_) {
            int16_t* dst = out_.Claim(static_cast<std::size_t>(P.NS_New) * static_cast<std::size_t>(nch_) +
                                      static_cast<std::size_t>(nch2_));
            CopySamples(dst, 0, P.NS_New);
            dst += static_cast<std::size_t>(P.NS_New) * static_cast<std::size_t>(nch_);
            for (int c = 0; c < nch2_; ++c) {
                const TConv& cv = conv_[nch_ + c];
                const int16_t v = cv.src >= 0 ? r.DataInt2[cv.src] : core::ErrCode;
                dst[c] = v == core::ErrCode || cv.same ? v : RescaleRaw(v, cv, P.BurstChannels[c]);
            }
        } else {
            out_.Text("No." + std::to_string(k_ + 1) + "\r\n");
            for (int32_t s = 0; s < P.NS_New; ++s)
                SampleLine(s);
            if (nch2_ > 0) BurstChannelsLine();
        }
        ++k_;
        ShowProgress();
    }
    return true;
}

// One sample's values of an SDF file read by slices (its Nch values) as
// an output sample.
void TJoinWriter::PutSample(int16_t* dst, const int16_t* src) {
    if (identity_) {
        std::copy_n(src, nch_, dst);
        return;
    }
    for (int c = 0; c < nch_; ++c) {
        const int l = conv_[c].src;
        int16_t v = l >= 0 ? src[l] : core::ErrCode;
        if (v != core::ErrCode && !conv_[c].same) v = RescaleRaw(v, conv_[c], P.Channels[c]);
        dst[c] = v;
    }
}

// Missing samples up to the file's start, then each of its samples at the
// output sample it falls on within the tolerance, missing samples between.
bool TJoinWriter::PlaceSamples(std::string& wrong) {
    core::SDFdata& r = *r_;
    const long double DTf = Days(r.DT, r.SampInterUnit);
    const long long a = core::RoundToInteger(Between(P.StartTime_New, r.StartTime) / DTn_);
    while (k_ < a && k_ < P.NS_New) {
        MissingSample();
        ++k_;
        if ((k_ & 4095) == 0) {
            if (Cancelled()) break;
            ShowProgress();
        }
    }
    const long long d = k_ - a;
    if (k_ >= P.NS_New || d > r.NS - 1 || Cancelled()) return true;

    // Into an SDF output the block of an SDF file is read a slice of
    // samples at a time, by the file's own header; a text file is read whole.
    const bool sliced = sdf_ && core::UpperCase(core::ExtractFileExt(r.SDFfile)) == ".SDF";
    const int rn = r.Nch;
    identity_ = nch_ == rn;
    for (int c = 0; c < nch_ && identity_; ++c)
        identity_ = conv_[c].src == c && conv_[c].same;
    std::optional<TSliceReader> slices;
    if (sliced) {
        slices.emplace(r.SDFfile, r);
    } else {
        if (!core::ReadHoldingMessages(
                r, [&] { return r.LoadBlockData(0); }, wrong))
            return false;
        BindBlock();
    }
    // Place of sample s on the output grid, in output samples.
    const double x0 = static_cast<double>(Between(P.StartTime_New, r.StartTime) / DTn_);
    const double ratio = static_cast<double>(DTf / DTn_);
    long long s = d;
    if (sdf_ && ratio == 1.0 &&
        std::fabs(x0 + static_cast<double>(s) - static_cast<double>(k_)) <= P.Tolerance) {
        // On the output grid sample for sample: whole runs at once.
        while (s < r.NS && k_ < P.NS_New && !Cancelled()) {
            long long n = std::min<long long>({r.NS - s, P.NS_New - k_, 1 << 16});
            if (slices) {
                const int16_t* src = slices->At(s);
                n = std::min(n, slices->End() - s);
                int16_t* dst = out_.Claim(static_cast<std::size_t>(n * nch_));
                if (identity_)
                    std::copy_n(src, n * nch_, dst);
                else
                    for (long long i = 0; i < n; ++i)
                        PutSample(dst + i * nch_, src + i * rn);
            } else {
                CopySamples(out_.Claim(static_cast<std::size_t>(n * nch_)), static_cast<int32_t>(s),
                            static_cast<int32_t>(n));
            }
            s += n;
            k_ += n;
            ShowProgress();
        }
    }
    for (; s < r.NS && k_ < P.NS_New; ++s) {
        const double x = x0 + static_cast<double>(s) * ratio;
        while (x - k_ > P.Tolerance && k_ < P.NS_New) {
            MissingSample();
            ++k_;
            if ((k_ & 4095) == 0 && Cancelled()) break;
        }
        if (Cancelled()) break;
        if (k_ >= P.NS_New) break;
        if (std::fabs(x - k_) <= P.Tolerance) {
            if (slices)
                PutSample(out_.Claim(static_cast<std::size_t>(nch_)), slices->At(s));
            else
                SampleLine(static_cast<int32_t>(s));
            ++k_;
        }
        if ((s & 4095) == 0) {
            if (Cancelled()) break;
            ShowProgress();
        }
    }
    return true;
}

void TJoinWriter::Finish() {
    // Whatever no file reached is missing: exactly the announced size.
    if (burstMode_) {
        while (k_ < P.Iteration_New)
            MissingBlock(k_++);
    } else {
        while (k_ < P.NS_New) {
            MissingSample();
            ++k_;
        }
    }
    out_.Flush();
}

} // namespace linksdf
