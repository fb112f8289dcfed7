// The four help pages through their loops on a driven clock: the state at chosen times of a
// cycle, the repeat of the next cycle, stops, restarts and destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/view/ConstData.h"
#include "tests/flow/help/HelpPageWorld.h"

namespace {

using Flow::BombPage;
using Flow::HammerPage;
using Flow::HelpPage;
using Flow::UndoPage;
using Flow::WastebasketPage;
using Puzzle::View::BoardTile;
using Puzzle::View::Wastebasket;
using DIR = BoardTile::DIR;
using TYPE = BoardTile::TYPE;

// Drives the four help pages through whole loops and checks what they show at chosen times. A test
// builds a page, starts its animation and calls ZeroClock, so the times it then gives to At count
// from that start and have to rise. Times within a loop are written as base plus an offset, and
// the loop bodies run twice. The first pass keeps a Snapshot as text and the second has to produce
// the same text, so anything a cycle fails to put back shows up as a difference. AllPagesTest runs
// the shared start, stop and destroy rules over each page from the table in Cases.
class HelpPageTest : public help_testing::HelpPageWorld {};

// Reads the object's own flag only, so an object under a hidden parent still counts as active.
bool Active(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeSelf();
}

// A missing component reads the same as a hidden one, so the tests assert that such refs are set
// before they rely on "hidden".
template <typename T>
bool Active(const engine::Ref<T>& component) {
    return component && component->gameObject()->activeSelf();
}

// Cell numbers by index, "-" for none.
std::string Types(const HelpPage& page) {
    // Index 0 comes first and an empty cell prints 0: a 2 in each even cell of seven gives
    // "2020202".
    std::string out;
    for (const auto& cell : page.boardTiles)
        out += cell ? std::to_string(static_cast<int>(cell->Type())) : "-";
    return out;
}

// One character per cell in the order of Types, so the two strings can be read side by side. A
// missing cell prints "." like one without a bomb.
std::string Bombs(const HelpPage& page) {
    std::string out;
    for (const auto& cell : page.boardTiles) out += cell && cell->IsHaveBomb() ? "B" : ".";
    return out;
}

// Looks at the useHammer flag alone; whether the blinking image is shown is checked apart from it
// through hammerImg.
std::string Aims(const HelpPage& page) {
    std::string out;
    for (const auto& cell : page.boardTiles) out += cell && cell->useHammer ? "A" : ".";
    return out;
}

// Rounds to 8 bits a channel so that the result can be compared exactly with the page's colour
// constants.
engine::Color32 Color32Of(const engine::Ref<engine::Image>& image) {
    return engine::Color32::FromColor(image->color());
}

// The discrete state of a page and the places of its own objects: what a second cycle must
// repeat. Inside the cells only what the steps set is read (their animations run on their
// own frame phase).
std::string Snapshot(const HelpPage& page) {
    std::ostringstream out;
    out << Types(page) << " " << Bombs(page) << " " << Aims(page) << "\n";
    for (const auto& cell : page.boardTiles) {
        // Nothing is lost by the skip: Types has already written "-" for a missing cell.
        if (!cell) continue;
        // The countdown comes first, then a mark for each part that is shown. A cell without a
        // bomb that shows just its tile image gives "-1t;".
        out << cell->BombCountDown() << (Active(cell->tileImg) ? "t" : "")
            << (Active(cell->numberText) ? cell->numberText->text() : "")
            << (Active(cell->removeParticle) ? "p" : "") << (Active(cell->x3Effect) ? "x" : "") << ";";
    }
    // Held in a std::function captured by reference because the walk calls itself for the
    // children.
    std::function<void(const engine::Transform*)> walk = [&](const engine::Transform* t) {
        const engine::GameObject* go = t->gameObject();
        // Returning here leaves out the cell's whole subtree, not just the cell object.
        if (go->GetComponent<BoardTile>() != nullptr) return;
        auto* rect = dynamic_cast<const engine::RectTransform*>(t);
        out << "\n" << go->GetName() << (go->activeSelf() ? " on" : " off");
        // Finger scales move by tweens the steps start; they are checked on their own.
        if (go->GetName().rfind("finger", 0) != 0) {
            engine::Vector3 s = t->localScale();
            // Steps of 1/20 swallow small timing differences between two cycles: 1.0 and 1.02 both
            // give 20.
            out << " s" << std::lround(s.x * 20);
        }
        if (rect != nullptr) {
            engine::Vector2 p = rect->anchoredPosition();
            // Positions are rounded to steps of 4 units for the same reason: 100 and 101 both give
            // 25.
            out << " @" << std::lround(p.x / 4) << "," << std::lround(p.y / 4);
        }
        if (auto* image = go->GetComponent<engine::Image>()) {
            engine::Color32 c = engine::Color32::FromColor(image->color());
            out << " c" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
        }
        // Children are written in sibling order, so a changed order also makes two snapshots
        // differ.
        for (int i = 0; i < t->childCount(); ++i) walk(t->GetChild(i));
    };
    walk(page.transform());
    return out.str();
}

// --- the bomb page ---

TEST_F(HelpPageTest, BombPageSlidesTheBlockInAndMergesAwayTheBombs) {
    auto* page = Make<BombPage>("BombPage");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->boardTiles.size(), 7u);
    ASSERT_TRUE(page->BlockAniObj && page->block);
    // The place is not read when the page is made. It keeps this value until StartAnimation stores
    // where the block stands, with z set to 0.
    EXPECT_EQ(page->originalPos, (engine::Vector3{1, 1, 1}));
    const engine::Vector2 rest = page->BlockAniObj->anchoredPosition();
    page->StartAnimation();
    ZeroClock();
    EXPECT_EQ(page->originalPos, (engine::Vector3{rest.x, rest.y, 0}));

