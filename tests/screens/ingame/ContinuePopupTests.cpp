// The continue popup (free offer or rewarded video) and the out-of-moves notice.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "flow/facades/UIUX.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/CommonPopupTexts.h"
#include "screens/popups/ingame/OutOfMovesPopupHandler.h"
#include "screens/popups/ingame/ResumePopupHandler.h"
#include "tests/screens/ingame/InGameFixture.h"
#include "tests/support/ScreenFixture.h"

namespace {

using ingame_test::InGamePage;
using Puzzle::GAME_MODE;
using Screens::OutOfMovesPopupHandler;
using Screens::ResumePopupHandler;
using TivraModule::KVSoundHelper;

// Keeps each show's callback, so a test answers it when and as often as it likes.
class HeldVideoAds : public Ads::IAdManager {
  public:
    // The answer given to the popup when it asks whether a video can be shown; tests change it
    // between shows.
    bool ready = true;
    std::vector<std::string> zones;
    // Filled together with zones, so the same index means the same show. Nothing is called until a
    // test does it, which leaves the popup waiting with the screen locked.
    std::vector<Ads::VideoCloseCallback> callbacks;
    bool IsPossibleToShowVideo() override { return ready; }
    void ShowVideo(const std::string& zone, Ads::VideoCloseCallback onClose, std::function<void()>) override {
        zones.push_back(zone);
        callbacks.push_back(std::move(onClose));
    }
};

struct Answer {
    int closes = 0;
    std::any value;
};
// The callback shares ownership of the answer, so a close that arrives after the test has dropped
// its pointer still writes to a live object. Closes are counted, not just flagged, so that a
// double answer shows.
std::shared_ptr<Answer> ShowWithAnswer(InGamePage& play, const std::string& name) {
    auto answer = std::make_shared<Answer>();
    Navlor::PopupManager::Show(name, std::any(), [answer](const std::any& value) {
        ++answer->closes;
        answer->value = value;
    });
    play.Settle();
    return answer;
}

std::string TextAnswer(const Answer& answer) {
    const auto* text = std::any_cast<std::string>(&answer.value);
    return text != nullptr ? *text : std::string("<none>");
}

// Null when the current popup is of another type or there is none, so callers that can meet that
// case must check.
ResumePopupHandler* Resume() {
    return dynamic_cast<ResumePopupHandler*>(Navlor::PopupManager::CurrentPopup());
}

class ContinuePopupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        play_.MarkAllSeen();
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on a
        // game being entered.
        ASSERT_TRUE(play_.Enter(GAME_MODE::NORMAL));
        Ads::AdManager::Install(ads_);
    }
    InGamePage play_;
    std::shared_ptr<HeldVideoAds> ads_ = std::make_shared<HeldVideoAds>();
};

TEST_F(ContinuePopupTest, TheFreeOfferIsSpentAsSoonAsItIsShown) {
    struct Case {
        bool free;
        const char* control;
        const char* answer;
    };
    for (const Case& c : {Case{true, "FreeButton", "RESUME"}, Case{true, "CloseButton", "QUIT"},
                          Case{false, "CloseButton", "QUIT"}}) {
        SCOPED_TRACE(std::string(c.control) + (c.free ? " free" : " video"));
        // The free offer flag is static and outlives a popup, so each case clears it before
        // setting its own value.
        Flow::UIUX::ResetForTests();
        Flow::UIUX::SetFreeContinueUser(c.free);
        auto answer = ShowWithAnswer(play_, ResumePopupHandler::Name);
        auto* popup = Resume();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->freeContinue->activeSelf(), c.free);
        EXPECT_EQ(popup->normalContinue->activeSelf(), !c.free);
        // Read before any button is pressed: the offer is used up by showing the popup, so closing
        // with QUIT does not keep it for later.
        EXPECT_FALSE(Flow::UIUX::isFreeContinueUser()) << "spent on showing";
        const auto heard = play_.PressAndListen(c.control);
        EXPECT_EQ(answer->closes, 1);
        EXPECT_EQ(TextAnswer(*answer), c.answer);
        EXPECT_EQ(heard, std::vector<std::string>{"button"});
        EXPECT_FALSE(Flow::UIUX::isFreeContinueUser());
    }
}

TEST_F(ContinuePopupTest, TheBackKeyQuitsSilently) {
    auto answer = ShowWithAnswer(play_, ResumePopupHandler::Name);
    const auto heard = play_.PressAndListen("");
    EXPECT_EQ(answer->closes, 1);
    EXPECT_EQ(TextAnswer(*answer), "QUIT");
    EXPECT_TRUE(heard.empty()) << "no click";
}

