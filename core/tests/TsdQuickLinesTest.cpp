// The quick reading of TSD data lines, with the whole-line vector reading
// where the processor has it and without, must take and give exactly what
// the byte-by-byte reading does: the same line length (0 for a line left
// to the general reading) and the same raw values.
#include "core/TsdQuickLines.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace core;

namespace {

struct Reading {
    std::size_t used = 0;
    std::vector<int16_t> values;
};

// How a line is read: byte by byte, alone, or as the next line of a
// sequence whose last line the vector reading held or did not.
enum class Way { Plain, Alone, AfterShortLine, AfterLongLine };

Reading ReadWith(const QuickLines& q, const std::string& text, Way way) {
    std::string padded = text + std::string(16, '\0');
    Reading r;
    r.values.assign(q.Channels(), 7);
    const std::string_view t(padded.data(), text.size());
    QuickLines::LineSequence sequence{way != Way::AfterLongLine};
    r.used = way == Way::Plain   ? q.ReadPlain(t, r.values.data())
             : way == Way::Alone ? q.Read(t, r.values.data())
                                 : q.Read(t, r.values.data(), sequence);
    if (r.used == 0) r.values.clear();
    return r;
}

// Every reading of text; true when they agree.
::testing::AssertionResult Same(const std::vector<float>& a, const std::vector<float>& b,
                                const std::string& text) {
    const QuickLines q(a.data(), b.data(), a.size());
    QuickLines::AllowVector(false);
    const QuickLines without(a.data(), b.data(), a.size());
    QuickLines::AllowVector(true);
    const Reading p = ReadWith(q, text, Way::Plain), v = ReadWith(q, text, Way::Alone),
                  w = ReadWith(without, text, Way::Alone);
    bool inSequence = true;
    for (const Way way : {Way::AfterShortLine, Way::AfterLongLine}) {
        const Reading s = ReadWith(q, text, way);
        inSequence = inSequence && s.used == p.used && s.values == p.values;
    }
    if (inSequence && v.used == p.used && v.values == p.values && w.used == p.used && w.values == p.values)
        return ::testing::AssertionSuccess();
    std::string shown;
    for (const char ch : text)
        shown += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return ::testing::AssertionFailure()
           << "\"" << shown << "\": read " << v.used << ", without vectors " << w.used << ", plain " << p.used
           << (inSequence ? "" : ", in a sequence otherwise");
}

// Every line is read by each reading this processor has (without 512-bit
// instructions, Read is the plain reading and the cases pass trivially).
class TsdQuickLines : public ::testing::Test {};

TEST_F(TsdQuickLines, LinesOfEveryFormAgree) {
    const std::vector<float> a1{0.01f}, b1{-3.5f};
    const std::vector<float> a3{0.01f, 1.0f, 1e-05f}, b3{-3.5f, 0.0f, -0.5f};
    const char* const one[] = {
        "12.34\r\n",
        "-12.34\r\n",
        "12\n",
        "-0\r",
        "0.0000001\r\n",
        "12345678\r\n",
        "1234567.8\r\n",
        "12.3\r",
        "=\r\n",
        ".5\r\n",
        "5.\r\n",
        "-.5\r\n",
        "1.2.3\r\n",
        "--1\r\n",
        "1-2\r\n",
        "+1\r\n",
        " 1\r\n",
        "1 \r\n",
        "1e5\r\n",
        "\r\n",
        "-\r\n",
        "1,2\r\n",
        "1",
        "327.67\r\n",
        "-324.18\r\n",
        "123456789.1\r\n",
        "0.001234567\r\n",
        "-0.00001234\r\n",
        "0.0000000012\r\n",
        "000000001\r\n",
        "0.00000000000001\r\n",
        "0.000000000000001\r\n",
        "100000000\r\n",
        "0.101234567\r\n",
        "-0.0123\r\n",
        "=5\r\n",
        "5=\r\n",
        "==\r\n",
        "-=\r\n",
        "=.\r\n",
    };
    // The same forms in lines of two values, first and second: a line of
    // one value is read byte by byte.
    const std::vector<float> a2{0.01f, 0.01f}, b2{-3.5f, -3.5f};
    const auto firstOfTwo = [](std::string text) {
        return text.insert(std::min(text.find_first_of("\r\n"), text.size()), ",7");
    };
    for (const std::string text : one) {
        EXPECT_TRUE(Same(a1, b1, text));
        EXPECT_TRUE(Same(a1, b1, text + "5,6,7\r\n"));
        EXPECT_TRUE(Same(a2, b2, firstOfTwo(text)));
        EXPECT_TRUE(Same(a2, b2, "7," + text));
        EXPECT_TRUE(Same(a2, b2, "7," + text + "5,6,7\r\n"));
    }
    EXPECT_TRUE(Same(a1, b1, std::string("1\0\r\n", 4)));
    const char* const three[] = {
        "1.5,2,0.00003\r\n", "1.5,2,0.00003\n",  "1.5,2,0.00003\r", "1.5,2\r\n",
        "1.5,2,3,4\r\n",     "=,=,=\r\n",        "1.5,,3\r\n",      "1.5,2,3",
        "1.5,2\r3\r\n",      "-1.5,-2,-0.4\r\n", "1.5,2.,3\r\n",    "1.5,2,3.4.5\r\n",
        "1.5,-,3\r\n",       "1.5,2,3\r\r\n",    "1.5,2,32768\r\n", "1.5,2,-32768.5\r\n",
        "1.5,2.5,3\n\r",     "100.00,2,3\r\n",   "1.5\r\n2,3\r\n",  "=,2,=\r\n",
        "=,2,=\r",           "1,=\r\n",          "=,=,=,=\r\n",
    };
    for (const char* t : three)
        EXPECT_TRUE(Same(a3, b3, t));
}

TEST_F(TsdQuickLines, LongLinesAndFieldsAgree) {
    const std::vector<float> a(20, 0.5f), b(20, 0.25f);
    // Lines around the 64 and 128 bytes the vector reading looks at, fields
    // around its 8 digits and the 15 any quick reading takes: of ones, and
    // of zeros before a last 1 or 2.
    for (int width = 1; width <= 17; ++width)
        for (int point = 0; point < width; ++point)
            for (const char digit : {'1', '0'}) {
                std::string field(static_cast<std::size_t>(width), digit);
                if (point > 0) field[static_cast<std::size_t>(point)] = '.';
                for (const std::size_t nch : {1, 3, 8, 12, 20}) {
                    std::string line;
                    for (std::size_t c = 0; c < nch; ++c) {
                        std::string f = field;
                        if (digit == '0' && f.back() != '.') f.back() = static_cast<char>('1' + c % 2);
                        line += (c ? "," : "") + std::string(c % 2 ? "-" : "") + f;
                    }
                    const std::vector<float> an(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(nch));
                    const std::vector<float> bn(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(nch));
                    EXPECT_TRUE(Same(an, bn, line + "\r\n"));
                    EXPECT_TRUE(Same(an, bn, line + "\r"));
                }
            }
}

// Lines of one value are read byte by byte, which is quicker there than
// the vector reading; lines of 2 to 8 values with it where the processor
// has it.
TEST_F(TsdQuickLines, VectorReadingFromTwoToEightChannels) {
    const std::vector<float> a(10, 0.01f), b(10, 0.0f);
    for (std::size_t nch = 1; nch <= 10; ++nch) {
        const QuickLines q(a.data(), b.data(), nch);
        EXPECT_EQ(q.ReadsVector(), nch >= 2 && nch <= 8 && QuickLines::VectorHere()) << nch << " channels";
    }
}

// Lines as the writers write them, and the same lines with one byte changed.
TEST_F(TsdQuickLines, WrittenAndDamagedLinesAgree) {
    std::mt19937_64 rng(20261214);
    // The last: a near-bed pressure record's, values of 7 digits ("9550.538").
    const float scales[][2] = {{0.01f, -3.5f},  {1.0f, 0.0f},          {1e-05f, -0.5f},
                               {0.25f, 100.0f}, {3.0517578e-4f, 0.0f}, {0.9775171f, 0.1955034f}};
    static const char kBytes[] = "0123456789.-,=\r\n e+\0"; // with its NUL
    const std::string alphabet(kBytes, sizeof kBytes - 1);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t nch = 1 + rng() % 12;
        std::vector<float> a, b;
        for (std::size_t c = 0; c < nch; ++c) {
            const auto& s = scales[rng() % 6];
            a.push_back(s[0]);
            b.push_back(s[1]);
        }
        std::string line;
        for (std::size_t c = 0; c < nch; ++c) {
            const int raw = static_cast<int>(rng() % 65536) - 32768;
            line += c ? "," : "";
            line += raw == ErrCode ? std::string("=")
                                   : FormatGeneral(static_cast<long double>(raw) * a[c] + b[c], 7);
        }
        line += rng() % 2 ? "\r\n" : "\n";
        ASSERT_TRUE(Same(a, b, line));
        std::string damaged = line;
        damaged[rng() % damaged.size()] = alphabet[rng() % alphabet.size()];
        ASSERT_TRUE(Same(a, b, damaged + "1,2,3\r\n"));
        ASSERT_TRUE(Same(a, b, damaged.substr(0, rng() % (damaged.size() + 1))));
    }
}

