// The cell animations: which slide a merge plays, the merge result's recolouring, the seven's
// explosion, the bomb's flip, marks and explosion, and the hammer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "presentation/effects/Fireworks.h"
#include "puzzle/view/BoardTile.h"
#include "tests/puzzle/view/PackagedCell.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::GameObject;
using Puzzle::View::BoardTile;
using DIR = BoardTile::DIR;
using TYPE = BoardTile::TYPE;

// A controller with the two slide states AnimateMergeSource chooses from. The clips have a length,
// 12 frames at 60 or 0.2 seconds, but no curves or events, so the tests can read the chosen state
// without loading assets.
std::shared_ptr<engine::AnimatorController> SlideController() {
    return engine::AnimatorController::Parse("Slide", R"({"layers": [{"name": "Base", "defaultState": "Idle",
        "states": [{"name": "Idle"}, {"name": "NewHorizontal2", "clip": {"frameRate": 60, "length": 12}},
                   {"name": "NewHorizontal3", "clip": {"frameRate": 60, "length": 12}}]}]})");
}

// A bare cell with the parts that merges need and no data root. The merge object has no animator,
// so tests call OnMergeAniTrigger themselves in place of the clip's events.
class CellAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* go = GameObject::Create("BoardTile");
        go->AddComponent<engine::RectTransform>();
        cell_ = go->AddComponent<BoardTile>();
        cell_->tileImg = Child(go, "tileImg")->AddComponent<engine::Image>();
        cell_->numberText = Child(go, "numberText")->AddComponent<engine::Text>();
        for (std::size_t i = 0; i < 6; ++i) {
            cell_->pads[i] = Child(go, "pad")->AddComponent<engine::Image>();
            GameObject* slide = Child(go, "moveAni");
            slide->AddComponent<engine::Image>();
            auto* animator = slide->AddComponent<engine::Animator>();
            animator->SetController(SlideController());
            cell_->moveAnis[i] = animator;
            slide->SetActive(false);
        }
        GameObject* merge = Child(go, "mergeAni");
        cell_->mergeAni = merge;
        cell_->mergeAniImg = merge->AddComponent<engine::Image>();
        merge->SetActive(false);
    }
    static GameObject* Child(GameObject* parent, const char* name) {
        GameObject* child = GameObject::Create(name, parent->transform());
        child->AddComponent<engine::RectTransform>();
        return child;
    }

    testing_support::FramePump pump_;
    testing_support::CapturingConsole console_;
    BoardTile* cell_ = nullptr;
};

TEST_F(CellAnimationTest, MergeSlideComesFromTheSideFacingTheMember) {
    const std::pair<DIR, DIR> cases[] = {{DIR::RU, DIR::LD}, {DIR::R, DIR::L}, {DIR::RD, DIR::LU},
                                         {DIR::LD, DIR::RU}, {DIR::L, DIR::R}, {DIR::LU, DIR::RD}};
    cell_->SetTile(TYPE::NO2, false);
    for (auto [dir, side] : cases) {
        for (bool isFinish : {true, false}) {
            // All pads are lit beforehand, so the loop below can tell the one pad the slide puts
            // out from the five it must leave alone.
            for (auto& pad : cell_->pads) pad->gameObject()->SetActive(true);
            cell_->AnimateMergeSource(dir, isFinish);
            auto index = static_cast<std::size_t>(ToInt(side));
            const auto& slide = cell_->moveAnis[index];
            EXPECT_TRUE(slide->gameObject()->activeSelf());
            EXPECT_EQ(slide->GetCurrentStateName(), isFinish ? "NewHorizontal2" : "NewHorizontal3");
            EXPECT_NEAR(slide->gameObject()->GetComponent<engine::Image>()->color().r, 0.95f, 1e-6);
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_EQ(cell_->pads[i]->gameObject()->activeSelf(), i != index) << ToInt(dir);
            EXPECT_FALSE(cell_->numberText->gameObject()->activeSelf());
        }
    }
}

