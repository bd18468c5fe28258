/*
 * Works out, without any widgets, which bursts of a loaded SDF file to show and what the file
 * really holds of them. BurstReplay yields burst indices one per call until it passes its end. The
 * time helpers turn a burst index and a sample count into days from the header's start time. A
 * FileHolding, built by SdfHolding from the file size and the record layout, feeds the texts about
 * a burst cut by the end of the file, the data end time and the corrected burst count.
 */
#include "analysis/main/BurstStepper.h"

#include "core/CutShort.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmora {

void BurstReplay::Start(int from, int last) {
    next_ = from;
    last_ = last;
    // Start(5, 2) yields 5, 4, 3, 2 and then ends; Start(3, 3) yields 3 once.
    step_ = last >= from ? 1 : -1;
    isPlay = true;
}

std::optional<int> BurstReplay::Next() {
    if (!isPlay) return std::nullopt;
    if ((step_ > 0 && next_ > last_) || (step_ < 0 && next_ < last_)) {
        isPlay = false;
        return std::nullopt;
    }
    const int b = next_;
    next_ += step_;
    return b;
}

core::TDateTime BurstStartTime(const core::SDFdata& d, int iblock) {
    // The burst interval is in its own unit and that unit's days turn it into days: iblock 3 at an
    // interval of 10 one-minute units lies 30 minutes' worth of days after StartTime.
    const long double t = d.StartTime + static_cast<long double>(iblock) * d.BurstInterval *
                                            core::TimeUnitAt(d.BurstInterUnit).days;
    return static_cast<core::TDateTime>(t);
}

std::string PerBurstValuesText(const core::SDFdata& d) {
    std::string out;
    for (int k = 0; k < d.Nch2; ++k) {
        // Per-burst channels follow the Nch sampled ones in ChItem, A, B and ChScale, while their
        // raw values start at 0 in DataInt2; a channel beyond the end of DataInt2 shows as
        // missing.
        const std::size_t c = static_cast<std::size_t>(d.Nch + k);
        if (k > 0) out += ", ";
        out += d.ChItem[c] + ":";
        const int16_t raw = static_cast<std::size_t>(k) < d.DataInt2.size()
                                ? d.DataInt2[static_cast<std::size_t>(k)]
                                : core::ErrCode;
        if (raw == core::ErrCode)
            out += "=";
        else
            out += core::FormatGeneral(static_cast<long double>(raw) * d.A[c] + d.B[c], 7);
        out += " " + d.ChScale[c];
    }
    return out;
}

bool SdfBurstPresent(const core::SDFdata& d, int iblock) {
    if (iblock < 0) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(d.SDFfile, ec);
    if (ec) return false;
    // Bursts start after NRecPm() records of 256 bytes, one every LRecBlock() bytes. With 2
    // records and 1000-byte blocks, burst 3 starts at 512 + 3000 = 3512, so it is present in a
    // 3600-byte file and absent from a 3512-byte one. A size that cannot be read counts as absent.
    const long double offset =
        static_cast<long double>(d.NRecPm()) * 256 + static_cast<long double>(iblock) * d.LRecBlock();
    return offset < static_cast<long double>(size);
}

int SdfSamplesPresent(const core::SDFdata& d, int iblock) {
    if (iblock < 0) return 0;
    std::error_code ec;
    const auto size = std::filesystem::file_size(d.SDFfile, ec);
    if (ec) return 0;
    return static_cast<int>(core::BlockSamplesPresent(static_cast<long double>(size),
                                                      static_cast<long double>(d.NRecPm()) * 256 +
                                                          static_cast<long double>(iblock) * d.LRecBlock(),
                                                      d.Nch, d.NS));
}

FileHolding SdfHolding(const core::SDFdata& d) {
    // The lambda holds d by reference, so the holding must not outlive d.
    return {d.BurstsInFile(), [&d](int b) -> int64_t { return SdfSamplesPresent(d, b); }};
}

