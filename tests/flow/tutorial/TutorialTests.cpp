// The two tutorial controllers on their own canvas over the packaged cell and block
// templates, driven frame by frame through the headless screen and the engine's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "flow/tutorial/BombTutorialManager.h"
#include "flow/tutorial/TutorialManager.h"
#include "flow/tutorial/TutorialModule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/BoardTile.h"
#include "puzzle/view/ConstData.h"
#include "store/Wallet.h"
#include "tests/puzzle/game/GameTable.h"
#include "tests/support/InputDriver.h"

namespace game_test {
namespace {

using Flow::BaseTutorialManager;
using Flow::BombTutorialManager;
using Flow::TutorialManager;
using Puzzle::View::Block;
using T = TYPE;

// Drops the depth of a position. The tests pass transform positions straight to the input driver,
// which treats them as screen pixels.
engine::Vector2 Flat(engine::Vector3 v) {
    return {v.x, v.y};
}

// A classic tutorial whose merges can be made to fail.
class TestTutorial : public TutorialManager {
  public:
    bool failMerges = false;

  protected:
    engine::RoutineGenerator RunMerge(std::vector<Puzzle::MergedOrder> group, int pivot, bool isFinal,
                                      std::int32_t index) override {
        // A failing merge takes 0.2 seconds and ends without touching the board. The placement
        // routine therefore sees a merge that ran to its end but changed nothing, and has to cope
        // with it.
        if (failMerges) {
            engine::RoutineStep wait = engine::WaitSeconds{0.2};
            co_yield std::move(wait);
            co_return;
        }
        engine::RoutineGenerator merge = TutorialManager::RunMerge(std::move(group), pivot, isFinal, index);
        // The real merge is yielded as a nested routine, so this one resumes after it has ended
        // and the caller waits just as long as without the override.
        co_yield std::move(merge);
    }
};

// The fixture builds a tutorial board by hand, so a test can reach its parts and move its limits.
// Input goes in through the driver, frames are run until the controller is quiet, and the results
// are read from the model, the placement trace and the recorded steps. The classic controller is a
// TestTutorial, which lets merges fail on demand.
class TutorialTest : public GameTable {
  protected:
    // The input driver needs the pump of the screen, which exists by then because the base class
    // is constructed first.
    TutorialTest() : GameTable(true), input(screen->pump()) {
        Flow::TutorialModule::RegisterTemplateTypes();
        Flow::MessageManager::Init();
        // The popup names are registered as bare canvases with a ScriptedPopup, so opening one
        // needs no packaged popup and a test can script its result and list the openings.
        for (const char* name : {"TutorialPopup", "BombTutorialPopup", "TutorialClearPopup", "OtherPopup"})
            engine::TemplateRegistry::RegisterTemplate(name, std::string(R"({"name": ")") + name +
                                                                 R"(", "transform": {"type": "RectTransform"},
                "components": [{"type": "Canvas"}, {"type": "ScriptedPopup"}]})");
        // The lock state is sampled inside the callback, at the moment of the step, because it may
        // have changed by the time the test looks. The observer is static and captures this
        // fixture, so the destructor has to clear it.
        BaseTutorialManager::SetStepObserver([this](std::string_view step) {
            steps.push_back({std::string(step), Navlor::ScreenLock::IsLock()});
        });
    }
    ~TutorialTest() override { BaseTutorialManager::SetStepObserver({}); }

    engine::GameObject* Node(const char* name, engine::Transform* parent, engine::Vector2 at,
                             engine::Vector2 size) {
        auto* go = engine::GameObject::Create(name, parent);
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(at);
        return go;
    }

