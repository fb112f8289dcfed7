/*
 * Checks the StringExtension helpers: the string hash, the walk over index queries, and the
 * wrapping and colouring of log texts. The fixture captures logged lines, so a test can count
 * warnings beside results. Walk drains a query into a vector for plain comparison. WrapLog also
 * depends on the prefix and postfix held by GlobalLogWrapper, so the steps of that test build on
 * each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/GlobalLogWrapper.h"
#include "foundation/util/StringExtension.h"
#include "tests/foundation/collections/LogCapture.h"
#include "tests/support/CapturingConsole.h"

using TivraModule::GlobalLogWrapper;
using TivraModule::Utility::StringExtension;

namespace {

std::vector<std::int32_t> Walk(const std::string& query, std::int32_t min, std::int32_t max) {
    std::vector<std::int32_t> out;
    for (std::int32_t i : StringExtension::QueryToIndices(query, min, max)) out.push_back(i);
    return out;
}

}  // namespace

class StringExtensionTest : public LogCaptureTest {};

TEST_F(StringExtensionTest, HashesUtf16CodeUnitsWithDjb2) {
    // The hash starts at 5381 and takes hash * 33 + unit per code unit: 5381 * 33 = 177573, plus
    // 97 for 'a' gives 177670.
    EXPECT_EQ(StringExtension::Hash("a"), 177670u);
    EXPECT_EQ(StringExtension::Hash(""), 5381u);
    EXPECT_EQ(StringExtension::Hash("ab"), (5381ull * 33 + 97) * 33 + 98);
    // One code unit for 가 (U+AC00), two for an emoji outside the basic plane.
    EXPECT_EQ(StringExtension::Hash("가"), 5381ull * 33 + 0xAC00);
    EXPECT_EQ(StringExtension::Hash("\xF0\x9F\x98\x80"), (5381ull * 33 + 0xD83D) * 33 + 0xDE00);
    std::string longText(100, 'z');
    std::uint64_t expected = 5381;
    // A hundred steps of * 33 run far past 64 bits. Unsigned arithmetic wraps modulo 2^64, so the
    // expected value must stay a std::uint64_t to wrap at the same point as the hash.
    for (char c : longText) expected = expected * 33 + static_cast<std::uint64_t>(c);  // wraps
    EXPECT_EQ(StringExtension::Hash(longText), expected);
    // A null pointer is told apart from empty text: it gives 0 instead of the seed 5381, and it
    // accounts for the one warning.
    EXPECT_EQ(StringExtension::Hash(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(StringExtensionTest, ReadsIndexQueries) {
    struct Case {
        const char* query;
        std::vector<std::int32_t> expected;
    };
    // With bounds 0 to 10 an open end is filled from the bound, so "7-" runs 7 to 10. A leading
    // hyphen before a number is a sign: "-2" is the single value -2, not a range from 0 to 2.
    const Case cases[] = {
        {"1,3-5,,8", {1, 3, 4, 5, 8}},
        {"7-", {7, 8, 9, 10}},
        {"-2", {-2}},
        {"-3", {-3}},
        {" 4 , 6 - 7 ", {4, 6, 7}},
        {"-", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"12", {12}},  // single numbers are not held to the bounds
        {"5-3", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.query, 0, 10), c.expected) << c.query;
}

TEST_F(StringExtensionTest, ExplainsPiecesItCannotReadOnEveryWalk) {
    testing_support::CapturingConsole console;
    // The sequence is kept in a variable because it is walked twice below. Of its pieces only 9
    // can be read.
    auto sequence = StringExtension::QueryToIndices("5-3,x-2,1-y,1-2-3,9", 0, 10);
    EXPECT_TRUE(console.Messages().empty()) << "nothing happens before the walk";
    std::vector<std::int32_t> first;
    for (std::int32_t i : sequence) first.push_back(i);
    EXPECT_EQ(first, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(console.Messages(engine::LogType::Log),
              (std::vector<std::string>{
                  "시작 숫자가 뒤 숫자보다 큽니다. 5-3", "5-3은 변환할 수 없습니다.",
                  "하이픈 앞을 숫자로 변환할 수 없습니다: x-2 -> x", "x-2은 변환할 수 없습니다.",
                  "하이픈 뒤를 숫자로 변환할 수 없습니다: 1-y -> y", "1-y은 변환할 수 없습니다.",
                  "나눠진 부분이 하이픈으로 연결되어 있지 않습니다: 1-2-3", "1-2-3은 변환할 수 없습니다."}));
    console.Clear();
    std::size_t again = 0;
    for (std::int32_t i : sequence) again += static_cast<std::size_t>(i == 9);
    EXPECT_EQ(again, 1u);
    EXPECT_EQ(console.Messages(engine::LogType::Log).size(), 8u) << "the lines come again";
}

TEST_F(StringExtensionTest, WrapsLogTextsAndLeavesColoursAlone) {
    EXPECT_EQ(StringExtension::WrapLog("x", false), "x");
    GlobalLogWrapper::SetPrefix("[");
    GlobalLogWrapper::SetPostfix("]");
    EXPECT_EQ(StringExtension::WrapLog("x", false), "[x]");
    // Passing true clears the prefix once the text is built; the call before it passed false and
    // left it in place for this one.
    EXPECT_EQ(StringExtension::WrapLog("y", true), "[y]");
    EXPECT_FALSE(GlobalLogWrapper::Prefix().has_value()) << "cleared after building";
    EXPECT_EQ(StringExtension::WrapLog("z", false), "z");
    EXPECT_EQ(StringExtension::Color("text", TivraModule::DebugColor::Red), "text");
}
