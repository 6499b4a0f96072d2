// UTF-8 text of parser (UTF-16) strings, whatever the process locale.
#include <gtest/gtest.h>

#include <string>

#include "share/QuarvelDomErr.h"

// The samples sit on both sides of each change in UTF-8 length: U+007F takes one byte, U+0080 and
// U+07FF two, U+0800 and U+FFFF three, U+10FFFF four. An unpaired surrogate becomes one '?' and
// swallows nothing: in D800 D83D DE00 the pair after it still decodes.
TEST(XmlToUtf8, EveryLengthAndBrokenSurrogates) {
    struct Case {
        std::u16string in;
        std::string out;
    } const cases[] = {
        {u"", ""},
        {u"Ab1", "Ab1"},
        {u"\u007F\u0080\u07FF\u0800", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
        {u"가\uFFFF", "\xEA\xB0\x80\xEF\xBF\xBF"},
        {u"x\U0001F600y\U0010FFFF", "x\xF0\x9F\x98\x80y\xF4\x8F\xBF\xBF"},
        {std::u16string(u"a") + char16_t(0xD800), "a?"},     // high at the end
        {std::u16string(1, char16_t(0xD800)) + u"b", "?b"},  // high, no low
        {std::u16string(1, char16_t(0xDC00)) + u"c", "?c"},  // low alone
        {std::u16string{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)}, "?\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quarvel_xml_to_utf8(c.in.c_str()), c.out) << c.out;
    }
    EXPECT_EQ(quarvel_xml_to_utf8(nullptr), "");
    // The Hangul syllable takes three bytes, so 5000 of them give 15000, and a result cut at a
    // smaller fixed size would fail.
    const std::u16string longText(5000, u'한');
    EXPECT_EQ(quarvel_xml_to_utf8(longText.c_str()).size(), 15000u);
}
