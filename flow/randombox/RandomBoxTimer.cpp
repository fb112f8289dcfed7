/*
 * Counts play time frame by frame and, at 150 seconds, tries to slide a gift box button in,
 * limited by a stored count of boxes. Init starts TimerRoutine, which adds up elapsedTime_ and
 * calls ShowRandomBox once per round. ShowRandomBox checks the video and the count, then starts
 * BoxRoutine, whose last step is ResetTime, opening the next round. isShowing_ is the latch
 * between the two routines. Both hold the timer weakly, so it must be owned by a shared_ptr, as
 * Install arranges.
 */
#include "flow/randombox/RandomBoxTimer.h"

#include <string>

#include "ads/AdManager.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"

namespace Flow {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::TimeSpan;

namespace {

void Slide(engine::GameObject* box, engine::Vector2 to) {
    auto* rect = dynamic_cast<engine::RectTransform*>(box->transform());
    if (rect == nullptr) {
        TivraModule::TivraLogger::LogWarning("RandomBoxManager: the box " + box->GetName() +
                                             " has no RectTransform to slide");
        return;
    }
    engine::Tweens::AnchorPos(rect, to, RandomBoxTimer::SlideSeconds);
}

// Whole 24-hour periods from `earlier` to `later`, negative when the clock was set back.
std::int64_t WholeDays(const DateTime& earlier, const DateTime& later) {
    const std::int64_t ticks = (later - earlier).Ticks();
    // Integer division cuts toward zero, so a negative part of a day needs the step down: one hour
    // back gives 0 with a negative remainder and becomes -1, while 25 hours forward gives 1.
    std::int64_t days = ticks / TimeSpan::TicksPerDay;
    if (ticks % TimeSpan::TicksPerDay < 0) --days;
    return days;
}

}  // namespace

std::shared_ptr<RandomBoxTimer> RandomBoxTimer::Install() {
    auto timer = std::make_shared<RandomBoxTimer>();
    RandomBoxManager::Install(timer);
    return timer;
}

void RandomBoxTimer::Init(engine::GameObject* randomBox) {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "Init", [&] {
        ResetRandomBoxRestrictions();
        randomBox_ = engine::Ref<engine::GameObject>(randomBox);
        isShowing_ = false;
        elapsedTime_ = 0;
        // One timer at a time: a second one would count every frame twice.
        engine::StopRoutine(timerRoutine_);
        timerRoutine_ = TivraModule::TaskManager::StartRoutine(TimerRoutine(weak_from_this()));
    });
}

void RandomBoxTimer::ResetTime() {
    isShowing_ = false;
    elapsedTime_ = 0;
}

// Only lowers the flag; TimerRoutine ends when it next wakes and reads it. The elapsed time stays,
// a box already out runs its course, and counting needs another Init.
void RandomBoxTimer::StopTimer() {
    isTimerActive_ = false;
}

void RandomBoxTimer::ShowRandomBox() {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "ShowRandomBox", [&] {
        if (!Ads::AdManager::IsPossibleToShowVideo()) return;
        const std::int32_t seen = PlayerPrefs::GetInt(BoxesSeenKey, 0);
        // A refusal here or above leaves the count alone. With 14 seen this call stores 15, and
        // the next one stops here.
        if (seen >= MAX_BOXES) return;
        // Reaches storage with the store's next save.
        PlayerPrefs::SetInt(BoxesSeenKey, seen + 1);
        TivraModule::Debugger::Log(std::string(BoxesSeenKey) + " : " + std::to_string(seen + 1));
        TivraModule::TaskManager::StartRoutine(BoxRoutine(weak_from_this(), randomBox_));
    });
}

void RandomBoxTimer::ResetRandomBoxRestrictions() {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "ResetRandomBoxRestrictions", [&] {
        const DateTime now = DateTime::Now();
        // A missing or unreadable stamp is taken as now, which gives 0 days and keeps the count of
        // seen boxes.
        DateTime finalDate = now;
        if (PlayerPrefs::HasKey(FinalDateKey)) {
            const std::string text = PlayerPrefs::GetString(FinalDateKey, "");
            if (auto parsed = DateTime::TryParseExact(text, FinalDatePattern))
                finalDate = *parsed;
            else
                TivraModule::TivraLogger::LogError(std::string("RandomBoxManager: unreadable ") +
                                                   FinalDateKey + " \"" + text + "\", read as now");
        }
        TivraModule::Debugger::Log(std::string(FinalDateKey) + " : " + finalDate.ToString(FinalDatePattern));
        if (WholeDays(finalDate, now) >= 1) PlayerPrefs::SetInt(BoxesSeenKey, 0);
        // Written on every call, so the next call measures its 24 hours from this one.
        PlayerPrefs::SetString(FinalDateKey, now.ToString(FinalDatePattern));
    });
}

engine::RoutineGenerator RandomBoxTimer::TimerRoutine(std::weak_ptr<RandomBoxTimer> weak) {
    if (auto timer = weak.lock()) timer->isTimerActive_ = true;
    // Counting happens at the ends of frames, so each frame's time is counted once, the
    // frame of Init included.
    co_yield engine::WaitForEndOfFrame{};
    for (;;) {
        {
            // The strong pointer lives only inside this block. Held across the co_yield, it would
            // keep the timer alive while the routine waits.
            auto timer = weak.lock();
            if (!timer || !timer->isTimerActive_) co_return;
            // Time under a popup does not count.
            if (Navlor::PopupManager::CurrentPopup() == nullptr)
                timer->elapsedTime_ += static_cast<float>(engine::Time::deltaTime());
            if (timer->elapsedTime_ >= ACTIVATION_TIME && !timer->isShowing_) {
                // Set first: a refused attempt waits for the next ResetTime.
                timer->isShowing_ = true;
                timer->ShowRandomBox();
            }
        }
        co_yield engine::WaitForEndOfFrame{};
    }
}

engine::RoutineGenerator RandomBoxTimer::BoxRoutine(std::weak_ptr<RandomBoxTimer> weak,
                                                    engine::Ref<engine::GameObject> box) {
    if (auto* shown = box.Get()) {
        shown->SetActive(true);
        Slide(shown, ShownPosition);
    }
    co_yield engine::WaitSeconds{ShownSeconds};
    // Fetched anew after each wait, since the box may be destroyed meanwhile. The 5.5 seconds
    // include the 0.5 of the slide in, so the box rests for 5 before it leaves.
    if (auto* shown = box.Get()) Slide(shown, HiddenPosition);
    co_yield engine::WaitSeconds{SlideSeconds};
    if (auto* shown = box.Get()) shown->SetActive(false);
    // Runs even when the box is gone; otherwise isShowing_ would stay set and TimerRoutine would
    // not try again until another reset.
    if (auto timer = weak.lock()) timer->ResetTime();
}

}  // namespace Flow
