// The board cell: bomb countdown and warning, what a content change does to a bomb, the pads,
// the help markers and the hammer.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/BoardTile.h"
#include "tests/platform/PlatformTestSupport.h"

namespace {

using engine::GameObject;
using Puzzle::GameData;
using Puzzle::View::BoardTile;
using DIR = BoardTile::DIR;
using TYPE = BoardTile::TYPE;

// Takes the place of the real message port and keeps the keys in the order they were sent. The
// payloads are dropped, so tests can check which messages went out but not their contents.
class RecordingPort : public Flow::IMessagePort {
  public:
    void Send(Flow::MessageKey key, const std::any&) override { keys.push_back(key); }
    std::vector<Flow::MessageKey> keys;
};

// Builds its cells by hand, without the packaged template, so these tests cover the cell's own
// rules and not the wiring.
class BoardTileTest : public platform_testing::PlatformTest {
  protected:
    // The cell comes last: the port must be in place to record what it sends, and the data root
    // must exist before a seven or a bomb asks for the help flags.
    void SetUp() override {
        PlatformTest::SetUp();
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        InstallRoot();
        port_ = std::make_shared<RecordingPort>();
        Flow::MessageManager::SetPort(port_);
        cell_ = MakeCell();
    }
    void TearDown() override {
        Flow::MessageManager::SetPort(nullptr);
        TivraPlatform::ContextPool::Reset();
        PlatformTest::TearDown();
    }
    // Kept apart from SetUp so that a test can play a restart. The key stays the same, so a new
    // root finds the record the old one stored.
    static void InstallRoot() {
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        root->gameData->key = "SaveData";
        Puzzle::Root::SetStaticInstance(root);
    }
    template <typename T>
    static T* Child(BoardTile* cell, const char* name) {
        GameObject* child = GameObject::Create(name, cell->transform());
        child->AddComponent<engine::RectTransform>();
        return child->AddComponent<T>();
    }
    static GameObject* Object(BoardTile* cell, const char* name) {
        return GameObject::Create(name, cell->transform());
    }
    // Fills in by hand the references these tests use. moveAnis, mergeAni and hammerAnimator stay
    // unset, so a test that needs those animations belongs on the packaged cell or on a fixture
    // that wires them.
    static BoardTile* MakeCell() {
        GameObject* go = GameObject::Create("BoardTile");
        go->AddComponent<engine::RectTransform>();
        auto* cell = go->AddComponent<BoardTile>();
        cell->tileImg = Child<engine::Image>(cell, "tileImg");
        cell->bg = Child<engine::Image>(cell, "bg");
        cell->numberText = Child<engine::Text>(cell, "numberText");
        cell->tile7 = Object(cell, "tile7");
        for (auto& pad : cell->pads) pad = Child<engine::Image>(cell, "pad");
        cell->shadowImg = Child<engine::Image>(cell, "shadowImg");
        cell->hammerImg = Child<engine::Image>(cell, "hammerImg");
        cell->hammerAniImg = Child<engine::Image>(cell, "hammerAni");
        cell->sevenHelpInfo = Object(cell, "sevenHelpInfo");
        cell->bombHelpInfo = Object(cell, "bombHelpInfo");
        cell->bombObj = Object(cell, "bombObj");
        cell->bombCountTxT = Child<engine::Text>(cell, "bombCountTxT");
        cell->removeParticle = Object(cell, "removeParticle");
        cell->x3Effect = Object(cell, "x3Effect");
        cell->x3Glow = Child<engine::Image>(cell, "x3Glow");
        for (int i = 0; i < 3; ++i) cell->warnings.push_back(Child<engine::Image>(cell, "warning"));
        cell->Initx3Effect();  // the template keeps the label hidden
        cell->Reset();
        cell->InitBoardTile();
        return cell;
    }
    // Green has to be zero because white has full red as well. The exact comparison works for a
    // colour that is assigned and not blended.
    bool CountIsRed() const {
        return cell_->bombCountTxT->color().r == 1.0f && cell_->bombCountTxT->color().g == 0;
    }

