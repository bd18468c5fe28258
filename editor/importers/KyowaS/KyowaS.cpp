/*
 * Reads a DL-2 logger text file in two passes over the same source. ReadDL2Header parses the two
 * header lines, walks past the first burst to read the second burst's time line, and derives the
 * burst interval in minutes. KyowaSImporter::LoadHeader keeps that header and the file name.
 * FillSDFHeader maps the header and the form's site, station and layer onto the SDF header.
 * ConvertDL2Data reopens the source after the header lines and feeds each burst's samples to the
 * BurstWriter, rotating current pairs into north and east components, while ScanSource counts the
 * same reopened text in bursts.
 */
#include "editor/importers/KyowaS/KyowaS.h"

#include "core/Errors.h"
#include "core/QuotedText.h"
#include "core/RawSample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kyowas {

using importers::TextSource;

namespace {

// Unit codes written by FillSDFHeader: kUnitMsec and kUnitSec go into SampInterUnit, kUnitMin and
// kUnitHr into BurstInterUnit.
constexpr uint8_t kUnitMsec = 1, kUnitSec = 2, kUnitMin = 3, kUnitHr = 4;

struct BurstTime {
    int month, day, hour, minute;
};

// Reads the four 5-column fields at columns 1-20; a burst-time line carries no year, so callers
// track it from the header's year and the month sequence.
BurstTime ReadBurstTime(const TextSource& src) {
    return {src.Int(1, 5), src.Int(6, 10), src.Int(11, 15), src.Int(16, 20)};
}

// Builds the date with seconds 0. A date that does not exist, such as February 30, is rethrown as
// a RangeError naming the current line and the date as read.
core::TDateTime Encode(const TextSource& src, int year, const BurstTime& t) {
    try {
        return core::EncodeDateTime(year, t.month, t.day, t.hour, t.minute, 0);
    } catch (const core::RangeError&) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%d", year, t.month, t.day, t.hour, t.minute);
        throw core::RangeError(std::to_string(src.LineNo()) + "行目: 日時 " + buf + " は存在しません。");
    }
}

} // namespace

// Rounds up. 8 current pairs at 6 a line give (8 + 5) / 6 = 2 lines, and 13 scalar values at 12 a
// line give (13 + 11) / 12 = 2.
int LinesPerBurst(bool current, int ns) {
    const int perLine = current ? 6 : 12;
    return (ns + perLine - 1) / perLine;
}

