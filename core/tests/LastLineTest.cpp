// The end of a text: its lines split at every line end, what trails its
// last line, and a last line without a line end judged by the form of the
// line of its kind above it (the form rule alone, as TSD files take it,
// and whether a value that nothing follows can be vouched for).
#include "core/LastLine.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/SourceReport.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* name;
    const char* above;
    const char* last;
    core::LineFields fields;
    bool cut;
};

constexpr auto kDelimited = core::LineFields::Delimited;
constexpr auto kFixed = core::LineFields::FixedColumns;

const LineCase kLineCases[] = {
    {"CSV, every field, its decimals", "2022/07/01 00:00:01,10.5,11.25", "2022/07/01 00:00:02,9.5,12.75",
     kDelimited, false},
    {"CSV, an integer last value (its digits cannot tell)", "t,10,11", "t,10,4", kDelimited, false},
    {"CSV, a last value with more decimals", "t,1012", "t,1011.5", kDelimited, false},
    {"CSV, cut after the point", "t,10.5,32.55", "t,10.5,32.5", kDelimited, true},
    {"CSV, cut at the point", "t,10.5,32.5", "t,10.5,32.", kDelimited, true},
    {"CSV, cut before the point", "t,10.5,32.5", "t,10.5,32", kDelimited, true},
    {"CSV, cut at a separator", "t,10.5,32.5", "t,10.5,", kDelimited, true},
    {"CSV, short of fields", "t,10,11,12", "t,10,11", kDelimited, true},
    {"CSV, cut inside its time", "2022/07/01 00:00:01,10,11", "2022/07/01 00:0", kDelimited, true},
    {"CSV, an exponent cut", "t,1.5E+03", "t,1.5E+0", kDelimited, true},
    {"CSV, a whole exponent", "t,1.5E+03", "t,2.25E+03", kDelimited, false},
    {"CSV, a name as its last field", "LTF001,2020/05/01,N", "LTF001,2020/05/01,NE", kDelimited, false},
    {"blanks, every field", "0.04 -0.020 81 16.0", "0.08 0.100 82 17.5", kDelimited, false},
    {"blanks, cut after the point", "0.04 -0.020 81 16.0", "0.08 0.100 82 17.", kDelimited, true},
    {"blanks, short of fields", "0.04 -0.020 81 16.0", "0.08 0.100 82", kDelimited, true},
    {"tabs, every field", "1\t10.25", "3\t30.25", kDelimited, false},
    {"trailing blanks are no field", "1,2.5", "3,4.5   ", kDelimited, false},
    {"no line above: nothing to judge by", "", "1,2.5", kDelimited, true},
    {"fixed columns, as far as the line above", "   90  100   90  101", "   90  108   90  109", kFixed,
     false},
    {"fixed columns, a value cut", "   90  100   90  101", "   90  108   90  1", kFixed, true},
    {"fixed columns, at a boundary", "   90  100   90  101", "   90  108", kFixed, true},
};

TEST(LastLine, CutOrWholeByTheLineAbove) {
    for (const auto& c : kLineCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::LastLineCut(c.last, c.above, c.fields), c.cut);
    }
}

struct TextCase {
    const char* name;
    std::string text;
    bool unended;
    const char* last;
    const char* above;
};

