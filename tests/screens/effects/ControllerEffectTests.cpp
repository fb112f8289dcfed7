// The effects through the game controller, on its test table with the packaged templates:
// a merge chain shows its score and combo pop-ups, exploding sevens show the band and leave
// the screen unlocked, every pooled effect goes back to the pool after the turn, and
// nothing moves while game time is stopped.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/effects/PopCombo.h"
#include "presentation/effects/PopScore.h"
#include "presentation/pool/Pool.h"
#include "puzzle/view/ConstData.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;
using DIR = Puzzle::ConstData::DIR;
using TivraModule::Pool;

class ControllerEffectTest : public GameTable {
  protected:
    int Next(int cell, DIR dir) { return Model().Neighbours(cell)[static_cast<std::size_t>(dir)]; }

    void BuildWithEffects() {
        Build(GAME_MODE::NORMAL);
        zentra->targetPopupCombo = boardRect;
        engine::GameObject* band = engine::Instantiate("BandLucky7", canvas->transform());
        ASSERT_NE(band, nullptr);
        band->SetActive(false);
        zentra->bandLucky7 = band->GetComponent<Screens::BandLucky7>();
        zentra->NewGame(false);
        Settle();
    }

    // What the effects showed, looked at every frame: each "+N" with its colour as it
    // appeared, each combo badge, each band word.
    struct Seen {
        std::vector<std::string> scores;
        std::vector<engine::Color> scoreColors;
        std::vector<std::string> combos;
        std::vector<std::string> bands;
        bool unlockedMidTurn = false;
    };
    void Look(Seen& seen) {
        for (engine::GameObject* go : Pool::GetUsingItems("PopScore")) {
            auto* pop = go->GetComponent<Screens::PopScore>();
            const std::string text = pop->text ? pop->text->text() : "";
            if (shownScore_[go] != text) {
                shownScore_[go] = text;
                seen.scores.push_back(text);
                seen.scoreColors.push_back(pop->text->color());
            }
        }
        for (engine::GameObject* go : Pool::GetUsingItems("PopCombo")) {
            auto* pop = go->GetComponent<Screens::PopCombo>();
            const std::string name =
                pop->image && pop->image->sprite() ? pop->image->sprite()->GetName() : "";
            if (shownCombo_[go] != name) {
                shownCombo_[go] = name;
                seen.combos.push_back(name);
            }
        }
        Screens::BandLucky7* band = zentra->bandLucky7.Get();
        if (band != nullptr && band->gameObject()->activeSelf()) {
            const std::string word = band->wordsImage->sprite() ? band->wordsImage->sprite()->GetName() : "";
            if (seen.bands.empty() || !bandShown_) seen.bands.push_back(word);
            bandShown_ = true;
        } else {
            bandShown_ = false;
        }
    }
    // Places block 0 on the cell and watches frame by frame until the turn and its effects end.
    Seen Play(int cell) {
        Seen seen;
        EXPECT_EQ(zentra->PlaceOfferedBlock(0, {cell}), Zentra::Success);
        for (int frame = 0; frame < 60 * 8; ++frame) {
            Frame();
            Look(seen);
            if (zentra->IsTurnRunning() && !Navlor::ScreenLock::IsLock()) seen.unlockedMidTurn = true;
        }
        return seen;
    }
    static void ExpectColor(engine::Color actual, engine::Color expected) {
        EXPECT_NEAR(actual.r, expected.r, 1e-4f);
        EXPECT_NEAR(actual.g, expected.g, 1e-4f);
        EXPECT_NEAR(actual.b, expected.b, 1e-4f);
        EXPECT_NEAR(actual.a, 1.0f, 1e-4f);
    }
    void ExpectEverythingBackInThePool() {
        for (const char* name : {"PopScore", "PopCombo"})
            EXPECT_TRUE(Pool::GetUsingItems(name).empty()) << name;
        EXPECT_FALSE(zentra->bandLucky7->gameObject()->activeSelf());
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }

    std::map<engine::GameObject*, std::string> shownScore_;
    std::map<engine::GameObject*, std::string> shownCombo_;
    bool bandShown_ = false;
};

