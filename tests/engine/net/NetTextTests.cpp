// The text side of the HTTP facility: escaping, header maps, body charsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/BodyText.h"
#include "engine/net/HttpHeaders.h"
#include "engine/net/UrlEscape.h"

namespace net_tests {
namespace {

// Checks the conversions between raw bytes and text that HTTP needs: URL escaping and back, a
// header map, and decoding a body by its content type. These are plain calls with no server or
// frame pump, and no state passes from one test to another. Tables pair an input with its exact
// expected output, and non-ASCII text is written as UTF-8 byte escapes so that the source encoding
// does not matter.
TEST(UrlEscape, KeepsUnreservedAndEscapesTheRestInTheChosenCase) {
    struct Case {
        std::string text;
        engine::HexCase hexCase;
        bool spaceAsPlus;
        std::string escaped;
    };
    const Case cases[] = {
        {"AZaz09-._~", engine::HexCase::Lower, true, "AZaz09-._~"},
        {"a b", engine::HexCase::Lower, true, "a+b"},
        {"a b", engine::HexCase::Lower, false, "a%20b"},
        {"=&+/?", engine::HexCase::Lower, true, "%3d%26%2b%2f%3f"},
        {"\xED\x95\x9C", engine::HexCase::Lower, true, "%ed%95%9c"},
        {"\xED\x95\x9C", engine::HexCase::Upper, true, "%ED%95%9C"},
        {"", engine::HexCase::Lower, true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::EscapeUrl(c.text, c.hexCase, c.spaceAsPlus), c.escaped) << c.text;
        // Unescaping is not told which case or space style was used, so it must accept both hex
        // cases and read "+" as well as "%20" as a space. A literal plus survives because it was
        // escaped to %2b.
        EXPECT_EQ(engine::UnescapeUrl(c.escaped), c.text) << c.escaped;
    }
}

TEST(UrlEscape, UnescapeKeepsBrokenEscapesAsTheyStand) {
    // "zz" are not hex digits and "%4" lacks its second digit, so both pass through unchanged.
    EXPECT_EQ(engine::UnescapeUrl("%zz%4"), "%zz%4");
    EXPECT_EQ(engine::UnescapeUrl("100%"), "100%");
    EXPECT_EQ(engine::UnescapeUrl("%41%4a%4A"), "AJJ");
}

TEST(HttpHeaders, KeepsInsertionOrderAndMatchesNamesIgnoringCase) {
    engine::HttpHeaders headers{{"B", "1"}, {"a", "2"}};
    // Set replaces the value in place: the entry keeps its first position and its spelling "B".
    // Append then joins onto "a" with a comma, giving "2, 4".
    headers.Set("b", "3");
    headers.Append("A", "4");
    headers.Set("C", "5");
    std::vector<engine::HttpHeaders::Entry> entries(headers.begin(), headers.end());
    std::vector<engine::HttpHeaders::Entry> expected{{"B", "3"}, {"a", "2, 4"}, {"C", "5"}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(headers.Get("c"), "5");
    EXPECT_TRUE(headers.Remove("A"));
    EXPECT_FALSE(headers.Contains("a"));
    EXPECT_FALSE(headers.Remove("missing"));
}

TEST(BodyText, DecodesByTheCharsetOfTheContentType) {
    struct Case {
        const char* contentType;
        std::string body;
        std::string text;
    };
    // Explicit lengths keep the NUL bytes that a C string would end at. A missing or unknown
    // charset is read as UTF-8, a leading byte order mark is dropped, and undecodable bytes become
    // U+FFFD (EF BF BD). Byte 0x80 in windows-1252 is the euro sign, E2 82 AC.
    const Case cases[] = {
        {"text/plain", "plain", "plain"},
        {"text/plain", std::string("a\0b\x7F", 4), std::string("a\0b\x7F", 4)},
        {"text/plain", "", ""},
        {"", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"text/plain; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"application/json; Charset=\"windows-1252\"", "\x80", "\xE2\x82\xAC"},
        {"text/plain; charset=utf-16le", std::string("h\0i\0", 4), "hi"},
        {"text/plain; charset=utf-8", "\xEF\xBB\xBFjson", "json"},
        {"text/plain",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"text/plain; charset=x-no-such-charset", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"text/plain; charset=us-ascii", "caf\xE9", "caf\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> body(c.body.begin(), c.body.end());
        EXPECT_EQ(engine::DecodeBodyText(body, c.contentType), c.text) << c.contentType;
    }
}

TEST(BodyText, ABadByteInAnotherCharsetBecomesAReplacementCharacter) {
    // The literal is split because "\xFFb" would be read as one overlong hex escape.
    std::string body =
        "a\xFF"
        "b";  // 0xFF has no character in Shift_JIS
    std::vector<std::uint8_t> bytes(body.begin(), body.end());
    EXPECT_EQ(engine::DecodeBodyText(bytes, "text/plain; charset=shift_jis"),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace net_tests