    engine::Color two;
    ASSERT_TRUE(Puzzle::View::ConstData::ColorOf(2, two));
    std::string firstCycleEnd;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const double base = cycle * BombPage::kCycle;
        // A little past the cycle's start, so the steps at time 0 have run. In the second pass
        // this shows that the bombs, the cells and the block are back.
        At(base + 0.05);
        EXPECT_EQ(Types(*page), "2020202");
        EXPECT_EQ(Bombs(*page), "B.B.B.B");
        for (std::size_t i : {0u, 2u, 4u, 6u}) EXPECT_EQ(page->boardTiles[i]->BombCountDown(), 7);
        EXPECT_EQ(page->block->Type(), TYPE::NO2);
        EXPECT_TRUE(Active(page->BlockAniObj));
        EXPECT_EQ(page->BlockAniObj->anchoredPosition(), rest);

        // The slide: 200 to the left over 0.5 s, in-out quad (halfway at 0.75, 92 % at 0.9).
        At(base + 0.45);
        // Still before the slide, which begins at 0.5.
        EXPECT_NEAR(page->BlockAniObj->anchoredPosition().x, rest.x, 1e-3);
        At(base + 0.75);
        EXPECT_NEAR(page->BlockAniObj->anchoredPosition().x, rest.x - 100, 0.5);
        At(base + 0.9);
        // (0.9 - 0.5) / 0.5 = 0.8 of the time; in-out quad gives 1 - (2 * 0.2)^2 / 2 = 0.92, and
        // 0.92 * 200 = 184.
        EXPECT_NEAR(page->BlockAniObj->anchoredPosition().x, rest.x - 184, 0.5);
        EXPECT_NEAR(page->BlockAniObj->anchoredPosition().y, rest.y, 1e-3);

        At(base + 1.05);
        EXPECT_FALSE(Active(page->BlockAniObj));
        // The board takes over from the sliding block: it is hidden and cell 3 now holds the 2
        // itself.
        EXPECT_EQ(Types(*page), "2022202");
        EXPECT_EQ(Bombs(*page), "B.B.B.B");

