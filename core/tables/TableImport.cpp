/*
 * Turns a delimited text file or a worksheet into the suite's series held in sdf_, in one record
 * or in bursts. Convert reads the dialog's settings and sets the series header, then reads rows.
 * Each row is placed either in order or by its time stamp and scaled into 16-bit samples, either
 * in an in-memory record or in bursts written to a temporary file beside the input. After a read
 * error the partial result is either kept or dropped, and the series is then settled into sdf_.
 * WriteOutput must follow a Converted outcome: it runs the header dialog, writes the blocks and
 * always removes the temporary file.
 */
#include "core/tables/TableImport.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/RawSample.h"
#include "core/SourceReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tables {

// Messages shown by the importer; kMsgBurstUnfinished follows the 1-based burst number, as
// ReadRows builds it.
const char* const kMsgStartTime = "計測開始時刻を正しく記入して下さい。";
const char* const kMsgWholeInterval =
    "正の整数を入力して下さい。\n少数点のある数の場合は時間の単位を変更して下さい。";
const char* const kMsgBurstUnfinished = "回目のバースト計測が途中で終了しています。";
const char* const kMsgNoColumn = "読み込む列がありません。変換しませんでした。";
const char* const kMsgNoData = "変換するデータがありません。変換しませんでした。";
const char* const kMsgReadError = "読み込み時にエラーが発生しました。\nそのまま変換しますか。";

namespace {

// Size of the per-entry arrays that Initial resets; entries from kMaxColumns up start unread.
constexpr int kMaxEntries = 1000;

// The general format in its shortest form, as the grids show numbers.
std::string Shortest(long double x) {
    // Any non-finite value, NaN included, shows as "INF" instead of reaching the formatter; others
    // get up to 15 significant digits.
    if (!std::isfinite(x)) return "INF";
    return core::FormatGeneral(x, 15);
}

// The number a cell holds, from the sheet's number when there is one.
bool NumberOf(const TRow& row, int c, long double& x) {
    // Prefers the number the input already parsed, such as a worksheet's numeric cell; otherwise
    // the cell text goes through CellNumber, whose result says whether it was a number. c must
    // index a stored cell.
    const auto i = static_cast<std::size_t>(c);
    if (row.isNumber[i]) {
        x = row.numbers[i];
        return true;
    }
    return CellNumber(row.cells[i], x);
}

// "Field <name>: <reason>" for a setting that does not convert.
int IntField(const std::string& text, const char* name) {
    // Other exception types pass through unchanged; only a ConversionError is rethrown with the
    // field's name in front.
    try {
        return core::StrToInt(text);
    } catch (const core::ConversionError& e) {
        throw core::ConversionError(std::string(name) + ": " + e.what());
    }
}

long double FloatField(const std::string& text, const char* name) {
    try {
        return core::StrToFloat(text);
    } catch (const core::ConversionError& e) {
        throw core::ConversionError(std::string(name) + ": " + e.what());
    }
}

// A file beside the input that no other run uses.
std::string UniqueTempBeside(const std::string& input) {
    // mkstemps replaces the six X's and keeps the four-character suffix ".$$$"; the file is
    // created, closed and left empty, and only its name is returned. A failure throws FileError
    // carrying errno.
    std::string buf = input + ".XXXXXX.$$$";
    const int fd = ::mkstemps(buf.data(), 4);
    if (fd < 0) {
        const int err = errno;
        throw core::FileError(core::WriteFailureText(buf, err), err);
    }
    ::close(fd);
    return buf;
}

// Halves away from zero, as core::RoundToInteger, for x already known to lie
// within the 32-bit range; the conversion truncates toward zero. Inline, as
// it runs once per cell.
inline int32_t RoundInRange(long double x) {
    // Examples: 2.5 becomes 3.0 and then 3; -2.5 becomes -3.0 and then -3; 2.4 becomes 2.9 and
    // then 2. StoreRow checks the range before calling.
    return static_cast<int32_t>(x >= 0 ? x + 0.5L : x - 0.5L);
}

// One decimal place, for the scale-over message; %Lf because the argument is a long double.
std::string Fixed1(long double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.1Lf", x);
    return b;
}

} // namespace

