// The timed merge fold and the seven's explosion as the controller replays them: waits in
// game time per mode, sound names, the combo pop-up, the made number, and the screen lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/pool/Pool.h"
#include "puzzle/data/GameData.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/TurnRules.h"
#include "tests/puzzle/board/BoardTestSupport.h"

namespace board_test {
namespace {

using Puzzle::GameData;
using Puzzle::MergedOrder;
using Puzzle::MergeRules;
constexpr double kFrame = 1.0 / 60.0;
// Fine frames for the fold: each wait ends within one frame of its time.
constexpr double kFine = 0.001;

class MergeRoutineTest : public BoardFixture {
  protected:
    double SoundAt(const std::string& name) const {
        for (const auto& s : manager->sounds)
            if (s.name == name) return s.at;
        return -1;
    }
    void TearDown() override {
        engine::Random::ClearScript();
        BoardFixture::TearDown();
    }
};

struct FoldCase {
    const char* name;
    GAME_MODE mode;
    int pivotX;  // the three 2s sit on (1,2), (2,2), (3,2)
    int combo;
    double slideAt;  // after the start
    double endAt;
};

TEST_F(MergeRoutineTest, FoldWaitsPerModeAndPlaysItsSounds) {
    const FoldCase cases[] = {
        // Pivot at an end: the far tile waits t2 folding into the middle, then t1, then tr.
        {"classic, pivot at the end", GAME_MODE::NORMAL, 1, 0, 0.17 + 0.2, 0.17 + 0.2 + 0.43},
        {"block3, pivot at the end", GAME_MODE::BLOCK3, 1, 0, 0.187 + 0.22, 0.187 + 0.22 + 0.473},
        // Pivot in the middle: both neighbours slide in together, only t1 passes.
        {"classic, pivot in the middle", GAME_MODE::NORMAL, 2, 2, 0.2, 0.2 + 0.43},
        {"bomb, pivot in the middle", GAME_MODE::BOMB, 2, 1, 0.22, 0.22 + 0.473},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::ResetForTests();
        StartMode(c.mode);
        manager->sounds.clear();
        manager->dailyMissionCombo1 = manager->dailyMissionCombo2 = 0;
        achievements->calls.clear();
        for (int x = 1; x <= 3; ++x) Put(x, 2, TYPE::NO2);
        int pivot = CellAt(c.pivotX, 2);
        std::vector<MergedOrder> group = MergeRules::FindGroup(board->Model(), pivot);
        ASSERT_EQ(group.size(), 3u);

        double start = engine::Time::time();
        double ended = -1;
        Run(manager->coMergeTiles(group, pivot, true, c.combo), &ended);
        // The model holds the result at once; the views follow the fold.
        EXPECT_EQ(board->Model().Type(pivot), TYPE::NO3);
        EXPECT_EQ(board->ViewOf(pivot)->Type(), TYPE::NO2);
        ASSERT_TRUE(pump.Until([&] { return ended >= 0; }, 3000, kFine));

        std::vector<std::string> expected;
        if (c.combo > 0) expected.push_back("combo0" + std::to_string(c.combo));
        expected.insert(expected.begin(), "slide");
        expected.push_back("merge02");
        EXPECT_EQ(manager->SoundNames(), expected);
        EXPECT_NEAR(SoundAt("slide") - start, c.slideAt, 2.5 * kFine);
        EXPECT_NEAR(SoundAt("merge02") - start, c.slideAt, 2.5 * kFine);
        EXPECT_NEAR(ended - start, c.endAt, 3.5 * kFine);
        for (int x = 1; x <= 3; ++x) {
            TYPE want = x == c.pivotX ? TYPE::NO3 : TYPE::EMPTY;
            EXPECT_EQ(board->GetTile(x, 2)->Type(), want) << x;
            EXPECT_EQ(board->Model().Type(CellAt(x, 2)), want) << x;
        }
        EXPECT_EQ((*GameData::saveData->makeCount)[1], 1);
        EXPECT_EQ(manager->dailyMissionCombo1, c.combo == 1 ? 1 : 0);
        EXPECT_EQ(manager->dailyMissionCombo2, c.combo == 2 ? 1 : 0);
        EXPECT_EQ(
            std::count(achievements->calls.begin(), achievements->calls.end(), "ReportMakeAchievement(3)"),
            1);
        EXPECT_EQ(std::count(achievements->calls.begin(), achievements->calls.end(),
                             "ReportComboAchievement(" + std::to_string(c.combo) + ")"),
                  c.combo > 0 ? 1 : 0);
        EXPECT_EQ(TivraModule::Pool::GetUsingItems("PopCombo").size(), c.combo > 0 ? 1u : 0u);
        EXPECT_EQ(manager->RunningMergeRoutines(), 0);
        pump.Seconds(1.0);
        EXPECT_TRUE(TivraModule::Pool::GetUsingItems("PopCombo").empty());
    }
}

TEST_F(MergeRoutineTest, TurnMergeFromTheRulesReplaysTheMadeSeven) {
    StartMode(GAME_MODE::NORMAL);
    Put(1, 2, TYPE::NO6);
    Put(3, 2, TYPE::NO6);
    manager->isRotateBlock = false;
    // The turn applied to the model first, as the controller does, then replayed.
    Puzzle::OfferedBlock block;
    block.tiles = {TYPE::NO6};
    Puzzle::TurnResult turn;
    ASSERT_EQ(
        Puzzle::TurnRules::PlayTurn(board->Model(), {CellAt(2, 2)}, block, &blockManager->Supply(), turn),
        kSuccess);
    ASSERT_EQ(turn.merges.size(), 1u);
    board->SyncCell(CellAt(2, 2));
    double ended = -1;
    Run(manager->coMergeTiles(turn.merges[0], true), &ended);
    ASSERT_TRUE(pump.Until([&] { return ended >= 0; }, 600));
    EXPECT_EQ(manager->SoundNames(), (std::vector<std::string>{"slide", "merge06"}));
    EXPECT_EQ(board->GetTile(2, 2)->Type(), TYPE::S);
    EXPECT_EQ(manager->dailyMissionZentra, 1);
    EXPECT_EQ(manager->dailyMissionZentraWithoutRotate, 1);
    EXPECT_EQ(blockManager->GetCanUseMaxType(), TYPE::S);
}

struct ExplodeCase {
    const char* name;
    bool withBand;
    bool resume;
};

TEST_F(MergeRoutineTest, SevensExplodeUnderTheScreenLockUntilTheBandEnds) {
    const ExplodeCase cases[] = {
        {"merged sevens with the band", true, false},
        {"merged sevens without a band", false, false},
        {"resume explosion", true, true},
    };
    for (const ExplodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::ResetForTests();
        Navlor::ScreenLock::ResetForTests();
        StartMode(GAME_MODE::NORMAL);
        manager->sounds.clear();
        manager->currentScore = 10;
        manager->resumeSaves = 0;
        manager->dailyMissionCombine7 = 0;
        engine::GameObject* bandObject = nullptr;
        if (c.withBand) {
            bandObject = engine::GameObject::Create("BandLucky7", canvas->transform());
            manager->bandLucky7 = bandObject->AddComponent<Screens::BandLucky7>();
            bandObject->SetActive(false);
        } else {
            manager->bandLucky7 = engine::Ref<Screens::BandLucky7>();
        }
        // Sevens on (1,2), (2,2), (3,2) pivot in the middle; its ring holds a 3 and a 5.
        for (int x = 1; x <= 3; ++x) Put(x, 2, TYPE::S);
        Put(2, 3, TYPE::NO3);  // RU of (2,2)
        Put(1, 1, TYPE::NO5);  // LD of (2,2)
        Put(0, 2, TYPE::NO1);  // outside the ring: stays
        int pivot = CellAt(2, 2);
        double start = engine::Time::time();
        double ended = -1;
        if (c.resume) {
            Run(manager->coExplodeMAXType(pivot, true), &ended);
        } else {
            std::vector<MergedOrder> group = MergeRules::FindGroup(board->Model(), pivot);
            Run(manager->coMergeTiles(group, pivot, true, 0), &ended);
        }
        bool lockedDuring = false;
        bool bandShown = false;
        ASSERT_TRUE(pump.Until(
            [&] {
                lockedDuring = lockedDuring || Navlor::ScreenLock::IsLock();
                bandShown = bandShown || (bandObject != nullptr && bandObject->activeSelf());
                return ended >= 0;
            },
            600));
        double explodeAt = SoundAt("7explode");
        ASSERT_GE(explodeAt, 0);
        // The timeline runs until the ring has cleared and flown (0.85 s + 0.3 s at most).
        EXPECT_GE(ended - explodeAt, 0.85 - kFrame);
        EXPECT_LE(ended - explodeAt, 1.15 + 2 * kFrame);
        if (c.resume) {
            EXPECT_NEAR(explodeAt - start, 0.5, 1.5 * kFrame);
        }
        // The lock of a merged seven outlives the routine until the band is over.
        pump.Until([&] { return !Navlor::ScreenLock::IsLock(); }, 300);
        EXPECT_EQ(lockedDuring, !c.resume);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_EQ(bandShown, c.withBand && !c.resume);
        if (bandObject != nullptr) {
            EXPECT_FALSE(bandObject->activeSelf());
        }

        for (Point p : {Point(1, 2), Point(2, 2), Point(3, 2), Point(2, 3), Point(1, 1)}) {
            EXPECT_EQ(board->Model().Type(CellAt(p.x, p.y)), TYPE::EMPTY) << p.x << "," << p.y;
            EXPECT_EQ(board->GetTile(p.x, p.y)->Type(), TYPE::EMPTY) << p.x << "," << p.y;
        }
        EXPECT_EQ(board->GetTile(0, 2)->Type(), TYPE::NO1);
        // The group's other sevens were emptied by the merge: only the 3 and the 5 score.
        EXPECT_EQ(manager->currentScore, c.resume ? 10 : 10 + 3 + 5);
        EXPECT_EQ(manager->resumeSaves, c.resume ? 1 : 0);
        EXPECT_EQ(manager->dailyMissionCombine7, c.resume ? 0 : 1);
        EXPECT_EQ(GameData::saveData->explosion7Count, c.resume ? 0 : 1);
        if (c.resume) {
            EXPECT_TRUE(GameData::saveData->savedBoard.has_value());
        }
        if (bandObject != nullptr) engine::DestroyImmediate(bandObject);
    }
}

}  // namespace
}  // namespace board_test
