// The random gift box timer: counted play time (paused under popups, scaled), the box due
// at 150 s when a video can be shown and the limit allows, the limit period, the box's
// slide in and out, a box destroyed mid-way, stopping, and the facade reaching it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Routine.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "flow/facades/RandomBoxManager.h"
#include "flow/randombox/RandomBoxTimer.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupHandler.h"
#include "navigation/core/PopupManager.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/foundation/time/TimeTestSupport.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

namespace {

using engine::PlayerPrefs;
using Flow::RandomBoxManager;
using Flow::RandomBoxTimer;
using TivraModule::DateTime;

// 150 s is exactly 600 of these frames. Durations given to Seconds() should be multiples of it, as
// they are rounded to whole frames.
constexpr double kFrame = 0.25;  // exact in binary, so counted time lands on 150.0
constexpr const char* kPopup = "BoxTestPopup";

// An empty handler is enough: the tests only need some popup for the PopupManager to show, and the
// template names this type as its component.
class BoxTestPopup : public Navlor::PopupHandler {};

// Each test gets its own store, ad double, canvas, box and timer. The services they plug into are
// process-wide, so the destructor has to put back what a test changed.
class RandomBoxTimerTest : public ::testing::Test {
  protected:
    RandomBoxTimerTest() {
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        Navlor::NavigationModule::Install();
        sandbox.RecordMainThread();
        TivraModule::Debugger::SetEnableLocalLog(true);
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // The raw pointer is taken before the move, because afterwards the store belongs to
        // PlayerPrefs. It is there to read SaveCount() and must not outlive the Install(nullptr)
        // in the destructor.
        prefs = store.get();
        PlayerPrefs::Install(std::move(store));
        // A video is available unless a test says otherwise, so a refusal in a test comes from
        // that test's own setup.
        ads->videoReady = true;
        Ads::AdManager::Install(ads);
        engine::TemplateRegistry::RegisterComponent<BoxTestPopup>("BoxTestPopup");
        engine::TemplateRegistry::RegisterTemplate(
            kPopup, R"({"name": "BoxTestPopup", "transform": {"type": "RectTransform"},
                       "components": [{"type": "Canvas"}, {"type": "BoxTestPopup"}]})");
        // 27 December 2026, 21:00 local time (UTC+1).
        driver.pump().clock().SetLocalOffset(std::chrono::hours(1));
        driver.pump().clock().SetUtcNow(time_test::Utc(2026, 12, 27, 20));

        canvas = engine::GameObject::Create("PlayCanvas");
        canvas->AddComponent<engine::RectTransform>();
        box = engine::GameObject::Create("RandomBox", canvas->transform());
        boxRect = box->AddComponent<engine::RectTransform>();
        // The box starts hidden and inactive, so BoxShown() turns true only once the timer has
        // activated it.
        boxRect->SetAnchoredPosition(RandomBoxTimer::HiddenPosition);
        box->SetActive(false);
        timer = RandomBoxTimer::Install();
    }
    // The order matters: a stopped routine ends on its next frame, so one frame is run before
    // anything is torn down. Tweens go before the canvas, so that none is left moving a destroyed
    // box.
    ~RandomBoxTimerTest() override {
        timer->StopTimer();
        driver.Frame(kFrame);
        engine::Tweens::KillAll();
        if (canvas) engine::DestroyImmediate(canvas.Get());
        // The time scale is global, and the scaled-time test leaves it at 0, which would stop the
        // count in whatever test runs next.
        engine::Time::SetTimeScale(1);
        TivraModule::Debugger::SetEnableLocalLog(false);
        PlayerPrefs::Install(nullptr);
    }

