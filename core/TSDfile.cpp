// TSD text files: the header and channel table as lines of text, then each
// burst as a "No.k" line followed by NS lines of comma-separated physical
// values ("=" for a missing sample) and, with per-burst channels, one more
// line. CP932 text, CR LF line ends; "." is always the decimal point.
#include "SDFdata.h"

#include "Cp932.h"
#include "Errors.h"
#include "FileReplace.h"
#include "NumberText.h"
#include "TSDWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace core {
namespace {

const std::string kTsdSignature = "Time Series Data Text Format Ver.";
const std::string kTsdVer1 = "Time Series Data Text Format Ver.1";
const std::string kTsdVer2 = "Time Series Data Text Format Ver.2";

const char kMsgWrongFormat[] = "フォーマットが違います。";
const char kMsgNoData[] = "データがありません。";
const char kMsgBlockError[] = "ブロックデータ異常";
const char kMsgShortData[] = "データが足りません。";
const char kMsgOutOfRange[] =
    "単精度整数を超えるデータを発見しました。\nエラーデータに変換してよろしいですか。";

// Lines of a text file ended by CR LF, LF or a lone CR, with the byte offset
// of the next line so that a reader can come back to it.
class LineReader {
  public:
    explicit LineReader(const std::string& path) : in_(path, std::ios::binary), buf_(1 << 16) {
        if (!in_) throw FileError("Cannot open file " + path);
    }

    // False at the end of the file (an empty rest after the last line end is no line).
    bool ReadLine(std::string& line) {
        line.clear();
        return Next(&line);
    }
    bool SkipLine() { return Next(nullptr); }

    int64_t Offset() const { return pos_; }
    void Seek(int64_t offset) {
        in_.clear();
        in_.seekg(offset);
        if (!in_) throw FileError("Cannot seek in the file");
        start_ = end_ = 0;
        pos_ = offset;
        eof_ = false;
    }

  private:
    bool Fill() {
        if (eof_) return false;
        in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        if (in_.bad()) throw FileError("Read error");
        start_ = 0;
        end_ = static_cast<std::size_t>(in_.gcount());
        if (end_ == 0) eof_ = true;
        return end_ > 0;
    }
    bool Next(std::string* line) {
        bool any = false;
        for (;;) {
            if (start_ == end_ && !Fill()) return any;
            const char* b = buf_.data() + start_;
            const char* e = buf_.data() + end_;
            const char* p = b;
            while (p < e && *p != '\n' && *p != '\r')
                ++p;
            std::size_t n = static_cast<std::size_t>(p - b);
            if (line) line->append(b, n);
            start_ += n;
            pos_ += static_cast<int64_t>(n);
            if (n > 0) any = true;
            if (p == e) continue;
            char t = *p;
            ++start_;
            ++pos_;
            if (t == '\r' && (start_ < end_ || Fill()) && buf_[start_] == '\n') {
                ++start_;
                ++pos_;
            }
            return true;
        }
    }

    std::ifstream in_;
    std::vector<char> buf_;
    std::size_t start_ = 0, end_ = 0;
    int64_t pos_ = 0;
    bool eof_ = false;
};

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A number field of a data line (an optional "+", "inf" and "nan" accepted:
// they reach the range question rather than a conversion error).
bool ParseValue(std::string_view field, long double& x) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), x);
    return ec == std::errc() && p == field.data() + field.size() && !field.empty();
}

// Cuts a data line at commas, field by field; fields past the end are empty.
class FieldCursor {
  public:
    explicit FieldCursor(std::string_view line) : rest_(line) {}
    std::string_view Next() {
        if (done_) return {};
        auto p = rest_.find(',');
        std::string_view f = rest_.substr(0, p);
        if (p == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(p + 1);
        return f;
    }

  private:
    std::string_view rest_;
    bool done_ = false;
};

// One data line of a TSD block turned into raw samples. Values beyond the
// 16-bit range are asked about once a call; after Yes they become missing.
class BlockConverter {
  public:
    BlockConverter(Prompter& prompt, const std::string& file) : prompt_(prompt), file_(file) {}

    // False when the user refused to turn an out-of-range value into missing data.
    bool ToRaw(std::string_view field, float a, float b, int16_t& out) {
        field = TrimBlanks(field);
        if (field.empty() || field == "=") {
            out = ErrCode;
            return true;
        }
        long double x = 0;
        if (!ParseValue(field, x))
            throw ConversionError("'" + std::string(field) + "' は数値ではありません（" + file_ + "）");
        double v = static_cast<double>((x - b) / a);
        // Round first (halves to even), then test: 32767.5 becomes 32768 and is out of range.
        double r = std::nearbyint(v);
        if (std::isfinite(r) && r >= -32768.0 && r <= 32767.0) {
            out = static_cast<int16_t>(r);
            return true;
        }
        if (!toMissing_) {
            prompt_.Beep();
            if (prompt_.MessageDlg(kMsgOutOfRange, MsgType::Warning, Buttons::YesNo) != mrYes) return false;
            toMissing_ = true;
        }
        out = ErrCode;
        return true;
    }

