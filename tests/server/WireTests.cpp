/*
 * Calls the codecs behind the backend's queries directly, without a server: percent-decoding,
 * query splitting, Base64 and the AES-128-CBC cipher built on top of it. Bad input must give an
 * empty result and not a partly decoded one, which is why most tables pair accepted texts with
 * near misses. The last test covers two text-matching helpers that belong to the test support.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "server/PlainServices.h"
#include "server/Wire.h"
#include "tests/server/BackendTestSupport.h"

namespace {

using namespace TivraBackend;

// The flag affects only a literal "+". An empty text decodes to an empty text, which the optional
// keeps apart from a refusal.
TEST(WireTest, PercentDecodingTakesEitherHexCaseAndRefusesBrokenEscapes) {
    struct Case {
        const char* text;
        bool plusIsBlank;
        std::optional<std::string> decoded;
    } cases[] = {
        {"a%2Fb%2fc", false, "a/b/c"}, {"a+b%20c", true, "a b c"},
        {"a+b", false, "a+b"},         {"%E2%82%ac", false, "\xE2\x82\xAC"},
        {"100%", false, std::nullopt}, {"%4", false, std::nullopt},
        {"%zz", false, std::nullopt},  {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Wire::PercentDecode(c.text, c.plusIsBlank), c.decoded) << c.text;
}

TEST(WireTest, QueriesSplitAtAmpersandsAndTheFirstEquals) {
    // A name without "=" gets an empty value, the trailing "&" adds no pair, and in "b=x=y" only
    // the first "=" separates.
    auto pairs = Wire::SplitQuery("a=1&b=x=y&c&d=%41+B&");
    ASSERT_TRUE(pairs);
    Wire::Pairs expected = {{"a", "1"}, {"b", "x=y"}, {"c", ""}, {"d", "A B"}};
    EXPECT_EQ(*pairs, expected);
    EXPECT_FALSE(Wire::SplitQuery("a=%G1"));
    EXPECT_EQ(SplitPlain("protocolVer=2.1&vid=a=b"), (Wire::Pairs{{"protocolVer", "2.1"}, {"vid", "a=b"}}));
}

TEST(WireTest, Base64IsStrict) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    } cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zh==", std::nullopt},  // unused bits set
        {"Zg=", std::nullopt},   // not a multiple of four
        {"Z===", std::nullopt},  // padding too early
        {"Zg==Zg==", std::nullopt},
        {"Zm 9", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm-_", std::nullopt},  // URL alphabet is not this one
    };
    for (const auto& c : cases) EXPECT_EQ(Wire::Base64Decode(c.text), c.decoded) << c.text;
    // Lengths 0 to 4 cover each amount of padding. The last text is given its length, since it
    // starts with a zero byte at which a plain C string would end.
    for (const std::string& text : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("foob"), std::string("\0\xff\x10", 3)})
        EXPECT_EQ(Wire::Base64Decode(Wire::Base64Encode(text)), text);
}

// Ciphertexts made with `openssl enc -aes-128-cbc -K <key hex> -iv <key hex> -base64 -A`.
TEST(WireTest, DeciphersWhatOpensslEnciphered) {
    EXPECT_EQ(Wire::Decipher("wkpEJx2qBAvdd9wq0BBAjY37KcFwsZIpcmnHAtwaTmCnL34Sb57MCCVRQvRBJmUO",
                             backend_tests::kRequestKey),
              "platform=android&adtype=rewarded&geo=kr");
    EXPECT_EQ(Wire::Decipher("aTviIOp5QvfMOcm+v3uTwCybNnEMFt/hZALKFU1A+5A=", backend_tests::kRequestKey),
              "protocolVer=2.1&vid=device-7");
    // Enciphering gives the same text each time because the IV is fixed, so the result can be
    // compared exactly.
    EXPECT_EQ(Wire::Encipher("protocolVer=2.1&vid=device-7", backend_tests::kRequestKey),
              "aTviIOp5QvfMOcm+v3uTwCybNnEMFt/hZALKFU1A+5A=");
}

TEST(WireTest, RefusesBadPaddingBadBase64AndBadText) {
    const char* refused[] = {
        "aTviIOp5QvfMOcm+v3uTwN2C0O4fH26uQcjkuLAaYDs=",  // last byte 0x30: no padding at all
        "aTviIOp5QvfMOcm+v3uTwL7/C/JTNQj/IReeePQx5jk=",  // ends 03 02: one padding byte wrong
        "aTviIOp5QvfMOcm+v3uTwFx/B/5XBTVHeGvkf3IiZ0g=",  // deciphers to bytes that are not UTF-8
        "aTviIOp5QvfMOcm+v3uTwCybNnEMFt/hZALKFU1A+5A",   // Base64 without its padding
        "aTviIOp5QvfMOcm+v3uTwA==",                      // not whole blocks
        "",
    };
    for (const char* text : refused) EXPECT_FALSE(Wire::Decipher(text, backend_tests::kRequestKey)) << text;
    // This ciphertext deciphers with the right key in the test above, so the refusal is due to the
    // key: AES-128 needs 16 bytes and this one has 9.
    EXPECT_FALSE(Wire::Decipher("aTviIOp5QvfMOcm+v3uTwCybNnEMFt/hZALKFU1A+5A=", "short key"));
}


// The shape checks stand in for regular expressions: each must refuse what the pattern did.
TEST(ShapeCheckTest, HexIdsAndDatesAreMatchedExactly) {
    using backend_tests::HasShape;
    using backend_tests::IsLowerHex;
    EXPECT_TRUE(IsLowerHex("0123456789abcdef01234567", 24));
    // One digit too few, one too many, upper case, a letter beyond f, and nothing at all.
    for (const char* id : {"0123456789abcdef0123456", "0123456789abcdef012345678", "0123456789ABCDEF01234567",
                           "0123456789abcdeg01234567", ""})
        EXPECT_FALSE(IsLowerHex(id, 24)) << id;
    // Each "#" stands for one digit and the other characters for themselves, so the fraction must
    // have exactly seven digits and a comma does not pass for the point.
    const char* date = "####-##-##T##:##:##.#######Z";
    EXPECT_TRUE(HasShape("2026-12-28T21:30:05.1234567Z", date));
    for (const char* text : {"2026-12-28T21:30:05.123456Z", "2026-12-28T21:30:05.12345678Z",
                             "2026-12-28 21:30:05.1234567Z", "2026-12-28T21:30:05.1234567", "2026-1a-28T21:30:05.1234567Z",
                             "2026-12-28T21:30:05,1234567Z", ""})
        EXPECT_FALSE(HasShape(text, date)) << text;
}

}  // namespace
