// .xlsx workbooks: a zip package of XML parts. The workbook part lists the
// sheets in order with relationship ids; its relationships give the sheet
// parts; cells refer to shared strings and to cell formats whose number
// format tells a date from a plain number.
#include "core/workbook/Readers.h"

#include "core/Errors.h"
#include "core/LateLibrary.h"
#include "core/QuotedText.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <new>

namespace workbook {
namespace {

// libzip, loaded with the first .xlsx read.
struct ZipFunctions {
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_discard);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_fclose);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_fopen_index);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_fread);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_get_name);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_get_num_entries);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_name_locate);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_open);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_stat_index);
    CORE_LATE_FUNCTION(LIBZIP_SONAME, zip_stat_init);
};
// Function-local static, so libzip is looked up once, on the first call, and the same table serves
// every Package and PartDevice after that.
const ZipFunctions& Zip() {
    static const ZipFunctions functions;
    return functions;
}

// Parts larger than this are refused (a damaged or hostile package).
constexpr zip_uint64_t kMaxPartBytes = 1ull << 30;
// A part may unpack to this much whatever it holds; beyond it, to no more
// than kMaxInflation times its packed size. Spreadsheet XML packs some ten
// to thirty times; a package made to unpack a thousand times is a bomb.
constexpr zip_uint64_t kFreeUnpackedBytes = 8ull << 20;
// Example: a part packed to 1 MB may unpack to at most 8 MB plus the smaller of its granted
// allowance and 100 MB.
constexpr zip_uint64_t kMaxInflation = 100;
// Beyond the free bytes, a sheet part may take this much for each cell and
// each row it holds: the work of reading a sheet follows the cells it has.
constexpr zip_uint64_t kBytesPerCell = 16 << 10;
// The same per-row amount is granted for each element met in the workbook, relationship and styles
// parts and in CheckXmlPartsWhole.
constexpr zip_uint64_t kBytesPerRow = 1 << 10;
// And shared strings this much for each string (a cell's text is at most
// 32767 characters).
constexpr zip_uint64_t kBytesPerString = 256 << 10;

// The message names what was wrong inside the package and then the file path, on its own line.
std::string Damaged(const std::string& path, const std::string& what) {
    return "ブックが壊れているため読めません（" + what + "）。\n" + path;
}

// A part read as the XML reader asks for it, never as a whole: memory
// follows what is parsed, and the bytes unpacked are held to the allowance
// the parser grants for what it has found (Allow).
class PartDevice : public QIODevice {
  public:
    // Opens itself read-only at once, so QXmlStreamReader can read from it straight away; the
    // device owns f_ and closes it in the destructor.
    PartDevice(zip_file_t* f, zip_uint64_t size, zip_uint64_t packed) : f_(f), size_(size), packed_(packed) {
        open(QIODevice::ReadOnly);
    }
    ~PartDevice() override { Zip().zip_fclose(f_); }
    // A zip entry stream cannot seek, so Qt must treat the device as a stream.
    bool isSequential() const override { return true; }
    // Adds n bytes to what may be unpacked beyond the free bytes.
    void Allow(zip_uint64_t n) { allowance_ += n; }
    bool OverBudget() const { return overBudget_; }
    bool Damaged() const { return damaged_; }
    zip_uint64_t Unpacked() const { return read_; }

