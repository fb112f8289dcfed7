/*
 * Tests the parts that make time and chance repeatable, and the weak references to engine objects.
 * A scoped fake clock drives wall time and the stopwatch, and the frame pump moves that time on
 * frame by frame. Random numbers come from a script while it lasts and then from the seeded
 * stream. Both sources are shared state, so the tests seed or clear them first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "tests/support/FramePump.h"

namespace {

using namespace std::chrono_literals;

TEST(ClockTest, FakeClockDrivesUtcLocalAndRealtime) {
    engine::UtcTime start(std::chrono::seconds(1767225600));  // 2026-01-01 00:00:00 UTC
    // The offset of 9 hours affects local time but not UTC or the stopwatch.
    engine::ScopedFakeClock clock(start, 9h);
    EXPECT_EQ(engine::Clock::UtcNow(), start);
    EXPECT_EQ(engine::Clock::LocalNow(), start + 9h);
    EXPECT_EQ(engine::Clock::LocalOffset(), 9h);
    clock->Advance(1.5);
    EXPECT_EQ(engine::Clock::UtcNow(), start + 1500ms);
    EXPECT_DOUBLE_EQ(engine::Time::realtimeSinceStartup(), 1.5);
    clock->SetUtcNow(start - 24h);  // the wall clock jumps back; the stopwatch does not
    EXPECT_DOUBLE_EQ(engine::Clock::RealtimeSinceStartup(), 1.5);
}

TEST(ClockTest, FramePumpMovesTheClockWithTheFrames) {
    testing_support::FramePump pump;
    auto before = engine::Clock::UtcNow();
    // One second in steps of 0.25 s makes four frames.
    pump.Seconds(1.0, 0.25);
    EXPECT_EQ(engine::Clock::UtcNow() - before, 1s);
    EXPECT_EQ(engine::Time::frameCount(), 4);
}

TEST(RandomTest, ScriptIsReplayedThenTheSeededStreamContinues) {
    // Records what the seed gives by itself. The check after the script starts at the first of
    // these values, so scripted numbers must not use up the stream.
    engine::Random::Seed(42);
    std::vector<int> expectedStream;
    for (int i = 0; i < 5; ++i) expectedStream.push_back(engine::Random::Range(0, 100));

    engine::Random::Seed(42);
    engine::Random::ScriptInts({7, 3, 250, -4});
    EXPECT_EQ(engine::Random::Range(0, 10), 7);
    EXPECT_EQ(engine::Random::Range(0, 10), 3);
    // The upper bound is excluded, so 250 becomes 9, and -4 becomes 0 on the next line.
    EXPECT_EQ(engine::Random::Range(0, 10), 9);  // out of range scripted values are kept inside it
    EXPECT_EQ(engine::Random::Range(0, 10), 0);
    EXPECT_EQ(engine::Random::ScriptedIntsLeft(), 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(engine::Random::Range(0, 100), expectedStream[i]);
}

TEST(RandomTest, RangeEdges) {
    engine::Random::ClearScript();
    // An empty or reversed range gives back its first bound.
    EXPECT_EQ(engine::Random::Range(5, 5), 5);
    EXPECT_EQ(engine::Random::Range(5, 2), 5);
    std::set<int> seen;
    // With 200 draws from three values, the chance of missing one is negligible.
    for (int i = 0; i < 200; ++i) seen.insert(engine::Random::Range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));  // upper bound excluded
    for (int i = 0; i < 100; ++i) {
        auto v = engine::Random::InsideUnitSphere();
        EXPECT_LE(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f);
    }
}

struct Thing : engine::Object {};
struct Derived : Thing {};

TEST(RefTest, RefTestsFalseOnceItsTargetIsGoneAndAReusedSlotDoesNotRevive) {
    auto* d = new Derived();
    engine::Ref<Derived> ref(d);
    // Converting to the base type keeps the same target, so both references must turn false
    // together when it is deleted.
    engine::Ref<Thing> base = ref;
    EXPECT_TRUE(ref);
    EXPECT_EQ(engine::RefCast<Derived>(base).Get(), d);
    delete d;
    EXPECT_FALSE(ref);
    EXPECT_FALSE(base);
    Thing other;  // likely reuses the freed slot
    EXPECT_FALSE(ref);
    EXPECT_TRUE(engine::Ref<Thing>(&other));
}

}  // namespace
