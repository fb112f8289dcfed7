/*
 * Checks a queue that hands out the greatest element first according to an optional comparison
 * function. Elements go in through Enqueue and come out through Dequeue, while iteration and
 * GetSortedList give the same order without removing anything. Failures in the queue's operations
 * show up as a status or default value with a warning, except for Peek on an empty queue, which
 * throws.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/collections/PriorityQueue.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::PriorityQueue;

class PriorityQueueTest : public LogCaptureTest {};

TEST_F(PriorityQueueTest, GreatestFirst) {
    struct Case {
        const char* name;
        PriorityQueue<int>::Comparison comparison;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"default ordering", nullptr, {5, 4, 3, 1, 1}},
        {"reversed comparer", [](const int& a, const int& b) { return b - a; }, {1, 1, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        PriorityQueue<int> queue(c.comparison);
        for (int v : {3, 1, 4, 1, 5}) EXPECT_EQ(TivraConstants::Success, queue.Enqueue(v));
        std::vector<int> out;
        while (queue.Count() > 0) out.push_back(queue.Dequeue());
        EXPECT_EQ(c.expected, out) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(PriorityQueueTest, TheLaterOfEqualElementsComesFirst) {
    using P = std::pair<int, std::string>;
    // Compares the number alone, so the two entries below are equal to the queue and differ only
    // in their text.
    PriorityQueue<P> queue([](const P& a, const P& b) { return a.first - b.first; });
    queue.Enqueue({1, "first"});
    queue.Enqueue({1, "second"});
    EXPECT_EQ("second", queue.Peek().second);
    EXPECT_EQ("second", queue.Dequeue().second);
    EXPECT_EQ("first", queue.Dequeue().second);
    EXPECT_EQ(0, queue.Count());
}

TEST_F(PriorityQueueTest, WalkingIsASortedCopy) {
    PriorityQueue<int> queue;
    for (int v : {2, 9, 5}) queue.Enqueue(v);
    std::vector<int> seen;
    for (int v : queue) {
        seen.push_back(v);
        // The walk covers the three elements present at its start. Each step adds one 100, so the
        // queue ends with 3 + 3 = 6 elements.
        queue.Enqueue(100);  // not seen by the walk in progress
    }
    EXPECT_EQ((std::vector<int>{9, 5, 2}), seen);
    EXPECT_EQ(6, queue.Count());
    EXPECT_EQ((std::vector<int>{100, 100, 100, 9, 5, 2}), queue.GetSortedList());
}

TEST_F(PriorityQueueTest, EmptyQueue) {
    PriorityQueue<std::string> queue;
    EXPECT_EQ("", queue.Dequeue());
    ExpectOneWarning("IndexOutOfRangeException");
    // The failed Dequeue must not push the count below zero.
    EXPECT_EQ(0, queue.Count());
    EXPECT_THROW(queue.Peek(), TivraModule::ArgumentOutOfRangeException);
}

TEST_F(PriorityQueueTest, FailingComparer) {
    bool fail = false;
    PriorityQueue<int> queue([&](const int& a, const int& b) {
        if (fail) throw TivraModule::InvalidOperationException("cannot compare");
        return a - b;
    });
    queue.Enqueue(1);
    // Set after the first element is in; the comparer captures the flag by reference, so the next
    // comparison throws.
    fail = true;
    EXPECT_EQ(TivraConstants::Fail, queue.Enqueue(2));
    EXPECT_EQ(2, queue.Count()) << "the new element stays where the sift stopped";
    EXPECT_EQ(std::nullopt, queue.GetSortedList());
    // One warning comes from Enqueue and one from GetSortedList.
    EXPECT_EQ(2u, Warnings().size());
}