// A field of every form put across the end of the line's first 64 bytes,
// where the vector reading joins what it knows of its two halves: the
// bytes before and after each byte, and a point's field up to the
// separator after it.
TEST_F(TsdQuickLines, FieldsAcrossTheFirst64BytesAgree) {
    const std::vector<float> a(8, 1e12f), b(8, 0.0f);
    const char* const forms[] = {"1.5", "-1.5", ".5", "5.", "-.5", "1..2", "1.2.3", "1-2", "=5",  "5=",
                                 "--1", "-",    "=",  "",   "1e5", "12.",  "-12",   "0.5", "5.0", "7"};
    for (std::size_t before = 50; before <= 72; ++before)
        for (const std::string form : forms) {
            // Five fields of digits (their zeros first, so that the vector
            // reading takes them), as long as they must be to start the
            // field `before` bytes into the line, then two more.
            std::string line;
            for (std::size_t f = 0; f < 5; ++f) {
                const std::size_t bytes = before / 5 + (f < before % 5 ? 1 : 0); // with its comma
                line += std::string("000000012345678").substr(0, bytes - 1) + ",";
            }
            ASSERT_EQ(line.size(), before);
            line += form + ",7,8";
            EXPECT_TRUE(Same(a, b, line + "\r\n"));
            EXPECT_TRUE(Same(a, b, line + "\n1,2\r\n"));
        }
}

