// Singleton bases and the scope guard.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tasks/DisposeGuard.h"
#include "foundation/tasks/Singleton.h"
#include "foundation/tasks/SingletonBehaviour.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace singleton_tests {

// Counts Init calls so that the tests can tell a registered instance from a rejected one. The
// counter is static and would carry over between tests, so SetUp sets it back to 0.
class Director : public TivraModule::SingletonBehaviour<Director> {
  public:
    static inline int inits = 0;

  protected:
    void Init() override { ++inits; }
};

// The count is atomic because several threads may race to the first use.
class Board : public TivraModule::Singleton<Board> {
  public:
    Board() { ++constructed; }
    static inline std::atomic<int> constructed{0};
};

}  // namespace singleton_tests

namespace {

using engine::LogType;
using singleton_tests::Director;

class SingletonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        Director::inits = 0;
        // Cleared last, so messages caused by the setup itself do not enter the exact comparisons
        // in the tests.
        console.Clear();
    }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
};

TEST_F(SingletonTest, AskingWithNoInstanceMakesATemporaryOneOnce) {
    Director* first = Director::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->GetName(), "Temp Instance of Director");
    EXPECT_EQ(Director::inits, 1);  // registered and initialised before Instance returned
    EXPECT_EQ(Director::Instance(), first);
    EXPECT_TRUE(first->IsValid());
    // Two Instance calls have been made by now, yet one warning is expected: the second call found
    // the temporary instance.
    EXPECT_EQ(
        console.Messages(LogType::Warning),
        (std::vector<std::string>{"No instance of singleton_tests::Director, a temporary one is created."}));
    pump.Frame();
    EXPECT_EQ(Director::Instance(), first);
}

TEST_F(SingletonTest, ALaterDuplicateIsDestroyedAndTheFirstStays) {
    // Registration happens inside AddComponent, without a frame passing, so the Instance call
    // below finds this component and makes no temporary one.
    auto* keeper = engine::GameObject::Create("Director")->AddComponent<Director>();
    EXPECT_EQ(Director::Instance(), keeper);
    auto* host = engine::GameObject::Create("Second");
    // Held as a Ref because the component is destroyed during the test; the Ref then tests false,
    // which a plain pointer could not show.
    engine::Ref<Director> duplicate = host->AddComponent<Director>();
    EXPECT_EQ(console.Messages(LogType::Error), (std::vector<std::string>{"Destory for SingletonBehaviour"}));
    pump.Frame();
    EXPECT_FALSE(duplicate);
    EXPECT_NE(engine::GameObject::Find("Second"), nullptr);  // its object stays
    EXPECT_EQ(Director::Instance(), keeper);
    // The duplicate never reached Init, so the count is still the keeper's.
    EXPECT_EQ(Director::inits, 1);
    EXPECT_TRUE(console.Messages(LogType::Warning).empty());
}

TEST_F(SingletonTest, AfterQuitTheInstanceIsForgotten) {
    auto* before = engine::GameObject::Create("Director")->AddComponent<Director>();
    engine::Application::Quit();
    pump.Frame();
    ASSERT_TRUE(engine::Application::HasQuit());
    // A component made now is no duplicate: nothing is registered any more.
    auto* after = engine::GameObject::Create("Late")->AddComponent<Director>();
    // One Init for the component made before the quit and one for the late one.
    EXPECT_EQ(Director::inits, 2);
    EXPECT_TRUE(console.Messages(LogType::Error).empty());
    EXPECT_EQ(Director::Instance(), after);
    EXPECT_FALSE(before->IsValid());
}

TEST_F(SingletonTest, AnInstanceWhoseObjectWasDestroyedIsReplaced) {
    Director* first = Director::Instance();
    engine::DestroyImmediate(first->gameObject());
    Director* second = Director::Instance();
    ASSERT_NE(second, nullptr);
    // The replacement shows in the counters: Init ran a second time, and the second temporary
    // instance brought a second warning.
    EXPECT_EQ(Director::inits, 2);
    EXPECT_EQ(console.Messages(LogType::Warning).size(), 2u);
}

TEST(PlainSingletonTest, ConcurrentFirstUseMakesOneInstance) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them. The elements are read after the joins.
    std::vector<singleton_tests::Board*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = &singleton_tests::Board::Instance(); });
    for (auto& t : threads) t.join();
    for (auto* board : seen) EXPECT_EQ(board, seen[0]);
    // The counter is never reset, so it covers every Board built in this process.
    EXPECT_EQ(singleton_tests::Board::constructed.load(), 1);
}

TEST_F(SingletonTest, DisposeGuardBracketsAScope) {
    std::vector<std::string> calls;
    {
        // Both callbacks may be null; Dispose then has nothing to run and reports Success.
        TivraModule::DisposeGuard nothing(nullptr, nullptr);
        EXPECT_EQ(nothing.Dispose(), TivraModule::TivraConstants::Success);
    }
    {
        // The start callback runs in the constructor and the end callback when the scope closes.
        // The vector is captured by reference and so is declared outside the block.
        TivraModule::DisposeGuard guard([&] { calls.push_back("start"); }, [&] { calls.push_back("end"); });
        EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "end"}));

    // An exception from the end callback is turned into Fail and one reported line. It does not
    // mark the guard as done, so two Dispose calls give two lines.
    TivraModule::DisposeGuard failing(nullptr, [] { throw std::runtime_error("end failed"); });
    EXPECT_EQ(failing.Dispose(), TivraModule::TivraConstants::Fail);
    EXPECT_EQ(failing.Dispose(), TivraModule::TivraConstants::Fail);  // runs again
    EXPECT_EQ(sandbox.reporter->Lines().size(), 2u);
    // A failing start callback is not absorbed. The exception leaves the constructor, so no guard
    // exists and its destructor does not run.
    EXPECT_THROW(TivraModule::DisposeGuard([] { throw std::runtime_error("start"); }, nullptr),
                 std::runtime_error);
}

}  // namespace
