/*
 * Pins down how two bounded containers behave when full, empty or given odd capacities. A
 * FixedSizeStack overwrites its oldest element and is walked newest first, while a CircularQuene
 * drops from the front, pops from the back and is compared as a vector in insertion order. Misuse
 * shows up as a default return value plus a logged line, so the tests check both, using the log
 * helpers of the LogCaptureTest fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/collections/CircularQuene.h"
#include "foundation/collections/FixedSizeStack.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::FixedSizeStack;

namespace {

template <typename S>
std::vector<int> Walk(const S& stack) {
    std::vector<int> out;
    for (int v : stack) out.push_back(v);
    return out;
}

}  // namespace

class BoundedContainersTest : public LogCaptureTest {};

TEST_F(BoundedContainersTest, FixedSizeStackKeepsTheLatestPushes) {
    FixedSizeStack<int> stack(3);
    // Pushing onto a full stack still succeeds: with capacity 3, the push of 4 replaces 1 and the
    // count stays at 3.
    for (int v : {1, 2, 3, 4}) EXPECT_EQ(TivraConstants::Success, stack.Push(v));
    EXPECT_EQ(3, stack.Count());
    EXPECT_EQ((std::vector<int>{4, 3, 2}), Walk(stack));
    EXPECT_FALSE(stack.Contains(1));
    EXPECT_TRUE(stack.Contains(2));
    EXPECT_EQ(4, stack.Pop());
    EXPECT_EQ(3, stack.Pop());
    EXPECT_EQ(2, stack.Pop());
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(0, stack.Pop());
    ExpectOneWarning("Stack is empty.");
    // Drops the line logged by Pop, so that the next check sees only what Peek logs.
    ClearLines();
    EXPECT_EQ(0, stack.Peek());
    ExpectOneWarning("Stack is empty.");
}

TEST_F(BoundedContainersTest, FixedSizeStackClearAndSmallCapacities) {
    FixedSizeStack<int> stack(3);
    stack.Push(5);
    stack.Push(6);
    EXPECT_EQ(TivraConstants::Success, stack.Clear());
    EXPECT_EQ(0, stack.Count());
    EXPECT_FALSE(stack.Contains(5));
    stack.Push(7);
    EXPECT_EQ((std::vector<int>{7}), Walk(stack));

    FixedSizeStack<int> one(1);
    one.Push(7);
    one.Push(8);
    EXPECT_EQ(1, one.Count());
    EXPECT_EQ(8, one.Peek());

    FixedSizeStack<int> none(0);
    // Capacity 0 can be constructed, but nothing fits, so Push fails; a negative capacity already
    // throws in the constructor.
    EXPECT_EQ(TivraConstants::Fail, none.Push(1));
    EXPECT_EQ(0, none.Count());
    // Counts warnings over the whole test, so Clear and the overwriting push on the one-element
    // stack must have stayed silent.
    EXPECT_EQ(1u, Warnings().size());

    EXPECT_THROW(FixedSizeStack<int>(-1), TivraModule::ArgumentOutOfRangeException);
}

TEST_F(BoundedContainersTest, FixedSizeStackWalkShowsChangesAndPoppedSlotsAreReset) {
    FixedSizeStack<int> stack(4);
    for (int v : {1, 2, 3}) stack.Push(v);
    std::vector<int> seen;
    // The walk reads live slots: it yields 3 from slot 2, both pops reset slots 2 and 1, then it
    // goes on down to read 0 and finally 1.
    for (int v : stack) {
        seen.push_back(v);
        if (seen.size() == 1) {
            stack.Pop();
            stack.Pop();  // slots 2 and 1 now read as the default
        }
    }
    EXPECT_EQ((std::vector<int>{3, 0, 1}), seen);

    FixedSizeStack<std::shared_ptr<int>> pointers(2);
    auto value = std::make_shared<int>(1);
    pointers.Push(value);
    pointers.Pop();
    EXPECT_EQ(1, value.use_count()) << "a popped element is not kept";
    // An absent element met before a match cannot be asked.
    pointers.Push(nullptr);
    pointers.Push(value);
    // The value is stored, yet the answer is false: the null is met first, and that failure is
    // logged instead of thrown.
    EXPECT_FALSE(pointers.Contains(value));
    ExpectOneWarning("NullReferenceException");
}

TEST_F(BoundedContainersTest, CircularQueneDropsTheOldestAndPopsTheNewest) {
    TivraModule::Core::CircularQuene<int> queue(3);
    for (int v : {1, 2, 3, 4}) EXPECT_EQ(TivraConstants::Success, queue.Add(v));
    EXPECT_EQ((std::vector<int>{2, 3, 4}), static_cast<const std::vector<int>&>(queue));
    EXPECT_EQ(4, queue.Pop());
    EXPECT_EQ((std::vector<int>{2, 3}), static_cast<const std::vector<int>&>(queue));

    TivraModule::Core::CircularQuene<int> zero(0);
    zero.Add(1);
    EXPECT_TRUE(zero.empty());

    TivraModule::Core::CircularQuene<int> five(5);
    for (int v : {1, 2, 3, 4, 5}) five.Add(v);
    five.MaxCount(2);
    EXPECT_EQ(5u, five.size()) << "writing the maximum does not trim";
    // Add makes room for just one element, even when the queue is over its maximum: 1 leaves, 6
    // enters, and the size stays 5 rather than falling to 2.
    five.Add(6);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6}), static_cast<const std::vector<int>&>(five));
    EXPECT_TRUE(Warnings().empty());

    TivraModule::Core::CircularQuene<int> empty(3);
    EXPECT_EQ(0, empty.Pop());
    ExpectOneWarning("IndexOutOfRangeException");
}

TEST_F(BoundedContainersTest, PlatformCircularQueneLogsAnError) {
    // The unqualified CircularQuene reports an empty Pop as an error with an attached failure,
    // where the Core one logs a warning.
    CircularQuene<std::string> queue(2);
    queue.Add("a");
    EXPECT_EQ("a", queue.Pop());
    EXPECT_EQ("", queue.Pop());
    EXPECT_TRUE(Warnings().empty());
    auto errors = Lines(TivraModule::LogLevel::Error);
    ASSERT_EQ(1u, errors.size());
    auto lines = sandbox_.reporter->Lines();
    ASSERT_TRUE(lines[0].failure.has_value());
    EXPECT_NE(std::string::npos, lines[0].failure->find("Index was outside"));
}