  protected:
    // Example: size 50 MB, packed 2 MB, 1000 cells allowed at 16 KB each: limit = min(50 MB, 8 MB
    // + min(16 MB, 200 MB)) = 24 MB. Reading past that sets overBudget_ and returns -1, which the
    // XML reader reports as an error and Check turns into the size message. A packed size of 0
    // allows only the free bytes.
    qint64 readData(char* data, qint64 maxSize) override {
        if (overBudget_ || damaged_) return -1;
        if (maxSize <= 0) return 0;
        const zip_uint64_t limit =
            std::min<zip_uint64_t>(size_, kFreeUnpackedBytes + std::min(allowance_, packed_ * kMaxInflation));
        // The end test comes before the limit test, so a part that ends exactly at the limit
        // finishes normally instead of counting as over budget.
        if (read_ >= size_) return 0;
        if (read_ >= limit) {
            overBudget_ = true;
            return -1;
        }
        const zip_uint64_t want = std::min<zip_uint64_t>(static_cast<zip_uint64_t>(maxSize), limit - read_);
        const zip_int64_t got = Zip().zip_fread(f_, data, want);
        // A zero-byte read before size_ is reached means the entry was cut short; after any
        // failure every later call returns -1.
        if (got < 0 || (got == 0 && read_ < size_)) {
            damaged_ = true;
            return -1;
        }
        read_ += static_cast<zip_uint64_t>(got);
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    zip_file_t* f_;
    zip_uint64_t size_, packed_;
    zip_uint64_t read_ = 0;
    zip_uint64_t allowance_ = 0;
    bool overBudget_ = false, damaged_ = false;
};

class Package {
  public:
    // Missing or unreadable files become FileError; any other failure to open, such as a file that
    // is no zip archive, becomes FormatError.
    explicit Package(const std::string& path) : path_(path) {
        int err = 0;
        zip_ = Zip().zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!zip_) {
            if (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_READ)
                throw core::FileError("ファイルを開けません。\n" + path);
            throw core::FormatError("Excel 2007 形式（.xlsx）のブックではありません。\n" + path);
        }
    }
    // zip_discard closes the archive without writing anything back.
    ~Package() { Zip().zip_discard(zip_); }
    // Not copyable: the object owns zip_ and its destructor frees it.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Lookups ignore case, as does Open.
    bool Has(const std::string& name) const {
        return Zip().zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // The part as a device for the XML reader.
    std::unique_ptr<PartDevice> Open(const std::string& name) const {
        // Refuses a missing part, a part whose size is unknown and one larger than 1 GiB before
        // opening it. A part whose packed size is unknown gets packed = 0, so it can unpack only
        // the free bytes.
        zip_int64_t index = Zip().zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) throw core::FormatError(Damaged(path_, name + " がありません"));
        zip_stat_t st;
        Zip().zip_stat_init(&st);
        if (Zip().zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartBytes)
            throw core::FormatError(Damaged(path_, name + " を読めません"));
        const zip_uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        zip_file_t* f = Zip().zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!f) throw core::FormatError(Damaged(path_, name + " を読めません"));
        return std::make_unique<PartDevice>(f, st.size, packed);
    }

    // Raises the reader's error of `part` in Japanese, naming the file.
    void Check(const QXmlStreamReader& xml, const PartDevice& dev, const std::string& part) const {
        // Over-budget is tested first, because the parser's error in that case comes only from the
        // device refusing further bytes.
        if (dev.OverBudget())
            throw core::FormatError(Damaged(path_, part + " の展開後の大きさ（" +
                                                       std::to_string(dev.Unpacked() >> 20) +
                                                       " MB 以上）が中身に見合いません"));
        if (dev.Damaged() || xml.hasError())
            throw core::FormatError(Damaged(path_, part + " の XML を読めません"));
    }

    // Raises FormatError unless every XML part of the package (".xml",
    // ".rels") unpacks whole and is well-formed to its end: a part cut short
    // by a failed write shows here.
    void CheckXmlPartsWhole() const {
        // Walks every entry in the archive; each element met grants one row's allowance, and a
        // part with no element at all is refused as empty.
        const zip_int64_t n = Zip().zip_get_num_entries(zip_, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* raw = Zip().zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
            if (!raw) throw core::FormatError(Damaged(path_, "部品名を読めません"));
            const std::string name = raw;
            // The suffix test is case-sensitive, unlike name lookups.
            auto endsWith = [&](const char* ext) {
                const std::size_t l = std::char_traits<char>::length(ext);
                return name.size() >= l && name.compare(name.size() - l, l, ext) == 0;
            };
            if (!endsWith(".xml") && !endsWith(".rels")) continue;
            auto dev = Open(name);
            QXmlStreamReader xml(dev.get());
            bool element = false;
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement) {
                    element = true;
                    dev->Allow(kBytesPerRow);
                }
            Check(xml, *dev, name);
            if (!element) throw core::FormatError(Damaged(path_, name + " が空です"));
        }
    }

  private:
    std::string path_;
    zip_t* zip_ = nullptr;
};