TEST_F(ContinuePopupTest, TheVideoStartsOnlyWhenPossibleAndTheScreenIsFree) {
    struct Case {
        bool ready, locked, shows;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        // The trace packs both flags into one number: the three cases print 10, 0 and 11.
        SCOPED_TRACE(c.ready * 10 + c.locked);
        ads_->zones.clear();
        ads_->callbacks.clear();
        ads_->ready = c.ready;
        // Cleared for each case, or the value set by the first, successful show would still be
        // there in the next two.
        play_.context->SetRecoverPointValue(std::nullopt);
        auto answer = ShowWithAnswer(play_, ResumePopupHandler::Name);
        if (c.locked) Navlor::ScreenLock::Lock();
        // Calls the handler directly, so the result depends on its own checks and not on whether a
        // tap gets through.
        Resume()->OnClickOK();
        EXPECT_EQ(ads_->zones, c.shows ? std::vector<std::string>{"rvzone"} : std::vector<std::string>{});
        // The lock is held in two cases for different reasons: the video took it, or the test did.
        EXPECT_EQ(Navlor::ScreenLock::IsLock(), c.shows || c.locked);
        EXPECT_EQ(play_.context->recoverPoint().value_or("<none>"),
                  c.shows ? "continuerewardvideo" : "<none>");
        EXPECT_EQ(answer->closes, 0);
        // Answers the held show with a result that leaves the popup open, so that each case can
        // close it the same way below.
        if (c.shows) ads_->callbacks.back()(Ads::Video::Result::USER_CANCELED);
        Navlor::ScreenLock::ResetForTests();
        Navlor::PopupManager::CloseByName(ResumePopupHandler::Name, std::any(), true);
        play_.Settle();
    }
}