    void Frames(int count) { driver.Frames(count, kFrame); }
    // Rounds instead of truncating, so a quotient a hair under a whole number loses no frame:
    // 149.75 s gives 599 frames.
    void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
    static int Seen() { return PlayerPrefs::GetInt(RandomBoxTimer::BoxesSeenKey, 0); }
    // The reference is tested first, so a destroyed box reads as not shown instead of being
    // dereferenced.
    bool BoxShown() const { return box && box->activeSelf(); }
    // Runs to the frame at whose end the counted time reaches 150 s, from a fresh count.
    void RunToDue() {
        // ASSERT macros need a void function, and a failure here returns from this helper only.
        // The precondition matters because the 599 + 1 frames below reach 150 s only from zero.
        ASSERT_FLOAT_EQ(timer->ElapsedTime(), 0);
        Seconds(RandomBoxTimer::ACTIVATION_TIME - kFrame);
        ASSERT_FALSE(timer->IsShowing());
        ASSERT_FALSE(BoxShown());
        Frames(1);
        ASSERT_FLOAT_EQ(timer->ElapsedTime(), RandomBoxTimer::ACTIVATION_TIME);
        ASSERT_TRUE(timer->IsShowing());
    }
    // Showing takes several frames, so this pumps until the popup is current and no transition is
    // running. Some of those frames may still be counted, so callers read the elapsed time after
    // it returns.
    void OpenPopup() {
        Navlor::PopupManager::Show(kPopup);
        ASSERT_TRUE(driver.pump().Until(
            [] {
                return Navlor::PopupManager::CurrentPopup() != nullptr && !Navlor::PopupManager::IsChanging();
            },
            600, kFrame));
    }
    void ClosePopup() {
        Navlor::PopupManager::CloseByName(kPopup);
        ASSERT_TRUE(driver.pump().Until(
            [] {
                return Navlor::PopupManager::CurrentPopup() == nullptr && !Navlor::PopupManager::IsChanging();
            },
            600, kFrame));
    }

    // Members are built in this order before the constructor body runs, so the driver, sandbox and
    // console are ready for it. They are destroyed in reverse, after the destructor body.
    testing_support::ScreenDriver driver;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    engine::MemoryPrefsStore* prefs = nullptr;
    // Shared with the AdManager, so a test can flip videoReady or read videoChecks on the very
    // object the timer asks.
    std::shared_ptr<Ads::ScriptedAdManager> ads = std::make_shared<Ads::ScriptedAdManager>();
    // These references turn false once their object is destroyed, which the destructor and
    // BoxShown() rely on. The plain boxRect pointer below does not, so it must not be read after
    // the box is gone.
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<engine::GameObject> box;
    engine::RectTransform* boxRect = nullptr;
    std::shared_ptr<RandomBoxTimer> timer;
};

TEST_F(RandomBoxTimerTest, APopupPausesTheCountAndClosingItContinues) {
    timer->Init(box.Get());
    EXPECT_TRUE(timer->IsTimerActive());
    Seconds(10);
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), 10);
    OpenPopup();
    const float paused = timer->ElapsedTime();
    // 200 s is longer than the whole 150 s wait, so a count that ran on under the popup would also
    // have brought out the box.
    Seconds(200);
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), paused);
    EXPECT_FALSE(BoxShown());
    ClosePopup();
    const float resumed = timer->ElapsedTime();
    // The last frames of closing may already count, hence a tolerance of less than four frames
    // instead of an exact value.
    EXPECT_LT(resumed - paused, 1.0f);
    Seconds(20);
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), resumed + 20);
}