TTableImporter::TTableImporter(core::SDFdata& sdf, core::Prompter& prompter)
    : sdf_(sdf), prompter_(prompter) {
    // Entries get their default names and identity scales before any dialog reads them.
    Initial();
}

TTableImporter::~TTableImporter() {
    // Removes a temporary file left by a conversion that was never written.
    DiscardTempFile();
}

// No rows skipped, every row taken, and LastRow -1 for no last row (the loops test LastRow > 0).
// Entries are named X1, X2, … with A = 1 and B = 0, so the stored value equals the read value.
void TTableImporter::Initial() {
    SkipRow = 0;
    StepRow = 1;
    LastRow = -1;
    for (int k = 0; k < kMaxEntries; ++k) {
        const auto i = static_cast<std::size_t>(k);
        ChItem[i] = "X" + std::to_string(k + 1);
        ChScale[i].clear();
        A[i] = 1;
        B[i] = 0;
        isItem[i] = k < kMaxColumns;
    }
}

std::unique_ptr<TTableInput> TTableImporter::Open() const {
    // Opens the input afresh on each call, so the preview, the start-time lookup and the
    // conversion each read from the start.
    return std::make_unique<TTableInput>(PresentFile, FileType, SheetName, Policy.sheetFromRangeStart);
}

bool TTableImporter::ReadStartTime(const std::string& text, core::TDateTime& t) const {
    // Policy.userDateFormat chooses the general date parser over the seconds-precision one.
    return Policy.userDateFormat ? core::TryStrToDateTime(text, t) : TryParseDateTimeSeconds(text, t);
}

// The read flag of column c comes from isItem[c], but names and scales come from the k-th read
// entry. Entries are packed by read columns: with columns 0 and 2 read, column 2 shows entry 1.
void TTableImporter::FillParamColumns(std::vector<TParamColumn>& columns, int count) const {
    columns.resize(static_cast<std::size_t>(std::clamp(count, 0, kMaxColumns)));
    int k = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto& col = columns[c];
        col.read = isItem[c];
        if (!col.read) continue;
        const auto e = static_cast<std::size_t>(k++);
        col.item = ChItem[e];
        col.unit = ChScale[e];
        col.a = Shortest(A[e]);
        col.b = Shortest(B[e]);
    }
}

// The inverse of FillParamColumns: the k-th read column's text goes into entry k, clamped to float
// range because the file keeps floats. Bad text throws a ConversionError naming A or B.
void TTableImporter::TakeScalesFrom(const std::vector<TParamColumn>& columns) {
    int k = 0;
    for (const auto& col : columns) {
        if (!col.read) continue;
        const auto e = static_cast<std::size_t>(k++);
        A[e] = ClampToFloatRange(FloatField(col.a, "A"));
        B[e] = ClampToFloatRange(FloatField(col.b, "B"));
    }
}

void TTableImporter::TakeRowSelection(const TTableDialog& d) {
    // A non-integer throws and leaves the earlier fields already set; ranges are checked later by
    // ReadConvertSettings.
    SkipRow = IntField(d.skip, "先頭スキップ行数");
    StepRow = IntField(d.step, "読込ステップ行数");
    LastRow = IntField(d.last, "読込最終行");
}

