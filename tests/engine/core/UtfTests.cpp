#include <gtest/gtest.h>

#include "engine/core/Utf.h"

namespace {

TEST(UtfTest, LengthsAndPrefixesCountUtf16Units) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xed\x95\x9c\xea\xb8\x80", 2},  // two Hangul syllables
        {"a\xf0\x9f\x98\x80", 3},         // an emoji is a surrogate pair
        {"\xff\xfe", 2},                  // bad bytes count one each
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::Utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(engine::ToUtf16(c.text).size(), c.units);
    }
    EXPECT_EQ(engine::Utf16Prefix("a\xf0\x9f\x98\x80z", 2), "a");  // the pair is not split
    EXPECT_EQ(engine::Utf16Prefix("a\xf0\x9f\x98\x80z", 3), "a\xf0\x9f\x98\x80");
}

TEST(UtfTest, RoundTripAndReplacement) {
    std::string text = "x\xed\x95\x9c\xf0\x9f\x98\x80";
    EXPECT_EQ(engine::ToUtf8(engine::ToUtf16(text)), text);
    EXPECT_EQ(engine::ToUtf8(engine::ToUtf16("\xc0\xaf")), "\xef\xbf\xbd\xef\xbf\xbd");  // overlong form
    EXPECT_EQ(engine::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

}  // namespace
