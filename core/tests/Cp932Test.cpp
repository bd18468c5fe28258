#include "Cp932.h"

#include <gtest/gtest.h>

using namespace core;

TEST(Cp932, RoundTripsJapanese) {
    const std::string utf8 = "水位テスト℃ＡＢ";
    std::string cp = Utf8ToCp932(utf8);
    EXPECT_EQ(cp.size(), 16u); // 8 double-byte characters
    EXPECT_EQ(Cp932ToUtf8(cp), utf8);
    EXPECT_EQ(Cp932Length("abc水"), 5u);
}

TEST(Cp932, UndecodableBytesSurviveRoundTrip) {
    const std::string bytes("\x82\xa0\xff\x80\x41\x81", 6); // valid, invalid, invalid, 'A', lone lead byte
    EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(bytes)), bytes);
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