TEST(LastLine, EndOfATextWithEveryLineEnd) {
    const TextCase cases[] = {
        {"LF", "a,1.5\nb,2.5\n", false, "b,2.5", "a,1.5"},
        {"CR LF", "a,1.5\r\nb,2.5\r\n", false, "b,2.5", "a,1.5"},
        {"CR alone", "a,1.5\rb,2.5\r", false, "b,2.5", "a,1.5"},
        {"a last CR without its LF", "a,1.5\r\nb,2.5\r", false, "b,2.5", "a,1.5"},
        {"no line end", "a,1.5\r\nb,2.5", true, "b,2.5", "a,1.5"},
        {"blank lines after the last", "a,1.5\nb,2.5\n\n  \n", false, "b,2.5", "a,1.5"},
        {"an end-of-file mark", "a,1.5\nb,2.5\x1a", false, "b,2.5", "a,1.5"},
        {"a blank line above is passed over", "a,1.5\r\n\r\nb,2.5", true, "b,2.5", "a,1.5"},
        {"one line", "b,2.5", true, "b,2.5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const core::TextEnd e = core::EndOfText(c.text);
        EXPECT_EQ(e.unended, c.unended);
        EXPECT_EQ(e.last, c.last);
        EXPECT_EQ(e.above, c.above);
    }
    // A record of three lines: the same line of the record before.
    const core::TextEnd e = core::EndOfText("T1\n10\n20.5\nT2\n11\n21.5", 3);
    EXPECT_EQ(e.above, "20.5");
}

// A last line that nothing follows is whole only where its form closes its
// last value: a value cut inside its integer digits, a name or a time
// could go on, and is doubtful.
struct DoubtCase {
    const char* name;
    const char* above;
    const char* last;
    core::LineFields fields;
    bool blankAfter;
    bool doubtful;
};

const DoubtCase kDoubtCases[] = {
    {"decimals as above", "t,10.5,11.25", "t,9.5,12.75", kDelimited, false, false},
    {"an integer could go on", "t,10,110", "t,10,11", kDelimited, false, true},
    {"a whole integer too", "t,10,110", "t,10,110", kDelimited, false, true},
    {"an integer followed by a blank", "t,10,110", "t,10,110", kDelimited, true, false},
    {"more decimals than above: no fixed form", "t,1.5", "t,1.25", kDelimited, false, true},
    {"fewer decimals", "t,32.85", "t,32.8", kDelimited, false, true},
    {"cut at the point", "t,32.5", "t,32.", kDelimited, false, true},
    {"an exponent of the same digits", "t,5.670166E-01", "t,4.25E-02", kDelimited, false, false},
    {"an exponent cut", "t,5.670166E-01", "t,5.670166E-0", kDelimited, false, true},
    {"an exponent cut off whole", "t,5.670166E-01", "t,5.670166", kDelimited, false, true},
    {"a name could go on", "LTF001,2020/05/01,NE", "LTF001,2020/05/01,N", kDelimited, false, true},
    {"short of fields", "t,10.5,11.5", "t,10.5", kDelimited, false, true},
    {"short of fields, a blank after", "t,10.5,11.5", "t,10.5 ", kDelimited, true, true},
    {"ending in its separator", "t,10.5,11.5", "t,10.5,", kDelimited, false, true},
    {"an empty last field as above", "t,10.5,", "t,11.5,", kDelimited, false, false},
    {"blanks between values", "0.04 -0.020 81 16.0", "0.08 0.100 82 17.5", kDelimited, false, false},
    {"no line above", "", "t,10.5", kDelimited, false, true},
    {"fixed columns as long as above", "   90  100", "   90  108", kFixed, false, false},
    {"fixed columns shorter", "   90  100", "   90   1", kFixed, false, true},
};

TEST(LastLine, DoubtfulUnlessItsFormClosesTheValue) {
    for (const auto& c : kDoubtCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::LastLineDoubtful(c.last, c.above, c.fields, c.blankAfter), c.doubtful);
    }
}

TEST(LastLine, EveryLineEndSplitsTheSame) {
    // CR LF, LF, CR alone: the same lines, numbered alike.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const std::string text = std::string("a,1.5") + end + end + "b,2.5" + end + "c,3.5" + end;
        std::size_t pos = 0;
        std::vector<std::string> lines;
        while (pos < text.size())
            lines.emplace_back(core::NextLine(text, pos));
        EXPECT_EQ(lines, (std::vector<std::string>{"a,1.5", "", "b,2.5", "c,3.5"})) << end;
        core::LineCounter count;
        count.Add(text);
        EXPECT_EQ(count.Lines(), 4);
    }
    // Counted across blocks: a CR LF split between two is one line end.
    core::LineCounter split;
    split.Add("a\r");
    split.Add("\nb\r");
    split.Add("\n\n \n\x1a"
              "c\n");
    EXPECT_EQ(split.Lines(), 2);
}

TEST(LastLine, ReadLineByLineAsTheWholeTextIs) {
    // A reader taking lines from a stream gives the lines a look at the
    // whole text finds, and judges its end the same.
    const std::string texts[] = {"a,1.5\r\nb,2.5\r\n", "a,1.5\r\nb,2.5",     "a,1.5\r\nb,2.",
                                 "a,1.5\rb,2.5\r",     "a,1.5\nb,",          "x\n1,2.5\n3,4.5",
                                 "a,1.5\nb,25",        "a,1.5\nb,2.5\n\n  ", "a,1.5\nb,2.5\x1a\r\nc,3",
                                 "a,1.5\nb,2.5  ",     "a,1.5\n\n\nb,2.5",   "a,1.5\rb,2"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        core::TextLineReader reader(in);
        std::string line;
        std::vector<std::string> lines;
        bool doubtful = false;
        while (reader.Next(line)) {
            lines.push_back(line);
            doubtful = reader.LastDoubtful();
        }
        EXPECT_EQ(doubtful, core::TextEndsCut(text));
        const core::TextEnd e = core::EndOfText(text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), e.last);
        core::LineCounter count;
        count.Add(text);
        EXPECT_EQ(static_cast<int64_t>(lines.size()), count.Lines());
    }
}

TEST(LastLine, AWholeNumberClosedByItsFieldsRangeOrNames) {
    // A direction in 0..360: no longer whole number than 110 or 37 fits, 36
    // and 11 may go on; a number padded with zeros above goes on whatever
    // its value; decimals are the form's to close, not the range's.
    const struct {
        const char* value;
        const char* above;
        bool closed;
    } cases[] = {{"110", "90", true},   {"37", "90", true},  {"36", "90", false},   {"11", "90", false},
                 {"1", "90", false},    {"0", "90", true},   {"110", "090", false}, {"110", "9.5", false},
                 {"11.5", "90", false}, {"-40", "90", true}, {"", "90", false},     {"abc", "90", false}};
    for (const auto& c : cases)
        EXPECT_EQ(core::ClosedByRange(c.value, c.above, 0, 360), c.closed) << c.value << " / " << c.above;
    // A class of one digit.
    EXPECT_TRUE(core::ClosedByRange("2", "3", 0, 9));
    EXPECT_TRUE(core::ClosedByRange("-5", "3", -9, 9));
    EXPECT_FALSE(core::ClosedByRange("-5", "3", -90, 9));
    // Names: "N" may be the start of "NE", "NE" of "NEE" not in the list.
    const std::vector<std::string_view> names = {"N", "NNE", "NE", "E", "C"};
    EXPECT_FALSE(core::ClosedByNames("N", names));
    EXPECT_TRUE(core::ClosedByNames("NE", names));
    EXPECT_TRUE(core::ClosedByNames("C", names));
    EXPECT_FALSE(core::ClosedByNames("", names));
}