  private:
    Prompter& prompt_;
    const std::string& file_;
    bool toMissing_ = false;
};

struct FileStamp {
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
};

FileStamp StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int32_t IntegerBeforeBlank(const std::string& line) {
    return StrToInt(std::string_view(line).substr(0, line.find(' ')));
}

// The start-time line as the writers write it: "yyyy/mm/dd hh:nn:ss zzz"
// (month, day and the time fields may have one digit; seconds and
// milliseconds may be left out). A comment line that merely holds a date,
// such as "2024-07-01", is not one.
bool StartTimeLine(std::string_view line, TDateTime& t) {
    std::size_t i = 0;
    auto digits = [&](int most) {
        std::size_t from = i;
        while (i < line.size() && i - from < static_cast<std::size_t>(most) && line[i] >= '0' &&
               line[i] <= '9')
            ++i;
        return i > from;
    };
    auto take = [&](char c) {
        if (i >= line.size() || line[i] != c) return false;
        ++i;
        return true;
    };
    if (!(digits(4) && take('/') && digits(2) && take('/') && digits(2) && take(' '))) return false;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (!(digits(2) && take(':') && digits(2))) return false;
    if (take(':')) {
        if (!digits(2)) return false;
        const std::size_t seconds = i;
        if ((take(' ') || take('.')) && !digits(3)) i = seconds; // blanks after the seconds
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    return i == line.size() && TryStrToDateTime(line, t);
}

// The line after the start time: an integer and a blank (then the unit) in
// version 2, an integer of milliseconds in version 1.
bool IntervalLine(const std::string& line, int version) {
    if (version == 2 && line.find(' ') == std::string::npos) return false;
    try {
        if (version == 1)
            (void)StrToInt(line);
        else
            (void)IntegerBeforeBlank(line);
    } catch (const Error&) {
        return false;
    }
    return true;
}

// Reads the comment lines after line 1 up to and including the start-time
// line: the first line of the start-time form that the header's next line
// follows as it must. Comment lines go to *comment (joined by CR) when
// asked for. False when the file ends first.
template <typename Reader>
bool ReadCommentAndStart(Reader& r, int version, TDateTime& start, std::string* comment) {
    std::string line;
    if (!r.ReadLine(line)) return false;
    if (comment) *comment = StripQuotes(line);
    for (;;) {
        if (!r.ReadLine(line)) return false;
        TDateTime t = 0;
        if (StartTimeLine(line, t)) {
            const int64_t after = r.Offset();
            std::string next;
            const bool follows = r.ReadLine(next) && IntervalLine(next, version);
            r.Seek(after);
            if (follows) {
                start = t;
                return true;
            }
        }
        if (comment) {
            *comment += '\r';
            *comment += StripQuotes(line);
        }
    }
}

} // namespace

bool SDFdata::ReadTSDParameters(const std::string& FL) {
    LineReader r(FL);
    std::string line;
    if (!r.ReadLine(line) || line.find(kTsdSignature) == std::string::npos) {
        Prompt().MessageDlg(kMsgWrongFormat, MsgType::Error, Buttons::Ok);
        return false;
    }
    // The digit after "Ver." when the text starts the line.
    const int version = line.size() > 33 ? line[33] - '0' : -1;
    if (version != 1 && version != 2) {
        Prompt().MessageDlg(kMsgWrongFormat, MsgType::Error, Buttons::Ok);
        return false;
    }
    auto need = [&](std::string& l) {
        if (!r.ReadLine(l)) throw FormatError("The TSD header is cut short: " + FL);
    };

    // Everything is read into locals first: a header that fails leaves the object as it was.
    std::string comment;
    TDateTime start = 0;
    if (!ReadCommentAndStart(r, version, start, &comment))
        throw FormatError("No start time in the TSD header of " + FL);
    if (!IsValidDateTime(start)) throw FormatError("Impossible start time in " + FL);

    int32_t dt = 0, burstInterval = 0, ns = 0;
    uint8_t sUnit = 1, bUnit = 2;
    int iteration = 1, nch = 0, nch2 = 0;
    std::vector<std::string> s(1000);
    int m = 0;
    need(line);
    if (version == 1) {
        dt = StrToInt(line); // milliseconds
    } else {
        dt = IntegerBeforeBlank(line);
        sUnit = FindTimeUnitIndex(line);
        if (sUnit > 8) throw RangeError("No time unit in the sampling-interval line '" + line + "' of " + FL);
        need(line);
        iteration = StrToInt(line);
        if (iteration > 32767) throw RangeError("More than 32767 bursts in " + FL);
        if (iteration < 0) throw FormatError("Negative burst count in " + FL);
        need(line);
        burstInterval = IntegerBeforeBlank(line);
        bUnit = FindTimeUnitIndex(line);
        if (bUnit > 8) throw RangeError("No time unit in the burst-interval line '" + line + "' of " + FL);
        need(line);
        DataTrans(line, m, s);
        if (m < 2) throw FormatError("The channel-count line of " + FL + " needs two numbers");
        nch = StrToInt(s[0]);
        nch2 = StrToInt(s[1]);
    }
    need(line);
    ns = StrToInt(line);
    if (ns < 0) throw FormatError("Negative sample count in " + FL);

    need(line);
    DataTrans(line, m, s);
    if (version == 1) nch = m;
    if (nch < 0 || nch > kMaxSampleChannels || nch2 < 0 || nch + nch2 > kMaxChannels)
        throw RangeError("Impossible channel count in " + FL);
    if ((static_cast<int64_t>(ns) * nch + nch2) * 2 > INT32_MAX)
        throw OverflowError("Burst block larger than 2 GiB in " + FL);
    const int channels = nch + nch2;
    if (m < channels) throw FormatError("Fewer scale values than channels in " + FL);
    std::vector<float> a(static_cast<std::size_t>(channels)), b(a.size());
    for (int i = 0; i < channels; ++i)
        a[i] = static_cast<float>(StrToFloat(s[i]));
    need(line);
    DataTrans(line, m, s);
    if (m < channels) throw FormatError("Fewer offset values than channels in " + FL);
    for (int i = 0; i < channels; ++i)
        b[i] = static_cast<float>(StrToFloat(s[i]));
    std::vector<std::string> items(a.size()), units(a.size());
    need(line);
    DataTrans(line, m, s);
    for (int i = 0; i < channels && i < m; ++i)
        items[i] = Cp932ToUtf8(StripQuotes(s[i]));
    need(line);
    DataTrans(line, m, s);
    for (int i = 0; i < channels && i < m; ++i)
        units[i] = Cp932ToUtf8(StripQuotes(s[i]));

    Comment = Cp932ToUtf8(comment);
    StartTime = start;
    DT = dt;
    SampInterUnit = sUnit;
    // A burst line holds at least its commas and its line end.
    const int64_t lineBytes = std::max(nch, 1);
    CheckBlockAgainstFile(FL, static_cast<int64_t>(ns) * nch * 2,
                          (version == 2 ? 5 : 0) + static_cast<int64_t>(ns) * lineBytes + nch2,
                          StampOf(FL).size - r.Offset());
    Iteration = static_cast<int16_t>(iteration);
    BurstInterval = burstInterval;
    BurstInterUnit = bUnit;
    Nch = static_cast<int16_t>(nch);
    Nch2 = static_cast<int16_t>(nch2);
    NS = ns;
    for (int i = 0; i < channels; ++i) {
        A[i] = a[i];
        B[i] = b[i];
        ChItem[i] = std::move(items[i]);
        ChScale[i] = std::move(units[i]);
    }
    FixSingleBurstInterval();
    ReserveMemArea();
    return true;
}

bool SDFdata::FindTSDBlock(int iBlock, int64_t& offset) {
    if (iBlock < 0) throw RangeError("Negative burst number");
    const FileStamp stamp = StampOf(SDFfile);
    LineReader r(SDFfile);
    std::string line;
    int version = 0;
    if (r.ReadLine(line)) {
        if (line == kTsdVer1)
            version = 1;
        else if (line == kTsdVer2)
            version = 2;
    }
    if (version == 0) {
        Prompt().MessageDlg(kMsgNoData, MsgType::Error, Buttons::Ok);
        return false;
    }
    const int64_t linesPerBlock = static_cast<int64_t>(NS) + (Nch2 > 0 ? 1 : 0);
    TsdBlockIndex& ix = tsdIndex_;
    const bool valid = !ix.starts.empty() && ix.file == SDFfile && ix.inode == stamp.inode &&
                       ix.size == stamp.size && ix.mtimeNs == stamp.mtimeNs &&
                       ix.linesPerBlock == linesPerBlock && ix.version == version;
    if (!valid) {
        ix = TsdBlockIndex{SDFfile, stamp.inode, stamp.size, stamp.mtimeNs, linesPerBlock, version, {}};
        // The comment as the header reader takes it, then the fixed header lines.
        TDateTime t;
        bool ok = ReadCommentAndStart(r, version, t, nullptr);
        for (int i = 0; ok && i < (version == 1 ? 6 : 9); ++i)
            ok = r.SkipLine();
        if (!ok) {
            ix = TsdBlockIndex{};
            Prompt().MessageDlg(kMsgNoData, MsgType::Error, Buttons::Ok);
            return false;
        }
        ix.starts.push_back(r.Offset());
    }
    if (version == 1) { // one burst without a "No." line
        offset = ix.starts[0];
        return true;
    }
    if (static_cast<std::size_t>(iBlock) < ix.starts.size()) {
        r.Seek(ix.starts[static_cast<std::size_t>(iBlock)]);
    } else {
        r.Seek(ix.starts.back());
        while (ix.starts.size() <= static_cast<std::size_t>(iBlock)) {
            for (int64_t q = 0; q <= linesPerBlock; ++q) {
                if (!r.SkipLine()) {
                    Prompt().MessageDlg(kMsgNoData, MsgType::Error, Buttons::Ok);
                    return false;
                }
            }
            ix.starts.push_back(r.Offset());
        }
    }
    if (!r.ReadLine(line)) {
        Prompt().MessageDlg(kMsgNoData, MsgType::Error, Buttons::Ok);
        return false;
    }
    if (line != "No." + std::to_string(iBlock + 1)) {
        Prompt().MessageDlg(kMsgBlockError, MsgType::Error, Buttons::Ok);
        return false;
    }
    offset = r.Offset();
    return true;
}

bool SDFdata::LoadTSDData(int iBlock) {
    ReserveMemArea(); // no-op when the buffers already fit the header
    int64_t offset = 0;
    if (!FindTSDBlock(iBlock, offset)) return false;
    LineReader r(SDFfile);
    r.Seek(offset);
    BlockConverter conv(Prompt(), SDFfile);
    std::string line;
    for (int32_t q = 0; q < NS; ++q) {
        if (!r.ReadLine(line)) {
            Prompt().MessageDlg(kMsgShortData, MsgType::Error, Buttons::Ok);
            return false;
        }
        // A short line: the fields that are not there are missing samples.
        FieldCursor f(line);
        for (int c = 0; c < Nch; ++c)
            if (!conv.ToRaw(f.Next(), A[c], B[c], DataInt[c][q])) return false;
    }
    if (Nch2 > 0) {
        if (!r.ReadLine(line)) {
            Prompt().MessageDlg(kMsgShortData, MsgType::Error, Buttons::Ok);
            return false;
        }
        FieldCursor f(line);
        for (int k = 0; k < Nch2; ++k)
            if (!conv.ToRaw(f.Next(), A[Nch + k], B[Nch + k], DataInt2[k])) return false;
    }
    return true;
}

bool SDFdata::LoadTSDChData(int iBlock, int16_t ich, std::vector<double>& ChData) {
    if (ich < 0 || ich >= kMaxChannels) throw RangeError("Channel " + std::to_string(ich) + " out of range");
    if (ChData.size() < static_cast<std::size_t>(NS))
        throw RangeError("Channel buffer shorter than the burst");
    int64_t offset = 0;
    if (!FindTSDBlock(iBlock, offset)) return false;
    LineReader r(SDFfile);
    r.Seek(offset);
    std::string line;
    const float a = A[ich], b = B[ich];
    for (int32_t s = 0; s < NS; ++s) {
        if (!r.ReadLine(line)) {
            Prompt().MessageDlg(kMsgShortData, MsgType::Error, Buttons::Ok);
            return false;
        }
        FieldCursor f(line);
        std::string_view field;
        for (int c = 0; c <= ich; ++c)
            field = f.Next();
        field = TrimBlanks(field);
        long double x = 0;
        if (field.empty() || field == "=") {
            ChData[s] = MissingValue;
        } else if (!ParseValue(field, x)) {
            throw ConversionError("'" + std::string(field) + "' は数値ではありません（" + SDFfile + "）");
        } else if (std::nearbyint(static_cast<double>((x - b) / a)) == -32768.0) {
            ChData[s] = MissingValue; // the missing marker written as a number
        } else {
            ChData[s] = static_cast<double>(x);
        }
    }
    return true;
}

bool SDFdata::SaveTSDHeader(const std::string& FL) {
    try {
        if (Nch < 0 || Nch2 < 0 || Nch + Nch2 > kMaxChannels) throw RangeError();
        WriteTSDHeader(FL, HeaderFieldsOf(*this));
        headerWriteError_.clear();
        return true;
    } catch (const std::exception& e) {
        headerWriteError_ = e.what();
        return false;
    }
}

bool SDFdata::WriteTSDData(int iBlock) {
    AppendTSDBlock(
        SaveFileName, iBlock, {NS, Nch, Nch2, A, B}, [this](int32_t s, int c) { return DataInt[c][s]; },
        [this](int k) { return DataInt2[k]; });
    return true;
}

} // namespace core
