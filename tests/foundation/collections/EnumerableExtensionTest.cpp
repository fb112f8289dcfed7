/*
 * Exercises the sequence helpers: joining, random picking, containment, repeating, selecting by
 * key and visiting. Some answer at once and report failure through a default value or status plus
 * a logged warning; others return a LazySequence that does its work while it is walked. Collect
 * turns such a sequence into a vector so its contents can be compared. Random results are made
 * repeatable by scripting engine::Random before the pick, and the log fixture clears that script
 * around each test.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/collections/EnumerableExtension.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::EnumerableExtension;
using TivraModule::Utility::LazySequence;

namespace {

// Walks a sequence into a vector, stopping after `limit` elements so that endless sequences can be
// tested. The size is compared after each push, so the limit must be at least 1 to take effect.
template <typename T>
std::vector<T> Collect(const LazySequence<T>& sequence, std::size_t limit = 100) {
    std::vector<T> out;
    for (auto& element : sequence) {
        out.push_back(element);
        if (out.size() == limit) break;
    }
    return out;
}

}  // namespace

class EnumerableExtensionTest : public LogCaptureTest {};

TEST_F(EnumerableExtensionTest, JoinResults) {
    const std::vector<int> numbers{1, 2, 3};
    const std::vector<int> none;
    struct Case {
        const char* name;
        std::optional<std::string> result;
        std::optional<std::string> expected;
        bool warns;
    };
    // The joins run while this table is being built, so both expected warnings are already logged
    // before the loop and are counted once for the whole table. Joining nothing gives an absent
    // result, except with an empty text separator, which gives an empty string and no warning.
    const Case cases[] = {
        {"text separator", EnumerableExtension::Join(numbers, ", "), "1, 2, 3", false},
        {"char separator", EnumerableExtension::Join(numbers, ','), "1,2,3", false},
        {"empty, char", EnumerableExtension::Join(none, ','), std::nullopt, true},
        {"empty, text", EnumerableExtension::Join(none, ", "), std::nullopt, true},
        {"empty, empty text", EnumerableExtension::Join(none, ""), std::string(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.name;
    EXPECT_EQ(2u, Warnings().size());
}

TEST_F(EnumerableExtensionTest, JoinOfAnAbsentElementIsAbsent) {
    auto a = std::make_shared<std::string>("a");
    std::vector<std::shared_ptr<std::string>> items{a, nullptr, a};
    // One null element makes the whole result absent; the two valid neighbours are not joined
    // without it.
    EXPECT_EQ(std::nullopt, EnumerableExtension::Join(items, ","));
    ExpectOneWarning("NullReferenceException");

    std::vector<std::pair<std::string, double>> pairs{{"x", 1.5}, {"y", 2.0}};
    // A pair is written in brackets, and 2.0 loses its fraction in the text.
    EXPECT_EQ("[x, 1.5];[y, 2]", EnumerableExtension::Join(pairs, ';'));
}

TEST_F(EnumerableExtensionTest, PickRandom) {
    // The scripted numbers serve as indexes: 2 selects "c", then 0 selects "a".
    engine::Random::ScriptInts({2, 0});
    const std::list<std::string> words{"a", "b", "c"};  // walked, not indexed
    EXPECT_EQ("c", EnumerableExtension::PickRandom(words));
    EXPECT_EQ("a", EnumerableExtension::PickRandom(words));
    EXPECT_EQ(7, EnumerableExtension::PickRandom(std::vector<int>{7}));
    EXPECT_TRUE(Warnings().empty());

    EXPECT_EQ(0, EnumerableExtension::PickRandom(std::vector<int>{}));
    ExpectOneWarning("리스트가 null이거나 인자가 없습니다.");

    // The cleared log lets the next check show that the OrDefault form writes nothing at any level
    // for an empty list, unlike PickRandom above.
    ClearLines();
    EXPECT_EQ(std::string(), EnumerableExtension::PickRandomOrDefault(std::vector<std::string>{}));
    EXPECT_EQ(0u, LineCount());
}

TEST_F(EnumerableExtensionTest, PickRandomWithCountIsLazyAndDistinct) {
    const std::vector<int> five{1, 2, 3, 4, 5};
    // Each element receives one key in source order, and the smallest keys win. Element 5 has key
    // 0 and element 2 has key 1, so picking two gives 5 and then 2.
    engine::Random::ScriptInts({9, 1, 9, 9, 0});  // keys: 4 then 1 come first
    auto two = EnumerableExtension::PickRandom(five, 2);
    EXPECT_EQ(5u, engine::Random::ScriptedIntsLeft()) << "nothing is drawn before the walk";
    EXPECT_EQ((std::vector<int>{5, 2}), Collect(two));

    // Asking for 7 of 5 yields the whole source once. The order is random, so multisets are
    // compared, which would still reveal a duplicate.
    auto all = Collect(EnumerableExtension::PickRandom(five, 7));
    std::multiset<int> seen(all.begin(), all.end());
    EXPECT_EQ((std::multiset<int>{1, 2, 3, 4, 5}), seen);
    EXPECT_TRUE(Collect(EnumerableExtension::PickRandom(five, 0)).empty());
    EXPECT_TRUE(Collect(EnumerableExtension::PickRandom(five, -1)).empty());

    // The empty source is rejected by the call itself, before any walk, and the exception reaches
    // the caller instead of becoming a default.
    EXPECT_THROW(EnumerableExtension::PickRandom(std::vector<int>{}, 2), TivraModule::TivraException);
}

TEST_F(EnumerableExtensionTest, ContainsRangeAndIsSubsetOf) {
    using V = std::vector<int>;
    EXPECT_TRUE(EnumerableExtension::ContainsRange(V{1, 2, 3}, V{3, 1}));
    EXPECT_TRUE(EnumerableExtension::ContainsRange(V{1, 2}, V{}));
    EXPECT_FALSE(EnumerableExtension::ContainsRange(V{1, 2}, V{2, 5}));
    // The roles of the arguments are swapped compared with ContainsRange: here the smaller
    // collection comes first.
    EXPECT_TRUE(EnumerableExtension::IsSubsetOf(V{3, 1}, V{1, 2, 3}));
    EXPECT_FALSE(EnumerableExtension::IsSubsetOf(V{1, 2, 3}, V{3, 1}));
    // A set answers through its own membership test.
    EXPECT_TRUE(
        EnumerableExtension::ContainsRange(std::set<std::string>{"a", "b"}, std::vector<std::string>{"b"}));
}

TEST_F(EnumerableExtensionTest, RepeatForms) {
    std::vector<int> source{1, 2};
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 1}), Collect(EnumerableExtension::RepeatInfinitely(source), 5));

    // Each pass reads the source as it is when the pass starts.
    auto endless = EnumerableExtension::RepeatInfinitely(source);
    std::vector<int> seen;
    for (int value : endless) {
        seen.push_back(value);
        // The 3 is appended while the first pass is at its last element. That pass still ends
        // after 2, and the second one yields 1, 2, 3. The sequence therefore refers to `source`,
        // which must outlive the walk.
        if (seen.size() == 2) source.push_back(3);
        if (seen.size() == 5) break;
    }
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 3}), seen);

    int calls = 0;
    // The condition is asked once before each element. Calls 1 to 4 let 1, 2, 3, 1 through, and
    // the fifth ends the walk.
    auto whileFour =
        EnumerableExtension::RepeatWhile(std::vector<int>{1, 2, 3}, [&] { return ++calls <= 4; });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1}), Collect(whileFour));
    EXPECT_EQ(5, calls);

    calls = 0;
    EXPECT_TRUE(
        Collect(EnumerableExtension::RepeatWhile(std::vector<int>{1}, [&] { return ++calls < 0; })).empty());
    EXPECT_EQ(1, calls);

    calls = 0;
    // The test also comes before the element here, so the third call stops the walk before 3 is
    // delivered.
    auto untilThird =
        EnumerableExtension::RepeatUntil(std::vector<int>{1, 2, 3}, [&] { return ++calls == 3; });
    EXPECT_EQ((std::vector<int>{1, 2}), Collect(untilThird));

    // An empty source ends the result instead of spinning.
    EXPECT_TRUE(Collect(EnumerableExtension::RepeatInfinitely(std::vector<int>{})).empty());
    // A missing condition fails the walk at the first fetched element.
    auto missing = EnumerableExtension::RepeatWhile(std::vector<int>{1}, std::function<bool()>());
    // Creating the sequence above does not throw; the empty function is noticed only when the walk
    // begins.
    EXPECT_THROW(Collect(missing), TivraModule::NullReferenceException);
}

TEST_F(EnumerableExtensionTest, MaxByAndMinByTiesGoToTheFirst) {
    using P = std::pair<std::string, int>;
    auto key = [](const P& p) { return p.second; };
    EXPECT_EQ((P{"b", 3}), EnumerableExtension::MaxBy(std::vector<P>{{"a", 1}, {"b", 3}, {"c", 3}}, key));
    EXPECT_EQ((P{"b", 1}), EnumerableExtension::MinBy(std::vector<P>{{"a", 2}, {"b", 1}, {"c", 1}}, key));

    int keyCalls = 0;
    EnumerableExtension::MaxBy(std::vector<int>{4, 8, 1}, [&](int v) {
        ++keyCalls;
        return v;
    });
    // The key function runs once per element, which matters when it is costly or has side effects.
    EXPECT_EQ(3, keyCalls);

    // With nothing to choose from, the answer is a value-initialised pair plus a warning.
    EXPECT_EQ((P{}), EnumerableExtension::MaxBy(std::vector<P>{}, key));
    ExpectOneWarning("Sequence contains no elements");
}

TEST_F(EnumerableExtensionTest, ForEach) {
    std::vector<int> visited;
    EXPECT_EQ(TivraConstants::Success,
              EnumerableExtension::ForEach(std::vector<int>{1, 2, 3}, [&](int v) { visited.push_back(v); }));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), visited);

    // An empty function counts as success and logs nothing, in contrast to the missing condition
    // of RepeatWhile.
    EXPECT_EQ(TivraConstants::Success,
              EnumerableExtension::ForEach(std::vector<int>{1, 2}, std::function<void(int)>()));

    visited.clear();
    auto failing = [&](int v) {
        // Recorded before the throw, so the list shows that 2 was reached and that 3 was never
        // visited.
        visited.push_back(v);
        if (v == 2) throw TivraModule::InvalidOperationException("bad element");
    };
    EXPECT_EQ(TivraConstants::Fail, EnumerableExtension::ForEach(std::vector<int>{1, 2, 3}, failing));
    EXPECT_EQ((std::vector<int>{1, 2}), visited);
    ExpectOneWarning("bad element");
}