TEST(LastLine, ALastValueIsQuotedNeverTheWholeLine) {
    // The value a cut line ends in; cut right after a separator, the value
    // before it with it; a line of one value is that value.
    const struct {
        const char* line;
        const char* value;
    } cases[] = {{"2022/07/01 00:02:01,31,32,3", "3"},
                 {"2022/07/01 00:02:01,31,32,33,34,35,", "35,"},
                 {"a\t1.5,", "1.5,"},
                 {"  12  34", "34"},
                 {"7.5", "7.5"},
                 {",", ","},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(core::CutLineValue(c.line), c.value) << c.line;
    // Where only commas end values, a field with blanks (a time) is quoted
    // whole.
    const struct {
        const char* line;
        const char* value;
    } commaCases[] = {{"2020/1/1 3:", "2020/1/1 3:"},
                      {"2020/1/1 3:00,", "2020/1/1 3:00,"},
                      {"2020/1/1 3:00, 1013.", "1013."},
                      {"2020/1/1 3:00,5.6,", "5.6,"}};
    for (const auto& c : commaCases)
        EXPECT_EQ(core::CutLineValue(c.line, ","), c.value) << c.line;
    // A huge last field is quoted short.
    const std::string huge = "1," + std::string(1 << 20, '9');
    EXPECT_LT(core::PrintableCp932(core::CutLineValue(huge)).size(), 200u);
}

// A text read whole is looked over first: a line with content past the
// longest a reader takes is not held, a mark of one byte in its place
// (refused where it is reached, or at once by a reader that takes the text
// whole or not at all, naming the line and the file); blanks past the
// longest of a line and anything after an end-of-file mark are not held
// either. What is held follows what the text keeps, not its long lines.
TEST(LastLine, ALineOfMegabytesIsLeftOutUnheld) {
    testfiles::TempDir dir("lastline-huge");
    const std::size_t longest = core::kLongestTextLine;
    const std::string mark(1, core::kLeftOutLine);
    const struct {
        std::string text;
        std::string held;
        std::vector<std::size_t> leftOut;
        int64_t refusedLine; // by ReadTextFile; 0: read whole
    } cases[] = {
        {"a,1\r\nb," + std::string(longest - 2, '9') + "\r\nc,3\r\n",
         "a,1\r\nb," + std::string(longest - 2, '9') + "\r\nc,3\r\n",
         {},
         0},
        {"a,1\r\nb," + std::string(longest - 1, '9') + "\r\nc,3\r\n",
         "a,1\r\n" + mark + "\r\nc,3\r\n",
         {5},
         2},
        {"a,1\rb,2\r" + std::string(2 * longest, '9') + "\rc,3\r" + std::string(2 * longest, '8'),
         "a,1\rb,2\r" + mark + "\rc,3\r" + mark,
         {8, 14},
         3},
        {"a,1\n\n" + std::string(2 * longest, ' ') + "x\n", "a,1\n\n" + mark + "\n", {5}, 3},
        {"a,1\nb,2" + std::string(2 * longest, ' ') + "\n" + std::string(2 * longest, '\t'),
         "a,1\nb,2" + std::string(longest - 3, ' ') + "\n" + std::string(longest, '\t'),
         {},
         0},
        {"a,1\nb,2\x1a" + std::string(2 * longest, '9'), "a,1\nb,2\x1a", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        const std::string path = dir.Path("t.txt");
        testfiles::WriteAll(path, c.text);
        testfiles::MemoryBudget budget(2 * c.held.size() + longest);
        const core::HeldText held = core::ReadTextFileLeavingOut(path);
        EXPECT_TRUE(held.bytes == c.held);
        EXPECT_EQ(held.leftOut, c.leftOut);
        if (c.refusedLine == 0) {
            EXPECT_TRUE(core::ReadTextFile(path) == c.held);
        } else {
            try {
                (void)core::ReadTextFile(path);
                ADD_FAILURE() << "read whole";
            } catch (const core::FormatError& e) {
                EXPECT_EQ(std::string(e.what()), core::TooLongLineText(c.refusedLine) + "\n" + path);
            }
        }
        EXPECT_LT(budget.Peak(), 2 * c.held.size() + longest);
    }
    EXPECT_THROW((void)core::ReadTextFile(dir.Path("none.txt")), core::FileError);
}

} // namespace
