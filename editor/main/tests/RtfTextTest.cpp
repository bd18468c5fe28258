#include "editor/main/RtfText.h"

#include <gtest/gtest.h>

using quillon::RtfToText;

namespace {

TEST(RtfToText, KeepsTextAndParagraphsDropsTables) {
    const char* rtf =
        "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 "
        "\\'82\\'6f\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1 \r\n"
        "\\pard\\lang1041\\f0\\fs18 Quillon 5 \\'8d\\'58\\'90\\'56\\'97\\'9a\\'97\\'f0\\par\r\n"
        "\\b 2024/04/01\\b0\\tab Ver. 5.1\\par\r\n"
        "braces \\{ \\} and \\\\ kept\\par\r\n}";
    EXPECT_EQ(RtfToText(rtf), "Quillon 5 更新履歴\n2024/04/01\tVer. 5.1\nbraces { } and \\ kept\n");
}

TEST(RtfToText, UnicodeEscapesSkipTheirFallback) {
    EXPECT_EQ(RtfToText("{\\rtf1\\uc1 a\\u12354?b\\u-3913\\'3f c}"), "aあb\xEF\x82\xB7 c");
    EXPECT_EQ(RtfToText("{\\rtf1\\uc2 \\u12354\\'82\\'a0x}"), "あx");
}

TEST(RtfToText, BrokenInputGivesWhatCanBeRead) {
    EXPECT_EQ(RtfToText(""), "");
    // A hex escape cut short is dropped, and closing braces past the outer group do not stop the
    // text after them.
    EXPECT_EQ(RtfToText("{\\rtf1 abc\\'8"), "abc");
    EXPECT_EQ(RtfToText("{\\rtf1 abc}}}} def"), "abc def");
    EXPECT_EQ(RtfToText("plain"), "plain");
}

} // namespace
