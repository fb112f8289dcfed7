// The packaged cell: every field bound from the template, its art found, its rest state, the
// clips wired so a merge and a slide play on the real objects, and its help buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Button.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/effects/Fireworks.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/BoardTileSprites.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/puzzle/view/PackagedCell.h"

namespace {

using Puzzle::View::BoardTile;
using puzzle_view_testing::PackagedCellTest;
using DIR = BoardTile::DIR;
using TYPE = BoardTile::TYPE;

using BoardTileTemplateTest = PackagedCellTest;

// A null reference counts as inactive, so a check that something is hidden would also pass on an
// unbound field; the test therefore proves the bindings first. It reads the object's own flag, so
// an inactive parent does not make its children inactive here.
bool Active(const engine::Component* c) {
    return c != nullptr && c->gameObject()->activeSelf();
}

TEST_F(BoardTileTemplateTest, EveryFieldIsBoundWithItsArtAndTheCellStartsAtRest) {
    BoardTile* cell = Cell();
    ASSERT_NE(cell, nullptr);
    for (const auto& line : console_.Lines()) EXPECT_NE(line.type, engine::LogType::Error) << line.message;

    std::vector<std::pair<const char*, bool>> bound = {
        {"tile7", bool(cell->tile7)},
        {"tileImg", bool(cell->tileImg)},
        {"bg", bool(cell->bg)},
        {"numberText", bool(cell->numberText)},
        {"animationImg", bool(cell->animationImg)},
        {"explodeImg", bool(cell->explodeImg)},
        {"shadowImg", bool(cell->shadowImg)},
        {"hammerImg", bool(cell->hammerImg)},
        {"hammerAni", bool(cell->hammerAnimator) && bool(cell->hammerAniImg)},
        {"mergeAni", bool(cell->mergeAni) && bool(cell->mergeAniImg) && bool(cell->mergeAnimator)},
        {"sevenHelpInfo", bool(cell->sevenHelpInfo)},
        {"bombHelpInfo", bool(cell->bombHelpInfo)},
        {"fireWork", bool(cell->fireWork)},
        {"bombObj", bool(cell->bombObj)},
        {"bombCountTxT", bool(cell->bombCountTxT)},
        {"removeParticle", bool(cell->removeParticle)},
        {"x3Effect", bool(cell->x3Effect)},
        {"x3Glow", bool(cell->x3Glow)},
        {"sevenButton", bool(cell->sevenButton)},
        {"bombButton", bool(cell->bombButton)},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        bound.push_back({"pad", bool(cell->pads[i])});
        bound.push_back({"moveAni", bool(cell->moveAnis[i])});
    }
    for (auto [name, ok] : bound) EXPECT_TRUE(ok) << name;
    // The size is asserted first because the loop below would pass on an empty list.
    ASSERT_EQ(cell->warnings.size(), 3u);
    for (const auto& mark : cell->warnings) EXPECT_TRUE(mark);

    // Every image shows drawn art, not a plain rectangle.
    for (engine::Image* image : cell->gameObject()->GetComponentsInChildren<engine::Image>(true))
        EXPECT_NE(image->sprite(), nullptr) << image->gameObject()->GetName();
    EXPECT_NE(Puzzle::View::BoardTileSprites::Get(Puzzle::View::BoardTileSprites::Hex), nullptr);

    // At rest: only the background; no bomb, no aim, nothing mid-animation.
    EXPECT_TRUE(Active(cell->bg.Get()));
    const std::vector<const engine::Component*> hiddenAtRest = {
        cell->tileImg.Get(),    cell->numberText.Get(), cell->animationImg.Get(),
        cell->explodeImg.Get(), cell->shadowImg.Get(),  cell->hammerImg.Get()};
    for (const engine::Component* hidden : hiddenAtRest)
        EXPECT_FALSE(Active(hidden)) << hidden->gameObject()->GetName();
    for (const auto& pad : cell->pads) EXPECT_FALSE(Active(pad.Get()));
    for (const auto& slide : cell->moveAnis) EXPECT_FALSE(Active(slide.Get()));
    EXPECT_FALSE(cell->mergeAni->activeSelf());
    EXPECT_FALSE(cell->bombObj->activeSelf());
    EXPECT_FALSE(cell->x3Effect->activeSelf());
    // The smash shows itself by enabling this image, so rest is read from the component's switch
    // and not from the object's active flag.
    EXPECT_FALSE(cell->hammerAniImg->enabled());
    // -1 is the count of a cell without a bomb; 0 would mean a bomb that is due to explode.
    EXPECT_EQ(cell->BombCountDown(), -1);
    EXPECT_TRUE(cell->CanPlaceBlock());

    // Handed back and out again, the same cell comes back at rest.
    cell->SetTile(TYPE::NO4, false);
    cell->SetBomb(5, true);
    TivraModule::Pool::Abandon(cell->gameObject());
    pump_.Frames(2);
    BoardTile* again = Cell();
    // The same pointer proves that the pool handed out the used cell; on a fresh one the rest
    // checks below would show nothing.
    EXPECT_EQ(again, cell);
    EXPECT_FALSE(again->tileImg->gameObject()->activeSelf());
    EXPECT_FALSE(again->bombObj->activeSelf());
    EXPECT_FALSE(again->IsHaveBomb());
}

// Plays the packaged merge clip instead of calling the trigger by hand, so it covers the path from
// the clip's events through the relay to the cell. The frames add up to 4, 8 and 18, which fall
// before event 6, between 6 and 15, and after 15.
TEST_F(BoardTileTemplateTest, MergeClipFramesReachTheCell) {
    BoardTile* cell = Cell();
    ASSERT_NE(cell, nullptr);
    // The cell holds the result before the animation starts: a 3 here, while the merge image first
    // takes the colour of the value below it.
    cell->SetTile(TYPE::NO3, false);
    cell->AnimateMergeResult();
    EXPECT_NEAR(cell->mergeAniImg->color().r, 0.95f, 1e-6);  // the 2s that merged
    pump_.Frames(4);
    EXPECT_NEAR(cell->mergeAniImg->color().r, 0.95f, 1e-6);
    pump_.Frames(4);  // past frame 6
    EXPECT_NEAR(cell->mergeAniImg->color().r, 0.93f, 1e-6);
    EXPECT_FALSE(cell->tileImg->gameObject()->activeSelf());
    pump_.Frames(10);  // past frame 15
    EXPECT_TRUE(cell->tileImg->gameObject()->activeSelf());
    EXPECT_TRUE(cell->numberText->gameObject()->activeSelf());
    EXPECT_FALSE(console_.Contains(engine::LogType::Warning, "has no receiver"));
}

TEST_F(BoardTileTemplateTest, SlidesStartOnTheSideOfTheMergingMember) {
    // The member lies opposite `dir` as seen from the cell; its slide starts there.
    const std::pair<DIR, float> cases[] = {{DIR::R, 180}, {DIR::RU, 240}, {DIR::LU, 300},
                                           {DIR::L, 0},   {DIR::LD, 60},  {DIR::RD, 120}};
    for (auto [dir, memberAngle] : cases) {
        BoardTile* cell = Cell();
        ASSERT_NE(cell, nullptr);
        cell->SetTile(TYPE::NO2, false);
        cell->AnimateMergeSource(dir, true);
        // moveAnis is indexed by the side the member lies on, which is the opposite of the merge
        // direction: for DIR::R it is the slide of DIR::L.
        auto side = static_cast<std::size_t>(BoardTile::OppositeSide(dir));
        engine::Animator* slide = cell->moveAnis[side].Get();
        pump_.Frame();
        engine::Vector3 from = slide->transform()->position() - cell->transform()->position();
        float length = std::sqrt(from.x * from.x + from.y * from.y);
        // Keeps the division below away from zero and rejects a slide that starts near the centre,
        // where its direction would mean nothing.
        ASSERT_GT(length, 50.0f) << ToInt(dir);
        float rad = memberAngle * 3.14159265f / 180.0f;
        // The dot product with the unit vector of the expected angle, divided by the length, is
        // the cosine of the angle between them. For DIR::R the angle is 180, so an offset of
        // (-100, 0) gives 1. The limit 0.99 allows about 8 degrees, far less than the 60 between
        // neighbouring sides.
        EXPECT_GT((from.x * std::cos(rad) + from.y * std::sin(rad)) / length, 0.99f) << ToInt(dir);
        pump_.Frames(14);  // the clip ends and hides the slide
        EXPECT_FALSE(slide->gameObject()->activeSelf()) << ToInt(dir);
    }
}

}  // namespace