        // The merge: the four sides slide in finished, in the 2's colour (before the middle
        // turned 3), their pads hidden again; the bombed cells empty with their effects.
        At(base + 1.32);
        EXPECT_EQ(Types(*page), "0003000");
        EXPECT_EQ(Bombs(*page), ".......");
        BoardTile* centre = page->boardTiles[3].Get();
        for (DIR dir : {DIR::R, DIR::L, DIR::RU, DIR::LD}) {
            // The animations and pads are indexed by the side opposite to the direction, so each
            // lookup goes through OppositeSide.
            auto side = static_cast<std::size_t>(BoardTile::OppositeSide(dir));
            ASSERT_TRUE(centre->moveAnis[side]);
            EXPECT_TRUE(Active(centre->moveAnis[side])) << side;
            EXPECT_EQ(centre->moveAnis[side]->GetCurrentStateName(), "NewHorizontal2") << side;
            auto* image = centre->moveAnis[side]->gameObject()->GetComponent<engine::Image>();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->color(), two);
            EXPECT_FALSE(Active(centre->pads[side])) << side;
        }
        // The two remaining directions belong to the neighbours that were empty, so nothing may
        // slide in from there.
        for (DIR dir : {DIR::RD, DIR::LU})
            EXPECT_FALSE(Active(centre->moveAnis[static_cast<std::size_t>(BoardTile::OppositeSide(dir))]));
        for (std::size_t i : {0u, 2u, 4u, 6u}) {
            BoardTile* cell = page->boardTiles[i].Get();
            EXPECT_TRUE(Active(cell->removeParticle)) << i;
            EXPECT_TRUE(Active(cell->x3Effect)) << i;
            // -1 is the countdown of a cell that has no bomb.
            EXPECT_EQ(cell->BombCountDown(), -1) << i;
        }
        At(base + 2.25);
        EXPECT_EQ(Types(*page), "0003000");
        // Both passes take the snapshot at the same offset, otherwise the texts could not be
        // compared.
        if (cycle == 0)
            firstCycleEnd = Snapshot(*page);
        else
            EXPECT_EQ(Snapshot(*page), firstCycleEnd);
    }
    // The message is evaluated only when the check fails, and then there is at least one entry for
    // front() to return.
    EXPECT_FALSE(console_.Count(engine::LogType::Error) > 0) << console_.Messages().front();
}

TEST_F(HelpPageTest, ABombPageStartWhileTheBlockSlidesTakesItsPlaceAsTheRest) {
    auto* page = Make<BombPage>("BombPage");
    ASSERT_NE(page, nullptr);
    const engine::Vector2 rest = page->BlockAniObj->anchoredPosition();
    page->StartAnimation();
    ZeroClock();
    At(0.75);
    // A copy of the handle, because the next start puts a new sequence into page->seq and the old
    // one still has to be asked.
    engine::Sequence first = page->seq;
    page->StartAnimation();
    EXPECT_FALSE(first.IsActive());
    // At 0.75 the block is halfway, 100 left of its rest. The new loop starts there and ends its
    // slide another 200 on, 300 left of the first rest.
    EXPECT_NEAR(page->originalPos.x, rest.x - 100, 0.5);
    EXPECT_EQ(page->originalPos.z, 0);
    const float moved = page->originalPos.x;
    ZeroClock();
    At(0.05);
    EXPECT_FLOAT_EQ(page->BlockAniObj->anchoredPosition().x, moved);
    // Just short of the slide's end, while the block is still the thing that moves; by then it is
    // within 0.01 of its goal.
    At(1.0 - 1e-3);
    EXPECT_NEAR(page->BlockAniObj->anchoredPosition().x, moved - 200, 0.5);
}

// --- the hammer page ---