    // The tutorial board of a popup: board, tray, finger, caption, instruction and, for the
    // bomb one, masks and curtain. The controller wakes once its references are set.
    template <typename Manager>
    Manager* BuildTutorial() {
        canvas = engine::GameObject::Create("TutorialCanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        auto* root = canvas->transform();
        curtain = Node("Curtain", root, {0, 0}, {720, 1280});
        curtain->AddComponent<engine::Image>();
        auto* boardObject = Node("Board", root, {0, 150}, {720, 720});
        board = boardObject->AddComponent<Puzzle::View::Board>();
        auto* trayObject = Node("Tray", root, {0, -450}, {720, 250});
        blocks = trayObject->AddComponent<Puzzle::View::BlockManager>();
        mask = Node("BoardMask", root, {0, 0}, {300, 150});
        trayMask = Node("BlockMask", root, {0, 0}, {300, 200});
        auto* fingerObject = Node("Finger", root, {0, 0}, {120, 120});
        auto* fingerImage = fingerObject->AddComponent<engine::Image>();
        // The finger starts at the tray, on top of the block. As a raycast target it would take
        // the presses meant for the block.
        fingerImage->SetRaycastTarget(false);
        auto* tapObject = Node("Tap", root, {0, -300}, {200, 60});
        auto* tap = tapObject->AddComponent<engine::Text>();
        tap->SetText("Tap!");
        auto* descObject = Node("Desc", root, {0, 500}, {600, 120});
        auto* descText = descObject->AddComponent<engine::Text>();

        auto* managerObject = engine::GameObject::Create("Tutorial", root);
        managerObject->AddComponent<engine::RectTransform>();
        // The object is made inactive before the controller is added, which holds back its waking.
        // BindViews comes after the board and tray are assigned, and activation comes last, once
        // the views are bound and the references filled in.
        managerObject->SetActive(false);
        auto* manager = managerObject->AddComponent<Manager>();
        manager->board = board;
        manager->blockManager = blocks;
        manager->BindViews();
        manager->finger = fingerImage;
        manager->tapText = tap;
        manager->desc = descText;
        // The mask members exist just on the bomb controller, so the branch is settled at compile
        // time. A runtime if would not compile for the classic one.
        if constexpr (std::is_base_of_v<BombTutorialManager, Manager>) {
            manager->boardMask = dynamic_cast<engine::RectTransform*>(mask->transform());
            manager->blockMask = dynamic_cast<engine::RectTransform*>(trayMask->transform());
            manager->boardCurtain = dynamic_cast<engine::RectTransform*>(curtain->transform());
        }
        blocks->board = board;
        // The tray needs the way back to the controller as well: blocks found in it are pressed,
        // dragged and released through this controller.
        blocks->gameManager = manager;
        managerObject->SetActive(true);
        // Far below the tray unless a test moves it.
        manager->SetTutoLimitPosition({0.0f, -5000.0f, 0.0f});
        controller = manager;
        Frame();
        return manager;
    }

    // The object is in fact a TestTutorial, which makes the downcast in the lock test valid.
    // InitTutorial runs before NewGameForTutorial, and one frame is drawn so that positions are
    // settled before a test reads them.
    TutorialManager* StartClassic() {
        auto* tutorial = BuildTutorial<TestTutorial>();
        EXPECT_EQ(tutorial->InitTutorial(), BaseTutorialManager::Success);
        EXPECT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
        Frame();
        return tutorial;
    }

    // Runs long frames until two in a row show neither a placement nor a popup change; a single
    // quiet frame could fall between a placement and the popup it opens. False means the limit was
    // reached. Callers that ignore the result rely on their next checks to notice.
    bool SettleTutorial(int maxFrames = 300) {
        int quiet = 0;
        for (int i = 0; i < maxFrames; ++i) {
            Frame(kBigFrame);
            bool busy = (controller && controller->IsPlacing()) || Navlor::PopupManager::IsChanging();
            quiet = busy ? 0 : quiet + 1;
            if (quiet >= 2) return true;
        }
        return false;
    }

    std::vector<T> Values() {
        std::vector<T> out;
        for (int c = 0; c < Model().CellCount(); ++c) out.push_back(Model().Type(c));
        return out;
    }

    engine::Vector2 CellScreen(int cell) { return Flat(board->ViewOf(cell)->transform()->position()); }

    // Presses the tray's block and steers its first tile onto `target` (screen pixels).
    void DragBlockTo(engine::Vector2 target) {
        Block* block = controller->TrayBlock();
        ASSERT_NE(block, nullptr);
        // The press lands on the block's centre, but the steering below goes by its first tile,
        // which need not be under the finger: a single tile jumps upwards when pressed.
        engine::Vector2 finger = Flat(block->transform()->position());
        input.Down(finger);
        screen->Frame();
        // The gap between tile and target is measured again at each step, and i/6 of what remains
        // is added to the finger: first a sixth, finally the whole rest. A jump on the press or an
        // offset in the pair is corrected on the way.
        for (int i = 1; i <= 6; ++i) {
            engine::Vector2 tile = Flat(block->Tiles().at(0)->transform()->position());
            finger = {finger.x + (target.x - tile.x) * i / 6.0f, finger.y + (target.y - tile.y) * i / 6.0f};
            input.Move(finger);
            screen->Frame();
            // The block can be taken away during the drag, and its tiles must not be read after
            // that.
            if (!block->isActiveAndEnabled()) break;
        }
        // One more correction closes what the last step left, since the tile is read after the
        // frame that moved it. The release then happens with the tile on the target.
        if (block->isActiveAndEnabled() && !block->Tiles().empty()) {
            engine::Vector2 tile = Flat(block->Tiles().at(0)->transform()->position());
            finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
            input.Move(finger);
            screen->Frame();
        }
        input.Up(finger);
        screen->Frame();
    }

    void TapBlock() {
        Block* block = controller->TrayBlock();
        ASSERT_NE(block, nullptr);
        input.TapAt(Flat(block->transform()->position()));
        // Twelve frames are 0.2 seconds, time for the turn to finish and its message to arrive.
        Frames(12);
    }

    struct StepEntry {
        std::string what;
        bool locked = false;
    };
    std::vector<StepEntry> steps;
    testing_support::InputDriver input;
    // Borrowed from the canvas. A test that destroys the tutorial must set this to null first,
    // because SettleTutorial calls through it.
    BaseTutorialManager* controller = nullptr;
    engine::GameObject* curtain = nullptr;
    engine::GameObject* mask = nullptr;
    engine::GameObject* trayMask = nullptr;
};

TEST_F(TutorialTest, PhaseOneMergesOnlyOnTheMiddleCellThenLaysThePhaseTwoBoard) {
    auto* tutorial = StartClassic();
    EXPECT_EQ(Model().Size(), (Point{3, 1}));
    EXPECT_EQ(Values(), (std::vector<T>{T::NO1, T::EMPTY, T::NO1}));
    EXPECT_EQ(tutorial->desc->text(), TutorialManager::kPhase1Text) << "colour tags kept as they are";
    EXPECT_FALSE(tutorial->tapText->gameObject()->activeSelf());

    // Onto a taken cell, and off the board: no target, the block goes back, phase 1 stays.
    for (engine::Vector2 target : {CellScreen(0), engine::Vector2{60, 1200}}) {
        DragBlockTo(target);
        SettleTutorial();
        EXPECT_EQ(tutorial->phase, 1);
        EXPECT_EQ(Values(), (std::vector<T>{T::NO1, T::EMPTY, T::NO1}));
        ASSERT_NE(tutorial->TrayBlock(), nullptr);
        // No recorded step and no lock mean that a refused drop does not begin a placement at all,
        // as opposed to starting one and undoing it.
        EXPECT_TRUE(steps.empty());
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }

    DragBlockTo(CellScreen(TutorialManager::kTargetCell));
    SettleTutorial();
    // The 1 dropped on the middle cell joins the ones on cells 0 and 2 into a group of three. That
    // advances the script to the 2 by 2 board, with 1s on cells 0 and 3 and the pair {1, 2} in the
    // tray.
    ASSERT_EQ(tutorial->LastPlacement().merges.size(), 1u);
    EXPECT_EQ(tutorial->LastPlacement().merges[0].number, T::NO1);
    EXPECT_EQ(tutorial->LastPlacement().merges[0].size, 3);
    EXPECT_EQ(tutorial->phase, 2);
    EXPECT_EQ(Model().Size(), (Point{2, 2}));
    EXPECT_EQ(Values(), (std::vector<T>{T::NO1, T::EMPTY, T::EMPTY, T::NO1}));
    ASSERT_NE(tutorial->TrayBlock(), nullptr);
    EXPECT_EQ(tutorial->TrayBlock()->TileTypes(), (std::vector<T>{T::NO1, T::NO2}));
    EXPECT_EQ(tutorial->desc->text(), TutorialManager::kPhase2Text);
    EXPECT_TRUE(tutorial->tapText->gameObject()->activeSelf());
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    // Finishing phase 1 does not finish the tutorial, so the achievement must not have been
    // reported yet.
    EXPECT_TRUE(achievements->calls.empty() ||
                std::find(achievements->calls.begin(), achievements->calls.end(),
                          "ReportTutorialAchievement()") == achievements->calls.end());
}

TEST_F(TutorialTest, PhaseTwoHintFollowsTheTurnsAndThePairSolvesIt) {
    auto* tutorial = StartClassic();
    tutorial->isFirst = true;
    tutorial->phase = 2;
    ASSERT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
    Frame();
    // The popup's part: a finished turn on the bus updates the hint.
    int rotations = 0;
    // The subscription belongs to the canvas. Counting the messages also proves that each tap
    // produced exactly one turn, which the loop below depends on.
    Flow::MessageManager::Subscribe(Flow::MessageKey::OnClickRotate, engine::Ref<engine::Object>(canvas),
                                    [&](const std::any&) {
                                        ++rotations;
                                        tutorial->RotateBlock();
                                    });
    Block* block = tutorial->TrayBlock();
    ASSERT_NE(block, nullptr);
    // Six turns of 60 degrees bring the pair back to A0. On the way it passes A60 and A240, the
    // two rotations where it lies along the free cells and the hint changes from tapping to
    // moving.
    for (int turn = 1; turn <= 6; ++turn) {
        TapBlock();
        ASSERT_EQ(rotations, turn);
        auto rotation = block->Rotation();
        bool moveHint = rotation == Block::ROTATION::A60 || rotation == Block::ROTATION::A240;
        SCOPED_TRACE("rotation " + std::to_string(block->GetRotation()));
        EXPECT_EQ(tutorial->tapText->gameObject()->activeSelf(), !moveHint);
        EXPECT_EQ(tutorial->desc->text(),
                  moveHint ? TutorialManager::kPhase1Text : TutorialManager::kPhase2Text);
        // Half a hint later: the move hint is on its way to cell 1, the tap hint stays put.
        Frames(30);
        engine::Vector3 at = tutorial->finger->transform()->position();
        engine::Vector3 target = tutorial->CellPosition(TutorialManager::kTargetCell);
        float startGap =
            std::hypot(tutorial->fingerStartPos.x - target.x, tutorial->fingerStartPos.y - target.y);
        float gap = std::hypot(at.x - target.x, at.y - target.y);
        if (moveHint) {
            // With the easing of the one-second move, half a second leaves 0.5 of the starting gap
            // and 0.7 seconds leaves 0.18. The limit of 0.8 therefore holds without depending on
            // the exact frame.
            EXPECT_LT(gap, startGap * 0.8f);
        } else {
            EXPECT_NEAR(gap, startGap, 0.01f);
        }
    }
    ASSERT_EQ(block->Rotation(), Block::ROTATION::A0);
    TapBlock();  // A60: the pair lies along cells 1 and 2
    ASSERT_EQ(block->Rotation(), Block::ROTATION::A60);
    Frames(10);
    // The first tile onto whichever free cell makes the second land on the other one.
    block->transform()->SetPosition(block->transform()->position());
    engine::Vector3 one = tutorial->CellPosition(1), two = tutorial->CellPosition(2);
    engine::Vector3 t0 = block->Tiles()[0]->transform()->position();
    engine::Vector3 t1 = block->Tiles()[1]->transform()->position();
    // The step from the first tile to the second is compared with the step from cell 1 to cell 2.
    // If they agree within 30 pixels the first tile belongs on cell 1, otherwise the pair points
    // the other way and it belongs on cell 2.
    bool firstOnOne = std::hypot((t1.x - t0.x) - (two.x - one.x), (t1.y - t0.y) - (two.y - one.y)) < 30.0f;
    DragBlockTo(Flat(firstOnOne ? one : two));
    SettleTutorial();
    ASSERT_EQ(tutorial->LastPlacement().merges.size(), 1u);
    EXPECT_EQ(tutorial->LastPlacement().merges[0].number, T::NO1);
    EXPECT_EQ(tutorial->LastPlacement().merges[0].size, 3);
    EXPECT_EQ(tutorial->phase, 3);
    // Solving phase 2 moves the phase to 3, counts one finished tutorial and opens the closing
    // popup once.
    EXPECT_EQ(Puzzle::GameData::blockNormalMode->tutorialCount, 1);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (std::vector<std::string>{"TutorialClearPopup"}));
}

TEST_F(TutorialTest, SolvingPaysTheFirstTimeRewardInOrderAndOnlyOnce) {
    auto* tutorial = StartClassic();
    std::vector<std::string> order;
    // The journal size is written into the entry when the event happens. "coffero 0" at the gain
    // and "coffero 1" at the economy log show that the wallet changes first, then the journal is
    // written, then the economy log is called.
    Store::Wallet::OnItemChanged().Add([&](const std::string& id, std::int64_t) {
        order.push_back("gain " + id + " coffero " +
                        std::to_string(Analytics::CofferoLogger::Journal().size()));
    });
    Flow::EconomyLog::SetPort([&](Flow::LOG_FROM from, const std::string& item, std::int32_t n) {
        order.push_back("economy " + Flow::ToString(from) + " " + item + " " + std::to_string(n) +
                        " coffero " + std::to_string(Analytics::CofferoLogger::Journal().size()));
    });
    Flow::MessageManager::Subscribe(
        Flow::MessageKey::UpdateCoin, engine::Ref<engine::Object>(canvas), [&](const std::any& value) {
            order.push_back(std::string("UpdateCoin ") + (std::any_cast<bool>(value) ? "true" : "false"));
        });
    ScriptedPopup::SetDefault("TutorialClearPopup", std::any(true));
    for (bool first : {true, false}) {
        order.clear();
        tutorial->isFirst = first;
        ASSERT_EQ(tutorial->InitTutorial(), BaseTutorialManager::Success);
        // Setting phase 2 and calling ProcessTutorial reaches the ending without a drag, so the
        // second pass repeats the same ending with just isFirst changed.
        tutorial->phase = 2;
        tutorial->ProcessTutorial();
        SettleTutorial();
        if (first) {
            EXPECT_EQ(order,
                      (std::vector<std::string>{"gain coin coffero 0", "economy TUTORIAL coin 300 coffero 1",
                                                "UpdateCoin false"}));
            auto journal = Analytics::CofferoLogger::Journal();
            ASSERT_EQ(journal.size(), 1u);
            EXPECT_EQ(journal[0].call, "InventoryLog(Earn, event_tutorial, coin, 300)");
        } else {
            EXPECT_TRUE(order.empty());
        }
        // The balance is 300 after both passes: the first pays, the second adds nothing.
        EXPECT_EQ(Coins(), 300);
    }
    // The counter and the achievement are not tied to the reward. Both passes raise them, and the
    // popup is told through its parameter whether this was the first time.
    EXPECT_EQ(Puzzle::GameData::blockNormalMode->tutorialCount, 2);
    EXPECT_EQ(
        std::count(achievements->calls.begin(), achievements->calls.end(), "ReportTutorialAchievement()"), 2);
    auto openings = ScriptedPopup::Openings();
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(openings[0].name, "TutorialClearPopup");
    EXPECT_TRUE(std::any_cast<bool>(openings[0].param));
    EXPECT_FALSE(std::any_cast<bool>(openings[1].param));
}

TEST_F(TutorialTest, ThePivotWalkTestsTheLaterEqualTileAndAMergedPivotAgain) {
    auto* tutorial = StartClassic();
    // A regular board gives every cell its six neighbours.
    board->GenerateEmptyTiles({3, 3});
    int a = Model().GetTile(2, 2);
    auto ring = Model().Neighbours(a);
    int b = ring[0];
    for (int c : ring) ASSERT_NE(c, Puzzle::BoardModel::NoCell);

    // Two 1s: only the later is a pivot, and a group of two does not merge.
    blocks->TurnOnForTutorial({1, 1});
    tutorial->phase = 5;  // past the script: the routine alone
    // Placing straight onto given cells leaves out the drag and its target check, so the order of
    // the two tiles is exactly the one written here.
    ASSERT_EQ(tutorial->StartPlacement(*tutorial->TrayBlock(), {ring[4], ring[5]}),
              BaseTutorialManager::Success);
    SettleTutorial();
    EXPECT_EQ(tutorial->LastPlacement().pivots, (std::vector<int>{ring[5]}));
    EXPECT_TRUE(tutorial->LastPlacement().merges.empty());
    // The first placement really left its two 1s on the board. They are removed so that they
    // cannot join the group around a.
    Model().SetTile(ring[4], T::EMPTY);
    Model().SetTile(ring[5], T::EMPTY);
    // The 1 put on a meets the 1s on ring[2] and ring[3], a group of three that turns a into a 2.
    // With the 2 put on b and the one on ring[1] that makes three 2s, so the first merge feeds the
    // second.
    SetBoard({{ring[2], T::NO1}, {ring[3], T::NO1}, {ring[1], T::NO2}});

    // {1, 2} on a and b: the 1s merge on a (not final), a now a 2 defers to b, b merges
    // the 2s (final from index 1), then b is tested again as a 3.
    blocks->TurnOnForTutorial({1, 2});
    ASSERT_EQ(tutorial->StartPlacement(*tutorial->TrayBlock(), {a, b}), BaseTutorialManager::Success);
    SettleTutorial();
    const auto& trace = tutorial->LastPlacement();
    EXPECT_EQ(trace.pivots, (std::vector<int>{a, b, b}));
    ASSERT_EQ(trace.merges.size(), 2u);
    EXPECT_EQ(trace.merges[0].number, T::NO1);
    EXPECT_EQ(trace.merges[0].pivot, a);
    EXPECT_FALSE(trace.merges[0].isFinal);
    EXPECT_EQ(trace.merges[0].index, 0);
    EXPECT_EQ(trace.merges[1].number, T::NO2);
    EXPECT_EQ(trace.merges[1].pivot, b);
    EXPECT_TRUE(trace.merges[1].isFinal);
    EXPECT_EQ(trace.merges[1].index, 1);
    // The model and the view are checked separately, because a merge has to update both.
    EXPECT_EQ(Model().Type(b), T::NO3);
    EXPECT_EQ(board->ViewOf(b)->Type(), T::NO3);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(TutorialTest, TheLockIsHeldForThePlacementAndGivenBackOnEveryPath) {
    auto* tutorial = static_cast<TestTutorial*>(StartClassic());
    // The whole way: every step but the last under the lock.
    ASSERT_EQ(tutorial->StartPlacement(*tutorial->TrayBlock(), {1}), BaseTutorialManager::Success);
    // The lock is already held when StartPlacement returns, before any frame has run, so no input
    // can slip in between the drop and the routine's first step.
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
    SettleTutorial();
    ASSERT_FALSE(steps.empty());
    for (const auto& step : steps) EXPECT_EQ(step.locked, step.what != "Unlock") << step.what;
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    // A merge that fails: logged, the walk goes on, the script still advances.
    tutorial->failMerges = true;
    // The placement above has moved the script on, so the phase is put back to 1 to lay the same
    // three-cell board with a merge waiting.
    tutorial->phase = 1;
    ASSERT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
    console.Clear();
    ASSERT_EQ(tutorial->StartPlacement(*tutorial->TrayBlock(), {1}), BaseTutorialManager::Success);
    ASSERT_TRUE(SettleTutorial());
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(console.Contains("changed nothing"));
    EXPECT_EQ(tutorial->phase, 2);

    // The popup closes half-way through a merge: the routine dies with its host, the lock
    // does not stay.
    tutorial->failMerges = false;
    tutorial->phase = 1;
    ASSERT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
    ASSERT_EQ(tutorial->StartPlacement(*tutorial->TrayBlock(), {1}), BaseTutorialManager::Success);
    // Three frames are enough to be inside the merge. The assertions that follow make sure of it,
    // since a placement that had already ended would release the lock the ordinary way and prove
    // nothing.
    Frames(3);
    ASSERT_TRUE(tutorial->IsPlacing());
    ASSERT_EQ(tutorial->RunningMergeRoutines(), 1);
    ASSERT_TRUE(Navlor::ScreenLock::IsLock());
    // Cleared before the object is destroyed, so that no later settling touches it. The rest of
    // the placement routine will not run after this, so giving back the lock cannot depend on
    // reaching its last step.
    controller = nullptr;
    engine::Destroy(tutorial->gameObject());
    Frames(3);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    // No target list: the assertion, and no lock taken.
    auto* other = BuildTutorial<TutorialManager>();
    steps.clear();
    console.Clear();
    // The routine still starts and gives a valid handle. The missing list is noticed inside it,
    // before the lock is taken and before the first step is reported.
    ASSERT_EQ(engine::StartRoutine(engine::Ref<engine::Object>(other),
                                   other->coPlaceBlock(engine::Ref<Block>(), std::nullopt))
                  .IsValid(),
              true);
    EXPECT_TRUE(console.Contains("coPlaceBlock : parameter targetTiles is null"));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_TRUE(steps.empty());
}

TEST_F(TutorialTest, ASingleTileJumpsAboveTheFingerOnPressAPairDoesNot) {
    struct Case {
        std::vector<std::int32_t> plan;
        float controllerScale;
        float lift;
    };
    // The lift does not simply follow the scale: 1.0 and 0.6 both give 161.8, while 0.5 gives half
    // of it, 80.9. A lift of 0 marks the pair, which must stay where it was when pressed.
    for (const Case& c : {Case{{1}, 1.0f, 161.8f}, Case{{1}, 0.5f, 80.9f}, Case{{1}, 0.6f, 161.8f},
                          Case{{1, 2}, 1.0f, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.plan.size()) + " tiles, scale " + std::to_string(c.controllerScale));
        auto* tutorial = StartClassic();
        tutorial->transform()->SetLocalScale({c.controllerScale, c.controllerScale, 1});
        blocks->TurnOnForTutorial(c.plan);
        Frame();
        Block* block = tutorial->TrayBlock();
        ASSERT_NE(block, nullptr);
        auto* rect = dynamic_cast<engine::RectTransform*>(block->transform());
        engine::Vector2 before = rect->anchoredPosition();
        engine::Vector2 press = Flat(block->transform()->position());
        // Pressing 20 pixels beside the centre shows that a single tile moves to the pointer's x.
        // At the centre a block that did not move sideways would pass as well.
        press.x += 20;
        input.Down(press);
        screen->Frame();
        engine::Vector2 local;
        // The expected place is worked out in the tray's local coordinates, because the block's
        // anchored position is relative to the tray and the press is in screen pixels.
        ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            dynamic_cast<engine::RectTransform*>(blocks->transform()), press, nullptr, local));
        engine::Vector2 after = rect->anchoredPosition();
        if (c.lift == 0.0f) {
            EXPECT_FLOAT_EQ(after.x, before.x);
            EXPECT_FLOAT_EQ(after.y, before.y);
        } else {
            EXPECT_NEAR(after.x, local.x, 0.01f);
            EXPECT_NEAR(after.y, local.y + c.lift, 0.01f);
        }
        EXPECT_EQ(tutorial->selectedBlock.Get(), block);
        input.Up(press);
        screen->Frame();
        // The next case builds a new canvas, so the old one is removed at once and its pointer
        // cleared. StartClassic then sets the controller anew.
        engine::DestroyImmediate(canvas);
        canvas = nullptr;
        Frame();
    }
}

