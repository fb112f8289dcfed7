// The cell animations: which slide a merge plays, and the merge result's recolouring.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/view/BoardTile.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::GameObject;
using Puzzle::View::BoardTile;
using DIR = BoardTile::DIR;
using TYPE = BoardTile::TYPE;

std::shared_ptr<engine::AnimatorController> SlideController() {
    return engine::AnimatorController::Parse("Slide", R"({"layers": [{"name": "Base", "defaultState": "Idle",
        "states": [{"name": "Idle"}, {"name": "NewHorizontal2", "clip": {"frameRate": 60, "length": 12}},
                   {"name": "NewHorizontal3", "clip": {"frameRate": 60, "length": 12}}]}]})");
}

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
    EXPECT_EQ(merge->events()[0].function, "OnMergeAniTrigger");
}

}  // namespace

namespace {

TEST(CellAnimationMathTest, ExplodeOffsets) {
    using DIR = Puzzle::View::BoardTile::DIR;
    const std::tuple<DIR, float, float> cases[] = {{DIR::RU, 69.5f, 69.5f},  {DIR::R, 69.5f, 0},
                                                   {DIR::RD, 69.5f, -69.5f}, {DIR::LD, -69.5f, -69.5f},
                                                   {DIR::L, -69.5f, 0},      {DIR::LU, -69.5f, 69.5f}};
    for (auto [dir, x, y] : cases) {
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
    pump_.Seconds(0.5, 1.0 / 64.0);
    EXPECT_NEAR(label->GetComponent<engine::RectTransform>()->anchoredPosition().y, 60.0f, 2.0f);
    cell_->Animatex3();  // a second rise starts from the rest place, not mid-way
    pump_.Seconds(1.1, 1.0 / 64.0);
    EXPECT_FALSE(label->activeSelf());
    EXPECT_FLOAT_EQ(label->GetComponent<engine::RectTransform>()->anchoredPosition().y, 20.0f);
}

}  // namespace