    BoardTile* cell_ = nullptr;
    std::shared_ptr<RecordingPort> port_;
};

// The number is padded to two digits and the sign comes on top, so -1 gives -01; longer numbers
// are left as they are. The lowest int is written as a subtraction because 2147483648 does not fit
// in an int, and for the same reason the function cannot get its digits by negating the count as
// an int.
TEST_F(BoardTileTest, CountdownText) {
    const std::pair<int, const char*> cases[] = {{7, "07"},
                                                 {3, "03"},
                                                 {0, "00"},
                                                 {10, "10"},
                                                 {123, "123"},
                                                 {-1, "-01"},
                                                 {-12, "-12"},
                                                 {2147483647, "2147483647"},
                                                 {-2147483647 - 1, "-2147483648"}};
    for (auto [count, text] : cases) EXPECT_EQ(BoardTile::CountdownText(count), text) << count;
}

TEST_F(BoardTileTest, BombCountsDownTurnsRedAndStaysAtZero) {
    cell_->SetTile(TYPE::NO2, false);
    cell_->SetBomb(7, true);
    EXPECT_EQ(cell_->bombCountTxT->text(), "07");
    EXPECT_FALSE(CountIsRed());
    EXPECT_FALSE(cell_->BombMarkRunning());
    pump_.Seconds(0.65);  // the appear flip shows the bomb half-way
    EXPECT_TRUE(cell_->bombObj->activeSelf());
    // 7 minus 3 is 4, still in the normal colour; the next step reaches 3, where the text turns
    // red and the warning marks start.
    for (int i = 0; i < 3; ++i) cell_->UpdateBombCountDown();
    EXPECT_EQ(cell_->bombCountTxT->text(), "04");
    EXPECT_FALSE(CountIsRed());
    cell_->UpdateBombCountDown();
    EXPECT_EQ(cell_->bombCountTxT->text(), "03");
    EXPECT_TRUE(CountIsRed());
    EXPECT_TRUE(cell_->BombMarkRunning());
    EXPECT_FALSE(cell_->IsExplosionBomb());
    // Ten steps from 3 would end at -7; the count is held at 0, which keeps it apart from the -1
    // that means no bomb.
    for (int i = 0; i < 10; ++i) cell_->UpdateBombCountDown();
    EXPECT_EQ(cell_->bombCountTxT->text(), "00");
    EXPECT_EQ(cell_->BombCountDown(), 0);
    EXPECT_TRUE(cell_->IsExplosionBomb());
}

TEST_F(BoardTileTest, BombFromSavedDataStartsRedAndACellWithoutBombNeverCounts) {
    cell_->SetTile(TYPE::NO2, false);
    // A restored bomb skips the flip. Its count of 2 is already in the warning range, so the red
    // text and the marks must come from setting the bomb and not from a countdown step.
    cell_->SetBombNotAnimate(2, true);
    EXPECT_TRUE(CountIsRed());
    EXPECT_TRUE(cell_->BombMarkRunning());
    // The countdown is a badge: the cell's number stays readable under a bomb.
    EXPECT_TRUE(cell_->numberText->gameObject()->activeSelf());

    BoardTile* plain = MakeCell();
    // Without a guard -1 would step to -2, or pass for a count that has run out.
    plain->UpdateBombCountDown();
    EXPECT_EQ(plain->BombCountDown(), -1);
    EXPECT_FALSE(plain->IsExplosionBomb());
}

TEST_F(BoardTileTest, AnyContentChangeRemovesTheBombWithX3UnlessHammerAimed) {
    for (bool aimed : {false, true}) {
        BoardTile* cell = MakeCell();
        cell->SetTile(TYPE::NO3, false);
        cell->SetBomb(5, true);
        // With the hammer aimed, the same content change still removes the bomb but gives no x3
        // label. Both runs end with the aim cleared.
        if (aimed) cell->BlinkBlock(true);
        cell->SetTile(TYPE::NO4, false);
        EXPECT_FALSE(cell->IsHaveBomb());
        EXPECT_EQ(cell->BombCountDown(), -1);
        EXPECT_FALSE(cell->bombObj->activeSelf());
        EXPECT_TRUE(cell->removeParticle->activeSelf());
        EXPECT_EQ(cell->x3Effect->activeSelf(), !aimed) << aimed;
        EXPECT_FALSE(cell->useHammer);
        if (!aimed) {
            EXPECT_NEAR(cell->x3Glow->color().r, 0.93f, 1e-6);  // the 3 it held
        }
    }
}

TEST_F(BoardTileTest, PadsLightTheOppositeSide) {
    const std::pair<DIR, DIR> cases[] = {{DIR::RU, DIR::LD}, {DIR::R, DIR::L}, {DIR::RD, DIR::LU},
                                         {DIR::LD, DIR::RU}, {DIR::L, DIR::R}, {DIR::LU, DIR::RD}};
    cell_->SetTile(TYPE::NO4, false);
    for (auto [dir, pad] : cases) {
        // The pads are cleared between cases so the loop can demand exactly one lit pad: for
        // DIR::RU that of DIR::LD.
        for (auto& p : cell_->pads) p->gameObject()->SetActive(false);
        cell_->SetPadActive(dir, true);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(cell_->pads[static_cast<std::size_t>(i)]->gameObject()->activeSelf(), i == ToInt(pad))
                << ToInt(dir);
        EXPECT_NEAR(cell_->pads[static_cast<std::size_t>(ToInt(pad))]->color().b, 0.87f, 1e-6);
    }
    cell_->SetPadActive(DIR::MAX, true);  // no side: nothing
}

TEST_F(BoardTileTest, SevenHelpMarkerOncePerInstall) {
    cell_->SetTile(TYPE::S, false);
    EXPECT_TRUE(cell_->sevenHelpInfo->activeSelf());
    EXPECT_TRUE(GameData::Record()->isFirstSeven);
    BoardTile* later = MakeCell();
    later->SetTile(TYPE::S, false);
    EXPECT_FALSE(later->sevenHelpInfo->activeSelf());

    // After a restart the flag comes back from the store.
    Puzzle::Root::ResetForTests();
    // Dropping the root and the cached contexts leaves the stored data as the one place the flag
    // can come from. The new root must be installed after the old state is gone.
    TivraPlatform::ContextPool::Reset();
    InstallRoot();
    BoardTile* afterRestart = MakeCell();
    afterRestart->SetTile(TYPE::S, false);
    EXPECT_FALSE(afterRestart->sevenHelpInfo->activeSelf());
}

TEST_F(BoardTileTest, BombHelpMarkerOncePerInstall) {
    cell_->SetBomb(7, true);
    EXPECT_TRUE(cell_->bombHelpInfo->activeSelf());
    BoardTile* later = MakeCell();
    later->SetBomb(7, true);
    EXPECT_FALSE(later->bombHelpInfo->activeSelf());
}

TEST_F(BoardTileTest, HammerSmashEmptiesAndResetsTheHammer) {
    cell_->SetTile(TYPE::NO5, false);
    cell_->BlinkBlock(true);
    EXPECT_TRUE(cell_->useHammer);
    EXPECT_TRUE(cell_->hammerImg->gameObject()->activeSelf());
    cell_->UseHammer(false);
    EXPECT_EQ(cell_->Type(), TYPE::EMPTY);
    EXPECT_FALSE(cell_->hammerImg->gameObject()->activeSelf());
    // The smash takes the colour of the 5 the cell held, although the cell is already empty when
    // this is read.
    EXPECT_NEAR(cell_->hammerAniImg->color().g, 0.75f, 1e-6);
    cell_->UseHammer(false);  // an empty cell: still resets the hammer
    // One key from each UseHammer call and no others: the port was in place before the cell was
    // made, so building, filling and aiming at the cell are shown to send nothing.
    EXPECT_EQ(port_->keys,
              (std::vector<Flow::MessageKey>{Flow::MessageKey::ResetHammer, Flow::MessageKey::ResetHammer}));
}

TEST_F(BoardTileTest, PlacementAndToString) {
    EXPECT_TRUE(cell_->CanPlaceBlock());
    cell_->SetTile(TYPE::NO1, false);
    EXPECT_FALSE(cell_->CanPlaceBlock());
    cell_->SetTile(TYPE::HIDDEN, false);
    EXPECT_FALSE(cell_->CanPlaceBlock());
    EXPECT_TRUE(cell_->IsHiddenTile());
    cell_->PT = Point(2, 3);
    cell_->SetTile(TYPE::NO4, false);
    EXPECT_EQ(cell_->ToString(), "x : 2, y : 3, type : NO4");
    cell_->PT = Point(0, 1);
    cell_->SetTile(TYPE::S, false);
    EXPECT_EQ(cell_->ToString(), "x : 0, y : 1, type : S");
    BoardTile* other = MakeCell();
    cell_->UpdateNeighbours(DIR::R, other);
    EXPECT_EQ(cell_->Item(DIR::R), other);
    EXPECT_EQ(cell_->Item(DIR::L), nullptr);
    // MAX is not a side, so looking it up has to give null instead of reading past the neighbours.
    EXPECT_EQ(cell_->Item(DIR::MAX), nullptr);
}

}  // namespace