// Fields of up to 8 digits, with the point at every place and without,
// each put at every start around the end of the line's first 64 bytes
// (the other fields of up to 8 digits too): each field's digits are
// taken from the line's bytes, the point stepped over, from either half.
TEST_F(TsdQuickLines, ShortFieldsAtEveryStartAgree) {
    const std::string digits = "73915824";
    // Each form with the scale that makes its first digits those of the
    // raw value (7391.5824 and so on).
    std::vector<std::pair<std::string, float>> forms{{"=", 1.0f}, {"0", 1.0f}, {"-0.0", 1.0f}};
    for (std::size_t n = 1; n <= 8; ++n)
        for (std::size_t point = 0; point < n; ++point) {
            std::string f = digits.substr(0, n);
            if (point > 0) f.insert(point, ".");
            const float scale = std::pow(10.0f, static_cast<float>(point > 0 ? point : n) - 4.0f);
            forms.emplace_back(f, scale);
            forms.emplace_back("-" + f, scale);
        }
    for (std::size_t before = 40; before <= 70; ++before)
        for (const auto& [form, scale] : forms) {
            // Up to seven fields of 8 digits at most and a point, as long as
            // they must be to start the form's field `before` bytes into
            // the line.
            std::string line;
            const std::size_t fields = (before + 9) / 10;
            for (std::size_t f = 0; f < fields; ++f) {
                const std::size_t bytes = before / fields + (f < before % fields ? 1 : 0); // with its comma
                line += digits.substr(0, bytes - 2).insert(1, ".") + ",";
            }
            ASSERT_EQ(line.size(), before);
            line += form;
            for (std::size_t f = fields + 1; f < 8; ++f)
                line += ",1.25";
            std::vector<float> a(8, 1e-3f);
            a[fields] = scale;
            const std::vector<float> b(8, 0.5f);
            EXPECT_TRUE(Same(a, b, line + "\r\n"));
            EXPECT_TRUE(Same(a, b, line + "\n1,2\r\n"));
        }
}

// Values at and beside a half, and at the ends of the 16-bit range, in a
// line's first 64 bytes and in the next: the vector reading rounds, and
// refuses what it cannot vouch for, as the plain one does.
TEST_F(TsdQuickLines, ValuesAtHalvesAndRangeEndsAgree) {
    const char* const fields[] = {
        "0.005",    "0.015",   "0.025",   "-0.005",   "-0.015",  "0.0049999", "0.0050001", "1.2345",
        "327.67",   "327.674", "327.675", "327.676",  "327.68",  "-327.68",   "-327.684",  "-327.685",
        "-327.686", "-327.69", "163.835", "-163.845", "0.00499", "0.01",      "-0.01",     "0",
    };
    // Six fields of 0 before the value: it then starts at byte 0, 60 (across
    // the end of the first 64 bytes) or 66.
    const std::string before[] = {"", "0.0000001,0.0000002,0.0000003,0.0000004,0.0000005,0.0000006,",
                                  "-0.0000001,-0.0000002,-0.0000003,-0.0000004,-0.0000005,-0.0000006,"};
    const std::vector<float> a(8, 0.01f), b(8, 0.0f), a1(1, 0.01f), b1(1, 0.0f);
    for (const std::string field : fields) {
        EXPECT_TRUE(Same(a1, b1, field + "\r\n"));
        EXPECT_TRUE(Same(a1, b1, field + "\r\n" + field + "\r\n"));
        for (const std::string& zeros : before) {
            std::string line = zeros + field;
            while (std::count(line.begin(), line.end(), ',') < 7)
                line += ",1.25";
            EXPECT_TRUE(Same(a, b, line + "\r\n"));
            EXPECT_TRUE(Same(a, b, line + "\r\n" + line + "\r\n"));
        }
    }
}

