// The seven help popup's loop: its timeline over two cycles, the delayed start and its
// cancelling, a second start, leaving a running loop, and the first-seven hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupManager.h"
#include "presentation/effects/Fireworks.h"
#include "puzzle/data/GameData.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/help/HelpPopupWorld.h"

namespace {

using help_popup_test::HelpPopupWorld;
using Screens::SevenHelpPopupHandler;
using TYPE = Puzzle::View::BoardTile::TYPE;
using BoardTile = Puzzle::View::BoardTile;

constexpr double kFrame = 0.02;

// Adds a test clock, now_, that follows the loop's own time. It counts only frames run through At,
// so frames pumped in another way must be followed by a reset or they go unnoticed.
class SevenHelpPopupTest : public HelpPopupWorld {
  protected:
    // Entered: the loop's start is scheduled from here, while the popup slides in.
    SevenHelpPopupHandler* Open7() {
        if (!StartOpening("SevenHelpPopup")) return nullptr;
        return Handler<SevenHelpPopupHandler>("SevenHelpPopup");
    }
    // Frames until the scheduled start has built the loop; the clock then reads 0.
    bool WaitForStart(SevenHelpPopupHandler* popup) {
        now_ = 0;
        // Waits at most 200 frames, or 4 s, and returns false if no sequence has appeared by then.
        bool started = fixture.pump().Until([&] { return popup->seq.Valid(); }, 200, kFrame);
        now_ = 0;
        return started;
    }
    // Moves forward only: a time already passed runs no frame, so callers must ask for rising
    // times. It stops at the first frame at or after t; 0.49 is reached by the 25th frame, at
    // 0.50.
    void At(double t) {
        while (now_ < t - 1e-9) {
            fixture.pump().Frame(kFrame);
            now_ += kFrame;
        }
    }
    static bool Shown(const engine::Ref<engine::Image>& image) {
        return image && image->gameObject()->activeSelf();
    }
    // A cell with no fireworks object, or one without a particle system, counts as not playing.
    static bool Playing(BoardTile* cell) {
        auto* system = cell->fireWork ? cell->fireWork->particleSystem() : nullptr;
        return system != nullptr && system->isPlaying();
    }
    // A cell without a tile image reads as a zero offset.
    static engine::Vector2 TileOffset(BoardTile* cell) {
        return cell->tileImg ? cell->tileImg->rectTransform()->anchoredPosition() : engine::Vector2{};
    }
    double now_ = 0;
};

// What the board must show at one time of the cycle. Cells 1 and 5 are not checked, which is why
// five types stand for a board of seven.
struct Moment {
    double t;
    TYPE cells[5];  // 0, 2, 3, 4, 6
    bool explode3;
    bool copies[3];     // animation images of 2, 3, 4
    bool fireworks[3];  // of 2, 3, 4
};

constexpr TYPE E = TYPE::EMPTY, S = TYPE::S, N6 = TYPE::NO6;

// Just after each step (a new loop takes its first step a frame after it is built).
const Moment kTimeline[] = {
    {0.02, {S, N6, S, N6, S}, false, {false, false, false}, {false, false, false}},
    {0.32, {E, N6, S, N6, E}, false, {false, false, false}, {false, false, false}},
    {0.49, {E, N6, E, N6, E}, false, {false, false, false}, {false, false, false}},
    {0.54, {E, N6, E, N6, E}, true, {false, false, false}, {false, false, false}},
    {1.04, {E, N6, E, N6, E}, false, {false, true, false}, {false, true, false}},
    {1.09, {E, N6, E, N6, E}, false, {false, true, false}, {false, true, false}},
    {1.24, {E, E, E, E, E}, false, {true, true, true}, {true, true, true}},
    {1.54, {E, E, E, E, E}, false, {false, false, false}, {false, false, false}},
    {2.50, {E, E, E, E, E}, false, {false, false, false}, {false, false, false}},
};

TEST_F(SevenHelpPopupTest, TheLoopRunsItsTimelineAndEveryCycleStartsFromRest) {
    SevenHelpPopupHandler* popup = Open7();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitForStart(popup));
    const std::size_t kCells[] = {0, 2, 3, 4, 6};
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (const Moment& m : kTimeline) {
            // The clock is not reset between cycles, so the row at 0.32 is checked in the second
            // pass at kCycle + 0.32. Any drift in the cycle length would show up there.
            const double t = m.t + cycle * SevenHelpPopupHandler::kCycle;
            At(t);
            SCOPED_TRACE("cycle " + std::to_string(cycle + 1) + " at " + std::to_string(m.t));
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(popup->boardTiles[kCells[i]]->Type(), m.cells[i]) << "cell " << kCells[i];
            EXPECT_EQ(Shown(popup->boardTiles[3]->explodeImg), m.explode3);
            for (int i = 0; i < 3; ++i) {
                // Maps 0, 1, 2 to cells 2, 3, 4, the order of the copies and fireworks columns.
                BoardTile* cell = popup->boardTiles[static_cast<std::size_t>(2 + i)].Get();
                EXPECT_EQ(Shown(cell->animationImg), m.copies[i]) << "copy of " << 2 + i;
                EXPECT_EQ(Playing(cell), m.fireworks[i]) << "fireworks of " << 2 + i;
            }
            // Comparing doubles with == works because m.t holds this very literal from the table.
            // Changing the time in a row means changing it here too, or the block is silently
            // skipped; the same goes for 1.09 below.
            if (m.t == 0.02) {
                // Rewound: the ring's tiles at rest, the flash opaque again.
                EXPECT_EQ(TileOffset(popup->boardTiles[2].Get()).x, 0.0f);
                EXPECT_EQ(TileOffset(popup->boardTiles[4].Get()).x, 0.0f);
            }
            if (m.t == 1.09) {
                // The ring is pushed outward: 2 to the left, 4 to the right.
                EXPECT_LT(TileOffset(popup->boardTiles[2].Get()).x, 0.0f);
                EXPECT_GT(TileOffset(popup->boardTiles[4].Get()).x, 0.0f);
            }
        }
    }
    EXPECT_TRUE(popup->seq.IsPlaying());
}