// Preview rows are chosen as the conversion chooses them, with skip and a step of at least 1. Each
// read column shows (x-B)/A, the value before rounding to a sample, and cells equal to the error
// code show "=".
TPreview TTableImporter::LoadFileToGrid(bool errorCodeUsed, const std::string& errorCode) {
    // Converted to float once, so cells are compared at float precision.
    const float errorValue = ClampToFloat(FloatField(errorCode, "エラーコード"));
    TPreview p;
    const std::unique_ptr<TTableInput> input = Open();
    TTableInput& in = *input;
    if (in.IsSheet()) p.widest = in.SheetCols();
    TRowSelection sel(SkipRow, std::max(StepRow, 1));
    TRow row;
    nline = 0;
    int shown = 0;
    while (in.Next()) {
        nline = in.Line();
        if (sel.Take()) {
            in.Split(row);
            p.widest = std::max(p.widest, row.m);
            ++shown;
            std::vector<std::string> cells(static_cast<std::size_t>(row.m));
            int k = 0;
            for (int c = 0; c < row.m; ++c) {
                const auto i = static_cast<std::size_t>(c);
                long double x = 0;
                bool number = NumberOf(row, c, x);
                std::string text = row.cells[i];
                // A cell that is no number is compared as core::MissingValueLimit, so it shows "="
                // only when the error code equals that limit as a float.
                if (errorCodeUsed && ClampToFloat(number ? x : core::MissingValueLimit) == errorValue) {
                    text = "=";
                    number = false;
                }
                // k counts read columns along the row, following the packing of FillParamColumns;
                // with A zero the text is kept.
                if (isItem[i]) {
                    const auto e = static_cast<std::size_t>(k++);
                    if (!text.empty() && number && A[e] != 0)
                        text =
                            Shortest((x - static_cast<long double>(B[e])) / static_cast<long double>(A[e]));
                }
                cells[i] = std::move(text);
            }
            p.rows.push_back(std::move(cells));
        }
        // Stops at LastRow, or once 101 rows are shown (shown is tested after its increment).
        if (!((LastRow <= 0 || nline < LastRow) && shown <= 100)) break;
    }
    // For a worksheet the total of used rows is reported, not the last line read.
    if (in.IsSheet()) nline = in.SheetRows();
    p.nline = nline;
    return p;
}

