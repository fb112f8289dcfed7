/*
 * Covers text helpers for Base64 in several encodings and for wildcard matching. Encoding goes
 * from text to bytes to Base64, so the same letter gives different output for different encodings.
 * Decoding signals bad input with an empty optional and one error line, while the shape check and
 * the matcher just answer true or false. Most tests are tables whose rows mark the borders of the
 * rules.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/util/StringExt.h"
#include "tests/foundation/collections/LogCapture.h"

using Korvane::StringExt;
using Korvane::TextEncoding;

class StringExtTest : public LogCaptureTest {};

TEST_F(StringExtTest, Base64RoundTripsInEachEncoding) {
    struct Case {
        const char* text;
        TextEncoding encoding;
        const char* base64;
    };
    // "A" is the bytes 41 00 in little-endian UTF-16 and 00 41 in big-endian, hence "QQA=" and
    // "AEE=". The one, two and three byte rows cover two, one and no padding signs.
    const Case cases[] = {
        {"", TextEncoding::UTF8, ""},
        {"f", TextEncoding::UTF8, "Zg=="},
        {"fo", TextEncoding::UTF8, "Zm8="},
        {"foo", TextEncoding::UTF8, "Zm9v"},
        {"한", TextEncoding::UTF8, "7ZWc"},
        {"A", TextEncoding::Unicode, "QQA="},
        {"A", TextEncoding::BigEndianUnicode, "AEE="},
        {"é", TextEncoding::ASCII, "Pw=="},  // '?'
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.base64, StringExt::Base64Encode(c.text, c.encoding)) << c.text;
        // The ASCII row loses information, since "é" has already become "?", and can't be decoded
        // back to the original text.
        if (c.encoding != TextEncoding::ASCII) {
            EXPECT_EQ(c.text, StringExt::Base64Decode(c.base64, c.encoding));
        }
    }
    EXPECT_EQ(0u, LineCount());
}

TEST_F(StringExtTest, Base64DecodeRefusesWhatIsNotBase64) {
    // In order: a length that is not a multiple of four, a lone character carrying only 6 bits, a
    // sign outside the alphabet, and data after the padding.
    for (const char* bad : {"Zg=", "Z===", "Zg!=", "Zm9v=Zm9"}) {
        ClearLines();
        EXPECT_EQ(std::nullopt, StringExt::Base64Decode(bad, TextEncoding::UTF8)) << bad;
        EXPECT_EQ(1u, Lines(TivraModule::LogLevel::Error).size()) << bad;
    }
    EXPECT_EQ("foo", StringExt::Base64Decode(" Zm\n9v ", TextEncoding::UTF8)) << "white space is skipped";
}

TEST_F(StringExtTest, IsBase64StringLooksAtTheShapeOnly) {
    struct Case {
        const char* text;
        bool expected;
    };
    // White space is ignored at the ends but not inside, so this check is stricter than the
    // decoder there. It is looser on padding: "a===" passes although a single character can't hold
    // a whole byte.
    const Case cases[] = {
        {"", true},      {"   ", true},   {"Zm9v", true},      {" Zm9v\n", true}, {"a===", true},
        {"====", false}, {"Zm9", false},  {"Zm\n9v", false},   {"Zm9v!", false},  {"Zg==Zg==", false},
        {"////", true},  {"ab=c", false}, {"한국어다", false},  // four UTF-16 units, not the alphabet
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, StringExt::IsBase64String(c.text)) << '"' << c.text << '"';
}

TEST_F(StringExtTest, LikeMatchesTheWholeTextIgnoringCase) {
    struct Case {
        const char* text;
        const char* wildcard;
        bool expected;
    };
    // In "abcabd" the star first tries to stop before the leading "ab", but "?" then takes "c" and
    // text is left over. It has to grow to three characters so that "ab?" covers "abd".
    const Case cases[] = {
        {"Report.txt", "*.TXT", true},
        {"Reportxtxt", "*.TXT", false},  // the dot is literal
        {"ab", "a?", true},
        {"abc", "a?", false},
        {"a+b", "A+B", true},
        {"aab", "a+b", false},
        {"a[1]", "a[?]", true},
        {"x(y)|z", "x(y)|z", true},
        {"line\n", "line", true},  // one trailing line break is ignored
        {"line\n\n", "line", false},
        {"a\nb", "a?b", true},  // "?" also matches a line break
        {"", "*", true},
        {"", "?", false},
        {"abcabd", "*ab?", true},
        {"ÉCOLE", "école", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, StringExt::Like(c.text, c.wildcard)) << c.text << " ~ " << c.wildcard;
}

TEST_F(StringExtTest, LikeOnLongTextDoesNotRecurse) {
    // With no "b" in the text, the match can fail only after the stars have been tried along all
    // 200000 characters. One stack frame per character could exhaust the stack at this length.
    std::string text(200000, 'a');
    std::string wildcard = "*a*a*a*b";
    EXPECT_FALSE(StringExt::Like(text, wildcard));
    EXPECT_TRUE(StringExt::Like(text + "b", wildcard));
}