// Converts Qt's UTF-16 text to a UTF-8 std::string.
std::string Str(QStringView v) {
    return v.toString().toStdString();
}

// Folder of a part ("xl/workbook.xml" -> "xl/").
std::string FolderOf(const std::string& part) {
    // Keeps the trailing slash; a name with no slash, such as "[Content_Types].xml", gives "".
    auto slash = part.find_last_of('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target relative to the source part's folder, or absolute.
std::string ResolveTarget(const std::string& folder, const std::string& target) {
    // Example: folder "xl/" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; folder
    // "xl/worksheets/" with "../styles.xml" gives "xl/styles.xml". A leading '/' starts from the
    // package root, and ".." at the root is dropped, so no result climbs above the root.
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty part name gives "_rels/.rels",
// the package's own relationships.
std::string RelsPartOf(const std::string& part) {
    return FolderOf(part) + "_rels/" + part.substr(FolderOf(part).size()) + ".rels";
}

struct Relationship {
    std::string type; // last segment of the type URI ("worksheet", "chartsheet", ...)
    std::string target;
};

// A part without a relationships part gives an empty map, not an error; when an Id occurs twice,
// the later entry wins.
std::map<std::string, Relationship> ReadRelationships(const Package& pkg, const std::string& sourcePart) {
    std::map<std::string, Relationship> rels;
    std::string relsPart = RelsPartOf(sourcePart);
    if (!pkg.Has(relsPart)) return rels;
    auto dev = pkg.Open(relsPart);
    QXmlStreamReader xml(dev.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
        dev->Allow(kBytesPerRow);
        auto a = xml.attributes();
        std::string type = Str(a.value("Type"));
        auto slash = type.find_last_of('/');
        if (slash != std::string::npos) type = type.substr(slash + 1);
        rels[Str(a.value("Id"))] = {type, Str(a.value("Target"))};
    }
    pkg.Check(xml, *dev, relsPart);
    return rels;
}

// Text of a string item (<si> or <is>): its <t> runs, without the phonetic
// readings (<rPh>) that Japanese workbooks add.
std::string ReadStringItem(QXmlStreamReader& xml) {
    // Expects xml on the start of <si> or <is> and stops at the matching end tag. Rich-text runs
    // are descended into, so every <t> inside them is joined in order.
    QString text;
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t")
                text += xml.readElementText();
            else if (xml.name() == u"rPh" || xml.name() == u"phoneticPr")
                xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement && xml.name() == end) {
            break;
        }
    }
    return text.toStdString();
}

// from_chars ignores the locale and must consume the whole trimmed text: " 1.5 " parses, "1,5" and
// "12abc" fail, and non-Latin-1 characters become '?' and fail.
bool ParseDouble(QStringView v, double& out) {
    QByteArray b = v.trimmed().toLatin1();
    if (b.isEmpty()) return false;
    auto [p, ec] = std::from_chars(b.constData(), b.constData() + b.size(), out);
    return ec == std::errc() && p == b.constData() + b.size();
}

// ISO 8601 date-time of a "d" cell ("2024-01-15T12:30:00").
bool ParseIsoDate(const std::string& s, double& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    // With fewer than three date fields, the value is tried as a time of day only, "hh:mm" or
    // "hh:mm:ss".
    int n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
    if (n < 3) {
        n = std::sscanf(s.c_str(), "%d:%d:%lf", &h, &mi, &sec);
        if (n < 2) return false;
        out = (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
        return true;
    }
    // Only month and day ranges are checked, so "2023-02-31" is accepted and counted as days past
    // February.
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    // Days since 1899-12-30 by the civil-from-days algorithm.
    auto daysFromCivil = [](int yy, int mm, int dd) {
        yy -= mm <= 2;
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    // Example: "2024-01-15T12:30:00" gives 45306 days plus 45000/86400 ≈ 0.5208, about 45306.5208;
    // "1900-01-01" gives 2.
    out = daysFromCivil(y, mo, d) - daysFromCivil(1899, 12, 30) + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
    return true;
}

class XlsxReader : public WorkbookReader {
  public:
    // Order matters: the package relationships name the workbook part, which defaults to
    // "xl/workbook.xml". Shared strings and styles are read before any sheet because cells index
    // into them. names_ and parts_ are then filled together, so they stay index-aligned.
    explicit XlsxReader(const std::string& path) : path_(path), pkg_(path) {
        std::string workbookPart = "xl/workbook.xml";
        for (auto& [id, rel] : ReadRelationships(pkg_, "")) {
            (void)id;
            // When several officeDocument relationships exist, the last one in Id order wins.
            if (rel.type == "officeDocument") workbookPart = ResolveTarget("", rel.target);
        }
        if (!pkg_.Has(workbookPart))
            throw core::FormatError("Excel 2007 形式（.xlsx）のブックではありません。\n" + path);
        ReadWorkbookPart(workbookPart);
        auto rels = ReadRelationships(pkg_, workbookPart);
        for (auto& [id, rel] : rels) {
            (void)id;
            std::string target = ResolveTarget(FolderOf(workbookPart), rel.target);
            if (rel.type == "sharedStrings")
                ReadSharedStrings(target);
            else if (rel.type == "styles")
                ReadStyles(target);
        }
        for (auto& s : sheetRefs_) {
            auto it = rels.find(s.rid);
            // A sheet whose relationship id is missing is skipped too, so indexes count worksheets
            // only, in workbook order.
            if (it == rels.end() || it->second.type != "worksheet") continue; // chart and dialog sheets
            names_.push_back(s.name);
            parts_.push_back(ResolveTarget(FolderOf(workbookPart), it->second.target));
        }
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    // FoundCellBytes tallies the memory the cells take and throws past its cap; UsedRange then
    // turns the cells into a SheetData. Running out of memory becomes core::Error carrying the
    // path.
    SheetData ReadSheet(int index) override {
        try {
            std::vector<FoundCell> found;
            FoundCellBytes bytes(path_);
            ScanSheet(index, [&](int row, int col, CellValue&& v) {
                bytes.Add(v);
                found.push_back({row, col, std::move(v)});
            });
            return UsedRange(std::move(found));
        } catch (const std::bad_alloc&) {
            throw core::Error("メモリが足りないため、シートを読めません。\n" + path_);
        }
    }

    // Every cell with a value of worksheet `index`, in the order of the
    // part, without keeping them.
    void ScanSheet(int index, const std::function<void(int row, int col, CellValue&&)>& cell) {
        if (index < 0 || index >= static_cast<int>(parts_.size()))
            throw core::RangeError(std::to_string(index + 1) + "番目のシートがありません。\n" + path_);
        const std::string& part = parts_[static_cast<std::size_t>(index)];
        auto dev = pkg_.Open(part);
        QXmlStreamReader xml(dev.get());
        int row = 0, col = 0;
        bool inData = false;
        while (!xml.atEnd()) {
            auto token = xml.readNext();
            // inData is cleared on </sheetData>, so <row> and <c> elsewhere in the part are
            // ignored.
            if (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData") inData = false;
            if (token != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"sheetData") {
                inData = true;
            } else if (inData && xml.name() == u"row") {
                dev->Allow(kBytesPerRow);
                auto r = xml.attributes().value("r");
                // A row without r follows the previous one, and col resets to 0 so that a <c>
                // without r is column 1; an r that is not a number gives 0, which the range check
                // below refuses.
                row = r.isEmpty() ? row + 1 : r.toInt();
                col = 0;
            } else if (inData && xml.name() == u"c") {
                dev->Allow(kBytesPerCell);
                auto a = xml.attributes();
                auto ref = a.value("r");
                if (ref.isEmpty()) {
                    ++col;
                } else {
                    std::string r = Str(ref);
                    // "B7" gives column 2 and row 7; a reference without digits keeps the current
                    // row.
                    col = ColumnFromLetters(r);
                    std::size_t digits = r.find_first_of("0123456789");
                    if (digits != std::string::npos) row = std::atoi(r.c_str() + digits);
                }
                // The format's own limits: 1048576 rows by 16384 columns.
                if (row < 1 || row > 1048576 || col < 1 || col > 16384)
                    throw core::FormatError(Damaged(path_, part + " のセル番地が範囲外です"));
                // A missing or non-numeric s gives style 0.
                CellValue v = ReadCell(xml, Str(a.value("t")), a.value("s").toInt(), part);
                if (!v.IsEmpty()) cell(row, col, std::move(v));
            }
        }
        pkg_.Check(xml, *dev, part);
    }

    // Exposes the package so CheckWrittenXlsx can check every part of a file just written.
    const Package& Parts() const { return pkg_; }

  private:
    struct SheetRef {
        std::string name;
        std::string rid;
    };

    // Every element grants one row's allowance. date1904 accepts "1" or "true"; other values, or
    // none, mean the 1900 system.
    void ReadWorkbookPart(const std::string& part) {
        auto dev = pkg_.Open(part);
        QXmlStreamReader xml(dev.get());
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            dev->Allow(kBytesPerRow);
            if (xml.name() == u"workbookPr") {
                auto v = xml.attributes().value("date1904");
                date1904_ = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                SheetRef s;
                for (const auto& attr : xml.attributes()) {
                    if (attr.name() == u"name")
                        s.name = Str(attr.value());
                    else if (attr.name() == u"id" && !attr.namespaceUri().isEmpty())
                        s.rid = Str(attr.value());
                }
                sheetRefs_.push_back(std::move(s));
            }
        }
        pkg_.Check(xml, *dev, part);
    }

    // A string's index is the order of its <si>; without the part, strings_ stays empty and any
    // "s" cell is refused as damaged.
    void ReadSharedStrings(const std::string& part) {
        if (!pkg_.Has(part)) return;
        auto dev = pkg_.Open(part);
        QXmlStreamReader xml(dev.get());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
                dev->Allow(kBytesPerString);
                strings_.push_back(ReadStringItem(xml));
            }
        }
        pkg_.Check(xml, *dev, part);
    }

    // xfIsDate_ gets one flag per <xf> in cellXfs, so its index is a cell's s attribute. Codes are
    // looked up as each xf is met, so only numFmt elements earlier in the part count.
    void ReadStyles(const std::string& part) {
        if (!pkg_.Has(part)) return;
        auto dev = pkg_.Open(part);
        QXmlStreamReader xml(dev.get());
        std::map<int, std::string> codes;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            auto token = xml.readNext();
            // xf elements also appear under cellStyleXfs; inCellXfs keeps those out of the list.
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") inCellXfs = false;
            if (token != QXmlStreamReader::StartElement) continue;
            dev->Allow(kBytesPerRow);
            auto a = xml.attributes();
            if (xml.name() == u"numFmt") {
                codes[a.value("numFmtId").toInt()] = Str(a.value("formatCode"));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                int id = a.value("numFmtId").toInt();
                auto code = codes.find(id);
                xfIsDate_.push_back(IsDateFormat(id, code == codes.end() ? std::string() : code->second));
            }
        }
        pkg_.Check(xml, *dev, part);
    }

    // Reads the children of a <c> element up to its end.
    CellValue ReadCell(QXmlStreamReader& xml, const std::string& type, int style, const std::string& part) {
        // Consumes everything up to </c>, so ScanSheet's loop resumes after the cell.
        QString value;
        bool hasValue = false;
        std::string inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"c") break;
            if (token != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == u"is") {
                inlineText = ReadStringItem(xml);
                hasInline = true;
            } else {
                // A formula's cached value is in <v>, so skipping <f> still yields its result.
                xml.skipCurrentElement(); // formulas and extensions: the cached value is what counts
            }
        }
        // An inlineStr cell without <is> is empty, whatever <v> holds.
        if (type == "inlineStr") return hasInline ? CellValue::Text(inlineText) : CellValue();
        if (!hasValue) return CellValue();
        if (type == "s") {
            bool ok = false;
            int i = value.toInt(&ok);
            // Out-of-range and non-numeric indexes are refused as damage rather than read.
            if (!ok || i < 0 || i >= static_cast<int>(strings_.size()))
                throw core::FormatError(
                    Damaged(path_, part + " の共有文字列 " + value.toStdString() + " がありません"));
            return CellValue::Text(strings_[static_cast<std::size_t>(i)]);
        }
        if (type == "str") return CellValue::Text(value.toStdString());
        // Any text but "0" counts as true.
        if (type == "b") return CellValue::Bool(value.trimmed() != u"0");
        if (type == "e") return CellValue::Error(value.toStdString());
        if (type == "d") {
            double d = 0;
            // A "d" value that does not parse is kept as text, not refused.
            if (!ParseIsoDate(value.toStdString(), d)) return CellValue::Text(value.toStdString());
            return CellValue::Date(d);
        }
        // Cells of type "n", or without t, must hold a number; anything else is damage.
        double number = 0;
        if (!ParseDouble(value, number))
            throw core::FormatError(
                Damaged(path_, part + " の数値 '" + core::PrintableUtf8(value.toStdString()) + "'"));
        // Example: a style whose numFmtId is 14 with no custom code gives a Date; a style outside
        // the list, or with no styles part, gives a Float.
        if (style >= 0 && style < static_cast<int>(xfIsDate_.size()) &&
            xfIsDate_[static_cast<std::size_t>(style)])
            return CellValue::Date(SerialToDateTime(number, date1904_));
        return CellValue::Float(number);
    }

    std::string path_;
    Package pkg_;
    // Set by ReadWorkbookPart; used only when converting date-styled numbers.
    bool date1904_ = false;
    std::vector<SheetRef> sheetRefs_;
    std::vector<std::string> names_;
    std::vector<std::string> parts_;
    std::vector<std::string> strings_;
    // Indexed by cell style; filled by ReadStyles.
    std::vector<bool> xfIsDate_;
};

} // namespace