// Row and column are 1-based, the column at most kMaxColumns. The first line at or after row r is
// used; out stays empty when that row is shorter or the file ends first. Any exception gives
// false, while an empty out still gives true.
bool TTableImporter::StartTimeFromInput(const std::string& rowText, const std::string& colText,
                                        std::string& out) const {
    try {
        const int r = core::StrToInt(rowText);
        const int n = core::StrToInt(colText);
        if (r < 1 || n < 1 || n > kMaxColumns) return false;
        const std::unique_ptr<TTableInput> input = Open();
        TTableInput& in = *input;
        out.clear();
        while (in.Next()) {
            if (in.Line() < r) continue;
            TRow row;
            in.Split(row);
            if (row.m >= n) out = ExtractDateTimeText(row.cells[static_cast<std::size_t>(n - 1)]);
            break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TTableImporter::DiscardTempFile() {
    // A failed remove is ignored; clearing the name makes a second call do nothing.
    if (!TempFile.empty()) std::remove(TempFile.c_str());
    TempFile.clear();
}

// What one conversion reads from the dialog and what it has done so far.
struct TTableImporter::TConvertState {
    float errorValue = 0;
    core::TDateTime t0 = 0;
    std::vector<std::size_t> readCols; // input column of channel k
    // Parallel to readCols: the scale of channel k.
    std::vector<long double> a, b;
    // Already multiplied by StepRow.
    long double interval = 0;
    int burstInterval = 0;
    int samplingUnit = 0, burstUnit = 0;

    // Set after the user answers No to a scale-over, so later scale-overs are stored missing
    // without asking.
    bool silenceScale = false;
    bool overflowWarned = false;
    bool error = false;
    // Marks an error raised because the user chose to set A and B again.
    bool userStop = false;
    int32_t bursts = 0; // bursts written
    int32_t i = 0;      // sample within the burst or record
    // The single record: Nch channels of NS samples, filled with ErrCode.
    std::vector<std::vector<int16_t>> record;
    std::string errorText;
};

// ReadConvertSettings runs outside the try, so its ConversionError escapes Convert; failures after
// it are caught as s.error. Invalid settings return before DiscardTempFile and leave the previous
// temporary file.
TConvertOutcome TTableImporter::Convert(const TTableDialog& d,
                                        const std::function<void(int, const std::string&)>& gauge) {
    TConvertState s;
    if (!ReadConvertSettings(d, s)) return TConvertOutcome::Stopped;
    DiscardTempFile();
    // Kept for WriteOutput, which reads no dialog.
    lastBurst_ = d.burst;
    SetSeriesHeader(d, s);
    // Cleared so WriteOutput reports no cut from an earlier run.
    cutValue_.clear();
    cutValueAlone_ = false;
    paddedFrom_ = -1;
    try {
        const std::unique_ptr<TTableInput> in = PrepareOutput(d, s);
        // False means the user chose to change scales; StoreRow has already discarded the
        // temporary file.
        if (!ReadRows(d, s, *in, gauge)) return TConvertOutcome::Stopped;
    } catch (const std::exception& e) {
        s.error = true;
        s.errorText = e.what();
    }
    if (s.error && !KeepAfterError(d, s)) return TConvertOutcome::Stopped;
    if (TellNothingRead(d, s)) return TConvertOutcome::Stopped;
    SettleSeries(d, s);
    return TConvertOutcome::Converted;
}

bool TTableImporter::ReadConvertSettings(const TTableDialog& d, TConvertState& s) {
    // All read before anything starts.
    if (!d.autoMode) isAccuracyCheck = true;
    // Cleared so only this run's answer to a scale-over counts.
    scaleStop_ = false;
    s.errorValue = ClampToFloat(FloatField(d.errorCode, "エラーコード"));
    if (!ReadStartTime(d.startTime, s.t0)) {
        prompter_.MessageDlg(kMsgStartTime, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // The k-th read column fills entry k, overwriting the importer's arrays so later dialogs show
    // these settings.
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
        const auto& col = d.columns[c];
        if (!col.read) continue;
        const auto k = s.readCols.size();
        ChItem[k] = col.item;
        ChScale[k] = col.unit;
        // The file keeps A and B as 32-bit floats.
        A[k] = ClampToFloatRange(FloatField(col.a, "A"));
        B[k] = ClampToFloatRange(FloatField(col.b, "B"));
        s.a.push_back(A[k]);
        s.b.push_back(B[k]);
        s.readCols.push_back(c);
    }
    Nch = static_cast<int>(s.readCols.size());
    // Read only in burst mode; a single record's length is set by PrepareOutput.
    NS = d.burst ? IntField(d.samplesPerBurst, "サンプリング個数/バースト") : 0;
    TakeRowSelection(d);
    // Taking every third row at interval 10 gives 30. The result must be a whole number from 1 up
    // to INT32_MAX because sdf_.DT is 32-bit: 0.5 with step 1 fails, while 0.5 with step 2 gives 1
    // and passes. !(>= 1) also rejects NaN.
    s.interval = FloatField(d.samplingInterval, "サンプリング時間間隔") * StepRow;
    s.burstInterval = d.burst ? IntField(d.burstInterval, "バースト時間間隔") : 0;
    if (StepRow < 1 || SkipRow < 0 || !(s.interval >= 1) || s.interval != std::floor(s.interval) ||
        s.interval > INT32_MAX) {
        prompter_.MessageDlg(kMsgWholeInterval, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    if (d.burst && NS < 1) {
        prompter_.MessageDlg("正の整数を入力して下さい。", core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // Clamped to 0..8, the range handed to TimeUnitAt.
    s.samplingUnit = std::clamp(d.samplingUnit, 0, 8);
    s.burstUnit = std::clamp(d.burstUnit, 0, 8);
    return true;
}

// Copies the first Nch entries. DT is an exact truncation because the interval is whole; a burst
// series gets its Iteration later in SettleSeries.
void TTableImporter::SetSeriesHeader(const TTableDialog& d, const TConvertState& s) {
    sdf_.Nch = static_cast<int16_t>(Nch);
    sdf_.Nch2 = 0;
    for (int k = 0; k < Nch; ++k) {
        const auto i = static_cast<std::size_t>(k);
        sdf_.ChItem[i] = ChItem[i];
        sdf_.ChScale[i] = ChScale[i];
        sdf_.A[i] = static_cast<float>(A[i]);
        sdf_.B[i] = static_cast<float>(B[i]);
    }
    sdf_.DT = static_cast<int32_t>(s.interval);
    sdf_.SamplingInterval = static_cast<double>(s.interval);
    sdf_.SampInterUnit = static_cast<uint8_t>(s.samplingUnit);
    sdf_.DisplayUnit = s.samplingUnit;
    sdf_.TimeScale = core::TimeUnitAt(s.samplingUnit).item;
    if (d.burst) {
        sdf_.BurstInterval = s.burstInterval;
        sdf_.BurstInterUnit = static_cast<uint8_t>(s.burstUnit);
    } else {
        sdf_.BurstInterval = 0;
        sdf_.Iteration = 1;
    }
}

// For a text file without bursts, NS counts the lines taken: 1000 lines with SkipRow 10 and
// StepRow 3 give 990 / 3 = 330. Burst buffers and the record start filled with ErrCode, so samples
// never written read as missing.
std::unique_ptr<TTableInput> TTableImporter::PrepareOutput(const TTableDialog& d, TConvertState& s) {
    std::unique_ptr<TTableInput> in = Open();
    if (in->IsSheet()) {
        DefaultFileName = core::ChangeFileExt(PresentFile, "") + "_" + SheetName + ".sdf";
        const int32_t rows = in->SheetRows();
        LastRow = rows; // a worksheet is always read to its last used row
        if (!d.burst) NS = rows;
    } else {
        DefaultFileName = core::ChangeFileExt(PresentFile, ".sdf");
        if (!d.burst) {
            // Every StepRow-th line after the skipped ones, to the end of the file.
            const int64_t lines = CountTextLines(PresentFile);
            const int64_t taken = lines > SkipRow ? (lines - SkipRow) / StepRow : 0;
            if (taken > INT32_MAX) throw core::RangeError("行数が多過ぎて1つのファイルに収まりません。");
            NS = static_cast<int32_t>(taken);
        }
    }
    sdf_.NS = NS;
    if (d.burst) {
        // Only burst mode writes a temporary file; its header is written now and rewritten by
        // SettleSeries with the final Iteration.
        TempFile = UniqueTempBeside(PresentFile);
        sdf_.SaveFileName = TempFile;
        sdf_.ReserveMemArea();
        if (!sdf_.SaveSDFHeader(TempFile)) throw core::FileError(sdf_.HeaderWriteFailure(TempFile));
        for (int k = 0; k < Nch; ++k)
            std::fill(sdf_.DataInt[static_cast<std::size_t>(k)].begin(),
                      sdf_.DataInt[static_cast<std::size_t>(k)].end(), core::ErrCode);
    } else {
        s.record.assign(static_cast<std::size_t>(Nch),
                        std::vector<int16_t>(static_cast<std::size_t>(NS), core::ErrCode));
    }
    return in;
}

int16_t* TTableImporter::Channel(const TTableDialog& d, TConvertState& s, int k) {
    // The buffer StoreRow fills: sdf_'s burst buffer in burst mode, otherwise the single record.
    return d.burst ? sdf_.DataInt[static_cast<std::size_t>(k)].data()
                   : s.record[static_cast<std::size_t>(k)].data();
}

void TTableImporter::WriteBurst(const TTableDialog& d, TConvertState& s) {
    // A file holds at most 32767 bursts; a stamp far in the future must not fill the disk.
    if (s.bursts >= INT16_MAX) throw core::RangeError("バースト数が多過ぎて1つのファイルに収まりません。");
    // Writes the buffer as burst s.bursts, then refills it with ErrCode so the next burst starts
    // missing.
    sdf_.WriteSDFData(s.bursts);
    ++s.bursts;
    for (int k = 0; k < Nch; ++k)
        std::fill(Channel(d, s, k), Channel(d, s, k) + NS, core::ErrCode);
}

bool TTableImporter::ReadRows(const TTableDialog& d, TConvertState& s, TTableInput& in,
                              const std::function<void(int, const std::string&)>& gauge) {
    // The preview's column count, which every text row is padded or cut to.
    const int m0 = static_cast<int>(d.columns.size());
    TRowSelection sel(SkipRow, StepRow);
    TRow row;
    int shownPercent = 0;
    nline = 0;
    while (in.Next()) {
        nline = in.Line();
        // A last line without its line end whose last value may have been
        // cut while written: that value is stored missing, the rest of the
        // line kept, and told at the end.
        const std::string cut = in.CutLastValue();
        const int percent = in.Percent();
        if (percent > shownPercent) {
            shownPercent = percent;
            if (gauge)
                gauge(percent, d.burst ? std::to_string(s.bursts + 1) + "/" + std::to_string(s.i + 1)
                                       : std::to_string(s.i + 1));
        }
        if (sel.Take()) {
            in.Split(row);
            if (!cut.empty()) {
                // Cut inside its time stamp: no value of it can be placed.
                const int timeCols = isTimeCode ? (Coldate == 0 && Coltime == 0 ? 1 : 2) : 0;
                cutValue_ = cut;
                cutValueAlone_ = row.m > timeCols + 1 || (!isTimeCode && row.m > 0);
                if (!cutValueAlone_) break;
                row.cells[static_cast<std::size_t>(row.m - 1)].clear();
            }
            int m = row.m;
            // The row object is reused, so cells from row.m up to m0 are cleared; without this
            // they would hold the previous row's values.
            if (!in.IsSheet()) {
                // Every text row has the columns of the preview; fields beyond it are dropped.
                for (int c = row.m; c < m0; ++c)
                    row.cells[static_cast<std::size_t>(c)].clear();
                m = m0;
            }
            // Without time stamps each row goes to the next sample. With them, PlaceByTimeStamp
            // sets s.i, so repeated or earlier stamps overwrite samples. Rows beyond NS in a
            // single record are dropped.
            const bool place = !isTimeCode || PlaceByTimeStamp(d, s, row);
            if (place && s.i < NS) {
                if (!StoreRow(d, s, row, m)) return false;
                ++s.i;
                if (d.burst && s.i == NS) {
                    WriteBurst(d, s);
                    s.i = 0;
                }
            }
        }
        // LastRow is an inclusive input line number.
        if (LastRow > 0 && nline >= LastRow) break;
    }
    // The unfinished burst is written padded with the ErrCode fill; paddedFrom_ marks its first
    // padded sample for the read-back.
    if (d.burst && s.i > 0) {
        prompter_.MessageDlg(std::to_string(s.bursts + 1) + kMsgBurstUnfinished, core::MsgType::Warning,
                             core::Buttons::Ok);
        paddedFrom_ = s.i;
        WriteBurst(d, s);
        s.i = 0;
    }
    return true;
}

// Position = (t - t0 - bursts*bst) / dt_days, rounded; all three are in days. With one-second
// sampling, bst of 60 s, one burst written and t = t0 + 65 s, the sample is 5. Past NS in burst
// mode, the current burst is written and the position recomputed, so a stamp several bursts ahead
// writes bursts that are mostly missing.
bool TTableImporter::PlaceByTimeStamp(const TTableDialog& d, TConvertState& s, const TRow& row) {
    const std::string stamp =
        (Coldate == 0 && Coltime == 0) ? row.cells[0] : row.cells[0] + " " + row.cells[1];
    const core::TDateTime t = ParseDateTimeSeconds(stamp);
    if (!(dt_days > 0)) throw core::RangeError("時刻からサンプリング間隔を求められません。");
    for (;;) {
        const long double at =
            (static_cast<long double>(t) - s.t0 - static_cast<long double>(s.bursts) * bst) /
            static_cast<long double>(dt_days);
        const int32_t at_i = core::RoundToInteger(at);
        if (at_i < 0)
            throw core::RangeError(std::to_string(nline) + "行目の時刻が開始時刻より前になっています。");
        s.i = at_i;
        if (s.i < NS) return true;
        if (!d.burst) {
            // A single record has no place for it.
            if (!s.overflowWarned)
                prompter_.MessageDlg(std::to_string(nline) +
                                         "行目以降のデータは記録の長さを超えるため読み込みません。",
                                     core::MsgType::Warning, core::Buttons::Ok);
            s.overflowWarned = true;
            return false;
        }
        WriteBurst(d, s);
    }
}

// Read columns are taken in order, and the first one at or beyond m ends the row; later channels
// keep their ErrCode fill or an earlier value at this sample. Each value becomes (v - b)/a rounded
// half away from zero and must fit 16 bits. With b 0 and a 0.01, 12.34 is stored as 1234.
bool TTableImporter::StoreRow(const TTableDialog& d, TConvertState& s, const TRow& row, int m) {
    int k = 0;
    for (std::size_t ci = 0; ci < s.readCols.size(); ++ci) {
        const int c = static_cast<int>(s.readCols[ci]);
        if (c >= m) break;
        k = static_cast<int>(ci);
        long double v = 0;
        bool number = NumberOf(row, c, v);
        if (number && d.errorCodeUsed && ClampToFloat(v) == s.errorValue) number = false;
        int32_t r = core::ErrCode;
        long double x = 0;
        if (number) {
            x = (v - s.b[ci]) / s.a[ci];
            // Bounds the value before RoundInRange converts it to 32 bits.
            bool fits = std::isfinite(x) && x > -2147483648.5L && x < 2147483647.5L;
            if (fits) r = RoundInRange(x);
            if (!fits || r < -32768 || r > 32767) {
                if (!s.silenceScale) {
                    const int ans = prompter_.MessageDlg(
                        std::to_string(nline) + "行で変換値のスケールオーバー\n値：" +
                            row.cells[static_cast<std::size_t>(c)] + "⇒" + Fixed1(x) +
                            "\n-32768～32767の範囲になるように\n係数を設定して下さい。\n"
                            "設定を変更しますか。\n[いいえ]を選択すると欠測値に変換します。",
                        core::MsgType::Error, core::Buttons::YesNo);
                    if (ans == core::mrYes) {
                        DiscardTempFile();
                        scaleStop_ = true;
                        return false;
                    }
                    s.silenceScale = true;
                }
                r = core::ErrCode;
                x = 0;
            }
            // Skipped for |x| up to 1e-6, avoiding a division by a near-zero value. For x = 2.4, r
            // = 2, the relative error 0.4 / 2.4 ≈ 0.17 exceeds 1%. A No answer turns the check off
            // for the rest of the run; ReadConvertSettings turns it back on unless autoMode.
            if (std::fabs(x) > 1e-6L && r != core::ErrCode && isAccuracyCheck &&
                std::fabs((x - r) / x) > 0.01L) {
                const int ans = prompter_.MessageDlgDefault(
                    std::to_string(nline) + "行でデータの変換精度が１％以下となりました。\n元データ " +
                        row.cells[static_cast<std::size_t>(c)] + " ⇒ 変換後 " +
                        core::FormatGeneral(r * s.a[ci] + s.b[ci], 7) + "\n係数A,Bを設定し直しますか。",
                    core::MsgType::Warning, core::Buttons::YesNo, Policy.accuracyDefault);
                if (ans == core::mrYes) {
                    // The user sets A and B again: no failure to report.
                    s.userStop = true;
                    // Convert catches this as s.error. KeepAfterError then shows nothing when
                    // nothing was converted, and otherwise still asks whether to keep what was
                    // read.
                    throw core::Error("resolution");
                }
                isAccuracyCheck = false;
            }
        }
        Channel(d, s, k)[s.i] = static_cast<int16_t>(r);
    }
    return true;
}

bool TTableImporter::KeepAfterError(const TTableDialog& d, TConvertState& s) {
    // Samples converted, such as 100 * 2 + 30 = 230 with NS 100, two bursts written and 30 samples
    // in progress.
    const int64_t converted = static_cast<int64_t>(NS) * s.bursts + s.i;
    if (converted == 0) {
        DiscardTempFile();
        if (Policy.reportUnconverted && !s.userStop)
            prompter_.MessageDlg(s.errorText, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    if (prompter_.MessageDlg(kMsgReadError, core::MsgType::Error, core::Buttons::YesNo) != core::mrYes) {
        DiscardTempFile();
        return false;
    }
    // Keep what was read: the burst in progress goes out padded with missing samples.
    if (d.burst && s.i > 0 && s.bursts < INT16_MAX) {
        try {
            sdf_.WriteSDFData(s.bursts);
            ++s.bursts;
        } catch (const std::exception&) {
            DiscardTempFile();
            throw;
        }
    }
    return true;
}

bool TTableImporter::TellNothingRead(const TTableDialog& d, const TConvertState& s) {
    // Nothing read (an empty file, no column to read): no file that looks
    // like a result.
    if (Nch != 0 && (d.burst ? s.bursts != 0 : std::min(s.i, NS) != 0)) return false;
    DiscardTempFile();
    prompter_.MessageDlg(std::string(Nch == 0 ? kMsgNoColumn : kMsgNoData) + "\n" + PresentFile,
                         core::MsgType::Error, core::Buttons::Ok);
    return true;
}

// A burst series loads burst 0 from the temporary file into sdf_ and rewrites the header with the
// final Iteration. A single record is cut to one past the last sample placed: NS counted as 330
// with 200 rows placed gives 200. Memo lines are joined with CRLF into the comment.
void TTableImporter::SettleSeries(const TTableDialog& d, TConvertState& s) {
    if (d.burst) {
        sdf_.SDFfile = TempFile;
        sdf_.Iteration = static_cast<int16_t>(std::min<int32_t>(s.bursts, INT16_MAX));
        if (s.bursts > INT16_MAX) {
            DiscardTempFile();
            throw core::RangeError("バースト数が多過ぎて1つのファイルに収まりません。");
        }
        sdf_.LoadSDFData(0);
        if (!sdf_.SaveSDFHeader(TempFile)) {
            const std::string message = sdf_.HeaderWriteFailure(TempFile);
            DiscardTempFile();
            throw core::FileError(message);
        }
    } else {
        NS = std::min(s.i, NS);
        sdf_.NS = NS;
        sdf_.ReserveMemArea();
        for (int k = 0; k < Nch; ++k)
            std::copy_n(s.record[static_cast<std::size_t>(k)].begin(), NS,
                        sdf_.DataInt[static_cast<std::size_t>(k)].begin());
    }
    sdf_.SDFfile.clear();
    sdf_.StartTime = s.t0;
    std::string comment;
    for (std::size_t l = 0; l < d.memo.size(); ++l)
        comment += (l ? "\r\n" : "") + d.memo[l];
    sdf_.Comment = comment;
}

// Cleanup removes the temporary file on every return and exception. The cut value is told before
// the header dialog, with progress hidden first. SaveHeader runs that dialog; any answer but Ok
// returns false with nothing written. SaveSession replaces the output only on Commit, after every
// block is written.
bool TTableImporter::WriteOutput(const std::string& outName, const std::string& savingCaption,
                                 core::ProgressSink& progress) {
    struct Cleanup {
        TTableImporter& self;
        ~Cleanup() { self.DiscardTempFile(); }
    } cleanup{*this};
    sdf_.EditFileName = outName;
    // What the source lacked, as told before the header dialog (the user
    // decides there knowing it) and again with what the output holds.
    core::SourceReport report;
    report.Source = PresentFile;
    report.CutValue = cutValue_;
    report.CutLine = cutValue_.empty() ? 0 : nline;
    report.CutValueAlone = cutValueAlone_;
    if (!cutValue_.empty()) {
        progress.Hide();
        prompter_.MessageDlg(core::CutValueText(report) + "\n" + PresentFile, core::MsgType::Warning,
                             core::Buttons::Ok);
    }
    // A file that announces bursts it lacks is no output: it replaces the
    // output only when whole.
    core::SaveSession save(sdf_);
    if (sdf_.SaveHeader(core::flkdSDF) != core::mrOk) return false;
    try {
        if (lastBurst_ && !TempFile.empty()) {
            const std::string output = sdf_.SaveFileName;
            const int iterations = sdf_.Iteration;
            progress.Reset(savingCaption);
            for (int b = 0; b < iterations; ++b) {
                // Progress per burst copied: four bursts give 25, 50, 75, 100.
                progress.BarPosition(core::RoundToInteger((b + 1) * 100.0L / iterations));
                sdf_.SDFfile = TempFile;
                if (!sdf_.LoadSDFData(b))
                    throw core::FileError("一時ファイルを読み込めませんでした。\n" + TempFile);
                if (!sdf_.WriteBlockData(b)) throw core::FileError(core::WriteFailureText(output, 0));
            }
            sdf_.SDFfile.clear();
        } else if (!sdf_.WriteBlockData(0)) {
            throw core::FileError(core::WriteFailureText(sdf_.SaveFileName, 0));
        }
        // What the output holds, also of a whole source; a last line left
        // out is told with it.
        report.Output = sdf_.SaveFileName;
        save.Commit();
        // The read-back of a burst series is given the first padded sample, if any.
        report.ReadBack(lastBurst_ && paddedFrom_ >= 0 ? paddedFrom_ : -1);
        progress.Hide();
        // A whole result goes to WholeHeld for the caller when that list is set; any other report
        // is told now.
        if (WholeHeld && report.Whole())
            WholeHeld->push_back(report);
        else
            core::TellSourceReport(prompter_, report, core::WholeOutputText({}, report));
    } catch (...) {
        // The caller tells the failure: no box over the progress window.
        progress.Hide();
        // Cleared so sdf_ no longer points at the temporary file being removed.
        sdf_.SDFfile.clear();
        throw;
    }
    return true;
}

} // namespace tables