TEST_F(SevenHelpPopupTest, LeavingBeforeTheStartStopsNothingAndNoLoopStartsLater) {
    SevenHelpPopupHandler* popup = Open7();
    ASSERT_NE(popup, nullptr);
    // The popup object stays (as under a memory policy that keeps it): only the hooks run.
    popup->OnWillLeave();
    // Marks cell 0 with a type the loop never puts there. The loop's first step sets it to S, so
    // finding NO1 at the end proves that no step ran.
    popup->boardTiles[0]->SetTile(TYPE::NO1, true);
    // Enters and leaves a second time, so cancelling is also checked for a start scheduled by a
    // repeated entry.
    popup->OnWillEnter({});
    fixture.pump().Frame(0.2);
    popup->OnWillLeave();
    Run(1.5);
    EXPECT_FALSE(popup->seq.Valid()) << "no loop was built";
    EXPECT_EQ(popup->boardTiles[0]->Type(), TYPE::NO1) << "nothing was reset";
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

TEST_F(SevenHelpPopupTest, ASecondStartStopsTheRunningLoopFirst) {
    SevenHelpPopupHandler* popup = Open7();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitForStart(popup));
    // By 0.8 s cell 0 has been EMPTY since the 0.32 row, so the S expected below can only come
    // from the new loop's reset.
    At(0.8);
    // Keeps a handle to the old sequence, since AnimateExplode puts a new one in popup->seq.
    engine::Sequence first = popup->seq;
    popup->AnimateExplode();
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(popup->seq.IsPlaying());
    // The new loop counts from zero, so the test clock has to as well.
    now_ = 0;
    At(0.02);
    EXPECT_EQ(popup->boardTiles[0]->Type(), TYPE::S) << "the new loop starts from its reset";
    EXPECT_EQ(popup->boardTiles[3]->Type(), TYPE::S);
}