TEST_F(RandomBoxTimerTest, TheBoxIsDueAt150SecondsWhenAVideoAndTheLimitAllow) {
    struct Case {
        const char* name;
        bool video;
        int seenBefore;
        bool shown;
        int seenAfter;
    };
    // The limit is 15 boxes: with 14 seen one more is allowed and makes 15, while with 15 seen the
    // attempt is refused and the number stays.
    const Case cases[] = {
        {"first box", true, 0, true, 1},
        {"fifteenth box", true, 14, true, 15},
        {"sixteenth box", true, 15, false, 15},
        {"no video", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ads->videoReady = c.video;
        // Set before Init, which clears this number only when the stored date is at least a day
        // old. The cases together take well under an hour, so the value survives.
        PlayerPrefs::SetInt(RandomBoxTimer::BoxesSeenKey, c.seenBefore);
        timer->Init(box.Get());
        RunToDue();
        EXPECT_EQ(BoxShown(), c.shown);
        EXPECT_EQ(Seen(), c.seenAfter);
        // The animation takes 6 s, so 7 s covers it whole. A shown box is hidden again by then,
        // and a refused one has still not appeared.
        Seconds(7);
        EXPECT_FALSE(BoxShown());
        if (c.shown) {
            // The animation's end restarted the count.
            EXPECT_FALSE(timer->IsShowing());
            // 7 s less the 6 s animation leaves 1 s of new count, with one frame of slack for the
            // frame on which it restarts.
            EXPECT_LE(timer->ElapsedTime(), 1.0f + kFrame);
        } else {
            // A refused attempt waits in the due state while the count grows on.
            const int checks = ads->videoChecks;
            Seconds(300);
            EXPECT_TRUE(timer->IsShowing());
            EXPECT_FALSE(BoxShown());
            // Video availability is asked when the box falls due and not again while the refused
            // attempt waits.
            EXPECT_EQ(ads->videoChecks, checks);
            // 150 s to fall due, then 7 s and 300 s of waiting: 457 s, with no restart in between.
            EXPECT_FLOAT_EQ(timer->ElapsedTime(), 457.0f);
        }
        // The extra frame lets the stopped routine finish before the next case calls Init.
        timer->StopTimer();
        Frames(1);
    }
}

TEST_F(RandomBoxTimerTest, AfterARefusalOnlyResetTimeStartsAnother150Seconds) {
    ads->videoReady = false;
    timer->Init(box.Get());
    RunToDue();
    EXPECT_FALSE(BoxShown());
    ads->videoReady = true;
    // A video that becomes available later does not revive the refused attempt; the timer stays in
    // the due state until it is reset.
    Seconds(100);
    EXPECT_FALSE(BoxShown());
    timer->ResetTime();
    EXPECT_FALSE(timer->IsShowing());
    RunToDue();
    EXPECT_TRUE(BoxShown());
    // Only the box that appeared is counted; the refusal used up nothing of the limit.
    EXPECT_EQ(Seen(), 1);
}

TEST_F(RandomBoxTimerTest, TheBoxSlidesInHoldsAndSlidesOut) {
    timer->Init(box.Get());
    // Read after Init, so that any save made there is not mistaken for one made by showing the
    // box.
    const int saves = prefs->SaveCount();
    RunToDue();
    ASSERT_TRUE(BoxShown());
    // The count waits for the store's next save.
    EXPECT_EQ(Seen(), 1);
    EXPECT_EQ(prefs->SaveCount(), saves);
    // The slide in lasts 0.5 s and must end exactly on the target, hence the exact comparison.
    Seconds(0.5);
    EXPECT_EQ(boxRect->anchoredPosition().x, RandomBoxTimer::ShownPosition.x);
    EXPECT_EQ(boxRect->anchoredPosition().y, RandomBoxTimer::ShownPosition.y);
    Seconds(5.0);  // 5.5 s from the start of the slide in
    EXPECT_TRUE(BoxShown());
    EXPECT_EQ(boxRect->anchoredPosition().x, RandomBoxTimer::ShownPosition.x);
    // 5.75 s is halfway through the slide out, which runs from 5.5 to 6.0 s, so x lies strictly
    // between the two positions.
    Seconds(0.25);
    const float x = boxRect->anchoredPosition().x;
    EXPECT_LT(x, RandomBoxTimer::ShownPosition.x);
    EXPECT_GT(x, RandomBoxTimer::HiddenPosition.x);
    EXPECT_TRUE(timer->IsShowing());
    Seconds(0.25);  // 6.0 s
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(boxRect->anchoredPosition().x, RandomBoxTimer::HiddenPosition.x);
    EXPECT_EQ(boxRect->anchoredPosition().y, RandomBoxTimer::HiddenPosition.y);
    EXPECT_FALSE(timer->IsShowing());
    // The restart falls in the frame that ends the animation, so the new count may stand at 0 or
    // at one frame already.
    EXPECT_LE(timer->ElapsedTime(), kFrame);
    // The next box comes 150 s later.
    Seconds(RandomBoxTimer::ACTIVATION_TIME - 2 * kFrame);
    EXPECT_FALSE(BoxShown());
    // The two-frame margin absorbs that uncertainty. After 149.5 s the count is at most 149.75, so
    // no box yet; two frames later it has passed 150 either way.
    Seconds(2 * kFrame);
    EXPECT_TRUE(BoxShown());
    EXPECT_EQ(Seen(), 2);
}

TEST_F(RandomBoxTimerTest, ABoxDestroyedMidwayIsLeftAloneAndTheTimerStillRestarts) {
    timer->Init(box.Get());
    RunToDue();
    Seconds(1);
    // Destroyed 1 s in, while it is held on screen, so the timer's slide out will find no object
    // to move.
    engine::DestroyImmediate(box.Get());
    ASSERT_FALSE(box);
    Seconds(4.75);  // the slide out would start here
    EXPECT_TRUE(timer->IsShowing());
    // This completes the 6 s. The restart keeps its schedule with no box there, so a lost box
    // cannot leave the timer stuck in the showing state.
    Seconds(0.25);
    EXPECT_FALSE(timer->IsShowing());
    EXPECT_LE(timer->ElapsedTime(), kFrame);
    EXPECT_EQ(timer->RandomBox(), nullptr);
}

TEST_F(RandomBoxTimerTest, StopTimerEndsTheRoutineAtItsNextFrameAndInitStartsAgain) {
    timer->Init(box.Get());
    Seconds(3);
    // Other routines may be running too, so the total is kept as a baseline and later compared
    // with it, not with a fixed number.
    const auto running = engine::RunningRoutineCount();
    // The active flag drops at once, but the routine itself is gone only after the next frame.
    timer->StopTimer();
    EXPECT_FALSE(timer->IsTimerActive());
    Frames(1);
    EXPECT_EQ(engine::RunningRoutineCount(), running - 1);
    const float stopped = timer->ElapsedTime();
    Seconds(200);
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), stopped);
    EXPECT_FALSE(BoxShown());

    timer->Init(box.Get());
    EXPECT_TRUE(timer->IsTimerActive());
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), 0);
    // A second Init replaces the routine rather than adding one that counts twice.
    timer->Init(box.Get());
    Seconds(10);
    EXPECT_EQ(engine::RunningRoutineCount(), running);
    // Two routines counting side by side would have reached 20 here.
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), 10);
}

