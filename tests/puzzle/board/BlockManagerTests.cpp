// The offered blocks on screen: where each mode deals them, the entrance slide with its
// touch lock, and the views staying in step with the supply's list.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/data/GameData.h"
#include "puzzle/data/SavedGameWriter.h"
#include "tests/puzzle/board/BoardTestSupport.h"

namespace board_test {
namespace {

using Puzzle::DIFFICULTY;
using Puzzle::GameData;

class BlockManagerTest : public BoardFixture {
  protected:
    void Deal(GAME_MODE mode) {
        StartMode(mode);
        blockManager->SetTileTypeProbability(DIFFICULTY::MEDIUM);
        blockManager->SetTileCountProbability(DIFFICULTY::MEDIUM);
        ASSERT_EQ(blockManager->TurnOn(), kSuccess);
    }
    // The views match the supply's list entry by entry.
    void ExpectViewsMatchOffers() {
        std::vector<Block*> views = blockManager->GetBlocks();
        const auto& offers = blockManager->GetOfferedBlocks();
        ASSERT_EQ(views.size(), offers.size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i]->GetId(), offers[i].Id);
            EXPECT_EQ(views[i]->TileTypes(), offers[i].tiles);
            EXPECT_EQ(views[i]->Rotation(), offers[i].rotation);
        }
    }
};

TEST_F(BlockManagerTest, ThreeBlockModesSlideIntoTheirSlotsLockedForTheEntrance) {
    for (GAME_MODE mode : {GAME_MODE::BLOCK3, GAME_MODE::BOMB}) {
        SCOPED_TRACE(ToInt(mode));
        GameData::ResetForTests();
        Deal(mode);
        std::vector<Block*> views = blockManager->GetBlocks();
        ASSERT_EQ(views.size(), 3u);
        ExpectViewsMatchOffers();
        EXPECT_EQ(blockManager->CurrentBlock(), nullptr);
        for (std::size_t slot = 0; slot < 3; ++slot) {
            float x = 291.9f * static_cast<float>(slot) - 291.9f;
            // Dealt 720 units to the right of the slot, touches ignored.
            EXPECT_NEAR(views[slot]->transform()->localPosition().x, x + 720.0f, 1e-3);
            EXPECT_TRUE(views[slot]->isLock);
        }
        pump.Seconds(0.31);
        for (std::size_t slot = 0; slot < 3; ++slot) {
            engine::Vector3 at = views[slot]->transform()->localPosition();
            EXPECT_NEAR(at.x, 291.9f * static_cast<float>(slot) - 291.9f, 1e-3);
            EXPECT_NEAR(at.y, 0.0f, 1e-3);
            EXPECT_NEAR(at.z, -3.0f, 1e-3);
            // The lock outlasts the slide: 350 ms of game time.
            EXPECT_TRUE(views[slot]->isLock);
        }
        pump.Seconds(0.06);
        for (Block* view : views) EXPECT_FALSE(view->isLock);

        // A placed block leaves its slot empty; the others stay where they are.
        Block* middle = views[1];
        ASSERT_EQ(blockManager->RemoveUsedBlock(*middle), kSuccess);
        middle->Abandon();
        ExpectViewsMatchOffers();
        ASSERT_EQ(blockManager->GetBlocks().size(), 2u);
        EXPECT_EQ(blockManager->GetBlocks()[0]->GetId(), 0);
        EXPECT_EQ(blockManager->GetBlocks()[1]->GetId(), 2);
        EXPECT_NEAR(blockManager->GetBlocks()[1]->transform()->localPosition().x, 291.9f, 1e-3);

        // A thrown block comes back as a single tile in its own slot, without an entrance.
        Block* first = blockManager->GetBlocks()[0];
        first->Abandon();
        ASSERT_EQ(blockManager->GetBlockInTrash(0), kSuccess);
        ExpectViewsMatchOffers();
        Block* replacement = blockManager->BlockById(0);
        ASSERT_NE(replacement, nullptr);
        EXPECT_EQ(replacement->TileTypes().size(), 1u);
        EXPECT_NEAR(replacement->transform()->localPosition().x, -291.9f, 1e-3);
        EXPECT_FALSE(replacement->isLock);
        for (Block* view : blockManager->GetBlocks()) view->Abandon();
    }
}

TEST_F(BlockManagerTest, ClassicDealsOneCurrentBlockInTheMiddle) {
    Deal(GAME_MODE::NORMAL);
    std::vector<Block*> views = blockManager->GetBlocks();
    ASSERT_EQ(views.size(), 1u);
    ExpectViewsMatchOffers();
    ASSERT_NE(blockManager->CurrentBlock(), nullptr);
    EXPECT_EQ(blockManager->CurrentBlock(), views[0]);
    auto* rect = dynamic_cast<engine::RectTransform*>(views[0]->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->anchoredPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(rect->anchoredPosition().y, 0.0f, 1e-3);
    EXPECT_FALSE(views[0]->isLock);

    // Saved and continued: the same block comes back, the old view went back to the pool.
    ASSERT_EQ(Puzzle::SavedGameWriter::WriteTurn(*manager->state), kSuccess);
    std::vector<TYPE> before = views[0]->TileTypes();
    ASSERT_EQ(blockManager->TurnOnForSave(), kSuccess);
    ExpectViewsMatchOffers();
    ASSERT_EQ(blockManager->GetBlocks().size(), 1u);
    EXPECT_EQ(blockManager->GetBlocks()[0]->TileTypes(), before);
    EXPECT_EQ(blockManager->CurrentBlock(), blockManager->GetBlocks()[0]);

    ASSERT_EQ(blockManager->Discard(), kSuccess);
    EXPECT_EQ(blockManager->CurrentBlock(), nullptr);
    EXPECT_TRUE(blockManager->GetBlocks().empty());
    // Without a current block the call fails and says so.
    EXPECT_NE(blockManager->Discard(), kSuccess);
    EXPECT_TRUE(console.Contains("no current block"));
}

}  // namespace
}  // namespace board_test