TEST_F(ControllerEffectTest, AThreeMergeChainShowsItsScoreAndOneBadgePerCombo) {
    BuildWithEffects();
    const int c = Cell(2, 2);
    // 1s left and right, 2s up, 3s down: a 1 in the centre makes a 2, then a 3, then a 4.
    Continue({{{Next(c, DIR::L), T::NO1},
               {Next(c, DIR::R), T::NO1},
               {Next(c, DIR::LU), T::NO2},
               {Next(c, DIR::RU), T::NO2},
               {Next(c, DIR::LD), T::NO3},
               {Next(c, DIR::RD), T::NO3}},
              {{T::NO1}}});
    const std::int32_t before = zentra->CurrentScore();
    Seen seen = Play(c);
    ASSERT_EQ(Model().Type(c), T::NO4) << "the chain ran to its end";
    const std::int32_t gained = zentra->CurrentScore() - before;
    ASSERT_GT(gained, 0);
    // The controller sends the turn's points once, in the colour of the last merged number
    // (the 3s).
    EXPECT_EQ(seen.scores, (std::vector<std::string>{"+" + std::to_string(gained)}));
    engine::Color three;
    ASSERT_TRUE(Puzzle::View::ConstData::ColorOf(3, three));
    ASSERT_EQ(seen.scoreColors.size(), 1u);
    ExpectColor(seen.scoreColors[0], three);
    // The second and third merges continue the chain: combos 1 and 2.
    EXPECT_EQ(seen.combos, (std::vector<std::string>{"2c", "3c"}));
    EXPECT_FALSE(seen.unlockedMidTurn);
    ExpectEverythingBackInThePool();
}

TEST_F(ControllerEffectTest, ExplodingSevensShowTheBandAndLeaveTheScreenUnlocked) {
    BuildWithEffects();
    const int c = Cell(2, 2);
    Continue({{{Next(c, DIR::L), T::S}, {Next(c, DIR::R), T::S}}, {{T::S}}});
    Seen seen = Play(c);
    EXPECT_EQ(Model().Type(c), T::EMPTY) << "the sevens exploded";
    EXPECT_EQ(seen.bands, (std::vector<std::string>{"band_marvelous"}));
    ExpectEverythingBackInThePool();
    // The next one shows the next word.
    Continue({{{Next(c, DIR::L), T::S}, {Next(c, DIR::R), T::S}}, {{T::S}}});
    seen = Play(c);
    EXPECT_EQ(seen.bands, (std::vector<std::string>{"band_super"}));
    ExpectEverythingBackInThePool();
}

TEST_F(ControllerEffectTest, TheEffectsStandStillWhileGameTimeIsStopped) {
    BuildWithEffects();
    const int c = Cell(2, 2);
    Continue({{{Next(c, DIR::L), T::NO1},
               {Next(c, DIR::R), T::NO1},
               {Next(c, DIR::LU), T::NO2},
               {Next(c, DIR::RU), T::NO2}},
              {{T::NO1}}});
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {c}), Zentra::Success);
    // Until the first badge is on its way in.
    int frames = 0;
    while (Pool::GetUsingItems("PopCombo").empty() && frames++ < 600) Frame();
    ASSERT_FALSE(Pool::GetUsingItems("PopCombo").empty());
    Frames(3);
    engine::GameObject* badge = Pool::GetUsingItems("PopCombo").front();
    auto* image = badge->GetComponent<Screens::PopCombo>()->image.Get();
    engine::Time::SetTimeScale(0);
    const engine::Vector3 at = image->transform()->localPosition();
    Frames(180);
    EXPECT_EQ(image->transform()->localPosition().x, at.x);
    EXPECT_FALSE(Pool::GetUsingItems("PopCombo").empty());
    EXPECT_TRUE(Navlor::ScreenLock::IsLock());
    engine::Time::SetTimeScale(1);
    Frames(60 * 6);
    ExpectEverythingBackInThePool();
}

}  // namespace
}  // namespace game_test
