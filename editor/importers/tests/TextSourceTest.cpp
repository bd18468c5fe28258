#include "editor/importers/TextSource.h"
#include "core/Errors.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

using importers::TextSource;

namespace {

std::vector<std::string> AllLines(TextSource src) {
    std::vector<std::string> out;
    while (src.ReadLine())
        out.emplace_back(src.Line());
    return out;
}

TEST(TextSourceTest, LineEndsAndTrailingBlankLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf without final end", "a\nb", {"a", "b"}},
        {"blank lines at the end", "a\r\nb\r\n\r\n   \r\n", {"a", "b"}},
        {"blank line inside stays", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"end-of-file mark", "a\r\nb\r\n\x1a garbage", {"a", "b"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllLines(TextSource(c.bytes)), c.lines);
    }
}

// The rest of a text counted without reading it gives what reading it
// line by line would: the lines, the last of them, and the last value of a
// last line that may have been cut while written, as CutLastValue tells it
// (the line counted: that value is stored missing).
TEST(TextSourceTest, RestCountedAsReadingWouldFindIt) {
    struct Case {
        const char* name;
        std::string bytes;
        int read; // lines read before
        int64_t whole;
        std::string lastWhole, cutValue;
    } cases[] = {
        {"ended lines", "a\r\nb\r\nc\r\n", 0, 3, "c", ""},
        {"after a line read", "a\r\nb\r\nc\r\n", 1, 2, "c", ""},
        {"last line cut", "a\r\nb,1.5\r\nc,2.", 0, 3, "c,2.", "2."},
        {"last line whole without its line end", "a\r\nb,1.5\r\nc,2.5", 0, 3, "c,2.5", ""},
        {"last line short of a field", "a\r\nb,1,2\r\nc,2", 0, 3, "c,2", "2"},
        {"only a cut line left", "a,1.25\r\nb,12", 1, 1, "b,12", "12"},
        {"blank lines at the end", "a\r\nb\r\n\r\n  \r\n", 0, 2, "b", ""},
        {"blank line inside", "a\n\nb\n", 0, 3, "b", ""},
        {"end-of-file mark ends the last line", "a\r\nb\x1a", 0, 2, "b", ""},
        {"everything read", "a\r\nb", 2, 0, "", ""},
        {"empty", "", 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextSource src(c.bytes);
        for (int k = 0; k < c.read; ++k)
            ASSERT_TRUE(src.ReadLine());
        const TextSource::Rest rest = src.RestOfText();
        EXPECT_EQ(rest.whole, c.whole);
        EXPECT_EQ(rest.lastWhole, c.lastWhole);
        EXPECT_EQ(rest.cutValue, c.cutValue);
        // Read line by line, the same.
        int64_t whole = 0;
        std::string last, cut;
        while (src.ReadLine()) {
            cut = src.CutLastValue();
            ++whole, last = src.Line();
        }
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(last, c.lastWhole);
        EXPECT_EQ(cut, c.cutValue);
    }
}

// Records of several lines in fixed columns: a last line is judged against
// the same line of the record before, reaching as far as it does.
TEST(TextSourceTest, LastLineOfARecordJudgedByTheSameLineBefore) {
    // A time line, then two data lines, the second holding fewer values.
    const std::string record1 = "    1    0\r\n  900   10  900   11\r\n  900   12\r\n";
    const std::string record2 = "    1    1\r\n  900   20  900   21\r\n  900   22";
    for (const auto& [bytes, cut] : {std::pair<std::string, std::string>{record1 + record2, ""},
                                     {record1 + record2.substr(0, record2.size() - 1), "2"},
                                     {record1 + "    1    1\r\n  900   20  900   2", "2"}}) {
        SCOPED_TRACE(bytes);
        TextSource src(bytes);
        src.JudgeLastLineBy(core::LineFields::FixedColumns, 3);
        std::string said;
        while (src.ReadLine())
            said = src.CutLastValue();
        EXPECT_EQ(said, cut);
        EXPECT_EQ(src.RestOfText().cutValue, "");
    }
}

TEST(TextSourceTest, ColumnsCountBytesAndDecodeAfterCutting) {
    // "東京" in CP932 is 4 bytes: columns 1-4; "AB" follows in 5-6.
    TextSource src(std::string("\x93\x8c\x8b\x9e"
                               "AB   123\r\n",
                               14));
    ASSERT_TRUE(src.ReadLine());
    EXPECT_EQ(src.Text(1, 4), "東京");
    EXPECT_EQ(src.Text(5, 6), "AB");
    EXPECT_EQ(src.Int(7, 12), 123);
    EXPECT_EQ(src.Bytes(13, 20), "");   // beyond the line
    EXPECT_EQ(src.Bytes(11, 20), "23"); // partly beyond
}

TEST(TextSourceTest, NumberErrorsNameLineAndColumns) {
    TextSource src("x\r\n  1.5   -3 70000  abc\r\n");
    src.ReadLine();
    src.ReadLine();
    EXPECT_EQ(src.LineNo(), 2);
    EXPECT_NEAR(static_cast<double>(src.Float(1, 5)), 1.5, 1e-12);
    try {
        src.Int(1, 5);
        FAIL() << "no error";
    } catch (const core::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("2行目 1-5桁"), std::string::npos) << e.what();
    }
    EXPECT_THROW(src.Int(6, 10), core::RangeError); // -3 below 0
    EXPECT_EQ(src.Int(6, 10, -10, 10), -3);
    EXPECT_THROW(src.Int(11, 16), core::RangeError); // 70000 above 65535
    EXPECT_THROW(src.Float(17, 22), core::ConversionError);
    EXPECT_THROW(src.Int(30, 35), core::ConversionError); // empty field
}

TEST(TextSourceTest, MissingFileIsAFileError) {
    EXPECT_THROW(TextSource::FromFile("/nonexistent/dir/x.txt"), core::FileError);
    EXPECT_THROW(TextSource::LeavingOutLongLines("/nonexistent/dir/x.txt"), core::FileError);
}

// A line of megabytes: a reader that converts a text whole refuses it at
// once; one that keeps what comes before it reads the lines before it,
// counts it among the rest and refuses it where it stands, both naming
// the line and the file.
TEST(TextSourceTest, ALineOfMegabytesIsRefusedWhereItStands) {
    testfiles::TempDir dir("textsource-long");
    const std::string path = dir.Path("a.txt");
    testfiles::WriteAll(path,
                        "a,1\r\nb,2\r\nc," + std::string(2 * core::kLongestTextLine, '3') + "\r\nd,4\r\n");
    const std::string refusal = core::TooLongLineText(3) + "\n" + path;
    try {
        (void)TextSource::FromFile(path);
        ADD_FAILURE() << "read whole";
    } catch (const core::FormatError& e) {
        EXPECT_EQ(e.what(), refusal);
    }
    TextSource src = TextSource::LeavingOutLongLines(path);
    ASSERT_TRUE(src.ReadLine());
    EXPECT_EQ(src.RestOfText().whole, 3);
    ASSERT_TRUE(src.ReadLine());
    EXPECT_EQ(src.Line(), "b,2");
    try {
        (void)src.ReadLine();
        ADD_FAILURE() << "line 3 read";
    } catch (const core::FormatError& e) {
        EXPECT_EQ(e.what(), refusal);
    }
}

} // namespace
