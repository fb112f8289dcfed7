// The help popups opened by name: the help popup's tab strip (loads, unloads, the selected
// mark, the particle masks, leaving), the item help popups' pages, the ways out of all six
// popups, and the seven help popup's loop.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "engine/input/PointerEventData.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "navigation/core/PopupManager.h"
#include "presentation/effects/Fireworks.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/help/HelpPopupWorld.h"

namespace {

using help_popup_test::Counts;
using help_popup_test::HelpPopupWorld;
using Screens::HelpPopupHandler;
using Screens::HelpPopupTab;
using Screens::HelpPopupTabButton;
using Screens::SevenHelpPopupHandler;
using TYPE = Puzzle::View::BoardTile::TYPE;

// The order is the tab order: index 0 is the wastebasket, 3 the bomb. These names are also the
// keys into Counts(), so every vector Running() returns reads left to right as the tabs do.
const char* const kPages[] = {"WastebasketPage", "HammerPage", "UndoPage", "BombPage"};

// The helpers look the swiper up afresh on each call, because a test may open and close the popup
// several times and a kept pointer would outlive its object.
class HelpPopupTest : public HelpPopupWorld {
  protected:
    // Matches on the index stored in the tab info, not on the position in the list. The popup must
    // be open, since Swiper() is dereferenced unchecked; an unknown index gives null.
    HelpPopupTabButton* ButtonOf(int index) {
        for (const auto& info : Swiper()->TabInfos())
            if (info->index == index) return dynamic_cast<HelpPopupTabButton*>(info->button.Get());
        return nullptr;
    }
    // Null when no help popup handler is found, which is the case before Open and after the close.
    Screens::HelpPopupTabSwiper* Swiper() {
        auto* handler = Handler<HelpPopupHandler>("HelpPopup");
        return handler != nullptr ? handler->tabSwiper.Get() : nullptr;
    }
    // Reads the counters that the page starts and stops feed, not the page objects, so it still
    // works after the popup has been destroyed.
    std::vector<bool> Running() {
        std::vector<bool> out;
        for (const char* page : kPages) out.push_back(Counts()[page].running);
        return out;
    }
    // The selected mark of each button.
    std::vector<bool> Marks() {
        std::vector<bool> out;
        for (int i = 0; i < 4; ++i) {
            HelpPopupTabButton* b = ButtonOf(i);
            // A missing button or mark counts as unmarked, so a broken binding shows up as a
            // mismatch in the compared vector instead of a crash.
            out.push_back(b != nullptr && b->indicatorOnObject && b->indicatorOnObject->activeSelf());
        }
        return out;
    }
    // Catches a tab loaded a second time while its page still runs, which the running flags alone
    // cannot show because they stay true.
    void ExpectNoDoubleStart() {
        for (const char* page : kPages) EXPECT_EQ(Counts()[page].startsWhileRunning, 0) << page;
    }
    // A positive distance moves the finger left, towards the next tab: 162 takes it from x = 300
    // to 138. The drag is left unfinished so that a test can look at the state in the middle of
    // it.
    void DragBy(float screenDx) {
        engine::PointerEventData drag;
        drag.pointerId = 0;
        drag.pressPosition = {300, 320};
        drag.position = {300 - screenDx, 320};
        Swiper()->OnBeginDrag(drag);
        Swiper()->OnDrag(drag);
        pending_ = drag;
    }
    // Ends the drag at the position where DragBy left it, so DragBy has to come first.
    void Release() { Swiper()->OnEndDrag(pending_); }
    engine::PointerEventData pending_;
};

TEST_F(HelpPopupTest, EnteringShowsTheWastebasketTabFirstAndLeavingStopsItsPage) {
    ASSERT_TRUE(Open("HelpPopup"));
    EXPECT_EQ(Swiper()->CurrentTabInfo()->index, 0);
    EXPECT_EQ(Running(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false, false}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ButtonOf(i)->ClickButton()->interactable()) << i;

    // Go to the undo tab, leave, and come back: the wastebasket tab again.
    ASSERT_TRUE(fixture.Tap("ButtonUndo"));
    Run(0.5);
    EXPECT_EQ(Swiper()->CurrentTabInfo()->index, 2);
    EXPECT_EQ(Running(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(ButtonOf(2)->ClickButton()->interactable()) << "the selected button stays pressable";
    // Held across the close so that the swiper can be examined after the popup has left the open
    // list. The checks on it come before Settle, while the object still exists.
    engine::Ref<Screens::HelpPopupTabSwiper> swiper = Swiper();
    Navlor::PopupManager::CloseByName("HelpPopup", {}, true);
    // Leaving unloads the current tab and clears the list before the popup goes.
    ASSERT_TRUE(swiper);
    EXPECT_TRUE(swiper->TabInfos().empty());
    EXPECT_EQ(Running(), (std::vector<bool>{false, false, false, false}));
    fixture.Settle();
    ASSERT_TRUE(Open("HelpPopup"));
    EXPECT_EQ(Swiper()->CurrentTabInfo()->index, 0);
    EXPECT_EQ(Running(), (std::vector<bool>{true, false, false, false}));
    // The counts were not cleared in between, so this covers both openings and the jump to the
    // undo tab.
    ExpectNoDoubleStart();
}

// Each case opens a fresh popup, makes one move, compares the running pages while the move is
// under way, then lets it finish and expects just the landing tab to be loaded and marked.
TEST_F(HelpPopupTest, MovesLoadWhatComesIntoViewAndUnloadItWhenTheyEnd) {
    struct Case {
        const char* move;
        std::vector<bool> during;  // pages running while the move is on its way
        int lands;
    };
    const std::vector<Case> cases = {
        // A swipe reveals the neighbour; a release past the threshold goes there.
        {"swipe", {true, true, false, false}, 1},
        // A button jump loads the tabs it passes over.
        {"ButtonBomb", {true, true, true, true}, 3},
        // A jump while another is on its way loads nothing twice.
        {"ButtonBomb+ButtonHammer", {true, true, true, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        ASSERT_TRUE(Open("HelpPopup"));
        Counts().clear();
        // The clear also wiped the flag of the page that opening had started. It is put back
        // because that page really is running, and the first entry of each expected list depends
        // on it.
        Counts()["WastebasketPage"].running = true;
        const std::string move = c.move;
        if (move == "swipe") {
            // 0.45 * 360 = 162 units to the left, enough for the release to land on the next tab
            // instead of springing back.
            DragBy(0.45f * 360.0f);
        } else if (move == "ButtonBomb") {
            // Raising the event directly runs the jump at once, so the check below sees the loaded
            // tabs before the test pumps a frame.
            ButtonOf(3)->ClickButton()->onClick.Raise();
        } else {
            ButtonOf(3)->ClickButton()->onClick.Raise();
            // One short frame puts the first jump on its way without finishing it; the second
            // press then interrupts it, and all four pages are still expected to run.
            fixture.pump().Frame(0.05);
            ButtonOf(1)->ClickButton()->onClick.Raise();
        }
        EXPECT_EQ(Running(), c.during);
        // The finger is lifted after the check above, because the neighbour has to be loaded by
        // the drag itself and not by the landing.
        if (move == "swipe") Release();
        Run(0.6);
        std::vector<bool> after(4, false);
        after[static_cast<std::size_t>(c.lands)] = true;
        EXPECT_EQ(Swiper()->CurrentTabInfo()->index, c.lands);
        EXPECT_EQ(Running(), after);
        std::vector<bool> marks(4, false);
        marks[static_cast<std::size_t>(c.lands)] = true;
        EXPECT_EQ(Marks(), marks);
        ExpectNoDoubleStart();
        Navlor::PopupManager::CloseByName("HelpPopup", {}, true);
        fixture.Settle();
        fixture.pump().Frame(0.02);  // the closed popup (and its swiper) is gone
    }
}

// The driver's finger swipes through the four tabs, then a tap on the bomb tab's button from
// the first tab; after the close no page runs and no tween of the popup is left.
TEST_F(HelpPopupTest, AFingerSwipesThroughTheTabsAndTheCloseLeavesNothingRunning) {
    // Taken before the popup opens, as the baseline for the check at the end.
    const std::size_t tweensBefore = engine::Tweens::ActiveCount();
    ASSERT_TRUE(Open("HelpPopup"));
    engine::Vector2 centre;
    ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(Swiper()->gameObject(), centre));
    // Opening shows tab 0, so three swipes to the left land on 1, 2 and 3 in turn.
    for (int expected = 1; expected <= 3; ++expected) {
        fixture.input().DragAt({centre.x + 100, centre.y}, {centre.x - 100, centre.y}, 6);
        Run(0.6);
        EXPECT_EQ(Swiper()->CurrentTabInfo()->index, expected);
        std::vector<bool> running(4, false);
        running[static_cast<std::size_t>(expected)] = true;
        EXPECT_EQ(Running(), running);
    }
    // Back to the first tab, so that the bomb button makes the longest jump, over the two tabs
    // between.
    ASSERT_TRUE(fixture.Tap("ButtonWastebasket"));
    Run(0.6);
    EXPECT_EQ(Swiper()->CurrentTabInfo()->index, 0);
    ASSERT_TRUE(fixture.Tap("ButtonBomb"));
    Run(0.6);
    EXPECT_EQ(Swiper()->CurrentTabInfo()->index, 3);
    EXPECT_EQ(Running(), (std::vector<bool>{false, false, false, true}));
    ExpectNoDoubleStart();
    ASSERT_TRUE(fixture.Tap("CloseButton"));
    Run(1.0);
    EXPECT_TRUE(fixture.OpenPopups().empty());
    EXPECT_EQ(Running(), (std::vector<bool>{false, false, false, false}));
    // At most, not equal: a tween that was already active before the opening may have ended in the
    // meantime.
    EXPECT_LE(engine::Tweens::ActiveCount(), tweensBefore);
}

TEST_F(HelpPopupTest, EachDragStepClipsTheParticleMasksAgain) {
    ASSERT_TRUE(Open("HelpPopup"));
    fixture.pump().Frame(0.02);  // the swiper's start collects the masks
    auto* swiper = Swiper();
    ASSERT_GE(swiper->particleMasks.size(), 4u) << "the demo cells' particles are masked";
    std::vector<TivraModule::ParticleMask*> awake;  // the others clip when they wake
    for (const auto& mask : swiper->particleMasks)
        if (mask && mask->ClipMaterial()) awake.push_back(mask.Get());
    ASSERT_GE(awake.size(), 4u);
    // The swiper's own rectangle is what the masks clip to, so moving it should shift their clip
    // rectangles.
    auto* viewport = dynamic_cast<engine::RectTransform*>(swiper->transform());
    // The mask moves (a layout change); until a drag step the clip stays where it was.
    const engine::Vector4 before = awake.front()->ClipMaterial()->GetVector("_ClipRect");
    viewport->SetAnchoredPosition(viewport->anchoredPosition() + engine::Vector2{0, 40});
    // Comparing the last mask with the value read from the first works because they share one
    // viewport, so their clip rectangles agree in y.
    EXPECT_EQ(awake.back()->ClipMaterial()->GetVector("_ClipRect").y, before.y);
    DragBy(20);
    for (auto* mask : awake) {
        const engine::Vector4 clip = mask->ClipMaterial()->GetVector("_ClipRect");
        // Asks that the clip went up, not by how much, so the test does not depend on the scale
        // between anchored units and clip units.
        EXPECT_GT(clip.y, before.y);
        EXPECT_EQ(mask->ClipMaterial()->GetFloat("_UseClipRect"), 1.0f);
    }
}

TEST_F(HelpPopupTest, TabTypesAndTheTemplateOrder) {
    // Compares addresses: the lookup has to return the shared object itself, not an equal copy.
    EXPECT_EQ(&Screens::HelpPopupTabType::GetType(Screens::HelpPopupTabTypeEnum::Bomb),
              &Screens::HelpPopupTabType::Bomb);
    try {
        // The four tab types end well below 7, so the cast makes a value no type has. The error
        // must name both the parameter and the value.
        Screens::HelpPopupTabType::GetType(static_cast<Screens::HelpPopupTabTypeEnum>(7));
        ADD_FAILURE() << "no error for 7";
    } catch (const TivraModule::ArgumentOutOfRangeException& e) {
        EXPECT_NE(std::string(e.what()).find("typeEnum"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("7"), std::string::npos) << e.what();
    }
    ASSERT_TRUE(Open("HelpPopup"));
    const char* names[] = {"Wastebasket", "Hammer", "Undo", "Bomb"};
    ASSERT_EQ(Swiper()->TabInfos().size(), 4u);
    // The expected name is picked by each info's own index, so the check ties index to type
    // whatever order the list is in.
    for (const auto& info : Swiper()->TabInfos())
        EXPECT_EQ(info->tab->TabType().ToString(), names[info->index]);
}

// --- the item popups and the ways out ---

struct WayOut {
    const char* popup;
    const char* way;  // "CloseButton", "OKButton" or "back"
};

// Runs six popups through three ways out, 18 rounds, each of which must give one answer, no result
// and a destroyed popup.
TEST_F(HelpPopupTest, CloseOkAndTheBackKeyCloseEveryHelpPopupTheSameWay) {
    const char* popups[] = {"HelpPopup",     "WastebasketHelpPopup", "HammerHelpPopup",
                            "UndoHelpPopup", "BombHelpPopup",        "SevenHelpPopup"};
    const char* ways[] = {"CloseButton", "OKButton", "back"};
    for (const char* popup : popups) {
        for (const char* way : ways) {
            SCOPED_TRACE(std::string(popup) + " " + way);
            answered = 0;
            // Starts with a value on purpose: the later check for an empty answer can then pass
            // only if the close really wrote one.
            answer = std::string("none yet");
            // Silences the click of the previous round, which could otherwise satisfy the sound
            // check in this one.
            TivraModule::KVSoundHelper::StopAll();
            ASSERT_TRUE(Open(popup));
            // The reference turns false once the object is destroyed, which is how the end of the
            // round tells destruction from mere hiding.
            engine::Ref<engine::GameObject> root = PopupRoot(popup);
            // The click comes with the press; then the popup slides away.
            if (std::string(way) == "back")
                fixture.input().PressBack();
            else
                ASSERT_TRUE(fixture.input().Tap(way));
            // Checked before Settle, since the short click may be over by the time the popup has
            // slid away.
            EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
            fixture.Settle();
            EXPECT_EQ(answered, 1);
            EXPECT_FALSE(answer.has_value()) << "closed with no result";
            EXPECT_TRUE(fixture.OpenPopups().empty());
            fixture.pump().Frame(0.02);
            EXPECT_FALSE(root) << "destroyed on closing";
            for (const char* page : kPages) EXPECT_FALSE(Counts()[page].running) << page;
        }
    }
}

TEST_F(HelpPopupTest, AnItemPopupRunsItsPageOnlyWhileOpen) {
    const std::pair<const char*, const char*> popups[] = {{"WastebasketHelpPopup", "WastebasketPage"},
                                                          {"HammerHelpPopup", "HammerPage"},
                                                          {"UndoHelpPopup", "UndoPage"},
                                                          {"BombHelpPopup", "BombPage"}};
    for (const auto& [popup, page] : popups) {
        SCOPED_TRACE(popup);
        // Starts every popup from zero, so the exact counts of one start and one stop belong to
        // this opening alone.
        Counts().clear();
        ASSERT_TRUE(Open(popup));
        EXPECT_TRUE(Counts()[page].running);
        EXPECT_EQ(Counts()[page].starts, 1);
        for (const char* other : kPages)
            if (std::string(other) != page) {
                EXPECT_EQ(Counts()[other].starts, 0) << other;
            }
        Navlor::PopupManager::CloseByName(popup, {}, true);
        fixture.Settle();
        EXPECT_FALSE(Counts()[page].running);
        EXPECT_EQ(Counts()[page].stops, 1);
    }
}

// Breaks one binding per popup in its template, then expects an error on opening, a popup that
// still closes, and a second error when the missing page is stopped.
TEST_F(HelpPopupTest, AnUnboundPageIsReportedAndItsStartAndStopFailUnderTheGuard) {
    struct Case {
        const char* popup;
        const char* field;    // the template property left out
        const char* message;  // the check's line; empty: the bomb popup's line without one
    };
    const Case cases[] = {
        {"UndoHelpPopup", "undoPage", "UndoHelpPopupHandler.undoPage"},
        {"WastebasketHelpPopup", "wastebasketPage", "WastebasketHelpPopupHandler.wastebasketPage"},
        {"HammerHelpPopup", "hammerPage", "HammerHelpPopupHandler.hammerPage"},
        {"BombHelpPopup", "bombPage", ""},
        {"SevenHelpPopup", "cells", "SevenHelpPopupHandler.boardTiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        auto source = engine::TemplateRegistry::Get(c.popup);
        ASSERT_NE(source, nullptr);
        // The same popup with its page reference taken out.
        std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + c.popup + ".json");
        // The untouched text is kept because the registry outlives the test; it is registered
        // again at the end of the round.
        const std::string original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string json = original;
        const std::string key = std::string("\"") + c.field + "\":";
        const std::size_t at = json.find(key);
        ASSERT_NE(at, std::string::npos);
        // Renaming the key keeps the JSON valid while the field no longer finds its value:
        // "undoPage": becomes "unbound_undoPage":. Just the first match is changed.
        json.replace(at, key.size(), std::string("\"unbound_") + c.field + "\":");
        engine::TemplateRegistry::RegisterTemplate(c.popup, json);
        fixture.console().Clear();
        ASSERT_TRUE(Open(c.popup));
        // An empty message marks the bomb popup, whose error comes from the failed page start and
        // not from a binding check of its own.
        if (*c.message != '\0') {
            EXPECT_TRUE(fixture.console().Contains(engine::LogType::Error, c.message));
        } else {
            EXPECT_TRUE(
                fixture.console().Contains(engine::LogType::Error, "bombPage is not bound (StartAnimation)"));
        }
        // Drops the errors from opening, so that what is found below was logged by the close.
        fixture.console().Clear();
        fixture.Back();
        fixture.Settle();
        EXPECT_TRUE(fixture.OpenPopups().empty()) << "still closes";
        // The seven popup is left out because its unbound property is the cells, not a page that
        // would have to be stopped.
        if (std::string(c.popup) != "SevenHelpPopup") {
            EXPECT_TRUE(fixture.console().Contains(engine::LogType::Error, "is not bound (StopAnimation)"));
        }
        engine::TemplateRegistry::RegisterTemplate(c.popup, original);
    }
}

}  // namespace