std::string PartSamplesText(const core::SDFdata& d, int iblock, int64_t present) {
    return "バースト" + std::to_string(iblock + 1) + "は" + std::to_string(d.NS) + "サンプルのうち初めの" +
           std::to_string(present) + "サンプルだけ";
}

std::string PartSamplesText(const core::SDFdata& d, int iblock) {
    return PartSamplesText(d, iblock, SdfSamplesPresent(d, iblock));
}

std::string PartBurstText(const core::SDFdata& d, const FileHolding& held, int iblock,
                          const std::string& use) {
    // Only a burst at or after the whole ones and within the announced count can be cut.
    if (iblock < 0 || iblock < held.whole || iblock >= d.Iteration) return {};
    return core::CutShortText(d.SDFfile, d.Iteration, held.whole) + "\n" +
           PartSamplesText(d, iblock, held.samples(iblock)) + use;
}

std::string PartBurstText(const core::SDFdata& d, int iblock, const std::string& use) {
    return PartBurstText(d, SdfHolding(d), iblock, use);
}

std::string OpeningCutText(const core::SDFdata& d, const FileHolding& held) {
    if (held.whole >= d.Iteration) return {};
    // A part of the burst after the whole ones is there too (and shown when
    // it is the first): the count says so.
    const int64_t part = held.samples(held.whole);
    // When not even the first burst is whole but part of it is there, the opening text is the full
    // part-burst text, since that part is what gets shown.
    if (held.whole == 0 && part > 0) return PartBurstText(d, held, 0);
    return core::CutShortText(d.SDFfile, d.Iteration, held.whole, part);
}

namespace {

core::TDateTime LastSampleTime(const core::SDFdata& d, int iblock, int64_t present) {
    const long double dt = static_cast<long double>(d.DT) * core::TimeUnitAt(d.SampInterUnit).days;
    // present - 1 because the first sample lies at the burst start; no samples also give the burst
    // start.
    return static_cast<core::TDateTime>(BurstStartTime(d, iblock) +
                                        static_cast<long double>(std::max<int64_t>(present - 1, 0)) * dt);
}

} // namespace

core::TDateTime SdfDataEnd(const core::SDFdata& d, int iblock) {
    return LastSampleTime(d, iblock, SdfSamplesPresent(d, iblock));
}

std::optional<core::TDateTime> DataEnd(const core::SDFdata& d, const FileHolding& held) {
    // Example: 3 whole bursts and 40 samples of burst 3 give the time of that burst's sample 39.
    // With no such part, the result is the last sample of the last whole burst.
    if (held.whole < d.Iteration)
        if (const int64_t part = held.samples(held.whole); part > 0)
            return LastSampleTime(d, held.whole, part);
    if (held.whole <= 0) return std::nullopt;
    return LastSampleTime(d, held.whole - 1, d.NS);
}

int FirstUnreadableBurst(int from, int to, const std::function<bool(int)>& readable) {
    for (int b = from; b < to; ++b)
        if (!readable(b)) return b;
    return to;
}

int CorrectedBurstCount(const FileHolding& held, int first) {
    // Example: first 7 with 5 whole bursts gives 5; first 0 still gives 1.
    return std::max(1, std::min(first, held.whole));
}

int CorrectedBurstCount(const core::SDFdata& d, int first) {
    return CorrectedBurstCount(SdfHolding(d), first);
}

std::string UncountedPartText(const core::SDFdata& d, const FileHolding& held) {
    const int whole = held.whole;
    if (whole < 1 || whole >= d.Iteration) return {};
    const int64_t part = held.samples(whole);
    if (part <= 0) return {};
    return PartSamplesText(d, whole, part) + "のため、変更後の回数" + std::to_string(whole) +
           "には含めません。";
}

std::string UncountedPartText(const core::SDFdata& d) {
    return UncountedPartText(d, SdfHolding(d));
}

} // namespace velmora
