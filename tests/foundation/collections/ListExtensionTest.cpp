/*
 * Checks how the neighbour helpers of ListExtension behave in the middle of a list, at its ends
 * and for items it does not contain. One table drives all six helpers through a common function
 * type, and each row states the answer and the warning it should leave. A second test repeats the
 * end cases on a fixed-size array of numbers.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/collections/ListExtension.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::Utility::ListExtension;

namespace {

using Op = std::function<std::string(const std::vector<std::string>&, const std::string&)>;

// One call and its outcome. An empty `expected` is the default string, so the warning column is
// what separates a silent default from a reported failure.
struct Case {
    const char* name;
    Op op;
    std::vector<std::string> list;
    std::string item;
    std::string expected;
    const char* warning;  // nullptr: none
};

}  // namespace

class ListExtensionTest : public LogCaptureTest {};

TEST_F(ListExtensionTest, NeighboursAndEndPolicies) {
    using L = std::vector<std::string>;
    // The lambdas give the six helpers the single Op signature that the table needs.
    Op next = [](const L& l, const std::string& i) { return ListExtension::NextOf(l, i); };
    Op nextOrDefault = [](const L& l, const std::string& i) { return ListExtension::NextOrDefault(l, i); };
    Op nextOrFirst = [](const L& l, const std::string& i) { return ListExtension::NextOrFirst(l, i); };
    Op prev = [](const L& l, const std::string& i) { return ListExtension::PrevOf(l, i); };
    Op prevOrDefault = [](const L& l, const std::string& i) { return ListExtension::PrevOrDefault(l, i); };
    Op prevOrLast = [](const L& l, const std::string& i) { return ListExtension::PrevOrLast(l, i); };
    const L abc{"a", "b", "c"};
    // These Korean texts say that the item is the last one, the first one or not contained. They
    // are matched as substrings of the log, so rewording a message breaks the matching rows.
    const char* last = "마지막 아이템입니다.";
    const char* first = "첫 번째 아이템입니다.";
    const char* missing = "포함된 아이템이 아닙니다.";
    // At an end, the plain form warns, OrDefault returns the default silently, and OrFirst or
    // OrLast wraps around. An item that is not in the list warns even in the forgiving forms.
    // Duplicates resolve to the first occurrence: in a, b, a, c the next of "a" is "b", not "c".
    const Case cases[] = {
        {"NextOf b", next, abc, "b", "c", nullptr},
        {"NextOf c", next, abc, "c", "", last},
        {"NextOrDefault c", nextOrDefault, abc, "c", "", nullptr},
        {"NextOrFirst c", nextOrFirst, abc, "c", "a", nullptr},
        {"PrevOf b", prev, abc, "b", "a", nullptr},
        {"PrevOf a", prev, abc, "a", "", first},
        {"PrevOrDefault a", prevOrDefault, abc, "a", "", nullptr},
        {"PrevOrLast a", prevOrLast, abc, "a", "c", nullptr},
        {"one element NextOrFirst", nextOrFirst, {"a"}, "a", "a", nullptr},
        {"one element PrevOrLast", prevOrLast, {"a"}, "a", "a", nullptr},
        {"one element NextOf", next, {"a"}, "a", "", last},
        {"one element PrevOf", prev, {"a"}, "a", "", first},
        {"first occurrence NextOf", next, {"a", "b", "a", "c"}, "a", "b", nullptr},
        {"first occurrence PrevOrLast", prevOrLast, {"a", "b", "a", "c"}, "a", "c", nullptr},
        {"missing NextOrFirst", nextOrFirst, abc, "x", "", missing},
        {"missing PrevOrDefault", prevOrDefault, abc, "x", "", missing},
        {"empty list", next, {}, "a", "", missing},
    };
    for (const auto& c : cases) {
        ClearLines();
        EXPECT_EQ(c.expected, c.op(c.list, c.item)) << c.name;
        if (c.warning != nullptr) {
            auto warnings = Warnings();
            // ASSERT leaves the test here when the count is wrong, because the next line reads the
            // first element.
            ASSERT_EQ(1u, warnings.size()) << c.name;
            EXPECT_NE(std::string::npos, warnings[0].find(c.warning)) << c.name << ": " << warnings[0];
        } else {
            EXPECT_EQ(0u, LineCount()) << c.name;
        }
    }
}

TEST_F(ListExtensionTest, DefaultOfNumbersAndArrays) {
    const std::array<int, 3> numbers{4, 5, 6};
    // The number after the last one defaults to 0, which a caller cannot tell from a stored 0.
    EXPECT_EQ(0, ListExtension::NextOrDefault(numbers, 6));
    EXPECT_EQ(0, ListExtension::PrevOrDefault(numbers, 4));
    EXPECT_EQ(5, ListExtension::NextOf(numbers, 4));
    EXPECT_EQ(0u, LineCount());
}