TEST_F(RandomBoxTimerTest, CountedTimeIsScaledGameTime) {
    timer->Init(box.Get());
    // 20 s of frames at half speed count as 10 s. At scale 0 the count stands still although
    // frames go on.
    engine::Time::SetTimeScale(0.5);
    Seconds(20);
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), 10);
    engine::Time::SetTimeScale(0);
    Seconds(20);
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), 10);
}

TEST_F(RandomBoxTimerTest, InitResetsTheLimitAfterAWholeDayAndAlwaysStoresNow) {
    constexpr std::int64_t kDay = 24 * 3600;
    struct Case {
        const char* name;
        std::optional<std::int64_t> storedSecondsAgo;  // none: the key is absent
        const char* storedText;                        // stored as is instead
        int seenAfter;
    };
    // The number is cleared only after a full 24 hours: 86399 s keeps the 9 and 86400 s gives 0. A
    // date in the future or one that cannot be parsed keeps it too.
    const Case cases[] = {
        {"first entry", std::nullopt, nullptr, 9},
        {"an hour ago", 3600, nullptr, 9},
        {"a second short of a day", kDay - 1, nullptr, 9},
        {"a day ago", kDay, nullptr, 0},
        {"three and a half days ago", 3 * kDay + kDay / 2, nullptr, 0},
        {"clock set back", -2 * kDay, nullptr, 9},
        {"unreadable", std::nullopt, "2026-12-20 21:00:00", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.Clear();
        // No frame runs between this and Init, so the date Init stores can be compared with it
        // exactly.
        const DateTime now = DateTime::Now();
        // The sign is turned round to go back in time: 3600 stores a date one hour earlier, while
        // the negative "clock set back" value stores one two days ahead.
        if (c.storedSecondsAgo)
            PlayerPrefs::SetString(RandomBoxTimer::FinalDateKey,
                                   now.AddSeconds(static_cast<double>(-*c.storedSecondsAgo))
                                       .ToString(RandomBoxTimer::FinalDatePattern));
        else if (c.storedText != nullptr)
            PlayerPrefs::SetString(RandomBoxTimer::FinalDateKey, c.storedText);
        else
            PlayerPrefs::DeleteKey(RandomBoxTimer::FinalDateKey);
        PlayerPrefs::SetInt(RandomBoxTimer::BoxesSeenKey, 9);
        timer->Init(box.Get());
        EXPECT_EQ(Seen(), c.seenAfter);
        // Init writes the current date even when it keeps the number, so the day is measured from
        // the latest Init, not from the first box.
        EXPECT_EQ(PlayerPrefs::GetString(RandomBoxTimer::FinalDateKey),
                  now.ToString(RandomBoxTimer::FinalDatePattern));
        // Both sides are booleans: the error must appear for the unparsable text and must be
        // absent in the other cases.
        EXPECT_EQ(console.Contains(engine::LogType::Error, "unreadable"), c.storedText != nullptr);
        timer->StopTimer();
        Frames(1);
    }
    // The stored form is the culture default one.
    EXPECT_EQ(DateTime(2026, 12, 27, 21, 5, 9).ToString(RandomBoxTimer::FinalDatePattern),
              "12/27/2026 21:05:09");
}

TEST_F(RandomBoxTimerTest, TheFacadeReachesTheInstalledTimer) {
    // The fixture only called RandomBoxTimer::Install(), so installing the timer is also what
    // connects it to the facade.
    EXPECT_EQ(RandomBoxManager::Instance(), timer.get());
    RandomBoxManager::Init(box.Get());
    EXPECT_TRUE(RandomBoxManager::IsTimerActive());
    EXPECT_EQ(timer->RandomBox(), box.Get());
    Seconds(30);
    // As the controller restarts it after the result and resume popups.
    RandomBoxManager::ResetTime();
    EXPECT_FLOAT_EQ(timer->ElapsedTime(), 0);
    Seconds(RandomBoxTimer::ACTIVATION_TIME);
    EXPECT_TRUE(BoxShown());
    RandomBoxManager::StopTimer();
    EXPECT_FALSE(RandomBoxManager::IsTimerActive());

    // A recorder installed by a caller's test replaces the timer; a reset leaves nothing.
    int resets = 0;
    // With the recorder in place, ResetTime reaches the callback, while Init starts nothing and
    // IsTimerActive stays false.
    RandomBoxManager::SetPort([&resets] { ++resets; });
    RandomBoxManager::ResetTime();
    RandomBoxManager::Init(box.Get());
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(RandomBoxManager::IsTimerActive());
    RandomBoxManager::ResetForTests();
    EXPECT_EQ(RandomBoxManager::Instance(), nullptr);
    // With nothing installed the call does nothing, and the old recorder is not reached either, so
    // the number stays at 1. The fixture's own pointer still keeps the timer alive for the
    // destructor.
    RandomBoxManager::ResetTime();
    EXPECT_EQ(resets, 1);
}

}  // namespace
