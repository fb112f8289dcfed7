/*
 * Checks the CollectionExtension helpers, most of which return a LazySequence that does its work
 * only while it is walked. Collect drains such a sequence into a vector for comparison, and
 * KeyScript replaces the random source so that a shuffle has a predictable result. The tests also
 * fix when a source is read: Reversed sees later changes to it, while GetPermutations copies it at
 * the call. Swap is the exception, working in place and reporting through a status code and the
 * log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/collections/CollectionExtension.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::CollectionExtension;
using TivraModule::Utility::IRandomGenerator;
using TivraModule::Utility::LazySequence;
using TivraModule::Utility::SeededRandomGenerator;

namespace {

template <typename T>
std::vector<T> Collect(const LazySequence<T>& sequence) {
    std::vector<T> out;
    for (auto& element : sequence) out.push_back(element);
    return out;
}

// Hands out the keys it was given, then zeros.
class KeyScript : public IRandomGenerator {
  public:
    explicit KeyScript(std::vector<std::int32_t> keys) : keys_(std::move(keys)) {}
    // The index stops at the end of the script, so drawn() counts scripted keys only and not the
    // zeros handed out afterwards.
    std::int32_t Next() override { return next_ < keys_.size() ? keys_[next_++] : 0; }
    std::int32_t Next(std::int32_t minValue, std::int32_t) override { return minValue; }
    double NextDouble() override { return 0; }
    std::size_t drawn() const { return next_; }

  private:
    std::vector<std::int32_t> keys_;
    std::size_t next_ = 0;
};

}  // namespace

class CollectionExtensionTest : public LogCaptureTest {};

TEST_F(CollectionExtensionTest, ShuffleIsAStableSortByRandomKeys) {
    const std::vector<std::string> items{"a", "b", "c", "d"};
    // Sorting by ascending key gives d (0), b (1), then a and c (both 5).
    auto keys = std::make_shared<KeyScript>(std::vector<std::int32_t>{5, 1, 5, 0});
    auto shuffled = CollectionExtension::Shuffle(items, keys);
    EXPECT_EQ(0u, keys->drawn()) << "lazy: nothing drawn before the first advance";
    // Equal keys (a and c) keep their walk order.
    EXPECT_EQ((std::vector<std::string>{"d", "b", "a", "c"}), Collect(shuffled));
    EXPECT_EQ(4u, keys->drawn());
    // Every walk draws new keys (the script is out: all zero, the original order).
    EXPECT_EQ(items, Collect(shuffled));
}

TEST_F(CollectionExtensionTest, ShuffleWithEqualSeedsRepeatsAndKeepsEveryElement) {
    std::vector<int> numbers{1, 2, 3, 4, 5, 6, 7, 8};
    // Each shuffle gets its own generator, because a shared one would have moved on after the
    // first walk and given the second different keys.
    auto first = Collect(CollectionExtension::Shuffle(numbers, std::make_shared<SeededRandomGenerator>(42)));
    auto second = Collect(CollectionExtension::Shuffle(numbers, std::make_shared<SeededRandomGenerator>(42)));
    EXPECT_EQ(first, second);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(numbers, first);

    // The shared generator is the engine's source, so tests can script it.
    engine::Random::ScriptInts({3, 2, 1});
    // With no generator passed, the scripted engine values become the keys: 1 gets 3, 2 gets 2 and
    // 3 gets 1, so the order is reversed.
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Collect(CollectionExtension::Shuffle(std::vector<int>{1, 2, 3})));
    EXPECT_TRUE(Collect(CollectionExtension::Shuffle(std::vector<int>{})).empty());
}

TEST_F(CollectionExtensionTest, IsEmptyExceptAndReversed) {
    EXPECT_TRUE(CollectionExtension::IsEmpty(std::vector<int>{}));
    EXPECT_FALSE(CollectionExtension::IsEmpty(std::vector<int>{0}));

    // Every match is left out, not just the first, and the rest keep their order.
    EXPECT_EQ((std::vector<int>{2, 3}),
              Collect(CollectionExtension::Except(std::vector<int>{1, 2, 1, 3}, 1)));
    auto a = std::make_shared<std::string>("a");
    auto b = std::make_shared<std::string>("b");
    std::vector<std::shared_ptr<std::string>> objects{a, nullptr, b};
    EXPECT_EQ((std::vector<std::shared_ptr<std::string>>{a, b}),
              Collect(CollectionExtension::Except(objects, nullptr)));
    // Equal by the element's own equality, not only by identity.
    EXPECT_EQ((std::vector<std::shared_ptr<std::string>>{nullptr, b}),
              Collect(CollectionExtension::Except(objects, std::make_shared<std::string>("a"))));

    std::vector<int> source{1, 2, 3};
    auto reversed = CollectionExtension::Reversed(source);
    // This may reallocate the vector's storage, so the sequence must refer to the vector itself
    // and not to iterators taken at the call. The source therefore has to outlive the walk.
    source.push_back(4);  // read at the first advance, so the walk sees it
    EXPECT_EQ((std::vector<int>{4, 3, 2, 1}), Collect(reversed));
}

TEST_F(CollectionExtensionTest, PermutationsComeInRecursionOrder) {
    using V = std::vector<int>;
    // Not lexicographic: the order is that of swapping each element into the first place and
    // permuting the rest. Swapping 1 and 3 leaves 3, 2, 1, so that arrangement comes before 3, 1,
    // 2.
    EXPECT_EQ((std::vector<V>{{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 2, 1}, {3, 1, 2}}),
              Collect(CollectionExtension::GetPermutations(V{1, 2, 3})));
    // An empty input gives no arrangement at all, rather than a single empty one.
    EXPECT_TRUE(Collect(CollectionExtension::GetPermutations(V{})).empty());
    EXPECT_EQ((std::vector<V>{{7}}), Collect(CollectionExtension::GetPermutations(V{7})));
    // Permutes by position, so equal elements are not merged and two of them still give 2! = 2
    // arrangements.
    EXPECT_EQ((std::vector<V>{{1, 1}, {1, 1}}), Collect(CollectionExtension::GetPermutations(V{1, 1})));
}

TEST_F(CollectionExtensionTest, PermutationsAreCopiesTakenAtTheCall) {
    std::vector<int> source{1, 2, 3};
    auto permutations = CollectionExtension::GetPermutations(source);
    source[0] = 9;
    std::vector<std::vector<int>> seen;
    for (auto& arrangement : permutations) {
        seen.push_back(arrangement);
        // If this write reached the working copy, the -1 would turn up in later arrangements and
        // break the checks on seen below.
        arrangement[0] = -1;  // the consumer's own array
    }
    // Stops the test unless all 3! = 6 arrangements came, since seen[5] is read below.
    ASSERT_EQ(6u, seen.size());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), seen[0]);
    EXPECT_EQ((std::vector<int>{3, 1, 2}), seen[5]);
    // A finished walk leaves the working copy as it found it: a second walk repeats.
    EXPECT_EQ(seen, Collect(permutations));

    // Ending a walk early releases its nested walks (checked by the sanitizers).
    for (auto& arrangement : CollectionExtension::GetPermutations(std::vector<int>{1, 2, 3, 4})) {
        // Six arrangements start with 1, so the break comes at the seventh, while the recursion is
        // still partway through.
        if (arrangement[0] == 2) break;
    }
}

TEST_F(CollectionExtensionTest, Swap) {
    std::vector<std::string> list{"a", "b", "c"};
    EXPECT_EQ(TivraConstants::Success, CollectionExtension::Swap(list, 0, 2));
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), list);
    // Equal indexes are valid and count as success, with no warning.
    EXPECT_EQ(TivraConstants::Success, CollectionExtension::Swap(list, 1, 1));
    EXPECT_TRUE(Warnings().empty());

    // Index 3 is one past the end. The list must come out unchanged, so a failed swap may not
    // leave one side already written.
    EXPECT_EQ(TivraConstants::Fail, CollectionExtension::Swap(list, 0, 3));
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), list);
    ExpectOneWarning("IndexOutOfRangeException");
}
