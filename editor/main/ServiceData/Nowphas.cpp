// NOWPHAS wave files: two day-table layouts of H1/3 and T1/3 and the
// statistics-per-record layout; and the batch command over many files.
#include "editor/main/ServiceData/ServiceCommon.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"
#include "editor/importers/TextSource.h"
#include "editor/main/WholeSeries.h"

#include <algorithm>
#include <cmath>

namespace servicedata {

using namespace detail;

namespace {

// Describes one output channel: its item name, its unit, and A, the factor from a stored raw value
// to that unit, which Finish copies into sdf_.A.
struct Channel {
    const char* item;
    const char* unit;
    float A;
};
// Day tables hold two channels, indexed 0 and 1 by DayValues's `ch`. For example, a raw 123 is
// 1.23 m of H1/3, and a raw 85 is 8.5 s of T1/3.
constexpr std::array<Channel, 2> kDayChannels{{{"H1/3", "m", 0.01f}, {"T1/3", "s", 0.1f}}};
// These are in the order of fields 2 to 11 of a record. Index c here matches kRecordFactor[c] and
// raw[c] in StoreRecord, and is also the channel number in cols_.
constexpr std::array<Channel, 10> kRecordChannels{{{"No of Waves", "", 1},
                                                   {"Hmean", "m", 0.01f},
                                                   {"Tmean", "s", 0.1f},
                                                   {"H1/3", "m", 0.01f},
                                                   {"T1/3", "s", 0.1f},
                                                   {"H1/10", "m", 0.01f},
                                                   {"T1/10", "s", 0.1f},
                                                   {"Hmax", "m", 0.01f},
                                                   {"Tmax", "s", 0.1f},
                                                   {"Wave direction", "deg", 1}}};
// Fields 2 to 11 of a record: the factor to the raw value, 0 for an integer field.
constexpr std::array<int, 10> kRecordFactor{0, 100, 10, 100, 10, 100, 10, 100, 10, 0};
// Each day-table line holds 12 values of 4 columns. With the 2-hour DT that Finish sets for the
// day tables, one line covers a day.
constexpr int kValuesPerLine = 12;
constexpr std::size_t kRecordValues = 10; // the channels of a record
// In the day tables a value of 9999 stays missing. In the record layout, a status field of 9999
// marks the whole record missing.
constexpr int kMissingMark = 9999;
// A record's field holding a missing code is a missing sample: the files
// write "9999" in the integer fields, "99.99" or "999.9" in the decimal ones.
bool IsMissingCode(long double v) {
    // A decimal field is read as a long double from text, so "99.99" is not exact and is matched
    // within 1e-9. Any field, integer or decimal, that equals one of the three codes counts as
    // missing.
    for (const long double code : {9999.0L, 999.9L, 99.99L})
        if (std::fabs(v - code) < 1e-9L) return true;
    return false;
}

// Run chooses one of these from the first line, and Finish uses it to pick the channel set,
// interval and comment.
enum class Layout { DayTable, WaveDayTable, Records };

// Returns INT32_MIN for text that is not an integer, and every caller tests against that value.
int IntOf(std::string_view bytes) {
    return core::StrToIntDef(bytes, INT32_MIN);
}

// Run reads the first line and picks a layout. DayTable, WaveDayTable or Records then fills cols_
// and advances r_, and Finish writes the channels, interval and file name into sdf_. Notes about a
// cut last line are gathered while reading and told only after Finish succeeds.
class NowphasConverter {
  public:
    // cols_ starts with no channels, and each layout method replaces it with the channel count it
    // needs.
    NowphasConverter(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx)
        : file_(file), sdf_(sdf), ctx_(ctx), src_(importers::TextSource::FromFile(file)), cols_(0) {
        // Records of fixed columns: a last one without its line end is whole
        // when it reaches as far as the record above it.
        src_.JudgeLastLineBy(core::LineFields::FixedColumns);
    }

    bool Run();