TEST_F(TutorialTest, ADragNearTheLimitReleasesAndAStrangerReleaseChangesNothing) {
    auto* tutorial = StartClassic();
    Block* block = tutorial->TrayBlock();
    ASSERT_NE(block, nullptr);
    // A release of a block that is not the selected one.
    auto before = Values();
    // Nothing has been pressed, so this block is not the selected one. Release and drag both
    // answer Fail and leave the board, the lock steps and the placement state alone.
    EXPECT_EQ(tutorial->HandleBlockMouseUp(*block), BaseTutorialManager::Fail);
    EXPECT_EQ(tutorial->HandleBlockMouseDrag(*block), BaseTutorialManager::Fail);
    EXPECT_EQ(Values(), before);
    EXPECT_FALSE(tutorial->IsPlacing());
    EXPECT_TRUE(steps.empty());

    // The limit just under the block's lowest tile after the press: the first drag step
    // brings it within 0.5 and lets it go.
    engine::Vector2 from = Flat(block->transform()->position());
    input.Down(from);
    screen->Frame();
    ASSERT_EQ(tutorial->selectedBlock.Get(), block);
    float low = block->Tiles()[0]->transform()->position().y - block->TileSize();
    // The drag goes down 10 pixels, taking the tile's lower edge to low - 10. The limit lies 0.4
    // below that, inside the 0.5 that counts as touching, while at the press the distance is still
    // 10.4.
    tutorial->SetTutoLimitPosition({0.0f, low - 0.4f - 10.0f, 0.0f});
    input.Move({from.x, from.y - 10.0f});
    screen->Frame();
    EXPECT_EQ(tutorial->selectedBlock.Get(), nullptr) << "released at the limit";
    EXPECT_TRUE(block->IsSnapping()) << "on its way back to the tray";
    // The block was already let go at the limit. The real release that follows finds nothing
    // selected and must not start a placement.
    input.Up({from.x, from.y - 10.0f});
    SettleTutorial();
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(tutorial->phase, 1);
}