TEST_F(HelpPageTest, HammerPageAimsAndSmashesTheMiddleTile) {
    auto* page = Make<HammerPage>("HammerPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->finger1 && page->finger2 && page->hammerBg);
    page->StartAnimation();
    ZeroClock();
    auto scale = [](const engine::Ref<engine::GameObject>& finger) {
        return finger->transform()->localScale().x;
    };
    std::string firstCycleEnd;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const double base = cycle * HammerPage::kCycle;
        At(base + 0.05);
        // Cells 1 and 5 are empty, the middle is a 5 and the other four are 6s.
        EXPECT_EQ(Types(*page), "6065606");
        EXPECT_EQ(Aims(*page), ".......");
        EXPECT_EQ(Color32Of(page->hammerBg), HammerPage::kDark);
        EXPECT_FALSE(Active(page->finger2));

        // Press: shown at 1.2, down to 0.8 in 0.5 s, in-quad (a quarter of the way at half time).
        At(base + 0.31);
        EXPECT_TRUE(Active(page->finger1));
        EXPECT_NEAR(scale(page->finger1), 1.2f, 0.01f);
        At(base + 0.56);
        // The press starts at 0.3, so 0.26 / 0.5 = 0.52 of the time has gone. In-quad gives 0.27,
        // and 1.2 - 0.4 * 0.27 is about 1.09, inside the tolerance around 1.1.
        EXPECT_NEAR(scale(page->finger1), 1.1f, 0.015f);
        At(base + 0.79);
        EXPECT_NEAR(scale(page->finger1), 0.8f, 0.04f);
        EXPECT_EQ(Aims(*page), ".......");

        // Aim: teal, five cells blink, the finger comes back up out-quad.
        At(base + 0.82);
        EXPECT_EQ(Color32Of(page->hammerBg), HammerPage::kTeal);
        // The aimed cells are exactly those that hold a number; the empty cells 1 and 5 stay out.
        EXPECT_EQ(Aims(*page), "A.AAA.A");
        for (std::size_t i : {0u, 2u, 3u, 4u, 6u}) EXPECT_TRUE(Active(page->boardTiles[i]->hammerImg)) << i;
        At(base + 1.06);
        // Half of the way back in time is three quarters of the way in scale, since 1 - 0.5^2 =
        // 0.75.
        EXPECT_NEAR(scale(page->finger1), 0.8f + 0.4f * 0.75f, 0.02f);
        At(base + 1.4);
        EXPECT_NEAR(scale(page->finger1), 1.2f, 1e-3);

        At(base + 1.82);
        EXPECT_FALSE(Active(page->finger1));
        EXPECT_TRUE(Active(page->finger2));
        EXPECT_NEAR(scale(page->finger2), 1.2f, 0.01f);
        At(base + 2.3);
        EXPECT_NEAR(scale(page->finger2), 0.8f, 1e-3);
        // The bus keeps counting over both passes, so before the smash the count equals the number
        // of finished cycles: 0, then 1.
        EXPECT_EQ(bus_->Count(Flow::MessageKey::ResetHammer), static_cast<std::size_t>(cycle));
        // In the second pass this also shows that the sound of the first smash is no longer
        // playing.
        EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("hammer"));

        // Smash: the middle cell empties through the hammer, the others stop blinking.
        At(base + 2.82);
        EXPECT_FALSE(Active(page->finger2));
        EXPECT_EQ(Types(*page), "6060606");
        EXPECT_EQ(Aims(*page), ".......");
        for (std::size_t i : {0u, 2u, 3u, 4u, 6u}) EXPECT_FALSE(Active(page->boardTiles[i]->hammerImg)) << i;
        EXPECT_EQ(Color32Of(page->hammerBg), HammerPage::kDark);
        EXPECT_EQ(bus_->Count(Flow::MessageKey::ResetHammer), static_cast<std::size_t>(cycle + 1));
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("hammer"));
        EXPECT_TRUE(page->boardTiles[3]->hammerAniImg->enabled());
        At(base + 5.25);
        // Unchanged late in the cycle: the message goes out once per cycle.
        EXPECT_EQ(bus_->Count(Flow::MessageKey::ResetHammer), static_cast<std::size_t>(cycle + 1));
        if (cycle == 0)
            firstCycleEnd = Snapshot(*page);
        else
            EXPECT_EQ(Snapshot(*page), firstCycleEnd);
    }
}

// --- the undo page ---

TEST_F(HelpPageTest, UndoPageTakesBackTheLastTileAndKeepsItsFinger) {
    auto* page = Make<UndoPage>("UndoPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->finger && page->undoCurtain);
    page->StartAnimation();
    ZeroClock();
    auto scale = [&] { return page->finger->transform()->localScale().x; };
    std::string firstCycleEnd;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const double base = cycle * UndoPage::kCycle;
        At(base + 0.05);
        EXPECT_EQ(Types(*page), "0005656");
        EXPECT_FALSE(Active(page->undoCurtain));
        // One finger serves the whole cycle here, so it has to be shown at the start and still be
        // there at 3.75.
        EXPECT_TRUE(Active(page->finger));
        At(base + 0.31);
        EXPECT_NEAR(scale(), 1.2f, 0.01f);
        At(base + 0.79);
        EXPECT_NEAR(scale(), 0.8f, 0.04f);
        // The curtain waits for the press to end at 0.8; the two checks at 0.79 and 0.82 enclose
        // that moment.
        EXPECT_FALSE(Active(page->undoCurtain));
        At(base + 0.82);
        EXPECT_TRUE(Active(page->undoCurtain));
        At(base + 1.4);
        EXPECT_NEAR(scale(), 1.2f, 1e-3);
        At(base + 1.78);
        EXPECT_EQ(Types(*page), "0005656");
        EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("undo"));
        At(base + 1.82);
        // The undo empties cell 3, the 5 in the middle, and leaves the other cells alone.
        EXPECT_EQ(Types(*page), "0000656");
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("undo"));
        EXPECT_TRUE(Active(page->finger));
        At(base + 3.75);
        EXPECT_TRUE(Active(page->undoCurtain));
        EXPECT_TRUE(Active(page->finger));
        if (cycle == 0)
            firstCycleEnd = Snapshot(*page);
        else
            EXPECT_EQ(Snapshot(*page), firstCycleEnd);
    }
    // A stop resets the cells and leaves the curtain shown; the next start hides it.
    page->StopAnimation();
    // The stop came after the undo, so cell 3 going from 0 back to 5 is the work of the reset.
    EXPECT_EQ(Types(*page), "0005656");
    EXPECT_TRUE(Active(page->undoCurtain));
    page->StartAnimation();
    ZeroClock();
    At(0.05);
    EXPECT_FALSE(Active(page->undoCurtain));
}