TEST_F(ContinuePopupTest, EachVideoResultReleasesTheLockFirstAndOnlyACompleteShowResumes) {
    using R = Ads::Video::Result;
    struct Case {
        R result;
        bool resumes, loadFail;
    };
    const Case cases[] = {{R::COMPLETE_SHOW, true, false}, {R::USER_CANCELED, false, false},
                          {R::SHOW_FAILED, false, false},  {R::NOT_POSSIBLE_TO_SHOW, false, false},
                          {R::LOAD_TIMEOUT, false, true},  {R::DAILY_LIMIT_REACHED, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        // The log of test popup openings is static; without the reset the size check would also
        // count the load failure of an earlier case.
        testing_support::TestPopup::Reset();
        auto answer = ShowWithAnswer(play_, ResumePopupHandler::Name);
        ASSERT_TRUE(play_.Tap("VideoButton"));
        ASSERT_EQ(ads_->callbacks.size(), 1u);
        ASSERT_TRUE(Navlor::ScreenLock::IsLock());
        // The lock is checked straight after this call, with no frame in between, so it has to be
        // released inside the callback and not by a later close.
        ads_->callbacks.back()(c.result);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        play_.Settle();
        EXPECT_EQ(answer->closes, c.resumes ? 1 : 0);
        if (c.resumes) {
            EXPECT_EQ(TextAnswer(*answer), "RESUME");
        }
        const auto& openings = testing_support::TestPopup::Openings();
        ASSERT_EQ(openings.size(), c.loadFail ? 1u : 0u);
        if (c.loadFail) {
            EXPECT_EQ(openings[0].name, "CommonPopup");
            const auto* texts = std::any_cast<Screens::CommonPopupTexts>(&openings[0].param);
            ASSERT_NE(texts, nullptr);
            EXPECT_EQ(texts->titleText, "Load Fail");
            EXPECT_EQ(texts->descText,
                      "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.");
            // The notice lies over the continue popup and has to go first, or the list of open
            // popups below would hold two names.
            Navlor::PopupManager::CloseByName("CommonPopup", std::any(false), true);
            play_.Settle();
        }
        if (!c.resumes) {
            EXPECT_EQ(play_.Open(), std::vector<std::string>{"ResumePopup"}) << "it stays open";
        }
        Navlor::PopupManager::CloseByName(ResumePopupHandler::Name, std::any(), true);
        play_.Settle();
        // Keeps the size check at the top of the loop at one for each case.
        ads_->callbacks.clear();
    }
}

TEST_F(ContinuePopupTest, ARepeatedVideoCallbackDoesNothing) {
    auto answer = ShowWithAnswer(play_, ResumePopupHandler::Name);
    Resume()->OnClickOK();
    ASSERT_EQ(ads_->callbacks.size(), 1u);
    // A copy, so that the same callback can be called twice, whatever happens to the vector.
    auto callback = ads_->callbacks.back();
    callback(Ads::Video::Result::USER_CANCELED);
    Navlor::ScreenLock::Lock();  // held by someone else now
    callback(Ads::Video::Result::COMPLETE_SHOW);
    play_.Settle();
    EXPECT_TRUE(Navlor::ScreenLock::IsLock()) << "the repeat released nothing";
    EXPECT_EQ(answer->closes, 0) << "the repeat paid nothing";
    // The second show needs a free screen; a held lock would keep the video from starting.
    Navlor::ScreenLock::ResetForTests();
    // A second show is answered again.
    Resume()->OnClickOK();
    ASSERT_EQ(ads_->callbacks.size(), 2u);
    ads_->callbacks.back()(Ads::Video::Result::COMPLETE_SHOW);
    play_.Settle();
    EXPECT_EQ(answer->closes, 1);
    EXPECT_EQ(TextAnswer(*answer), "RESUME");
}

// --- out of moves --------------------------------------------------------------------------

// The notice from the moment it exists (its timer starts as it enters, before it is open).
OutOfMovesPopupHandler* OutOfMoves() {
    // Searches the live objects and not the popup stack, which finds the notice while it is still
    // entering.
    auto found = engine::FindObjectsOfType<OutOfMovesPopupHandler>(false);
    return found.empty() ? nullptr : found.front();
}

// Shows the notice and runs frames until its timer has started (the frame it entered).
std::shared_ptr<Answer> ShowOutOfMoves(InGamePage& play, double delta) {
    auto answer = std::make_shared<Answer>();
    // Silences earlier clips, so that hearing the notice's sound afterwards means this show played
    // it.
    KVSoundHelper::StopAll();
    Navlor::PopupManager::Show(OutOfMovesPopupHandler::Name, std::any(), [answer](const std::any& value) {
        ++answer->closes;
        answer->value = value;
    });
    // The null test comes first because the handler does not exist in the early frames. After 100
    // frames the loop gives up without an error, and the caller's own checks have to catch that.
    for (int i = 0; i < 100 && (OutOfMoves() == nullptr || !OutOfMoves()->autoCloseRoutine.IsValid()); ++i)
        play.fixture.pump().Frame(delta);
    return answer;
}

TEST_F(ContinuePopupTest, TheOutOfMovesNoticeClosesItselfAtTwoSecondsOfGameTime) {
    // 1/64 is a power of two, so 128 steps add up to exactly 2.0; a step such as 0.02 would gather
    // rounding errors and blur the frame on which the timer ends.
    constexpr double kDelta = 1.0 / 64;  // exact steps: 2 s is 128 frames
    auto answer = ShowOutOfMoves(play_, kDelta);
    ASSERT_NE(OutOfMoves(), nullptr);
    EXPECT_TRUE(KVSoundHelper::IsPlaying("se_outofmoves"));
    for (int frame = 0; frame < 127; ++frame) play_.fixture.pump().Frame(kDelta);  // 1.984 s
    ASSERT_NE(OutOfMoves(), nullptr);
    EXPECT_TRUE(OutOfMoves()->autoCloseRoutine.IsValid());
    play_.fixture.pump().Frame(kDelta);  // 2.0 s
    play_.Settle();
    EXPECT_EQ(answer->closes, 1);
    EXPECT_FALSE(answer->value.has_value()) << "no result";
    EXPECT_TRUE(play_.Open().empty());

    // With time stopped the notice waits.
    answer = ShowOutOfMoves(play_, kDelta);
    engine::Time::SetTimeScale(0);
    // Five seconds of frames is well over the two-second life, so a timer running on unscaled time
    // would have closed the notice.
    play_.Run(5.0, 0.1);
    EXPECT_NE(OutOfMoves(), nullptr);
    // The time scale is global, so it must be back at 1 before the test ends.
    engine::Time::SetTimeScale(1);
    // 2.1 s leaves one frame to spare over the full two seconds, as steps of 0.1 do not add up
    // exactly.
    play_.Run(2.1, 0.1);
    play_.Settle();
    EXPECT_EQ(answer->closes, 1);
}

TEST_F(ContinuePopupTest, TheButtonOrBackKeyClosesAtOnceAndTheOldTimerClosesNothingLater) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "button");
        auto first = ShowOutOfMoves(play_, 0.05);
        play_.Run(1.0);
        const auto heard = play_.PressAndListen(backKey ? "" : "CloseButton");
        EXPECT_EQ(first->closes, 1);
        // The back key clicks here too, unlike in the continue popup, where it is silent.
        EXPECT_EQ(heard, std::vector<std::string>{"button"});
        // A later notice lives its own two seconds, past the time the first one's timer would fire.
        auto second = ShowOutOfMoves(play_, 0.05);
        // The first notice ran 1.0 s and the press took at least 0.3 s more, so these 1.5 s bring
        // its timer to 2.8 s or later. A timer left alive would have closed the second notice by
        // now, while that one's own two seconds are not over.
        play_.Run(1.5);
        EXPECT_EQ(second->closes, 0);
        EXPECT_NE(OutOfMoves(), nullptr);
        // Brings the second notice to 2.1 s, just past its end.
        play_.Run(0.6);
        play_.Settle();
        EXPECT_EQ(second->closes, 1);
        EXPECT_EQ(first->closes, 1);
    }
}

}  // namespace