  private:
    // Done means the record was stored or deliberately left alone. BadFields sends Records to ask
    // the user to edit the line. Stop means ScaledRaw refused a value and the conversion ends.
    enum class Record { Done, BadFields, Stop };

    // Shows the current line number and line, then returns false so callers can write `return
    // Fail();`.
    bool Fail() {
        ctx_.Prompter.MessageDlg("File: " + file_ + "\n" + std::to_string(src_.LineNo()) +
                                     "番目で変換エラーが発生\n" + core::PrintableCp932(src_.Line()) +
                                     "\n処理を終了します。",
                                 core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // Skips blank lines and returns false only at the end of the file.
    bool NextLine() {
        while (src_.ReadLine())
            if (!IsBlankLine(src_.Line())) return true;
        return false;
    }
    // Columns 1–4 hold the year, 5–8 the month and 9–12 the number of day groups that follow. All
    // three must be readable and in range.
    bool BlockHeader() const {
        const int y = IntOf(src_.Bytes(1, 4)), m = IntOf(src_.Bytes(5, 8)), n = IntOf(src_.Bytes(9, 12));
        return y > 0 && m >= 1 && m <= 12 && n >= 1;
    }
    // The current line is the last, without its line end, shorter than the
    // one above: a value it holds only in part may have been cut while
    // written.
    bool Doubtful() const { return !src_.CutLastValue().empty(); }
    // 12 values of 4 columns from column first into channel ch at r. Of a
    // doubtful line, the values its end cuts or lacks are missing.
    bool DayValues(int first, int ch) {
        // Taken once, because the current line does not change while its 12 values are read.
        const bool doubtful = Doubtful();
        for (int v = 0; v < kValuesPerLine; ++v) {
            // Finds the last column of value v. For example, first=1 gives columns 1–4 for v=0 and
            // 45–48 for v=11; first=13 gives 57–60 for v=11.
            const int last = first + 4 * v + 3;
            // This only happens on a doubtful line, where value v reaches past the line's end. If
            // the line reaches v's first column, v is partly there, so the line is noted doubtful.
            // Otherwise v values are whole: for example, a 28-column line with first=1 ends before
            // v=7's column 29, so NoteLacking(7, 12) is called.
            if (doubtful && src_.Line().size() < static_cast<std::size_t>(last)) {
                if (src_.Line().size() >= static_cast<std::size_t>(first + 4 * v))
                    NoteDoubtful();
                else
                    NoteLacking(v, kValuesPerLine);
                cols_.Set(ch, r_ + static_cast<std::size_t>(v), core::ErrCode);
                continue;
            }
            const int x = IntOf(src_.Bytes(first + 4 * v, last));
            // One unreadable value ends the whole conversion with Fail's message.
            if (x == INT32_MIN) return Fail();
            int16_t raw = core::ErrCode;
            // A 9999 value stays missing. A false from ScaledRaw ends the conversion without
            // Fail's message.
            if (x != kMissingMark && !ScaledRaw(x, kDayChannels[static_cast<std::size_t>(ch)].item,
                                                src_.LineNo(), file_, ctx_.Prompter, raw))
                return false;
            cols_.Set(ch, r_ + static_cast<std::size_t>(v), raw);
        }
        return true;
    }
    void NoteDoubtful() {
        doubtfulLine_ = src_.Line();
        doubtfulLineNo_ = src_.LineNo();
    }
    // The last line, no line end after it, holds only `present` of its
    // `values`, each whole: the others are stored missing (told once).
    void NoteLacking(std::size_t present, std::size_t values) {
        // Only the first lacking line is kept. Run tells a doubtful line in preference to it.
        if (lackingLineNo_ > 0) return;
        lackingLineNo_ = src_.LineNo();
        lackingPresent_ = present;
        lackingValues_ = values;
    }
    bool DayTable();
    bool WaveDayTable();
    bool Records();
    Record StoreRecord(const std::vector<std::string>& f, std::size_t e, bool& ok);
    bool Finish();

    std::string file_;
    core::SDFdata& sdf_;
    TServiceContext& ctx_;
    importers::TextSource src_;
    // Points at Run's local ProgressScope, so it is valid only while Run runs. The layout methods
    // use it for the bar and for cancelling.
    ProgressScope* progress_ = nullptr;
    // Counts the lines after the first, blank ones included. It is the denominator of the progress
    // percentages.
    int lines_ = 0;
    Layout layout_ = Layout::DayTable;
    RawColumns cols_;
    std::size_t r_ = 0;    // records read, or positions filled in the day tables
    std::size_t maxE_ = 0; // last position of a record
    core::TDateTime start_ = 0;
    // Set from the second record's time minus the first's. Every later record's position is its
    // time divided by this interval.
    double d_ = 0; // interval of the records in days
    int code_ = 0;
    std::string station_;
    // Tells Records to read minutes from columns 11–12 from the very first record.
    bool minutesByName_ = false;
    // The last line, when a value of it is stored missing for want of its
    // line end (told once the file is read).
    std::string doubtfulLine_;
    int doubtfulLineNo_ = 0;
    int lackingLineNo_ = 0; // NoteLacking's line (0: none)
    std::size_t lackingPresent_ = 0, lackingValues_ = 0;
    // Kept only from records with all 11 fields. ClosedByRange compares it with a cut last
    // direction.
    std::string aboveDirection_; // the direction of the record before
};

bool NowphasConverter::Run() {
    const std::string name = core::ExtractFileName(file_);
    // A file name whose fifth character is 'e' makes records carry minutes in columns 11–12.
    const bool minutesByName = name.size() >= 5 && name[4] == 'e';
    ProgressScope progress(ctx_, "データ数の調査中");
    progress_ = &progress;
    {
        // Counting on a copy leaves src_ at the start. The first line is skipped here because src_
        // reads it just below.
        importers::TextSource count = src_;
        count.ReadLine();
        while (count.ReadLine())
            ++lines_;
    }
    // A file of one line or none is refused before any layout is tried.
    if (lines_ == 0 || !src_.ReadLine()) {
        ctx_.Prompter.MessageDlg(AbnormalFileMessage(file_), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    progress.Caption("ファイルの読み取り");

    const std::string first3 = Trim(src_.Bytes(1, 3));
    const int lead = IntOf(first3);
    bool ok = false;
    // If the first three columns, trimmed, are only digits and positive, they are a station code
    // and the file is the record layout (for example " 12"). Otherwise, a file whose columns 25–34
    // read 波浪データ is the wave day table, and anything else is the plain day table.
    if (lead > 0 && first3.find_first_not_of("0123456789") == std::string::npos) {
        layout_ = Layout::Records;
        minutesByName_ = minutesByName;
        ok = Records();
    } else if (core::Cp932ToUtf8(src_.Bytes(25, 34)) == "波浪データ") {
        layout_ = Layout::WaveDayTable;
        ok = WaveDayTable();
    } else {
        layout_ = Layout::DayTable;
        ok = DayTable();
    }
    // Notes about a cut last line are told only after the series is stored.
    if (!ok || !Finish()) return false;
    if (doubtfulLineNo_ > 0)
        TellDoubtfulValue(ctx_, doubtfulLine_, doubtfulLineNo_, file_);
    else if (lackingLineNo_ > 0)
        TellLackingValues(ctx_, lackingLineNo_, lackingPresent_, lackingValues_, file_);
    return true;
}

bool NowphasConverter::DayTable() {
    cols_ = RawColumns(2);
    // A first line that is no block header is the file's title.
    if (!BlockHeader() && (!NextLine() || !BlockHeader())) return Fail();
    start_ = core::EncodeDateTime(IntOf(src_.Bytes(1, 4)), IntOf(src_.Bytes(5, 8)), 1);
    for (;;) {
        // The group count is read from the current block header.
        const int groups = IntOf(src_.Bytes(9, 12));
        // Each group is one day: a line of H1/3, a line of T1/3.
        for (int g = 0; g < groups; ++g) {
            for (int ch = 0; ch < 2; ++ch) {
                if (!NextLine()) return Fail();
                if (!DayValues(1, ch)) return false;
            }
            // Both lines of a group write the same 12 positions, r_ to r_+11, so r_ advances only
            // after the T1/3 line.
            r_ += kValuesPerLine;
        }
        progress_->Bar(src_.LineNo() * 100 / (lines_ + 1));
        if (progress_->Cancelled()) return false;
        // Reaching the end of the file right after a block is success. Any other line in that
        // place must be a block header.
        if (!NextLine()) return true;
        if (!BlockHeader()) return Fail();
    }
}

bool NowphasConverter::WaveDayTable() {
    cols_ = RawColumns(2);
    // The two heading lines are skipped without being checked.
    src_.ReadLine(); // headings
    src_.ReadLine();
    core::TDateTime previous = 0;
    bool first = true;
    // Reads the year, month and day from columns 1–4, 5–8 and 9–12. The text it builds serves both
    // the messages and the check that the T1/3 line is of the same day. It returns false when
    // EncodeDateTime throws.
    auto dateOf = [this](std::string& text, core::TDateTime& date) {
        const int y = IntOf(src_.Bytes(1, 4)), m = IntOf(src_.Bytes(5, 8)), d = IntOf(src_.Bytes(9, 12));
        text = std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d);
        try {
            date = core::EncodeDateTime(y, m, d);
            return true;
        } catch (const core::Error&) {
            return false;
        }
    };
    while (NextLine()) {
        std::string text;
        core::TDateTime date = 0;
        if (!dateOf(text, date)) return Fail();
        if (first) {
            start_ = date;
            first = false;
        } else {
            // The gap is the number of days skipped: a date two days after the previous one gives
            // 1. A gap of -1, meaning the same day or an earlier one, fails.
            const int32_t gap = core::RoundToInteger(static_cast<long double>(date) - previous) - 1;
            if (gap < 0) return Fail();
            if (gap > 0) {
                if (ctx_.Prompter.MessageDlg(text + "で日付が飛んでいます。\n欠測データで埋めますか。",
                                             core::MsgType::Confirmation,
                                             core::Buttons::YesNo) != core::mrYes)
                    return false;
                // The skipped days take gap×12 positions, which Grow adds without any value being
                // written.
                r_ += static_cast<std::size_t>(gap) * kValuesPerLine;
                cols_.Grow(r_);
            }
        }
        previous = date;
        if (!DayValues(13, 0)) return false;
        std::string second;
        core::TDateTime secondDate = 0;
        // The T1/3 line must follow and carry exactly the same date text as the H1/3 line.
        if (!NextLine() || !dateOf(second, secondDate) || second != text) {
            ctx_.Prompter.MessageDlg(text + "のデータが足りません。チェックして下さい。",
                                     core::MsgType::Error, core::Buttons::Ok);
            return false;
        }
        if (!DayValues(13, 1)) return false;
        r_ += kValuesPerLine;
        progress_->Bar(src_.LineNo() * 100 / (lines_ + 1));
        if (progress_->Cancelled()) return false;
    }
    return true;
}

NowphasConverter::Record NowphasConverter::StoreRecord(const std::vector<std::string>& f, std::size_t e,
                                                       bool& ok) {
    ok = true;
    // Field 0 is the status. With 9999 every channel at e is missing, with 0 the values are
    // stored, and with any other status position e is left as Grow made it.
    const int status = f.empty() ? INT32_MIN : IntOf(f[0]);
    if (status == INT32_MIN) return Record::BadFields;
    cols_.Grow(e + 1); // every position starts missing
    if (status == kMissingMark) {
        for (int c = 0; c < cols_.Channels(); ++c)
            cols_.Set(c, e, core::ErrCode);
        return Record::Done;
    }
    if (status != 0) return Record::Done;
    // A last record without its line end: its last value may have been cut
    // while written (a direction in 0..360 from 37 on is whole), missing as
    // the values it lacks.
    // A blank after it closes that value; the values the record lacks are
    // missing all the same.
    std::size_t missingFrom = kRecordValues;
    // A cut value is counted as index c, where value c is field c+1. With no blank after the cut
    // (unended), the last field is itself cut: for example, 8 fields give missingFrom 6, so values
    // 6–9 are missing. When a blank follows the last field, 8 fields give missingFrom 7.
    const bool unended = src_.LastValueUnended();
    if ((unended || Doubtful()) && f.size() > 1) {
        missingFrom = unended ? f.size() - 2 : f.size() - 1;
        // If all 11 fields are present and ClosedByRange judges the direction whole against the
        // record above, nothing is missing.
        if (f.size() == 11 && unended && core::ClosedByRange(f[10], aboveDirection_, 0, 360))
            missingFrom = kRecordValues;
    }
    // A short record that no cut end explains is BadFields. For example, 8 fields with missingFrom
    // 10 is greater than 7.
    if (f.size() < 11 && missingFrom > f.size() - 1) return Record::BadFields;
    if (f.size() == 11) aboveDirection_ = f[10];
    // All ten values are converted before any Set. A BadFields or Stop part way therefore leaves
    // position e unwritten, so an edited retry starts clean.
    std::array<int16_t, 10> raw{};
    for (std::size_t c = 0; c < raw.size(); ++c) {
        long double v = 0;
        if (c >= missingFrom) {
            // The value nothing follows is doubtful; after a blank, the
            // record only lacks the values it does not hold.
            if (unended)
                NoteDoubtful();
            else
                NoteLacking(f.size() - 1, kRecordValues);
            raw[c] = core::ErrCode;
            continue;
        }
        // Fields with factor 0, the wave count and the direction, must be integers. The others are
        // decimals scaled to raw, so "1.23" m becomes 123 and "8.5" s becomes 85.
        if (kRecordFactor[c] == 0) {
            const int i = IntOf(f[c + 1]);
            if (i == INT32_MIN) return Record::BadFields;
            v = i;
        } else if (!core::TryStrToFloat(f[c + 1], v) || !std::isfinite(v)) {
            return Record::BadFields;
        }
        if (IsMissingCode(v)) {
            raw[c] = core::ErrCode;
            continue;
        }
        if (kRecordFactor[c] != 0) v *= kRecordFactor[c];
        if (!ScaledRaw(v, kRecordChannels[c].item, src_.LineNo(), file_, ctx_.Prompter, raw[c])) {
            ok = false;
            return Record::Stop;
        }
    }
    for (std::size_t c = 0; c < raw.size(); ++c)
        cols_.Set(static_cast<int>(c), e, raw[c]);
    return Record::Done;
}

bool NowphasConverter::Records() {
    cols_ = RawColumns(static_cast<int>(kRecordChannels.size()));
    // Columns 1–3 hold the station code. The name is taken from byte 5 up to 15 bytes before the
    // line's end, and is converted from CP932.
    code_ = IntOf(src_.Bytes(1, 3));
    {
        const std::string_view line = src_.Line();
        std::string_view name =
            line.size() > 5 + 15 ? line.substr(5, line.size() - 5 - 15) : std::string_view();
        name = core::CutCp932(name, name.size());
        station_ = Trim(core::Cp932ToUtf8(name));
    }
    bool minutes = minutesByName_;
    bool firstRecord = true;
    while (NextLine()) {
        // A first record whose columns 11–12 read " 0" switches on minutes even when the file name
        // did not.
        if (firstRecord && src_.Bytes(11, 12) == " 0") minutes = true;
        const int y = IntOf(src_.Bytes(1, 4)), mo = IntOf(src_.Bytes(5, 6)), dd = IntOf(src_.Bytes(7, 8)),
                  hh = IntOf(src_.Bytes(9, 10)), mi = minutes ? IntOf(src_.Bytes(11, 12)) : 0;
        core::TDateTime t = 0;
        try {
            // Hour 24 is read as 0:00 of the next day.
            t = core::EncodeDateTime(y, mo, dd, hh == 24 ? 0 : hh, mi) + (hh == 24 ? 1 : 0);
        } catch (const core::Error&) {
            return Fail();
        }
        std::size_t e = 0;
        // The first record is position 0 and the second is position 1, which fixes d_. Each later
        // one is at the rounded (t−start)/d_: with hourly records, one 3 hours after the start
        // goes to position 3.
        if (firstRecord) {
            start_ = t;
        } else if (r_ == 1) {
            d_ = t - start_;
            if (!(d_ > 0)) return Fail();
            e = 1;
        } else {
            const long double q = (static_cast<long double>(t) - start_) / d_;
            if (!(q >= 0 && q < INT32_MAX)) return Fail();
            e = static_cast<std::size_t>(core::RoundToInteger(q));
        }
        firstRecord = false;
        progress_->Comment(core::FormatDateTime("yyyy/mm/dd hh:nn", t));

        const int from = minutes ? 13 : 11;
        std::string line(src_.Line());
        // Retries a record that StoreRecord finds BadFields. Yes re-reads the edited line at the
        // same position, No leaves the record out but still counts it, and Cancel, or having no
        // input box, ends the conversion.
        for (;;) {
            const std::string rest = line.size() >= static_cast<std::size_t>(from)
                                         ? line.substr(static_cast<std::size_t>(from - 1))
                                         : std::string();
            bool ok = true;
            const Record res = StoreRecord(SplitBlankFields(core::Cp932ToUtf8(rest), 11), e, ok);
            if (!ok) return false;
            if (res != Record::BadFields) break;
            std::string text = core::Cp932ToUtf8(line);
            ctx_.Progress.Hide(); // no box over the progress window
            const int answer =
                ctx_.YesNoCancelInput
                    ? ctx_.YesNoCancelInput("データ変換エラー",
                                            "File: " + file_ + "\n" + std::to_string(src_.LineNo()) +
                                                "番目のデータ\n以下のデータを修正して処理を続けますか。",
                                            text)
                    : core::mrCancel;
            if (answer == core::mrNo) break;
            if (answer != core::mrYes) return false;
            line = core::Utf8ToCp932(text); // the edited fields, at the record's own time and place
        }
        maxE_ = std::max(maxE_, e);
        // r_ counts records read, including skipped ones. That is why the second record is
        // recognised by r_ == 1.
        ++r_;
        progress_->Bar(src_.LineNo() * 100 / (lines_ + 1));
        if (progress_->Cancelled()) return false;
    }
    return true;
}

bool NowphasConverter::Finish() {
    if (r_ == 0) {
        ctx_.Prompter.MessageDlg(AbnormalFileMessage(file_), core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    std::size_t ns = r_;
    sdf_.SampInterUnit = kUnitHr;
    if (layout_ == Layout::Records) {
        for (std::size_t c = 0; c < kRecordChannels.size(); ++c) {
            sdf_.ChItem[c] = kRecordChannels[c].item;
            sdf_.ChScale[c] = kRecordChannels[c].unit;
            sdf_.A[c] = kRecordChannels[c].A;
            sdf_.B[c] = 0;
        }
        // Grow sized the positions to the last record's position plus one, and this count follows
        // it.
        ns = maxE_ + 1; // a gap in time leaves missing positions between the records
        sdf_.Comment =
            "NOWPHAS; " + station_ + "(地点コード:" + std::to_string(code_) + ")" + ", 元ファイル:" + file_;
        // The threshold is in days, 0.040666666 d being about 58.6 minutes. An hourly d_ of
        // 0.041667 gives DT 1 in hours, while 20 minutes (0.013889 d) gives DT 20 in minutes.
        if (d_ >= 0.040666666) {
            sdf_.DT = core::RoundToInteger(static_cast<long double>(d_) * 24);
        } else {
            sdf_.DT = core::RoundToInteger(static_cast<long double>(d_) * 1440);
            sdf_.SampInterUnit = kUnitMin;
        }
    } else {
        for (std::size_t c = 0; c < kDayChannels.size(); ++c) {
            sdf_.ChItem[c] = kDayChannels[c].item;
            sdf_.ChScale[c] = kDayChannels[c].unit;
            sdf_.A[c] = kDayChannels[c].A;
            sdf_.B[c] = 0;
        }
        sdf_.Comment = "Offshore wave data observed off a port";
        // Each of the 12 values of a day line stands for 2 hours.
        sdf_.DT = 2;
    }
    StoreAllChannels(cols_, ns, sdf_);
    sdf_.StartTime = start_;
    FinishOneBurst(sdf_);
    const std::string code = std::to_string(code_);
    // A three-digit code is padded to four digits, so code 123 with a start in 2020 gives
    // h0123_2020.sdf in the file's folder. The day tables leave code_ at 0.
    sdf_.EditFileName =
        InFolder(core::ExtractFileDir(file_), "h" + (code.size() == 3 ? "0" + code : code) + "_" +
                                                  core::FormatDateTime("yyyy", start_) + ".sdf");
    return true;
}

} // namespace

bool ConvertNowphasData(const std::string& file, core::SDFdata& sdf, TServiceContext& ctx) {
    NowphasConverter c(file, sdf, ctx);
    return c.Run();
}

int RunNowphasBatch(const std::vector<std::string>& files, const TNowphasBatch& batch, core::SDFdata& sdf,
                    TServiceContext& ctx) {
    // Restores the status text, auto mode, the continuous flag and progress display however the
    // batch ends.
    struct Reset {
        const TNowphasBatch& b;
        core::SDFdata& s;
        TServiceContext& c;
        ~Reset() {
            if (b.SetStatus) b.SetStatus("");
            s.isAutoMode = false;
            if (b.SetContinuous) b.SetContinuous(false);
            c.ShowProgress = true;
        }
    } reset{batch, sdf, ctx};
    if (batch.SetContinuous) batch.SetContinuous(false);
    bool continuous = false;
    int written = 0;
    // Files converted unattended are told together when the batch ends.
    std::vector<core::SourceReport> unattended;
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& file = files[i];
        if (batch.SetStatus)
            batch.SetStatus("ファイルの変換中(" + std::to_string(i + 1) + "/" + std::to_string(n) + ")");
        // Once the user chooses automatic conversion, progress windows are no longer shown.
        ctx.ShowProgress = !continuous;
        ctx.Found = {};
        // A failed conversion stops the batch. A failed save only skips that file.
        if (!ConvertNowphasData(file, sdf, ctx)) break;
        if (batch.SetDialogCaption) batch.SetDialogCaption(file);
        sdf.SaveFileName = core::ChangeFileExt(file, ".sdf");
        core::SaveSession save(sdf);
        if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) continue;
        if (!quillon::WriteBurstAndCommit(sdf, 0, ctx.Prompter)) continue;
        ++written;
        const core::SourceReport report = quillon::OutputWritten(sdf.SaveFileName, ctx.Found);
        const std::string converted = quillon::ConvertedText(report);
        // A single file's report is shown at once. With several files, each report asks whether to
        // convert the rest automatically: Yes collects later reports for one closing message, No
        // keeps asking, and Cancel stops.
        if (n == 1) {
            if (report.SourceCut())
                ctx.Prompter.MessageDlg(converted, quillon::ConvertedType(report), core::Buttons::Ok);
            else
                ctx.Prompter.ShowMessage(converted);
        } else if (continuous) {
            unattended.push_back(report);
        } else {
            const int a = ctx.Prompter.MessageDlg(converted + "\n以降のファイルを自動変換しますか。",
                                                  core::MsgType::Confirmation, core::Buttons::YesNoCancel);
            if (a == core::mrCancel) break;
            if (a == core::mrYes) {
                continuous = true;
                if (batch.SetContinuous) batch.SetContinuous(true);
                sdf.isAutoMode = true;
            }
        }
    }
    if (!unattended.empty())
        ctx.Prompter.MessageDlg(core::WrittenOutputsText(unattended), core::MsgType::Information,
                                core::Buttons::Ok);
    // Returns how many files were converted and written.
    return written;
}

} // namespace servicedata