// --- the wastebasket page ---

TEST_F(HelpPageTest, WastebasketPageThrowsOneBlockAwayAndBringsTheNext) {
    auto* page = Make<WastebasketPage>("WastebasketPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->inBlockAni && page->inBlockRoot && page->outBlockAni && page->outBlockRoot &&
                page->wastebasket);
    // The incoming block flies from right to left over a peak of 67.5; the outgoing path has the
    // same points in reverse.
    const engine::CatmullRomPath in({{150, 0, 0}, {0, 67.5f, 0}, {-150, 0, 0}}, 10);
    const engine::CatmullRomPath out({{-150, 0, 0}, {0, 67.5f, 0}, {150, 0, 0}}, 10);
    // In-out quad: 0.25 gives 0.125, 0.5 gives 0.5 and 0.8 gives 0.92.
    auto inOut = [](double t) { return float(t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2); };
    auto outQuad = [](double t) { return float(1 - (1 - t) * (1 - t)); };
    auto expectAt = [](const engine::Ref<engine::RectTransform>& rect, engine::Vector3 want,
                       const char* what) {
        // Only x and y are compared, each within 0.05.
        engine::Vector3 got = rect->localPosition();
        EXPECT_NEAR(got.x, want.x, 0.05f) << what;
        EXPECT_NEAR(got.y, want.y, 0.05f) << what;
    };
    page->StartAnimation();
    ZeroClock();
    std::string firstCycleEnd;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const double base = cycle * WastebasketPage::kCycle;
        // The times lie on both sides of each change: 0.3 and 1.5 to 1.6 for the blocks' starts,
        // 0.7 and 0.92 for the lid, and 1.0, 1.3, 2.5 and 2.6 for the ends of the tweens.
        for (double t : {0.1, 0.25, 0.5, 0.69, 0.8, 0.95, 1.2, 1.55, 1.8, 2.2, 2.55, 2.85}) {
            SCOPED_TRACE(t);
            At(base + t);
            // The flight lasts one second from 0, and min holds the block at the end of its path
            // afterwards. At 0.5 it is at the peak, (0, 67.5).
            expectAt(page->inBlockAni, in.Evaluate(inOut(std::min(t, 1.0))), "in");
            // Shrinks for one second from 0.3. At 0.5 that is 0.2 of the time, out-quad gives 0.36
            // and the scale is 0.64.
            float inScale = t < 0.3 ? 1.0f : 1.0f - outQuad(std::min(t - 0.3, 1.0));
            EXPECT_NEAR(page->inBlockRoot->localScale().x, inScale, 1e-3);
            EXPECT_NEAR(page->inBlockRoot->localScale().y, inScale, 1e-3);
            // The outgoing block waits at the left end until 1.5 and then takes one second to the
            // right.
            expectAt(page->outBlockAni,
                     t < 1.5 ? engine::Vector3{-150, 0, 0} : out.Evaluate(inOut(std::min(t - 1.5, 1.0))),
                     "out");
            // Grows from nothing 0.1 s after its flight begins: at 1.8 the scale is outQuad(0.2) =
            // 0.36.
            float outScale = t < 1.6 ? 0.0f : outQuad(std::min(t - 1.6, 1.0));
            EXPECT_NEAR(page->outBlockRoot->localScale().x, outScale, 1e-3);
            bool open = t > 0.7 && t < 0.92;
            EXPECT_EQ(page->wastebasket->CurrentState(),
                      open ? Wastebasket::OpenState : Wastebasket::CloseState);
            // The basket opens and closes in silence on this page, so the sound is checked at each
            // of the times.
            EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("bin"));
        }
        if (cycle == 0)
            firstCycleEnd = Snapshot(*page);
        else
            EXPECT_EQ(Snapshot(*page), firstCycleEnd);
    }

    // The rest state of a stop, mid-flight with the basket open.
    At(2 * WastebasketPage::kCycle + 0.8);
    // 0.8 lies in the open span from 0.7 to 0.92. Asserted first, because a basket that was
    // already closed would prove nothing about the stop.
    ASSERT_EQ(page->wastebasket->CurrentState(), Wastebasket::OpenState);
    page->StopAnimation();
    Frame(0.01);
    EXPECT_EQ(page->inBlockAni->anchoredPosition(), (engine::Vector2{150, 0}));
    EXPECT_EQ(page->outBlockAni->anchoredPosition(), (engine::Vector2{-150, 0}));
    EXPECT_EQ(page->inBlockRoot->localScale(), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ(page->outBlockRoot->localScale(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(page->wastebasket->CurrentState(), Wastebasket::CloseState);
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("bin"));
    At(Now() + 1.0);
    // A second later the block has not moved, so the loop did not go on after the stop.
    EXPECT_EQ(page->inBlockAni->anchoredPosition(), (engine::Vector2{150, 0}));
}

TEST_F(HelpPageTest, AWastebasketPageStartEndsTheRunningLoop) {
    auto* page = Make<WastebasketPage>("WastebasketPage");
    ASSERT_NE(page, nullptr);
    page->StartAnimation();
    ZeroClock();
    // The incoming block has landed and shrunk to 0 by now, and the outgoing one is in flight.
    At(1.8);
    engine::Sequence first = page->seq;
    page->StartAnimation();
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(page->seq.IsActive());
    // The new loop plays from 0 over the objects where the old one left them: it has no
    // reset step of its own.
    ZeroClock();
    const engine::Vector3 outAt = page->outBlockAni->localPosition();
    At(0.5);
    const engine::CatmullRomPath in({{150, 0, 0}, {0, 67.5f, 0}, {-150, 0, 0}}, 10);
    EXPECT_NEAR(page->inBlockAni->localPosition().x, in.Evaluate(0.5f).x, 0.05f);
    // The outgoing block stays where the old loop dropped it, since the new loop does not move it
    // before 1.5.
    EXPECT_NEAR(page->outBlockAni->localPosition().x, outAt.x, 1e-3);
    // A loop on a freshly reset page would show 0.64 here. The old loop left the scale at 0 and
    // nothing in the new one brings it back.
    EXPECT_EQ(page->inBlockRoot->localScale().x, 0.0f);
}

// --- all pages ---

struct PageCase {
    // Used both to instantiate the page and as the suffix of the test's name.
    const char* name;
    float cycle;
    // Disturbs what the reset puts back, and tells whether it is back.
    std::function<void(HelpPage&)> disturb;
    // Has to read the very thing that disturb changes, so that it is false after disturb and true
    // after a reset.
    std::function<bool(HelpPage&)> isReset;
};

std::vector<PageCase> Cases() {
    auto cellIs = [](std::size_t i, TYPE type) {
        // The index and type are captured by value because the function is kept in the case after
        // this helper's call has ended.
        return [i, type](HelpPage& p) { return p.boardTiles[i]->Type() == type; };
    };
    auto setCell = [](std::size_t i) {
        // NO1 is in none of the starting layouts, so writing it to cell 3 is a change on each of
        // the three board pages.
        return [i](HelpPage& p) { p.boardTiles[i]->SetTile(TYPE::NO1, true); };
    };
    return {
        {"BombPage", BombPage::kCycle, setCell(3), cellIs(3, TYPE::EMPTY)},
        {"HammerPage", HammerPage::kCycle, setCell(3), cellIs(3, TYPE::NO5)},
        {"UndoPage", UndoPage::kCycle, setCell(3), cellIs(3, TYPE::NO5)},
        {"WastebasketPage", WastebasketPage::kCycle,
         [](HelpPage& p) {
             // The cast holds because this entry is used only with the page of its own name.
             static_cast<WastebasketPage&>(p).inBlockRoot->SetLocalScale({0.5f, 0.5f, 0.5f});
         },
         [](HelpPage& p) {
             return static_cast<WastebasketPage&>(p).inBlockRoot->localScale() == engine::Vector3{1, 1, 1};
         }},
    };
}

class AllPagesTest : public help_testing::HelpPageWorld, public ::testing::WithParamInterface<std::size_t> {
  protected:
    // A plain pointer to a component of the scene; it must not be used once a test has destroyed
    // the page.
    HelpPage* page = nullptr;
    PageCase c;
    // Done here and not in a constructor because a failed ASSERT in SetUp keeps the test body from
    // running with a null page.
    void SetUp() override {
        c = Cases()[GetParam()];
        engine::GameObject* go = engine::Instantiate(c.name, canvas_->transform());
        ASSERT_NE(go, nullptr);
        // Looked up by the base type, so the same tests fit each page.
        page = go->GetComponent<HelpPage>();
        ASSERT_NE(page, nullptr);
    }
};

TEST_P(AllPagesTest, AStopBeforeAnyStartChangesNothing) {
    c.disturb(*page);
    // Taken after the disturbance: if the stop did run the reset, the text would change.
    const std::string before = Snapshot(*page);
    page->StopAnimation();
    EXPECT_EQ(Snapshot(*page), before);
    // No sequence exists until the first start, and a stop does not create one.
    EXPECT_FALSE(page->seq.Valid());
    At(0.5);
    EXPECT_EQ(Snapshot(*page), before);
}

TEST_P(AllPagesTest, StopsResetAndAStartPlaysANewLoopFromZero) {
    page->StartAnimation();
    ZeroClock();
    At(0.05);
    // The picture of a loop that began on a fresh page; the restarted loop is compared with it at
    // the same 0.05.
    const std::string atZero = Snapshot(*page);
    At(c.cycle * 0.6);
    engine::Sequence first = page->seq;
    page->StopAnimation();
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(c.isReset(*page));
    // A second stop runs the reset again.
    c.disturb(*page);
    // Guards the next check: without it a disturb that changed nothing would let the reset pass
    // unproved.
    EXPECT_FALSE(c.isReset(*page));
    page->StopAnimation();
    EXPECT_TRUE(c.isReset(*page));
    // The stopped loop stays stopped.
    c.disturb(*page);
    // Counted from Now(), since the clock already stands at 0.6 of a cycle. A full cycle more
    // gives a loop that survived the time to touch the disturbed state.
    At(Now() + c.cycle);
    EXPECT_FALSE(c.isReset(*page));
    // Puts the disturbed state back before the start. The wastebasket loop has no reset step, so
    // the comparison with atZero would fail without this.
    page->StopAnimation();

    page->StartAnimation();
    // A different record shows that a new sequence was built and the old one was not rewound.
    EXPECT_NE(page->seq.Record(), first.Record());
    EXPECT_TRUE(page->seq.IsActive());
    ZeroClock();
    At(0.05);
    EXPECT_NEAR(page->seq.Elapsed(), 0.05f, 1e-4);
    EXPECT_EQ(Snapshot(*page), atZero);
}

TEST_P(AllPagesTest, APageDestroyedWhileItLoopsTakesItsLoopAlong) {
    page->StartAnimation();
    ZeroClock();
    At(c.cycle * 0.4);
    // The copied handle outlives the page, so the loop can still be asked after the page is gone.
    engine::Sequence loop = page->seq;
    ASSERT_TRUE(loop.IsActive());
    engine::DestroyImmediate(page->gameObject());
    EXPECT_FALSE(loop.IsActive());
    // Two more cycles give a loop left behind time to run its steps on destroyed objects, which
    // would show as logged errors.
    At(Now() + 2 * c.cycle);
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
}

// The range has to match the number of entries in Cases, which is indexed without a bounds check.
// A fifth page needs the upper end raised to 5, or it is not tested.
INSTANTIATE_TEST_SUITE_P(Pages, AllPagesTest, ::testing::Range<std::size_t>(0, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // The names become part of the test names, so they must be unique and
                             // made of letters, digits or underscores.
                             return std::string(Cases()[info.param].name);
                         });

}  // namespace