TEST_F(TutorialTest, TheHintsRunTheirTimings) {
    auto* tutorial = StartClassic();
    engine::Tween move = tutorial->FingerTween();
    ASSERT_TRUE(move.IsActive());
    EXPECT_FLOAT_EQ(move.Duration(false), 1.0f);
    EXPECT_EQ(move.Loops(), -1);
    engine::Vector3 start = tutorial->fingerStartPos;
    engine::Vector3 target = tutorial->CellPosition(1);
    // The reference curve for the hints: a quarter of the time covers 0.125 of the way, half
    // covers 0.5 and three quarters cover 0.875.
    auto inOutQuad = [](float p) { return p < 0.5f ? 2 * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) / 2; };
    // Through the first loop and into the second, which starts again from the start.
    for (int frames : {20, 15, 30}) {
        Frames(frames);
        float p = std::fmod(move.Elapsed(), 1.0f);
        engine::Vector3 at = tutorial->finger->transform()->position();
        SCOPED_TRACE("at " + std::to_string(move.Elapsed()) + " s");
        EXPECT_NEAR(at.x, start.x + (target.x - start.x) * inOutQuad(p), 1.0f);
        EXPECT_NEAR(at.y, start.y + (target.y - start.y) * inOutQuad(p), 1.0f);
        EXPECT_FLOAT_EQ(at.z, start.z);
    }
    EXPECT_GT(move.Elapsed(), 1.0f);

    tutorial->phase = 2;
    ASSERT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
    EXPECT_FLOAT_EQ(tutorial->finger->transform()->localScale().x, 1.2f);
    EXPECT_FLOAT_EQ(tutorial->FingerTween().Duration(false), 1.0f);
    EXPECT_EQ(tutorial->FingerTween().Loops(), -1);
    EXPECT_NEAR(tutorial->tapText->color().a, 0.0f, 0.05f);
    engine::Tween tap = tutorial->FingerTween();
    // Collects the alphas away from the half-second. The four readings fall at 0.25, 0.5, 0.75 and
    // 1.25 seconds, so the second is checked against full alpha and three remain here.
    std::vector<float> quarterAlphas;
    for (int frames : {15, 15, 15, 30}) {
        Frames(frames);
        float p = std::fmod(tap.Elapsed(), 1.0f);
        SCOPED_TRACE("at " + std::to_string(tap.Elapsed()) + " s");
        // The finger shrinks from 1.2 to 0.8 within a second and then starts again at 1.2. At a
        // quarter of a second it is 1.2 - 0.4 * 0.125 = 1.15.
        EXPECT_NEAR(tutorial->finger->transform()->localScale().x, 1.2f - 0.4f * inOutQuad(p), 0.01f);
        // The caption: fully shown half-way through each second, hidden on the second.
        float alpha = tutorial->tapText->color().a;
        if (std::fabs(p - 0.5f) < 0.01f) {
            EXPECT_NEAR(alpha, 1.0f, 0.02f);
        } else {
            quarterAlphas.push_back(alpha);
        }
    }
    // Rising at a quarter, falling at three quarters, rising again at a second and a quarter.
    ASSERT_EQ(quarterAlphas.size(), 3u);
    // Equal alphas at a quarter and three quarters show that the caption fades out the way it came
    // in. The third value shows that the next second repeats the first.
    EXPECT_NEAR(quarterAlphas[0], quarterAlphas[1], 0.02f);
    EXPECT_NEAR(quarterAlphas[0], quarterAlphas[2], 0.02f);
}