TEST_F(SevenHelpPopupTest, LeavingARunningLoopStopsItAndLeavesTheBoardAtRest) {
    SevenHelpPopupHandler* popup = Open7();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitForStart(popup));
    // At this point all five checked cells are EMPTY and the copies and fireworks are on, as in
    // the 1.24 row. The resting types expected below must therefore come from the stop itself.
    At(1.3);  // mid-explosion
    popup->OnWillLeave();
    EXPECT_FALSE(popup->seq.IsPlaying());
    // Entries 1 and 5 only fill the gaps so that the index matches the cell; the loop skips them.
    const TYPE rest[] = {S, E, N6, S, N6, E, S};
    for (std::size_t i = 0; i < 7; ++i)
        if (i != 1 && i != 5) {
            EXPECT_EQ(popup->boardTiles[i]->Type(), rest[i]) << "cell " << i;
        }
    for (std::size_t i : {2u, 3u, 4u}) {
        EXPECT_FALSE(Shown(popup->boardTiles[i]->explodeImg)) << i;
        EXPECT_EQ(TileOffset(popup->boardTiles[i].Get()).x, 0.0f) << i;
    }
    Run(3.0);
    EXPECT_EQ(popup->boardTiles[3]->Type(), TYPE::S) << "nothing steps after the stop";
}

TEST_F(SevenHelpPopupTest, TheFirstSevenHintShowsInTheFirstCycleOnly) {
    // The record belongs to the data root that the world's constructor created for this test, so
    // the flag starts unset.
    auto record = Puzzle::GameData::Record();
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->isFirstSeven);
    SevenHelpPopupHandler* popup = Open7();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitForStart(popup));
    At(0.02);
    EXPECT_TRUE(popup->boardTiles[0]->sevenHelpInfo->activeSelf());
    EXPECT_FALSE(popup->boardTiles[3]->sevenHelpInfo->activeSelf());
    EXPECT_TRUE(Puzzle::GameData::Record()->isFirstSeven) << "set and saved";
    // This is the first step of the second cycle, where the hint must be gone although cell 0
    // shows S again.
    At(SevenHelpPopupHandler::kCycle + 0.02);
    EXPECT_FALSE(popup->boardTiles[0]->sevenHelpInfo->activeSelf());
}

}  // namespace

namespace {

class SevenHelpStripTest : public help_popup_test::HelpPopupWorld {
  protected:
    // The page size decides the captured pixels, so changing it means making the reference strip
    // again.
    SevenHelpStripTest() : HelpPopupWorld(540, 960) {}
};

// One cycle in eight frames, side by side, against its reference.
TEST_F(SevenHelpStripTest, OneCycleMatchesItsReferenceStrip) {
    ASSERT_TRUE(Open("SevenHelpPopup"));
    auto* popup = Handler<Screens::SevenHelpPopupHandler>("SevenHelpPopup");
    ASSERT_NE(popup, nullptr);
    // Drops a start that is still scheduled; if it fired later it would restart the loop halfway
    // through the strip. AnimateExplode then begins a cycle at a known zero, stopping a loop that
    // is already running.
    popup->CancelInvoke();
    popup->AnimateExplode();
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    double now = 0;
    for (double at : {0.1, 0.35, 0.5, 0.6, 1.05, 1.15, 1.3, 1.6}) {
        while (now < at - 1e-9) {
            // Steps are at most 0.05 s and the last one is cut short to land on the capture time.
            // The first picture takes two steps, the second five more to reach 0.35.
            const double d = std::min(0.05, at - now);
            fixture.pump().Frame(d);
            now += d;
        }
        auto shot = fixture.screen().Capture();
        ASSERT_NE(shot, nullptr);
        frames.push_back(shot);
    }
    const std::string path = screen_catalogue::OutputDirectory() + "/SevenHelpPopup_cycle_strip.png";
    ASSERT_TRUE(screen_catalogue::SaveStrip(frames, path, 480, 8));
    // The strip is read back from disk, so the comparison covers the image as saved and the file
    // stays for a look after a mismatch.
    auto strip = screen_catalogue::LoadPng(path);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(screen_catalogue::CompareWithReference(*strip, "SevenHelpPopup_cycle_strip"), "");
}

}  // namespace