// Running out of memory while the constructor reads the workbook, shared strings and styles
// becomes core::Error carrying the path.
std::unique_ptr<WorkbookReader> OpenXlsx(const std::string& path) {
    try {
        return std::make_unique<XlsxReader>(path);
    } catch (const std::bad_alloc&) {
        throw core::Error("メモリが足りないため、ブックを読めません。\n" + path);
    }
}

// Reopens a file just written and compares it with the writer's record: every XML part whole,
// sheet count and names, and per sheet the number of cells and the row and column of the last cell
// in part order, which is not necessarily the largest.
void CheckWrittenXlsx(const std::string& path, const std::vector<WrittenSheet>& written) {
    try {
        XlsxReader reader(path);
        reader.Parts().CheckXmlPartsWhole();
        const auto& names = reader.SheetNames();
        if (names.size() != written.size())
            throw core::FormatError(Damaged(path, "シートの数が書いた数と違います"));
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (names[i] != written[i].name)
                throw core::FormatError(Damaged(path, "シート名が書いた名前と違います: " + names[i]));
            long long cells = 0;
            int lastRow = 0, lastCol = 0;
            reader.ScanSheet(static_cast<int>(i), [&](int row, int col, CellValue&&) {
                ++cells;
                lastRow = row;
                lastCol = col;
            });
            if (cells != written[i].cells || lastRow != written[i].lastRow || lastCol != written[i].lastCol)
                throw core::FormatError(Damaged(path, names[i] + " のセルが書いたセルと違います（" +
                                                          std::to_string(cells) + "/" +
                                                          std::to_string(written[i].cells) + "）"));
        }
    } catch (const std::bad_alloc&) {
        throw core::Error("メモリが足りないため、ブックを読めません。\n" + path);
    }
}