TEST_F(TutorialTest, TheReusedPiecesAsTheTutorialsUseThem) {
    auto* tutorial = StartClassic();
    // The tutorial fit: the width share of the reference screen is 0.55 for three cells.
    for (std::int32_t phase : {1, 2}) {
        tutorial->phase = phase;
        ASSERT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
        float share = phase == 1 ? 0.55f : 0.35f;
        // The width may take 720 * 0.55 = 396 units in phase 1 and 720 * 0.35 = 252 in phase 2.
        // The height gets what the top and bottom areas leave of 1280. The smaller ratio wins, so
        // the board fits both ways.
        float t = 720.0f * share / board->BoardWidth();
        float u = (1280.0f - Puzzle::View::ConstData::PLAY_TOP_HEIGHT_NORMAL -
                   Puzzle::View::ConstData::PLAY_BOTTOM_HEIGHT) /
                  board->BoardHeight();
        EXPECT_NEAR(board->BoardRatio(), std::min(t, u), 1e-4f) << "no banner in the tests";
        Block* block = tutorial->TrayBlock();
        ASSERT_NE(block, nullptr);
        // Rotation and its indicator go with the pair of phase 2. The single tile of phase 1 has
        // neither.
        EXPECT_EQ(block->CanRotateMultiBlock(), phase == 2);
        ASSERT_TRUE(block->Indicator);
        EXPECT_EQ(block->Indicator->gameObject()->activeSelf(), phase == 2);
        EXPECT_EQ(blocks->GetBlocks().size(), 1u);
    }
}

