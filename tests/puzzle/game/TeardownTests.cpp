// The play table torn down while a merge runs, each way the page can go: the turn's frames
// unwind while the controller still lives, the lock comes back and nothing runs after.
#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/tasks/Routine.h"
#include "navigation/core/ScreenLock.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using Navlor::ScreenLock;
using T = TYPE;

// The ways the table can go away; the switch in the test maps each to one engine call.
enum class Way { Destroy, DestroyImmediate, SceneUnload, FrameLoopReset };

struct Teardown {
    const char* name;
    Way way;
};

class TableTeardownTest : public GameTable, public ::testing::WithParamInterface<Teardown> {};

// Starts a merge, removes the table in the middle of it, then runs on for two seconds to catch
// anything that still tries to continue.
TEST_P(TableTeardownTest, LeavingMidMergeUnwindsCleanly) {
    // An empty scene that gives the SceneUnload case somewhere to go.
    engine::SceneManager::RegisterScene("TeardownElsewhere", [](engine::Scene&) {});
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}}, {{T::NO2}}});
    // Placed directly and not through Drop, which would settle the turn and leave no merge to
    // interrupt.
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {c[0]}), Zentra::Success);
    Frames(3);
    ASSERT_TRUE(zentra->IsTurnRunning()) << "in the merge";
    // The Ref turns false once the controller is destroyed, so it can be tested afterwards; the
    // raw `zentra` pointer would dangle.
    engine::Ref<Zentra> controller(zentra);
    RecordingZentra::Journal().clear();

    switch (GetParam().way) {
        case Way::Destroy:
            engine::Destroy(canvas);
            // Destroy is given a frame to take effect, while DestroyImmediate is checked without
            // one.
            Frame();
            break;
        case Way::DestroyImmediate:
            engine::DestroyImmediate(canvas);
            break;
        case Way::SceneUnload:
            ASSERT_TRUE(engine::SceneManager::LoadScene("TeardownElsewhere"));
            break;
        case Way::FrameLoopReset:
            engine::FrameLoop::ResetForTests();
            break;
    }
    // The fixture must not keep pointing at the canvas that is now gone.
    canvas = nullptr;
    // Counted after the teardown itself, so only steps written during the following 120 frames
    // make the comparison fail.
    const auto stepsAtDestroy = RecordingZentra::Journal().size();
    Frames(120);

    EXPECT_FALSE(controller);
    EXPECT_EQ(RecordingZentra::Journal().size(), stepsAtDestroy) << "no step after the destroy";
    // No routine may be left suspended, in all four cases.
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
    // The lock is checked only for the three ways that do not reset the frame loop.
    if (GetParam().way != Way::FrameLoopReset) {
        EXPECT_FALSE(ScreenLock::IsLock()) << "the turn's lock went with it";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, TableTeardownTest,
                         ::testing::Values(Teardown{"Destroy", Way::Destroy},
                                           Teardown{"DestroyImmediate", Way::DestroyImmediate},
                                           Teardown{"SceneUnload", Way::SceneUnload},
                                           Teardown{"FrameLoopReset", Way::FrameLoopReset}),
                         [](const ::testing::TestParamInfo<Teardown>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace game_test