void FoundCellBytes::Add(const CellValue& v) {
    // A text longer than the string's own room lives on the heap.
    bytes_ += sizeof(FoundCell) + (v.text.size() >= sizeof(std::string) ? v.text.size() + 1 : 0);
    if (bytes_ > kMaxFoundCellBytes)
        throw core::FormatError("シートが大きすぎて読めません（セルの値が" +
                                std::to_string(kMaxFoundCellBytes >> 20) + " MB を超えます）。\n" + path_);
}

SheetData UsedRange(std::vector<FoundCell>&& found) {
    SheetData sheet;
    // No cells gives the default one-cell range at A1.
    if (found.empty()) return sheet;
    int r1 = INT32_MAX, c1 = INT32_MAX, r2 = 0, c2 = 0;
    for (const auto& f : found) {
        r1 = std::min(r1, f.r);
        c1 = std::min(c1, f.c);
        r2 = std::max(r2, f.r);
        c2 = std::max(c2, f.c);
    }
    // Computed in long long because the largest range, 1048576 × 16384 = 2^34 cells, does not fit
    // an int.
    long long cells = static_cast<long long>(r2 - r1 + 1) * (c2 - c1 + 1);
    if (cells > kMaxSheetCells)
        throw core::FormatError("シートが大きすぎて読めません（" + std::to_string(cells) + "セル）。");
    sheet.firstRow = r1;
    sheet.firstCol = c1;
    sheet.rowCount = r2 - r1 + 1;
    sheet.colCount = c2 - c1 + 1;
    // In sheet order (as written, mostly: sorting then needs no buffer); a
    // cell given twice keeps its later value.
    const auto before = [](const FoundCell& a, const FoundCell& b) {
        return a.r != b.r ? a.r < b.r : a.c < b.c;
    };
    // stable_sort keeps duplicate cells in file order, so the compaction below keeps the later
    // value.
    if (!std::is_sorted(found.begin(), found.end(), before))
        std::stable_sort(found.begin(), found.end(), before);
    // Shifts cells to 0-based positions within the range and compacts duplicates in place.
    // Example: (5,2), (5,2), (6,3) with r1 = 5, c1 = 2 gives (0,0) holding the second value, then
    // (1,1).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        FoundCell& f = found[i];
        f.r -= r1;
        f.c -= c1;
        if (kept > 0 && found[kept - 1].r == f.r && found[kept - 1].c == f.c)
            found[kept - 1].value = std::move(f.value);
        else if (kept++ != i)
            found[kept - 1] = std::move(f);
    }
    found.resize(kept);
    sheet.present = std::move(found);
    return sheet;
}