// Leaves src on the second burst's time line. The importer does not reuse this position; it
// reopens the file through SourceText for the data.
DL2Header ReadDL2Header(TextSource& src) {
    DL2Header h;
    if (!src.ReadLine()) throw core::FormatError("DL-2のファイルではありません（空のファイルです）。");
    h.Site = src.Text(1, 15);
    h.Station = src.Text(16, 25);
    h.Layer = src.Text(26, 30);
    h.Kind = src.Text(31, 40);

    if (!src.ReadLine()) throw core::FormatError("DL-2のファイルではありません（2行目がありません）。");
    h.yr0 = src.Int(1, 5);
    const BurstTime start{src.Int(6, 10), src.Int(11, 15), src.Int(16, 20), src.Int(21, 25)};
    const BurstTime end{src.Int(26, 30), src.Int(31, 35), src.Int(36, 40), src.Int(41, 45)};
    h.IntervalText = src.Text(46, 50);
    // The same columns are kept both as text, for the form and messages, and as a number that may
    // have decimals, such as 0.5.
    h.SamplingSeconds = src.Float(46, 50);
    h.DataUnit = src.Text(51, 55);
    h.NS = src.Int(56, 60);
    h.StartMonth = start.month;
    h.StartTime = Encode(src, h.yr0, start);
    // The end stamp has no year of its own. An end month before the start month means the run
    // crossed the new year: a 2019 file starting 12/31 and ending 1/1 ends in 2020.
    h.FinalTime = Encode(src, end.month < start.month ? h.yr0 + 1 : h.yr0, end);
    if (h.NS <= 0) throw core::FormatError("2行目: サンプリング個数が 0 です。変換できません。");
    // Checked in whole milliseconds, the precision FillSDFHeader writes. An interval such as
    // 0.0001 s rounds to 0 ms and is refused as well.
    if (core::RoundToInteger(h.SamplingSeconds * 1000) <= 0)
        throw core::FormatError("2行目: サンプリング時間間隔 '" + core::PrintableUtf8(h.IntervalText) +
                                "' 秒は 0 以下です。変換できません。");
    if (h.FinalTime < h.StartTime)
        throw core::FormatError("2行目: 最終計測が計測開始より前です。変換できません。");
    // NLperBlock must be set before the loop below. The loop skips the whole first burst, its time
    // line plus NLperBlock data lines, which is why i runs to NLperBlock inclusive.
    h.NLperBlock = LinesPerBurst(h.IsCurrent(), h.NS);

    // The burst interval is the distance of the second burst from the first.
    for (int i = 0; i <= h.NLperBlock; ++i)
        if (!src.ReadLine())
            throw core::FormatError(
                "2番目のバーストの時刻行がありません。バースト時間間隔を求められません。");
    if (!src.ReadLine())
        throw core::FormatError("2番目のバーストの時刻行がありません。バースト時間間隔を求められません。");
    const BurstTime second = ReadBurstTime(src);
    // The second burst's year follows the same month rule as the end stamp.
    const core::TDateTime t2 = Encode(src, second.month < start.month ? h.yr0 + 1 : h.yr0, second);
    // TDateTime counts days, so the difference times 1440 is minutes: 00:00 and 01:00 give 1/24 ×
    // 1440 = 60. Equal stamps give 0, which is refused below.
    h.BurstInterval = core::RoundToInteger((static_cast<long double>(t2) - h.StartTime) * 1440);
    if (h.BurstInterval <= 0)
        throw core::FormatError(std::to_string(src.LineNo()) + "行目: バースト時間間隔が " +
                                std::to_string(h.BurstInterval) +
                                " 分になります。2番目のバーストの時刻を確かめて下さい。変換できません。");
    return h;
}

// Channels follow the kind. A current file gets two channels for the north and east components,
// any other kind one height channel. Each channel keeps the logger's unit with scale 1 and offset
// 0, so raw samples are the values themselves.
void FillSDFHeader(const DL2Header& h, const std::string& site, const std::string& station,
                   const std::string& layer, core::SDFdata& sdf) {
    sdf.Comment = "Site: " + site + ", Station: " + station + ", Deployment Layer: " + layer;
    sdf.StartTime = h.StartTime;
    sdf.NS = h.NS;
    sdf.Nch2 = 0;
    if (h.IsCurrent()) {
        sdf.Nch = 2;
        sdf.ChItem[0] = "Vnorth";
        sdf.ChItem[1] = "Veast";
    } else {
        sdf.Nch = 1;
        sdf.ChItem[0] = "Height";
    }
    for (int c = 0; c < sdf.Nch; ++c) {
        sdf.ChScale[static_cast<std::size_t>(c)] = h.DataUnit;
        sdf.A[static_cast<std::size_t>(c)] = 1;
        sdf.B[static_cast<std::size_t>(c)] = 0;
    }

    const int32_t ms = core::RoundToInteger(h.SamplingSeconds * 1000);
    // After ReadDL2Header's check ms is positive, so this picks whole seconds only when ms is a
    // multiple of 1000. 10 s gives 10000 ms and DT 10 in seconds; 0.5 s gives 500 ms and DT 500 in
    // milliseconds.
    if (ms % 1000 <= 0) {
        sdf.DT = ms / 1000;
        sdf.SampInterUnit = kUnitSec;
    } else {
        sdf.DT = ms;
        sdf.SampInterUnit = kUnitMsec;
    }
    // Minutes become hours when they divide evenly: 60 gives 1 hour and 1440 gives 24 hours, while
    // 90 stays 90 minutes.
    if (h.BurstInterval % 60 == 0) {
        sdf.BurstInterval = h.BurstInterval / 60;
        sdf.BurstInterUnit = kUnitHr;
    } else {
        sdf.BurstInterval = h.BurstInterval;
        sdf.BurstInterUnit = kUnitMin;
    }
    // Bursts from start to final inclusive. With start 00:00, final 02:00 and 60 minutes, (2/24
    // days) / 60 × 1440 = 2, plus 1 gives 3.
    const int32_t bursts =
        core::RoundToInteger((static_cast<long double>(h.FinalTime) - h.StartTime) / h.BurstInterval * 1440) +
        1;
    // Iteration is 16-bit, so counts beyond INT16_MAX are refused before the cast below.
    if (bursts < 1 || bursts > INT16_MAX)
        throw core::RangeError("バースト数 " + std::to_string(bursts) + " はSDFファイルに記録できません。");
    sdf.Iteration = static_cast<int16_t>(bursts);
}