TEST_F(TutorialTest, TheBombTutorialTakesItsBlockOnCell29AndRemovesBothBombs) {
    auto* tutorial = BuildTutorial<BombTutorialManager>();
    ASSERT_EQ(tutorial->InitTutorial(), BaseTutorialManager::Success);
    ASSERT_EQ(tutorial->NewGameForTutorial(), BaseTutorialManager::Success);
    EXPECT_EQ(tutorial->BOARD_SIZE, (Point{4, 4}));
    // A board size of 4 gives a model of 2 * 4 - 1 = 7 cells each way. The cells marked hidden are
    // not part of the playable shape and are skipped below.
    EXPECT_EQ(Model().Size(), (Point{7, 7}));
    for (int cell = 0; cell < Model().CellCount(); ++cell) {
        if (Model().IsHiddenTile(cell)) continue;
        EXPECT_EQ(Model().CanPlaceBlock(cell), cell == 29) << cell;
    }
    // The two bombs sit on 1s at cells 30 and 31. The one free target, 29, is next to them, so the
    // single 1 dropped there completes a group of three that removes both.
    for (int cell : {30, 31}) {
        EXPECT_EQ(Model().Type(cell), T::NO1);
        EXPECT_TRUE(Model().IsHaveBomb(cell));
        EXPECT_EQ(Model().BombCountDown(cell), 7);
        EXPECT_FALSE(board->ViewOf(cell)->BombMarkRunning()) << "no appear animation";
    }
    // The single 1, not rotatable, sliding in and locked for 350 ms.
    Block* block = tutorial->TrayBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->TileTypes(), (std::vector<T>{T::NO1}));
    EXPECT_FALSE(block->CanRotateMultiBlock());
    EXPECT_TRUE(block->isLock);
    // After 12 frames, 0.2 seconds, the slide-in lock of 0.35 seconds still holds. After 24
    // frames, 0.4 seconds, it has run out.
    Frames(12);  // 0.2 s
    EXPECT_TRUE(block->isLock);
    Frames(12);
    EXPECT_FALSE(block->isLock);
    EXPECT_EQ(Flat(mask->transform()->position()), Flat(tutorial->CellPosition(30)));

    int raised = 0;
    engine::Vector3 where{};
    tutorial->OnCompleteTutorial.Add([&](engine::Vector3 at) {
        ++raised;
        where = at;
    });
    // Cell 28 is free but refuses the block.
    block->transform()->SetPosition(tutorial->CellPosition(28));
    // Being empty is not enough for a target. Cell 28 is refused because the tutorial lets the
    // block land on cell 29 alone.
    EXPECT_FALSE(tutorial->CheckTargetCells(*block).has_value());
    Frame();
    SettleTutorial();
    // The balance is read before the solving drag, so the later comparison shows that the bomb
    // tutorial pays nothing, whatever was there before.
    std::int64_t coins = Coins();
    DragBlockTo(Flat(tutorial->CellPosition(29)));
    SettleTutorial();
    ASSERT_EQ(tutorial->LastPlacement().merges.size(), 1u);
    // The merge leaves a 2 on the cell where the block was dropped, and that is also the position
    // handed to OnCompleteTutorial.
    EXPECT_EQ(Model().Type(29), T::NO2);
    for (int cell : {30, 31}) {
        EXPECT_EQ(Model().Type(cell), T::EMPTY);
        EXPECT_FALSE(Model().IsHaveBomb(cell));
    }
    EXPECT_EQ(Puzzle::GameData::blockBombMode->tutorialCount, 1);
    EXPECT_FALSE(curtain->activeSelf());
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Flat(where), Flat(tutorial->CellPosition(29)));
    EXPECT_EQ(Coins(), coins) << "no reward";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(TutorialTest, TheTrayTakesADragUnderTheTutorialPopupOnly) {
    auto* tutorial = StartClassic();
    // With another popup on top the same drag that would solve phase 1 must change nothing. It is
    // closed and settled before the second half, so that it cannot still be the current popup.
    Navlor::PopupManager::Show("OtherPopup");
    SettleTutorial();
    DragBlockTo(CellScreen(1));
    SettleTutorial();
    EXPECT_EQ(tutorial->phase, 1) << "ignored under another popup";
    EXPECT_EQ(Model().Type(1), T::EMPTY);
    Navlor::PopupManager::CloseByName("OtherPopup", {}, false);
    SettleTutorial();

    Navlor::PopupManager::Show("TutorialPopup");
    SettleTutorial();
    // Makes sure a popup really is open, because the drag also works with none and the check would
    // then say nothing about the tutorial popup.
    ASSERT_NE(Navlor::PopupManager::CurrentPopup(), nullptr);
    DragBlockTo(CellScreen(1));
    SettleTutorial();
    EXPECT_EQ(tutorial->phase, 2);
}

}  // namespace
}  // namespace game_test