TEST_F(CellAnimationTest, MergeResultRecoloursAtFramesSixAndFifteen) {
    cell_->SetTile(TYPE::NO3, false);
    cell_->AnimateMergeResult();
    EXPECT_TRUE(cell_->mergeAni->activeSelf());
    EXPECT_FALSE(cell_->tileImg->gameObject()->activeSelf());
    EXPECT_NEAR(cell_->mergeAniImg->color().r, 0.95f, 1e-6);  // the 2s that merged
    // The trigger receives a frame number, and 5 must change nothing. At 6 the image goes from the
    // colour of the merged 2s to that of the 3, and at 15 the cell's own tile and number come
    // back.
    cell_->OnMergeAniTrigger(5);
    EXPECT_NEAR(cell_->mergeAniImg->color().r, 0.95f, 1e-6);
    cell_->OnMergeAniTrigger(6);
    EXPECT_NEAR(cell_->mergeAniImg->color().r, 0.93f, 1e-6);
    EXPECT_FALSE(cell_->tileImg->gameObject()->activeSelf());
    cell_->OnMergeAniTrigger(15);
    EXPECT_TRUE(cell_->tileImg->gameObject()->activeSelf());
    EXPECT_TRUE(cell_->numberText->gameObject()->activeSelf());

    cell_->SetTile(TYPE::S, false);
    cell_->AnimateMergeResult();
    cell_->OnMergeAniTrigger(15);
    EXPECT_TRUE(cell_->tileImg->gameObject()->activeSelf());
    EXPECT_FALSE(cell_->numberText->gameObject()->activeSelf());  // a seven shows no digit
}