// The help markers' buttons on a packaged cell open the help popups by name, once.
namespace {

// Reads the whole file as text, white space included. A file that cannot be opened gives an empty
// string and no error here, so a wrong name shows up later, when the template is used.
std::string ReadTestTemplate(const std::string& name) {
    std::ifstream in(std::string(TIVRA_VIEW_TEST_DIR) + "/" + name + ".json");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Joins a packaged cell to real navigation and game data, so that a press runs through to the list
// of open popups and the saved record.
class HelpPopupTest : public platform_testing::PlatformTest {
  protected:
    // The order matters: the file system and the data root stand before a cell is taken, because
    // setting a seven or a bomb consults the saved record to decide on the help marker.
    void SetUp() override {
        PlatformTest::SetUp();
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        root->gameData->key = "SaveData";
        Puzzle::Root::SetStaticInstance(root);
        Navlor::NavigationModule::Install();
        puzzle_view_testing::InstallPackagedCell();
    }
    // Takes down the cell pool before the data it works with. Resetting the context pool keeps
    // cached flags of one test from reaching the next, where the markers must count as new.
    void TearDown() override {
        puzzle_view_testing::RemovePool();
        TivraPlatform::ContextPool::Reset();
        PlatformTest::TearDown();
    }
    // The test popups, registered over the game's own templates (whose handlers this test
    // does not link).
    void ShipPopups(const std::vector<std::string>& names) {
        // The name is file name, registry key and the name the cell asks for, so the three must
        // agree.
        for (const std::string& name : names)
            engine::TemplateRegistry::RegisterTemplate(name, ReadTestTemplate(name));
    }
    // Comparing the complete list of names also catches a second copy of the same popup, which
    // would add an entry.
    static std::vector<std::string> Open() {
        std::vector<std::string> names;
        for (auto* popup : Navlor::PopupManager::GetOpenedPopups()) names.push_back(popup->GetName());
        return names;
    }
};

TEST_F(HelpPopupTest, SevenButtonOpensItsPopupOnceAndRetiresTheMarker) {
    ShipPopups({"SevenHelpPopup"});
    BoardTile* cell = puzzle_view_testing::TakeCell();
    ASSERT_NE(cell, nullptr);
    cell->SetTile(TYPE::S, false);
    ASSERT_TRUE(cell->sevenHelpInfo->activeSelf());  // the first seven of the install

    cell->sevenButton->Press();
    pump_.Frames(3);
    EXPECT_EQ(Open(), std::vector<std::string>{"SevenHelpPopup"});
    EXPECT_FALSE(cell->sevenHelpInfo->activeSelf());
    EXPECT_TRUE(Puzzle::GameData::Record()->isSawSevenHelpPopup);
    cell->sevenButton->Press();  // already on top: not opened again
    pump_.Frames(3);
    EXPECT_EQ(Open(), std::vector<std::string>{"SevenHelpPopup"});

    // While the hammer is aimed the button does nothing.
    Navlor::PopupManager::CloseAllImmediate();
    // The popups are closed first, so the press is not ignored merely because its popup is on top;
    // an empty list then shows that the aim blocks it.
    cell->BlinkBlock(true);
    cell->sevenButton->Press();
    pump_.Frames(3);
    EXPECT_TRUE(Open().empty());
}

TEST_F(HelpPopupTest, BombButtonNeedsABombAndAMissingPopupIsOnlyLogged) {
    ShipPopups({"BombHelpPopup"});
    BoardTile* cell = puzzle_view_testing::TakeCell();
    ASSERT_NE(cell, nullptr);
    cell->SetTile(TYPE::NO3, false);
    cell->bombButton->Press();  // no bomb: nothing
    pump_.Frames(3);
    EXPECT_TRUE(Open().empty());
    cell->SetBomb(6, true);  // the first bomb of the install shows its marker
    // Takes the appear flip past the half-way point at which the bomb object is shown.
    pump_.Seconds(0.4);
    ASSERT_TRUE(cell->bombHelpInfo->activeSelf());
    cell->bombButton->Press();
    pump_.Frames(3);
    EXPECT_EQ(Open(), std::vector<std::string>{"BombHelpPopup"});
    EXPECT_TRUE(Puzzle::GameData::Record()->isSawBombHelpPopup);

    // A "SevenHelpPopup" that cannot be made (no popup handler on it): the click is logged
    // and the game goes on.
    engine::TemplateRegistry::RegisterTemplate(
        "SevenHelpPopup", R"({"name": "SevenHelpPopup", "transform": {"type": "RectTransform"}})");
    BoardTile* seven = puzzle_view_testing::TakeCell();
    ASSERT_NE(seven, nullptr);
    seven->SetTile(TYPE::S, false);
    seven->sevenButton->Press();
    pump_.Frames(3);
    // The earlier popup is still the sole entry: the failed one was not added and did not close
    // it.
    EXPECT_EQ(Open(), std::vector<std::string>{"BombHelpPopup"});
    EXPECT_FALSE(LinesWith("PopupHandler == null").empty());
}

}  // namespace
