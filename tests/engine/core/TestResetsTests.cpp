// The one list of test resets: its order, its names, and what the test main does with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"

namespace {

// Entries stay in the list for the whole process: they only record while a case arms them.
bool armed = false;
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
std::function<void()> Record(std::string name) {
    return [name] {
        if (armed) Calls().push_back(name);
    };
}

TEST(TestResetsTest, ObjectsFirstThenTheRestNewestFirstEachNameOnce) {
    engine::TestResets::Add("order.a", Record("a"));
    engine::TestResets::AddFirst("order.objects", Record("objects"));
    engine::TestResets::Add("order.b", Record("b"));
    engine::TestResets::Add("order.a", Record("a again"));  // already there: ignored
    // One added while the list runs runs in the same pass; a nested run does nothing.
    engine::TestResets::Add("order.c", [] {
        if (!armed) return;
        Calls().push_back("c");
        engine::TestResets::RunAll();
        engine::TestResets::Add("order.late", Record("late"));
    });
    EXPECT_TRUE(engine::TestResets::Has("order.a"));
    EXPECT_FALSE(engine::TestResets::Has("order.missing"));

    armed = true;
    Calls().clear();
    engine::TestResets::RunAll();
    armed = false;
    const std::vector<std::string> want{"objects", "c", "b", "a", "late"};
    std::vector<std::string> got;
    for (const auto& call : Calls())
        if (call == "objects" || call == "a" || call == "b" || call == "c" || call == "late" ||
            call == "a again")
            got.push_back(call);
    EXPECT_EQ(got, want);
    EXPECT_FALSE(engine::TestResets::Running());
}

// The state a case leaves behind, read back by the next case (run in this order whole; each
// alone under ctest, where the second passes trivially).
TEST(TestResetsTest, ACaseLeavesStateBehind) {
    engine::GameObject::Create("LeftBehind");
    engine::Random::ScriptInts({7, 7, 7});
    engine::Resources::SetRoot("/nowhere");
    engine::FrameLoop::AddHook(engine::FramePhase::Update, [] {});
    engine::FrameLoop::RunFrame(0.1);
    EXPECT_GT(engine::Time::frameCount(), 0);
}

// A case that turns local logging off (the console with it) must not silence the next one.
TEST(TestResetsTest, TheConsoleTurnedOffIsOnAgainAfterTheReset) {
    engine::Console::SetEnabled(false);
    engine::TestResets::RunAll();
    EXPECT_TRUE(engine::Console::IsEnabled());
}

TEST(TestResetsTest, TheNextCaseFindsItPutBack) {
    EXPECT_EQ(engine::GameObject::Find("LeftBehind"), nullptr);
    EXPECT_EQ(engine::Random::ScriptedIntsLeft(), 0u);
    EXPECT_EQ(engine::Time::frameCount(), 0);
}

}  // namespace