// Reads the clips straight from the assets, since their event frames are a contract with the cell:
// it reacts to 6 and 15, which are 0.1 and 0.25 seconds at 60 frames a second. A clip saved at
// another rate would keep the frame numbers and change the timing.
TEST(CellClipsTest, PackagedClipsParseAtSixtyFramesAndMergeActsAtSixAndFifteen) {
    std::filesystem::path dir = std::filesystem::path(TIVRA_ASSETS_DIR) / "Anim/BoardTile";
    for (const char* name : {"NewHorizontal2", "NewHorizontal3", "Merge2", "Hammer"}) {
        std::ifstream in(dir / (std::string(name) + ".json"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto clip = engine::AnimationClip::Parse(name, text);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->frameRate(), 60.0f);
    }
    std::ifstream in(dir / "Merge2.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto merge = engine::AnimationClip::Parse("Merge2", text);
    ASSERT_EQ(merge->events().size(), 2u);
    EXPECT_EQ(merge->events()[0].frame, 6);
    EXPECT_EQ(merge->events()[1].frame, 15);
    // The board's relay on the merge object answers to this name.
    EXPECT_EQ(merge->events()[0].function, "OnMergeAnimationTrigger");
}

}  // namespace

namespace {

TEST(CellAnimationMathTest, ExplodeOffsets) {
    using DIR = Puzzle::View::BoardTile::DIR;
    // The offset is 69.5 on each axis that the side points along. Diagonals get it in full on both
    // axes, so RU moves further than R, about 98 against 69.5.
    const std::tuple<DIR, float, float> cases[] = {{DIR::RU, 69.5f, 69.5f},  {DIR::R, 69.5f, 0},
                                                   {DIR::RD, 69.5f, -69.5f}, {DIR::LD, -69.5f, -69.5f},
                                                   {DIR::L, -69.5f, 0},      {DIR::LU, -69.5f, 69.5f}};
    for (auto [dir, x, y] : cases) {
        // Starting away from zero shows that the offset is added to the point and does not replace
        // it: for RU, (10, -10) becomes (79.5, 59.5).
        engine::Vector2 p{10, -10};
        Puzzle::View::BoardTile::CalcExplodeAnimationDistance(dir, p);
        EXPECT_FLOAT_EQ(p.x, 10 + x);
        EXPECT_FLOAT_EQ(p.y, -10 + y);
    }
}

TEST_F(CellAnimationTest, X3LabelRisesAndReturnsToItsPlace) {
    GameObject* label = Child(cell_->gameObject(), "x3Effect");
    label->GetComponent<engine::RectTransform>()->SetAnchoredPosition({5, 20});
    cell_->x3Effect = label;
    cell_->SetTile(Puzzle::View::BoardTile::TYPE::NO1, false);
    cell_->Animatex3();
    // Steps of 1/64 are exact in binary, so 32 of them make 0.5 seconds without rounding drift. By
    // then the label has risen by 40, from 20 to about 60.
    pump_.Seconds(0.5, 1.0 / 64.0);
    EXPECT_NEAR(label->GetComponent<engine::RectTransform>()->anchoredPosition().y, 60.0f, 2.0f);
    cell_->Animatex3();  // a second rise starts from the rest place, not mid-way
    pump_.Seconds(1.1, 1.0 / 64.0);
    EXPECT_FALSE(label->activeSelf());
    EXPECT_FLOAT_EQ(label->GetComponent<engine::RectTransform>()->anchoredPosition().y, 20.0f);
}

}  // namespace

// The seven's explosion, the bomb and the hammer, played on packaged cells.
namespace {

using puzzle_view_testing::PackagedCellTest;
using CellSequenceTest = PackagedCellTest;

// The sides in clockwise order from the upper right. The explosion test puts value i + 1 on the
// cell at kRing[i], so the index links a cell, its side and its number.
constexpr DIR kRing[] = {DIR::RU, DIR::R, DIR::RD, DIR::LD, DIR::L, DIR::LU};

engine::Vector2 Anchored(const engine::Component* c) {
    return c->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition();
}

// Euler angles are read in the range 0 to 360, so a small backward turn shows as a value just
// under 360. That is why the tests split forward from backward at 180 degrees.
float SpinOf(const BoardTile* cell) {
    return cell->animationImg->transform()->localEulerAngles().z;
}

TEST_F(CellSequenceTest, SevenExplosionFlashesThrowsPushesAndEmptiesTheRing) {
    BoardTile* seven = Cell();
    ASSERT_NE(seven, nullptr);
    seven->SetTile(TYPE::S, false);
    std::vector<BoardTile*> ring;
    // The explosion's own sequence, laid out at the times the merge rules use.
    engine::Sequence explosion = engine::Tweens::CreateSequence();
    // Insert places each part at an absolute time. The flash starts at 0.05, the throw at 0.55,
    // the push of the ring at 0.6 and the flight at 0.85. The checks below sample the gaps between
    // these times, so changing one start means moving its checks.
    explosion.Insert(0.05f, seven->AnimateExplodeMAX());
    explosion.Insert(0.55f, seven->AnimateAfterExplode5());
    for (int i = 0; i < 6; ++i) {
        BoardTile* cell = Cell();
        ASSERT_NE(cell, nullptr);
        cell->SetTile(static_cast<TYPE>(i + 1), false);
        explosion.Insert(0.6f, cell->AnimateAfterExplode6(kRing[i]));
        explosion.Insert(0.6f, cell->AnimateAfterExplode7(kRing[i]));
        explosion.Insert(0.85f, cell->AnimateAfterExplode8(kRing[i], false));
        ring.push_back(cell);
    }
    explosion.Play();
    auto* fireworks = seven->fireWork.Get();
    ASSERT_NE(fireworks, nullptr);

    pump_.Seconds(0.3);  // the flash is fading
    EXPECT_TRUE(seven->explodeImg->gameObject()->activeSelf());
    EXPECT_GT(seven->explodeImg->color().a, 0.05f);
    EXPECT_LT(seven->explodeImg->color().a, 0.95f);
    EXPECT_EQ(fireworks->playCount(), 0);

    pump_.Seconds(0.28);  // 0.58: the seven's copy is thrown with white fireworks
    EXPECT_TRUE(seven->animationImg->gameObject()->activeSelf());
    EXPECT_EQ(fireworks->playCount(), 1);
    EXPECT_TRUE(fireworks->hasColor());
    EXPECT_EQ(fireworks->lastColor().g, 1.0f);
    // 0.58 is just before the push at 0.6, so the neighbour on the right has not moved yet.
    EXPECT_FLOAT_EQ(Anchored(ring[1]->tileImg.Get()).x, 0.0f);

    pump_.Seconds(0.2);  // 0.78: the ring is pushed out, each towards its own side
    for (int i = 0; i < 6; ++i) {
        engine::Vector2 push{0, 0};
        // The expected place comes from the cell's own offset function, applied to a zero point;
        // its numbers have a test of their own. For R it is (69.5, 0).
        BoardTile::CalcExplodeAnimationDistance(kRing[i], push);
        EXPECT_NEAR(Anchored(ring[i]->tileImg.Get()).x, push.x, 0.01f) << i;
        EXPECT_NEAR(Anchored(ring[i]->tileImg.Get()).y, push.y, 0.01f) << i;
        // The number rests 10 below the centre, so its expected height is the push less 10: 59.5
        // for RU.
        EXPECT_NEAR(Anchored(ring[i]->numberText.Get()).y, push.y - 10, 0.01f) << i;
        EXPECT_EQ(ring[i]->Type(), static_cast<TYPE>(i + 1));
    }

    pump_.Seconds(0.12);  // 0.9: the flash and the seven's copy are back at rest; the ring flies
    EXPECT_FALSE(seven->explodeImg->gameObject()->activeSelf());
    EXPECT_EQ(seven->explodeImg->color().a, 1.0f);
    EXPECT_FALSE(seven->animationImg->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Anchored(seven->animationImg.Get()).x, 0.0f);
    // By 0.9 the flight has emptied the cells and carries a copy of the tile instead. The copies
    // head up and to the left whichever side the cell is on.
    for (BoardTile* cell : ring) {
        EXPECT_EQ(cell->Type(), TYPE::EMPTY);
        EXPECT_TRUE(cell->animationImg->gameObject()->activeSelf());
        EXPECT_LT(Anchored(cell->animationImg.Get()).x, 0.0f);
        EXPECT_GT(Anchored(cell->animationImg.Get()).y, 0.0f);
    }

    pump_.Seconds(0.3);  // 1.2: every ring cell is back at rest, its copy upright
    for (BoardTile* cell : ring) {
        EXPECT_FALSE(cell->animationImg->gameObject()->activeSelf());
        EXPECT_FLOAT_EQ(Anchored(cell->animationImg.Get()).x, 0.0f);
        EXPECT_FLOAT_EQ(Anchored(cell->tileImg.Get()).x, 0.0f);
        EXPECT_FLOAT_EQ(Anchored(cell->numberText.Get()).y, -10.0f);
        EXPECT_NEAR(SpinOf(cell), 0.0f, 1e-3);
    }
}

TEST_F(CellSequenceTest, FlyAwaySpinGoesBothWays) {
    // A drawn 0 spins forwards, any other backwards.
    engine::Random::ScriptInts({0, 1});
    BoardTile* forwards = Cell();
    BoardTile* backwards = Cell();
    ASSERT_TRUE(forwards && backwards);
    forwards->SetTile(TYPE::NO2, false);
    backwards->SetTile(TYPE::NO2, false);
    // Calls draw from the script in order, so this one gets the 0 and the next the 1; swapping
    // them swaps the spins. The returned tween is not put in a sequence and plays on its own.
    forwards->AnimateAfterExplode8(DIR::R, false);
    backwards->AnimateAfterExplode8(DIR::R, false);
    pump_.Seconds(0.2);
    EXPECT_GT(SpinOf(forwards), 20.0f);
    EXPECT_LT(SpinOf(forwards), 180.0f);
    EXPECT_GT(SpinOf(backwards), 180.0f);
    EXPECT_LT(SpinOf(backwards), 340.0f);

    // Unscripted, both ways come up about as often.
    engine::Random::ClearScript();
    engine::Random::Seed(20261227);
    std::vector<BoardTile*> cells;
    for (int i = 0; i < 40; ++i) {
        BoardTile* cell = Cell();
        ASSERT_NE(cell, nullptr);
        cell->SetTile(TYPE::NO3, false);
        cell->AnimateAfterExplode8(DIR::L, false);
        cells.push_back(cell);
    }
    pump_.Seconds(0.2);
    int forward = 0;
    for (BoardTile* cell : cells) forward += SpinOf(cell) < 180.0f ? 1 : 0;
    // Of 40 even draws 20 are expected with a standard deviation of about 3.2, so 10 to 30 leaves
    // room for chance and still fails if one direction is rarely drawn.
    EXPECT_GE(forward, 10);
    EXPECT_LE(forward, 30);
}

TEST_F(CellSequenceTest, BombAppearsHalfWayThroughAFlip) {
    BoardTile* cell = Cell();
    ASSERT_NE(cell, nullptr);
    cell->SetTile(TYPE::NO3, false);
    cell->SetBomb(7, true);
    EXPECT_FALSE(cell->bombObj->activeSelf());
    EXPECT_TRUE(cell->numberText->gameObject()->activeSelf());
    pump_.Seconds(0.15);
    // 0.15 seconds in, the cell is turning but not yet edge-on at 90 degrees, so the face has not
    // been changed.
    float edge = cell->transform()->localEulerAngles().y;
    EXPECT_GT(edge, 5.0f);
    EXPECT_LT(edge, 85.0f);
    EXPECT_FALSE(cell->bombObj->activeSelf());
    pump_.Seconds(0.2);  // 0.35: turned back past edge-on with the bomb's face
    EXPECT_TRUE(cell->bombObj->activeSelf());
    // The countdown is a corner badge: the number stays readable beside it.
    EXPECT_TRUE(cell->numberText->gameObject()->activeSelf());
    pump_.Seconds(0.3);  // 0.65: flat again
    // The quaternion's y part is near zero for a tiny turn either way, while the Euler angle could
    // read as almost 360.
    EXPECT_NEAR(cell->transform()->localRotation().y, 0.0f, 1e-4);
    EXPECT_EQ(cell->bombCountTxT->text(), "07");

    // A merge that takes the bomb away mid-flip leaves the number showing.
    BoardTile* merged = Cell();
    ASSERT_NE(merged, nullptr);
    merged->SetTile(TYPE::NO3, false);
    merged->SetBomb(7, true);
    // 0.1 seconds is before the face changes, so the flip still has its half-way step ahead.
    // Removing the bomb must cancel that step, or it would bring the bomb back on a cell that has
    // none, and must still leave the cell flat.
    pump_.Seconds(0.1);
    merged->SetTile(TYPE::NO4, false);
    pump_.Seconds(0.6);
    EXPECT_FALSE(merged->bombObj->activeSelf());
    EXPECT_TRUE(merged->numberText->gameObject()->activeSelf());
    EXPECT_NEAR(merged->transform()->localRotation().y, 0.0f, 1e-4);
}

TEST_F(CellSequenceTest, WarningMarksLightInTurnAndFadeBackInReverse) {
    BoardTile* cell = Cell();
    ASSERT_NE(cell, nullptr);
    cell->SetTile(TYPE::NO2, false);
    cell->SetBombNotAnimate(3, true);
    ASSERT_EQ(cell->warnings.size(), 3u);
    auto alpha = [&](std::size_t i) { return cell->warnings[i]->color().a; };
    EXPECT_TRUE(cell->BombMarkRunning());
    // Marks light one after another: at 0.12 the first is well on its way and the third is still
    // at exactly 0.
    pump_.Seconds(0.12);
    EXPECT_GT(alpha(0), 0.2f);
    EXPECT_EQ(alpha(2), 0.0f);
    pump_.Seconds(0.35);  // 0.47: all lit
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(alpha(i), 0.95f) << i;
    pump_.Seconds(0.2);  // on the way back the last one fades first
    EXPECT_GT(alpha(0), 0.95f);
    EXPECT_LT(alpha(2), 0.6f);
    EXPECT_LT(alpha(2), alpha(1));
    pump_.Seconds(2.0);  // and it keeps going
    // The loop is registered under the ID of the bomb object's transform, so that ID tells whether
    // it is still running, here 2.67 seconds after the start.
    EXPECT_TRUE(engine::Tweens::IsTweening(cell->bombObj->transform()->GetInstanceID()));

    cell->StopAnimateBombMark();
    pump_.Seconds(0.3);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(alpha(i), 0.0f) << i;
}

TEST_F(CellSequenceTest, BombExplosionBlowsEveryMarkUpAndTheCellGetsThemBack) {
    BoardTile* cell = Cell();
    ASSERT_NE(cell, nullptr);
    cell->SetTile(TYPE::NO2, false);
    cell->SetBombNotAnimate(0, true);
    ASSERT_TRUE(cell->IsExplosionBomb());
    cell->AnimateExplosionBomb();
    // Exploding ends the blinking and sets full alpha first; a loop left running would go on
    // fading the marks while they grow.
    EXPECT_FALSE(cell->BombMarkRunning());
    for (const auto& mark : cell->warnings) EXPECT_EQ(mark->color().a, 1.0f);
    pump_.Seconds(0.4);  // all grow together from 0 s
    for (const auto& mark : cell->warnings) {
        // Scale goes from 1 to 30, so a value between the limits shows that the marks are growing
        // at the same time and not one after another.
        float s = mark->transform()->localScale().x;
        EXPECT_GT(s, 1.5f);
        EXPECT_LT(s, 29.0f);
        EXPECT_TRUE(mark->gameObject()->activeSelf());
    }
    pump_.Seconds(0.35);  // 0.75: each hidden when its own growth ended
    for (const auto& mark : cell->warnings) {
        EXPECT_FLOAT_EQ(mark->transform()->localScale().x, 30.0f);
        EXPECT_FALSE(mark->gameObject()->activeSelf());
    }
    // The pooled cell's next bomb has its marks again.
    cell->SetTile(TYPE::NO5, false);
    // The explosion leaves the marks hidden at 30 times their size. The content change undoes
    // this; without it the next bomb in this cell would start from that state.
    for (const auto& mark : cell->warnings) {
        EXPECT_FLOAT_EQ(mark->transform()->localScale().x, 1.0f);
        EXPECT_TRUE(mark->gameObject()->activeSelf());
    }
}

TEST_F(CellSequenceTest, HammerBlinksThenSmashesInTheNumbersColour) {
    BoardTile* cell = Cell();
    BoardTile* empty = Cell();
    ASSERT_TRUE(cell && empty);
    cell->SetTile(TYPE::NO4, false);
    cell->BlinkBlock(true);
    // Mid-blink alpha lies between the ends, which gives the later check for exactly 1 its
    // meaning: the smash has to stop the blink and restore full alpha.
    pump_.Seconds(0.25);
    EXPECT_TRUE(cell->hammerImg->gameObject()->activeSelf());
    EXPECT_GT(cell->hammerImg->color().a, 0.1f);
    EXPECT_LT(cell->hammerImg->color().a, 0.9f);

    cell->UseHammer(false);
    EXPECT_EQ(cell->Type(), TYPE::EMPTY);
    EXPECT_FALSE(cell->hammerImg->gameObject()->activeSelf());
    EXPECT_EQ(cell->hammerImg->color().a, 1.0f);
    EXPECT_TRUE(cell->hammerAniImg->enabled());
    // 0.87 is the blue of a 4. The cell is already empty, so the colour has to be taken before the
    // number goes.
    EXPECT_NEAR(cell->hammerAniImg->color().b, 0.87f, 1e-6);
    EXPECT_EQ(cell->hammerAnimator->GetCurrentStateName(), "Hammer");
    pump_.Seconds(0.5);
    EXPECT_GE(cell->hammerAnimator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0);

    empty->UseHammer(false);  // nothing to smash: no smash animation
    EXPECT_EQ(empty->hammerAnimator->GetCurrentStateName(), "Idle");
    EXPECT_FALSE(empty->hammerAniImg->enabled());
}

}  // namespace
