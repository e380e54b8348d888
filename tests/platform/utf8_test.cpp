// UTF-8 decoding and case folding, and the UTF-16 conversions built on them.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"
#include "platform/utf8.h"

namespace velinor {
namespace {

// One table for every reader of UTF-8 text: what the decoder makes of each input (U+FFFD for
// each byte of an invalid sequence), what the stray-byte readers make of it (the byte as a
// Latin-1 character), and its lower case (invalid bytes kept as they are).
TEST(Utf8, DecodingAndLowerCaseTable) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string decoded;
        std::u32string latin1Strays;
        std::string lower;
    };
    const Case cases[] = {
        {"ascii", "FS a-Z", U"FS a-Z", U"FS a-Z", "fs a-z"},
        {"accents",
         "\xC3\x89T\xC3\x89 \xC3\x80 \xC3\x87"
         "A",
         U"\u00C9T\u00C9 \u00C0 \u00C7A", U"\u00C9T\u00C9 \u00C0 \u00C7A",
         "\xC3\xA9t\xC3\xA9 \xC3\xA0 \xC3\xA7"
         "a"},
        {"ligatures", "\xC5\x92UVRE \xC3\x86", U"\u0152UVRE \u00C6", U"\u0152UVRE \u00C6",
         "\xC5\x93uvre \xC3\xA6"},
        {"no lower case", "\xC3\x97 \xC3\x9F", U"\u00D7 \u00DF", U"\u00D7 \u00DF", "\xC3\x97 \xC3\x9F"},
        {"y diaeresis", "\xC5\xB8", U"\u0178", U"\u0178", "\xC3\xBF"},
        {"greek and cyrillic", "\xCE\xA3\xD0\x94\xD0\x81", U"\u03A3\u0414\u0401", U"\u03A3\u0414\u0401",
         "\xCF\x83\xD0\xB4\xD1\x91"},
        {"dotted I kept, Greek with diaeresis", "\xC4\xB0\xCE\xAB", U"\u0130\u03AB", U"\u0130\u03AB",
         "\xC4\xB0\xCF\x8B"},
        {"outside the BMP", "\xF0\x9F\x8E\xA5\xF0\x9D\x90\x80", U"\U0001F3A5\U0001D400",
         U"\U0001F3A5\U0001D400", "\xF0\x9F\x8E\xA5\xF0\x9D\x90\x80"},
        {"cut short", "A\xC3", U"A\uFFFD", U"A\u00C3", "a\xC3"},
        {"stray continuation", "\x80Z", U"\uFFFDZ", U"\u0080Z", "\x80z"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD", U"\u00C0\u00AF", "\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", U"\u00ED\u00A0\u0080", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", U"\u00F4\u0090\u0080\u0080",
         "\xF4\x90\x80\x80"},
        {"bad lead",
         "\xFF"
         "a",
         U"\uFFFDa", U"\u00FFa",
         "\xFF"
         "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.text), c.decoded) << c.name;
        std::u32string strays;
        for (size_t i = 0; i < c.text.size();) {
            const size_t start = i;
            strays += NextUtf8(c.text, i).value_or(char32_t(uint8_t(c.text[start])));
        }
        EXPECT_EQ(strays, c.latin1Strays) << c.name;
        EXPECT_EQ(LowerCase(c.text), c.lower) << c.name;
        // Writing the decoded text back gives the input wherever it was valid.
        std::string written;
        for (const char32_t ch : c.decoded) AppendUtf8(written, ch);
        EXPECT_EQ(written, SanitizeUtf8(c.text)) << c.name;
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.text)), SanitizeUtf8(c.text)) << c.name;
    }
    EXPECT_TRUE(SameTextNoCase("FormatDuree", "formatDUREE"));
    EXPECT_TRUE(SameTextNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    EXPECT_FALSE(SameTextNoCase("e", "\xC3\xA9"));
}

TEST(Utf16, DamagedInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(u"Derni\u00E8re \U0001F3A5"), "Derni\xC3\xA8re \xF0\x9F\x8E\xA5");
    EXPECT_EQ(Utf8ToUtf16("Derni\xC3\xA8re \xF0\x9F\x8E\xA5"), u"Derni\u00E8re \U0001F3A5");
    const std::u16string loneHigh = {u'a', char16_t(0xD800), u'b'};
    const std::u16string loneLow = {char16_t(0xDC00)};
    EXPECT_EQ(Utf16ToUtf8(loneHigh),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(loneLow), "\xEF\xBF\xBD");
    // Truncated, overlong and surrogate encodings in UTF-8.
    EXPECT_EQ(SanitizeUtf8("a\xC3"), "a\xEF\xBF\xBD");
    EXPECT_EQ(SanitizeUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(DecodeUtf16Bytes(std::string("A\0B", 3), false), u"A");
    EXPECT_EQ(DecodeUtf16Bytes(std::string("\0A\0B", 4), true), u"AB");
}

TEST(Lower, AsciiAndLatinLetters) {
    EXPECT_EQ(LowerCase("FS"), "fs");
    EXPECT_EQ(LowerCase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
    EXPECT_EQ(LowerCase("\xC3\x97"), "\xC3\x97");                    // × has no lower case
    EXPECT_TRUE(SameTextNoCase("FormatDuree", "formatDUREE"));
}

}  // namespace
}  // namespace velinor
