#include "core/Cp932.h"
#include "core/QuotedText.h"

#include <gtest/gtest.h>

using namespace core;

TEST(Cp932, RoundTripsJapanese) {
    const std::string utf8 = "水位テスト℃ＡＢ";
    std::string cp = Utf8ToCp932(utf8);
    EXPECT_EQ(cp.size(), 16u); // 8 double-byte characters
    EXPECT_EQ(Cp932ToUtf8(cp), utf8);
    EXPECT_EQ(Cp932Length("abc水"), 5u);
}

// Each byte that is not CP932 is one replacement character and is written
// back as one '?'; the character after it is read as it stands and never
// merges with it, also when it is written back in another form.
TEST(Cp932, InvalidBytesNeverMergeWithTheirNeighbour) {
    const struct {
        std::string bytes;
        std::string text;
        std::string back;
    } cases[] = {
        // A stray lead byte before an NEC-selected IBM extension character:
        // written back canonically (FA 5C), the pair 81 FA would have been a
        // character of its own.
        {"\x81\xED\x40", "\uFFFD纊", "?\xFA\x5C"},
        {"\x82\xa0\xff\x80\x41\x81", "あ\uFFFD\uFFFDA\uFFFD", "\x82\xa0??A?"},
        {"\x85\x40", "\uFFFD@", "?@"}, // a lead byte of an empty row before a trail byte
        {"\xA0\xFD\xFE", "\uFFFD\uFFFD\uFFFD", "???"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.bytes), c.text);
        EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(c.bytes)), c.back);
        std::string shown = c.text; // what is read back: '?' where the replacement was
        for (std::size_t at; (at = shown.find("\uFFFD")) != std::string::npos;)
            shown.replace(at, 3, "?");
        EXPECT_EQ(Cp932ToUtf8(c.back), shown);
    }
    // Broken UTF-8 inside is one '?' and does not swallow what follows.
    EXPECT_EQ(Utf8ToCp932("\xE6\xB0"
                          "AB"),
              "?"
              "?"
              "AB");
}

// Characters with two codes are written back in the canonical form the
// files' platform writes; every other valid text comes back byte for byte.
TEST(Cp932, DuplicateCodesComeBackCanonical) {
    const struct {
        std::string read;
        std::string written;
    } cases[] = {
        {"\xED\x40", "\xFA\x5C"}, // 纊: NEC-selected IBM extension -> IBM extension
        {"\xEE\xEF", "\xFA\x40"}, // small roman numeral one
        {"\xFA\x4A", "\x87\x54"}, // roman numeral one: IBM extension -> NEC row 13
        {"\x87\x90", "\x81\xE0"}, // ≒: NEC row 13 -> JIS
        {"\xEE\xF9", "\x81\xCA"}, // ￢
        {"\xFA\x5C", "\xFA\x5C"}, {"\x87\x54", "\x87\x54"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(c.read)), c.written);
        EXPECT_EQ(Cp932ToUtf8(c.written), Cp932ToUtf8(c.read));
    }
}

TEST(Cp932, HalfWidthKatakanaIsOneByte) {
    EXPECT_EQ(Utf8ToCp932("ﾃｷｽﾄ").size(), 4u);
}

TEST(Cp932, CutNeverSplitsADoubleByteCharacter) {
    std::string cp = Utf8ToCp932("あいうえおかきくけこさしすせそた"); // 16 chars = 32 bytes
    EXPECT_EQ(CutCp932(cp, 16).size(), 16u);
    std::string mixed = Utf8ToCp932("aあいうえおかきく"); // 1 + 16 bytes
    EXPECT_EQ(CutCp932(mixed, 16).size(), 15u);
    EXPECT_EQ(Cp932ToUtf8(CutCp932(mixed, 16)), "aあいうえおかき");
    EXPECT_EQ(CutCp932("abc", 16), "abc");
}

// Bytes quoted in a message: control bytes (a NUL would end the message
// box's text) are shown escaped, text around them as it reads.
TEST(Cp932, PrintableTextEscapesControlBytes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"abc", "abc"},
        {std::string("\x00\x01 2", 4), "\\x00\\x01 2"},
        {Utf8ToCp932("水位") + std::string("\x1b\x7f", 2), "水位\\x1B\\x7F"},
        {"", ""},
        // Bytes of another encoding: never a replacement character.
        {std::string("a\x80\xfd b", 5), "a\\x80\\xFD b"},
        {Utf8ToCp932("水") + "\xff", "水\\xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableCp932(c.in), c.out);
}

// A quoted text stops after a few dozen characters, however long the
// text: a double-byte character counts once and is never split.
TEST(Cp932, QuotedTextsStopAfterAFewDozenCharacters) {
    const std::string wide = Utf8ToCp932("水");
    std::string forty;
    for (std::size_t i = 0; i < kQuotedChars; ++i)
        forty += i % 2 ? wide : std::string("a");
    std::string fortyUtf8;
    for (std::size_t i = 0; i < kQuotedChars; ++i)
        fortyUtf8 += i % 2 ? "水" : "a";
    EXPECT_EQ(PrintableCp932(forty), fortyUtf8);
    EXPECT_EQ(PrintableCp932(forty + "b"), fortyUtf8 + "…");
    EXPECT_EQ(PrintableCp932(forty + std::string(8u << 20, 'x')), fortyUtf8 + "…");
    EXPECT_EQ(PrintableCp932(std::string(50, '\x01')), [] {
        std::string s;
        for (std::size_t i = 0; i < kQuotedChars; ++i)
            s += "\\x01";
        return s + "…";
    }());
    EXPECT_EQ(PrintableUtf8(fortyUtf8), fortyUtf8);
    EXPECT_EQ(PrintableUtf8(fortyUtf8 + "水"), fortyUtf8 + "…");
    EXPECT_EQ(PrintableUtf8(std::string("1\x00", 2) + "2"), "1\\x002");
}