void ConvertDL2Data(TextSource& src, const DL2Header& h, double declination, importers::BurstWriter& w,
                    importers::ImportOutcome& out) {
    const bool current = h.IsCurrent();
    const int perLine = current ? 6 : 12;
    const long double toRad = std::numbers::pi_v<long double> / 180;
    // Year of the burst-time lines for the progress label; it steps on when
    // the month goes back (December to January).
    int year = h.yr0;
    int lastMonth = h.StartMonth;

    // Each pass reads one burst, its time line then NLperBlock data lines, until the writer
    // reports Done.
    while (!w.Done()) {
        // A source that ends before a time line stops without an error; sourceEnded is left for
        // the caller to act on.
        if (!src.ReadLine()) {
            out.sourceEnded = true;
            return;
        }
        if (importers::EndsAtCutLine(src, out)) return;
        const BurstTime t = ReadBurstTime(src);
        // A month smaller than the one before steps the label into the next year, as December
        // followed by January does.
        if (t.month < lastMonth) ++year;
        lastMonth = t.month;
        char label[64];
        std::snprintf(label, sizeof label, "%04d/%02d/%02d %02d:%02d:00", year, t.month, t.day, t.hour,
                      t.minute);
        w.ShowBurstProgress(label);

        for (int l = 0; l < h.NLperBlock; ++l) {
            if (!src.ReadLine()) {
                out.sourceEnded = true;
                return;
            }
            // A last line shorter than the same line of the burst before:
            // its values in whole columns are kept, the one its end cuts is
            // stored missing, and the source ends there.
            const bool doubtful = !src.CutLastValue().empty();
            // Columns per item: a direction/speed pair takes 10, a scalar value 5.
            const int width = current ? 10 : 5;
            // The last data line of a burst holds only what NS leaves over. With NS 14 and 12
            // values a line, the second line reads 14 - 12 = 2 values.
            const int n = std::min(perLine, h.NS - w.Sample());
            for (int j = 0; j < n; ++j) {
                // This applies only on a cut last line, where item j needs width × (j + 1) bytes.
                // With 10-column pairs and a 105-byte line, j = 10 needs 110 bytes; since 105 is
                // more than 100, the pair is partly there and is stored missing. A 100-byte line
                // simply ends after j = 9.
                if (doubtful && static_cast<int>(src.Line().size()) < width * (j + 1)) {
                    if (static_cast<int>(src.Line().size()) <= width * j) break;
                    importers::KeepDoubtfulValue(src.Line(), src.LineNo(), out);
                    // Both channels get a missing sample so they stay aligned. NextSample is
                    // called here because the break skips the loop's own call.
                    w.Put(0, core::ErrCode);
                    if (current) w.Put(1, core::ErrCode);
                    w.NextSample();
                    break;
                }
                if (current) {
                    const int d = src.Int(10 * j + 1, 10 * j + 5);
                    const int s = src.Int(10 * j + 6, 10 * j + 10);
                    // A direction above 3600 tenths or a speed marked 9999 makes both components
                    // missing; a direction of 9999 is caught by the first test.
                    if (d > kMaxDirection || s == kMissingMark) {
                        w.Put(0, core::ErrCode);
                        w.Put(1, core::ErrCode);
                    } else {
                        // Converts tenths to degrees, subtracts the declination, then converts to
                        // radians. 0 is north and 900 east, so cos gives the north and sin the
                        // east component: d 900 and s 10 with no declination give north 0 and east
                        // 10.
                        const long double theta = (d / 10.0L - declination) * toRad;
                        w.Put(0, core::ToRawSample(s * std::cos(theta), 1, 0));
                        w.Put(1, core::ToRawSample(s * std::sin(theta), 1, 0));
                    }
                } else {
                    const int v = src.Int(5 * j + 1, 5 * j + 5);
                    w.Put(0, v == kMissingMark ? core::ErrCode : core::ToRawSample(v, 1, 0));
                }
                w.NextSample();
            }
        }
        // Cancel is checked only between bursts, so the output holds whole bursts only.
        if (w.Cancelled()) {
            out.cancelled = true;
            return;
        }
    }
}