// Lines of a pressure record's layout: 8 channels of 7-digit values, about
// 73 bytes a line, with a few missing samples and line ends of every kind.
TEST_F(TsdQuickLines, PressureRecordLinesAgree) {
    const std::vector<float> a(8, 0.9775171f), b(8, 0.1955034f);
    std::mt19937_64 rng(73);
    for (int round = 0; round < 5000; ++round) {
        std::string line;
        for (std::size_t c = 0; c < 8; ++c) {
            const int raw = rng() % 50 == 0 ? ErrCode : 9000 + static_cast<int>(rng() % 1300);
            line += c ? "," : "";
            line += raw == ErrCode ? std::string("=")
                                   : FormatGeneral(static_cast<long double>(raw) * a[c] + b[c], 7);
        }
        const char* const ends[] = {"\r\n", "\n", "\r"};
        line += ends[rng() % 3];
        EXPECT_GE(line.size(), 8u * 5);
        ASSERT_TRUE(Same(a, b, line));
        ASSERT_TRUE(Same(a, b, line + line));
        ASSERT_TRUE(Same(a, b, line.substr(0, line.size() - 1)));
    }
}

} // namespace

// One thread's lines in turn, long and short mixed: each is read as the
// byte-by-byte reading reads it, and after a line too long for the vector
// reading the next goes straight to the byte-by-byte one, until a line
// short enough comes again.
TEST(TsdQuickLineSequence, LongAndShortLinesInTurn) {
    const std::vector<float> a(8, 0.9775171f), b(8, 0.1955034f);
    const QuickLines q(a.data(), b.data(), a.size());
    // 8 values of 7 digits, each given zeros after its last decimal (at
    // most 15 digits a value) until the line holds `bytes` with its CR LF.
    const auto lineOf = [&](int raw, std::size_t bytes) {
        std::vector<std::string> fields;
        std::size_t size = 2 + 7;
        for (std::size_t c = 0; c < 8; ++c) {
            fields.push_back(
                FormatGeneral(static_cast<long double>(raw + static_cast<int>(c)) * a[c] + b[c], 7));
            size += fields.back().size();
        }
        for (int round = 0; round < 8; ++round)
            for (std::string& f : fields)
                if (size < bytes) {
                    f += '0';
                    ++size;
                }
        std::string line;
        for (const std::string& f : fields)
            line += (line.empty() ? "" : ",") + f;
        return line + "\r\n";
    };
    struct Case {
        const char* what;
        std::string line;
        std::size_t bytes; // 0: as the values make it
    };
    const Case cases[] = {
        {"a pressure record's line", lineOf(9300, 0), 0},
        {"a line of 135 bytes", lineOf(9300, 135), 135},
        {"another such line", lineOf(9400, 135), 135},
        {"a pressure record's line again", lineOf(9500, 0), 0},
        {"a line of 129 bytes", lineOf(9300, 129), 129},
        {"a line of 128 bytes", lineOf(9300, 128), 128},
        {"a line of 130 bytes", lineOf(9300, 130), 130},
        {"a pressure record's line with a missing value", "=" + lineOf(9300, 0).substr(8), 0},
    };
    QuickLines::LineSequence sequence;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes > 0) {
            ASSERT_EQ(c.line.size(), c.bytes);
        }
        std::string padded = c.line + std::string(16, '\0');
        const std::string_view text(padded.data(), c.line.size());
        std::vector<int16_t> got(8), plain(8);
        const std::size_t used = q.Read(text, got.data(), sequence);
        EXPECT_EQ(used, q.ReadPlain(text, plain.data()));
        if (used > 0) {
            EXPECT_EQ(got, plain);
        }
        if (QuickLines::VectorHere()) {
            EXPECT_EQ(sequence.vectorFits, used <= QuickLines::kVectorLineBytes);
        }
    }
}