double SerialToDateTime(double serial, bool date1904) {
    // In the 1904 system serial 0 is 1 January 1904, 1462 days after 30 December 1899.
    if (date1904) return serial + 1462;
    // The 1900 system counts a 29 February 1900 that never was: serials
    // before 1 March 1900 are one day behind.
    if (serial >= 1 && serial < 61) return serial + 1;
    return serial;
}

bool IsDateFormat(int id, const std::string& code) {
    // Without a custom code, only the built-in date and time ids count.
    if (code.empty())
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
               (id >= 50 && id <= 58);
    // First section only; quoted text, escaped characters and bracketed
    // parts ([Red], [$-411]) are no fields, but [h], [mm], [ss] are.
    bool inQuote = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (inQuote) {
            if (ch == '"') inQuote = false;
            continue;
        }
        if (ch == '"')
            inQuote = true;
        else if (ch == '\\' || ch == '_' || ch == '*')
            ++i;
        else if (ch == ';')
            break;
        else if (ch == '[') {
            auto end = code.find(']', i);
            if (end == std::string::npos) break;
            std::string inner = code.substr(i + 1, end - i - 1);
            // Elapsed-time parts such as [h] or [mm] count; [Red] or [$-411] do not.
            if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string::npos) return true;
            i = end;
        } else {
            char l = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Any y, m, d, h or s outside quotes and brackets counts: "yyyy/m/d" and "hh:mm" are
            // dates, while "0.00" and "General" are not.
            if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

} // namespace workbook