// header_, the form's site, station and layer, and the source name change only after the header is
// read. A refusal leaves them as they were.
void KyowaSImporter::LoadHeader(const std::string& FL) {
    // A refusal names the file, whoever tells it.
    try {
        TextSource src = TextSource::LeavingOutLongLines(FL);
        header_ = ReadDL2Header(src);
    } catch (const core::Error&) {
        core::RethrowNamingFile(FL);
    }
    Site = header_.Site;
    Station = header_.Station;
    Layer = header_.Layer;
    SetFLSource(FL);
}

// Each call reopens the file, so ScanSource and Convert each start fresh at the first burst.
TextSource KyowaSImporter::SourceText() const {
    TextSource src = TextSource::LeavingOutLongLines(FLSource());
    // Fixed columns; a last line is judged against the same line of the
    // burst before (a burst's last data line may hold fewer values).
    src.JudgeLastLineBy(core::LineFields::FixedColumns, header_.NLperBlock + 1);
    // Skips the two header lines; ReadDL2Header already refused files that lack them.
    src.ReadLine();
    src.ReadLine();
    return src;
}

void KyowaSImporter::SetSDFHeader() {
    FillSDFHeader(header_, Site, Station, Layer, sdf_);
}

std::optional<importers::SourceScan> KyowaSImporter::ScanSource() const {
    TextSource src = SourceText();
    const TextSource::Rest rest = src.RestOfText();
    const int64_t perBurst = header_.NLperBlock + 1; // the time line, then the data lines
    // Whole lines are divided into bursts, and the remainder is a burst cut short. With 2 data
    // lines a burst, 8 lines give 2 whole bursts and 2 lines left over.
    const int64_t inLast = rest.whole % perBurst;
    importers::SourceScan scan;
    scan.whole = rest.whole / perBurst;
    // Lines left over after the time line are full data lines. 2 left over means 1 data line,
    // which is 6 current pairs, capped at NS; a lone time line gives 0 samples.
    scan.partSamples =
        inLast > 1 ? std::min<int64_t>(header_.NS, (inLast - 1) * (header_.IsCurrent() ? 6 : 12)) : 0;
    scan.cutValue = rest.cutValue;
    scan.cutLine = rest.cutLine;
    scan.cutValueAlone = true;
    return scan;
}

void KyowaSImporter::Convert(importers::BurstWriter& w, importers::ImportOutcome& out) {
    // With the check box cleared, or without a declination source, directions are used as they
    // are.
    const double declination = TransVel && Declination ? Declination() : 0.0;
    TextSource src = SourceText();
    ConvertDL2Data(src, header_, declination, w, out);
}

} // namespace kyowas
