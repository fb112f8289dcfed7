// The preference, date, JSON and gzip helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/storage/JsonMapping.h"
#include "platform/util/Compressor.h"
#include "platform/util/Guid.h"
#include "platform/util/JsonExtensions.h"
#include "platform/util/JsonValidator.h"
#include "platform/util/PrefsUtil.h"
#include "platform/util/SafeConvertUtil.h"
#include "tests/platform/PlatformTestSupport.h"

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraPlatform::Compressor;
using TivraPlatform::JsonExtensions;
using TivraPlatform::JsonValidator;
using TivraPlatform::PrefsUtil;
using TivraPlatform::SafeConvertUtil;

namespace {

// One text for the validator. An empty optional means no text at all, which is a separate case
// from the empty string.
struct ValidateCase {
    const char* name;
    std::optional<std::string> text;
    bool expected;
};

// Names are test-parameter suffixes: letters, digits and underscores only.
const ValidateCase kValidateCases[] = {
    {"Absent", std::nullopt, false},
    {"Empty", "", false},
    {"WhiteSpaceOnly", " \t\n ", false},
    {"BareString", "\"text\"", false},
    {"BareNumber", "42", false},
    {"BareLiteral", "true", false},
    {"BraceThenBracket", "{\"a\":[1}]", false},
    {"LoneOpeningBrace", "{", false},
    {"ObjectInWhiteSpace", "  \n{\"a\":1}\t ", true},
    {"ClosingBraceInString", "{\"a\":\"}\"}", true},
    {"ObjectHoldingArrays", "{\"a\":[1,[2,3]],\"b\":[]}", true},
    {"TwoEmptyObjects", "{}{}", true},
    {"ExtraClosingBraceThatBalancesLater", "{}}{", false},
    {"EndsInEscapedBackslash", "{\"a\":\"x\\\\\"}", false},
    {"ArrayWithUnbalancedBrace", "[\"a\", {]", true},
    {"EscapedQuoteInsideString", "{\"a\":\"say \\\"hi\\\"\"}", true},
    {"UnclosedString", "{\"a\":\"}", false},
};

class JsonValidatorTable : public ::testing::TestWithParam<ValidateCase> {};

// A true result speaks for the brackets, not for well-formed JSON: "{}{}" passes, and so does an
// array holding a lone "{", because only the outer bracket's own kind has to balance. Brackets
// inside string literals do not count, so the "}" in {"a":"}"} leaves the object balanced.
TEST_P(JsonValidatorTable, AcceptsOnlyOneBalancedOuterBracket) {
    const ValidateCase& c = GetParam();
    EXPECT_EQ(JsonValidator::Validate(c.text), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonValidatorTable, ::testing::ValuesIn(kValidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The scans can be called on their own and throw where Validate returns false. "{{}" ends one
// level deep. "][" has equal numbers of both brackets, yet fails because it closes before it
// opens, so comparing totals would not be enough.
TEST(JsonValidatorScans, RaiseTheirOwnFailure) {
    EXPECT_THROW(JsonValidator::ValidateObject("{{}"), TivraPlatform::JsonValidateException);
    EXPECT_THROW(JsonValidator::ValidateArray("]["), TivraPlatform::JsonValidateException);
    EXPECT_NO_THROW(JsonValidator::ValidateArray("[[]]"));
}

// The order of the names in the field macro is the order of the members in the JSON text, which
// the round-trip test below compares as a whole string.
struct Record {
    std::string name;
    int count = 0;
    TIVRA_JSON_FIELDS(Record, name, count)
};

class PrefsUtilTest : public platform_testing::PlatformTest {};

// The 890 milliseconds are lost on writing, so the value read back equals the date built without
// them.
TEST_F(PrefsUtilTest, DateTimeIsStoredInTheFixedFormWithoutFraction) {
    PrefsUtil::SetDateTime("when", DateTime(2026, 3, 4, 5, 6, 7, 890));
    EXPECT_EQ(PlayerPrefs::GetString("when"), "2026-03-04 05:06:07");
    EXPECT_EQ(PrefsUtil::GetDateTime("when"), DateTime(2026, 3, 4, 5, 6, 7));
    // Nothing here saves: the value waits for the store's next save.
    EXPECT_EQ(store_->SaveCount(), 0);
}

// The count is taken before the second read. The fallback replaces the zero date only in the
// result; the key stays missing.
TEST_F(PrefsUtilTest, MissingDateLogsAParseErrorAndGivesTheZeroDate) {
    EXPECT_EQ(PrefsUtil::GetDateTime("missing"), DateTime());
    EXPECT_EQ(Forwarded().size(), 1u);
    const DateTime fallback(2020, 1, 2);
    EXPECT_EQ(PrefsUtil::GetDateTime("missing", fallback), fallback);
}

// The parser takes one layout only: a fraction, a "T" separator or a leading space each fail. The
// message ends with the rejected text, so each pass finds its own warning and not one left by an
// earlier pass.
TEST_F(PrefsUtilTest, OtherDateLayoutsWarnAndGiveTheDefault) {
    const DateTime fallback(2020, 1, 2);
    for (const char* text : {"2026-03-04 05:06:07.123", "2026-03-04T05:06:07", " 2026-03-04 05:06:07"}) {
        PlayerPrefs::SetString("when", text);
        EXPECT_EQ(PrefsUtil::GetDateTime("when", fallback), fallback) << text;
        EXPECT_TRUE(
            ForwardedContains(std::string("SafeConvertUtil.TryStringToDateTime parse Error : ") + text));
    }
}

TEST_F(PrefsUtilTest, BooleansAreIntegersAndAnyNonZeroIsTrue) {
    PrefsUtil::SetBool("flag", true);
    EXPECT_EQ(PlayerPrefs::GetInt("flag"), 1);
    PrefsUtil::SetBool("flag", false);
    EXPECT_EQ(PlayerPrefs::GetInt("flag"), 0);
    PlayerPrefs::SetInt("flag", 2);
    EXPECT_TRUE(PrefsUtil::GetBool("flag"));
    EXPECT_TRUE(PrefsUtil::GetBool("absent", true));
    EXPECT_FALSE(PrefsUtil::GetBool("absent"));
}

// The report does not stop the write. An absent flag reads as false, so the true read back under
// the empty key can only come from the store.
TEST_F(PrefsUtilTest, EmptyKeysAreReportedAndTheCallGoesOn) {
    PrefsUtil::SetBool("", true);
    EXPECT_TRUE(ForwardedContains("PrefsUtil.SetBool key instance is null or empty"));
    EXPECT_TRUE(PrefsUtil::GetBool(""));
    EXPECT_TRUE(ForwardedContains("PrefsUtil.GetBool key instance is null or empty"));
}

TEST_F(PrefsUtilTest, ObjectsRoundTripAsCompactJson) {
    Record record{"blocks", 3};
    EXPECT_EQ(PrefsUtil::SetObject("record", record), TivraModule::TivraConstants::Success);
    EXPECT_EQ(PlayerPrefs::GetString("record"), R"({"name":"blocks","count":3})");
    auto back = PrefsUtil::GetObject<Record>("record");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, "blocks");
    EXPECT_EQ(back->count, 3);

    // A null pointer is reported but still written, as the JSON text "null", so the key exists
    // afterwards.
    const Record* none = nullptr;
    PrefsUtil::SetObject("nothing", none);
    EXPECT_EQ(PlayerPrefs::GetString("nothing"), "null");
    EXPECT_TRUE(ForwardedContains("PrefsUtil.SetObject obj instance is null"));
}

// The default stands in for a missing key only. A key that exists with empty text gives no value,
// whether or not a default is passed.
TEST_F(PrefsUtilTest, AnExistingEmptyKeyIsAbsentEvenWithADefault) {
    PlayerPrefs::SetString("record", "");
    Record fallback{"fallback", 1};
    EXPECT_FALSE(PrefsUtil::GetObject<Record>("record").has_value());
    EXPECT_FALSE(PrefsUtil::GetObject<Record>("record", fallback).has_value());
    auto missing = PrefsUtil::GetObject<Record>("missing", fallback);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->name, "fallback");
}

// "[1,2]" is valid JSON but not an object, so the failure comes from mapping it to Record. It is
// logged once and does not throw.
TEST_F(PrefsUtilTest, UnreadableObjectTextIsLoggedAndAbsent) {
    PlayerPrefs::SetString("record", "[1,2]");
    EXPECT_FALSE(PrefsUtil::GetObject<Record>("record").has_value());
    EXPECT_EQ(Forwarded().size(), 1u);
}

class SafeConvertUtilTest : public platform_testing::PlatformTest {};

// A failed parse overwrites the output with the zero date instead of leaving it alone. The first
// bad text shows this, as result still holds the date parsed before it. The texts cover a trailing
// space, a missing time, month 13 and 30 February, so the calendar is checked as well as the
// layout.
TEST_F(SafeConvertUtilTest, ParsingIsExact) {
    DateTime result(2000, 1, 1);
    EXPECT_TRUE(SafeConvertUtil::TryStringToDateTime("2026-12-31 23:59:58", result));
    EXPECT_EQ(result, DateTime(2026, 12, 31, 23, 59, 58));
    for (const char* text :
         {"2026-12-31 23:59:58 ", "2026-12-31", "2026-13-01 00:00:00", "2026-02-30 00:00:00"}) {
        EXPECT_FALSE(SafeConvertUtil::TryStringToDateTime(text, result)) << text;
        EXPECT_EQ(result, DateTime()) << text;
    }
    // The same day-first date fails under the default layout and parses once its own layout is
    // given. Writing with "HH:mm" cuts the 5 seconds off and does not round.
    EXPECT_EQ(SafeConvertUtil::StringToDateTime("31/12/2026 23:59:58"), DateTime());
    EXPECT_EQ(SafeConvertUtil::StringToDateTime("31/12/2026", "dd/MM/yyyy"), DateTime(2026, 12, 31));
    EXPECT_EQ(SafeConvertUtil::DateTimeToString(DateTime(2026, 1, 2, 3, 4, 5), "dd/MM/yyyy HH:mm"),
              "02/01/2026 03:04");
}

class JsonExtensionsTest : public platform_testing::PlatformTest {};

// Two stages fail differently: text with unbalanced brackets gives no value silently, while
// balanced text with a wrong element gives no value and one log line. A single bad element
// discards the whole list; the 1 before "x" is not returned.
TEST_F(JsonExtensionsTest, ListsAreValidatedThenParsed) {
    auto items = JsonExtensions::arrayListFromJson(R"([1,"two",{"three":3}])");
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[1], "two");

    EXPECT_FALSE(JsonExtensions::arrayListFromJson("[1,2").has_value());
    EXPECT_TRUE(Forwarded().empty()) << "a text failing validation is not logged";

    auto numbers = JsonExtensions::listFromJson<int>("[3, 1, 2]");
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(*numbers, (std::vector<int>{3, 1, 2}));

    EXPECT_FALSE(JsonExtensions::listFromJson<int>(R"([1, "x"])").has_value());
    EXPECT_EQ(Forwarded().size(), 1u) << "an element of the wrong type is logged";
}

// The quote inside the second value has to come out escaped, or the object would end its string
// early.
TEST_F(JsonExtensionsTest, TextDictionaryBecomesOneObjectOfStrings) {
    std::map<std::string, std::string> map{{"a", "1"}, {"b", "x\"y"}};
    EXPECT_EQ(JsonExtensions::toJson(map), std::optional<std::string>(R"({"a":"1","b":"x\"y"})"));
}

// The 18 bytes are gzip's 10-byte header plus its 8-byte trailer, so even empty text gives a
// non-empty result. The next two bytes checked are the gzip signature.
TEST(CompressorTest, TextRoundTripsThroughGzipIncludingEmptyText) {
    for (const std::string& text :
         {std::string(), std::string("hexagon 한국어 ✓"), std::string(10000, 'z')}) {
        std::vector<std::uint8_t> bytes = Compressor::CompressFromString(text);
        ASSERT_GE(bytes.size(), 18u) << "a gzip member has a header and a trailer";
        EXPECT_EQ(bytes[0], 0x1f);
        EXPECT_EQ(bytes[1], 0x8b);
        EXPECT_EQ(Compressor::DecompressFromBytes(bytes), text);
    }
}

TEST(CompressorTest, DataThatIsNotGzipReachesTheCaller) {
    EXPECT_ANY_THROW(Compressor::DecompressFromBytes({1, 2, 3, 4}));
}

// The source holds 13 bytes, a 3-byte mark and 10 of text, and only the 10 come back. The target
// starts with 27 characters, so a write that did not truncate would leave a visible tail. In the
// literal, the "s" ends the last hex escape; a letter from a to f there would be read as part of
// it.
TEST(CompressorTest, FilesAreReplacedWholeAndLoseTheirByteOrderMark) {
    platform_testing::TempAssets dir;
    dir.Write("plain.txt", "\xEF\xBB\xBFsaved game");
    Compressor compressor;
    compressor.CompressFile(dir.root() / "plain.txt", dir.root() / "packed.gz");
    dir.Write("out.txt", "old and much longer content");
    compressor.DecompressFile(dir.root() / "packed.gz", dir.root() / "out.txt");
    std::ifstream in(dir.root() / "out.txt", std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, "saved game");
    EXPECT_ANY_THROW(compressor.CompressFile(dir.root() / "missing.txt", dir.root() / "x.gz"));
}

// 36 characters are 32 hex digits and 4 hyphens. Index 14 opens the third group, where a UUID
// carries its version digit.
TEST(GuidTest, IsAHyphenatedLowerCaseVersion4Id) {
    std::string a = TivraPlatform::Guid::NewGuidText();
    ASSERT_EQ(a.size(), 36u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-');
        else
            EXPECT_TRUE((a[i] >= '0' && a[i] <= '9') || (a[i] >= 'a' && a[i] <= 'f')) << a;
    }
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(a, TivraPlatform::Guid::NewGuidText());
}

}  // namespace
