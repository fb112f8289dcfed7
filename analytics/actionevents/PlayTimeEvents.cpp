/*
 * Measures foreground time and turns it into rising event values. A ForegroundClock adds a running
 * stopwatch to a total saved in PlayerPrefs, and the application's pause and resume calls keep
 * background time out of it. Each event's start method registers the listener, starts the clock
 * and launches an EverySecond loop, whose step reads the clock and raises the value when enough
 * time has passed. PlayTimeEvent and FirstDayPlayTimeEvent store their progress through SetValue,
 * while Skan keeps its own next value and logs directly.
 */
#include "analytics/actionevents/PlayTimeEvents.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/profile/Profile.h"

namespace Analytics {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationEventHelper;

namespace {

// FirstDayPlayTimeEvent and Skan both save their clock under this key. Only one of them may run at
// a time, or each pause would add the same stretch twice.
constexpr const char* kFirstDaySessionKey = "24SessionTime";
constexpr const char* kConversionValueKey = "ConversionValue";
constexpr std::int32_t kMaxConversionValue = 63;
constexpr double kFirstDayHours = 24.0;

// Includes the upper end: 10, 100, 10 gives the ten values 10 to 100. The step must be positive,
// or the loop would not advance towards the end.
std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to, std::int32_t step) {
    std::vector<std::int32_t> values;
    for (std::int32_t v = from; v <= to; v += step) values.push_back(v);
    return values;
}

double HoursSinceInstall() {
    return (DateTime::Now() - TivraPlatform::Profile::InstallTime()).TotalHours();
}

// Past the first day the check logs the hours and stops.
bool FirstDayOver() {
    const double hours = HoursSinceInstall();
    // Exactly 24 hours still counts as the first day.
    if (hours <= kFirstDayHours) return false;
    TivraLogger::Log(fmt::format("ConversionValue: {} : {}", hours, 24));
    return true;
}

// The loops hold their owner weakly and end when it is gone or has started a newer loop.
template <typename Owner, typename Step>
engine::Task<void> EverySecond(std::weak_ptr<Owner> owner, std::weak_ptr<int> generation, bool stepFirst,
                               Step step) {
    bool first = true;
    for (;;) {
        // With stepFirst the first pass goes straight to the step; every later pass waits a second
        // before it.
        if (!(first && stepFirst)) {
            engine::Task<void> wait = engine::Delay(1.0);
            co_await wait;
        }
        first = false;
        // The strong reference lasts only until the end of this pass, so the owner can be
        // destroyed during the next wait. Both checks come after the wait because either may have
        // changed meanwhile.
        auto self = owner.lock();
        if (!self || generation.expired()) co_return;
        if (!step(*self)) co_return;
    }
}

}  // namespace

// Time is cut to whole minutes first, so 119 seconds give 1. At 11 minutes the logarithm is about
// 25.16, less 14 is 11.16, so the scale goes on from 10 to 11 without a jump. From there it
// flattens: 60 minutes give 28 and 1440 minutes, a full day, give 62.
std::int32_t PlayConversionValue(float totalSeconds) {
    // Converting a NaN or an infinity to an integer is undefined, so such input counts as no time
    // played.
    if (!std::isfinite(totalSeconds)) return 0;
    const float minutes = std::floor(totalSeconds / 60.0f);
    if (minutes <= 10.0f) return static_cast<std::int32_t>(minutes);
    const double base = static_cast<double>(1.1f);
    const float logarithm = static_cast<float>(std::log(static_cast<double>(minutes)) / std::log(base));
    const float value = std::floor(logarithm - 14.0f);
    return static_cast<std::int32_t>(std::min(value, 1000.0f));
}

// --- ForegroundClock ---

void ForegroundClock::Pause() {
    // A second pause without a resume must not count the same stretch again.
    if (!stopwatch_.IsRunning()) return;
    stopwatch_.Stop();
    // The stopwatch is read after it stops and cleared only after its seconds are saved. Left
    // uncleared, it would make TotalSeconds count this stretch twice, once from the store and once
    // from the stopwatch.
    SetSaved(Saved() + static_cast<float>(stopwatch_.ElapsedSeconds()));
    stopwatch_.Reset();
}

float ForegroundClock::Saved() const {
    return PlayerPrefs::GetFloat(prefsKey_, 0.0f);
}

void ForegroundClock::SetSaved(float seconds) {
    PlayerPrefs::SetFloat(prefsKey_, seconds);
    PlayerPrefs::Save();
}

// While paused the stopwatch stands at zero, so the result is the saved total alone.
float ForegroundClock::TotalSeconds() const {
    return Saved() + static_cast<float>(stopwatch_.ElapsedSeconds());
}

// --- PlayTimeEvent ---

PlayTimeEvent::PlayTimeEvent() : allowedPostfixes_(Range(10, 100, 10)), clock_("AEO_PTIME_Accumultated") {}

std::int32_t PlayTimeEvent::Start() {
    return GuardRun(GuardStyle::InlinePlatform, "PlayTimeEvent.Start", TivraConstants::Fail, [&] {
        ApplicationEventHelper::AddListener(this);
        clock_.Start();
        // A fresh token expires the one held by a loop from an earlier Start, so two loops never
        // keep updating side by side. The clock is started before the loop because the first step
        // reads it without waiting.
        loop_ = std::make_shared<int>(0);
        std::weak_ptr<PlayTimeEvent> self = std::static_pointer_cast<PlayTimeEvent>(shared_from_this());
        engine::Forget(EverySecond(self, std::weak_ptr<int>(loop_), true, [](PlayTimeEvent& event) {
            event.UpdateValue();
            return true;
        }));
        return TivraConstants::Success;
    });
}

std::int32_t PlayTimeEvent::UpdateValue() {
    return GuardRun(GuardStyle::InlinePlatform, "PlayTimeEvent.UpdateValue", TivraConstants::Fail, [&] {
        const float total = clock_.TotalSeconds();
        if (!std::isfinite(total) || total < 0.0f) return TivraConstants::Fail;
        // Each full 600 seconds is worth 10 minutes: 1500 seconds are 2.5 steps, cut to 2, so the
        // value becomes 20. The value stays the same between steps, and SetValue refuses an equal
        // one, so calling this every second writes nothing extra.
        const double steps = std::floor(static_cast<double>(total) / 600.0);
        const double minutes =
            std::min(10.0 * steps, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        return SetValue(static_cast<std::int32_t>(minutes));
    });
}

// Losing focus does not stop the clock; only a pause does.
std::int32_t PlayTimeEvent::OnApplicationFocus(bool) {
    return TivraConstants::Success;
}

// Pausing moves the running stretch into the saved total, and resuming restarts the stopwatch from
// zero, so the time in between is not counted.
std::int32_t PlayTimeEvent::OnApplicationPause(bool pause) {
    return GuardRun(GuardStyle::InlinePlatform, "PlayTimeEvent.OnApplicationPause", TivraConstants::Fail,
                    [&] {
                        if (pause)
                            clock_.Pause();
                        else
                            clock_.Resume();
                        return TivraConstants::Success;
                    });
}

std::int32_t PlayTimeEvent::OnApplicationQuit() {
    return TivraConstants::Success;
}

// --- FirstDayPlayTimeEvent ---

FirstDayPlayTimeEvent::FirstDayPlayTimeEvent()
    : allowedPostfixes_(Range(1, kMaxConversionValue, 1)), clock_(kFirstDaySessionKey) {}

std::int32_t FirstDayPlayTimeEvent::Start() {
    return GuardRun(GuardStyle::InlinePlatform, "FirstDayPlayTimeEvent.Start", TivraConstants::Fail, [&] {
        ApplicationEventHelper::AddListener(this);
        clock_.Start();
        loop_ = std::make_shared<int>(0);
        std::weak_ptr<FirstDayPlayTimeEvent> self =
            std::static_pointer_cast<FirstDayPlayTimeEvent>(shared_from_this());
        // The first check comes a second after the start. When the run begins after the first day,
        // that check ends the loop.
        engine::Forget(EverySecond(self, std::weak_ptr<int>(loop_), false,
                                   [](FirstDayPlayTimeEvent& event) { return event.CheckPlayTime(); }));
        return TivraConstants::Success;
    });
}

bool FirstDayPlayTimeEvent::CheckPlayTime() {
    return GuardRun(GuardStyle::InlinePlatform, "FirstDayPlayTimeEvent.CheckPlayTime", false, [&] {
        if (FirstDayOver()) return false;
        const std::int32_t current = Value();
        // The top value has been reached, so there is nothing left to raise and the loop can end.
        if (current >= kMaxConversionValue) return false;
        const float seconds = GetTotalSeconds();
        const std::int32_t target = PlayConversionValue(seconds);
        // Goes up one value at a time instead of jumping to the target, so none is skipped: with 3
        // stored and a target of 6 it sets 4, 5 and 6. A target at or below the stored value sets
        // nothing.
        for (std::int32_t v = current + 1; v <= std::min(target, kMaxConversionValue); ++v) {
            TivraLogger::Log(fmt::format("SendConversionValue: {}, {}, {}", v, target, seconds));
            SetValue(v);
        }
        return true;
    });
}

std::int32_t FirstDayPlayTimeEvent::OnApplicationFocus(bool) {
    return TivraConstants::Success;
}

std::int32_t FirstDayPlayTimeEvent::OnApplicationPause(bool pause) {
    return GuardRun(GuardStyle::InlinePlatform, "FirstDayPlayTimeEvent.OnApplicationPause",
                    TivraConstants::Fail, [&] {
                        if (pause)
                            clock_.Pause();
                        else
                            clock_.Resume();
                        return TivraConstants::Success;
                    });
}

std::int32_t FirstDayPlayTimeEvent::OnApplicationQuit() {
    return TivraConstants::Success;
}

// --- Skan ---

namespace {
// Holds the owning references. The loops refer to their Skan weakly, so without this list an
// instance would be destroyed as soon as Begin returned.
std::vector<std::shared_ptr<Skan>>& Started() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::Skan", &Skan::ResetForTests);
    static std::vector<std::shared_ptr<Skan>> started;
    return started;
}
}  // namespace

Skan::Skan() : clock_(kFirstDaySessionKey) {}

std::int32_t Skan::Begin() {
    return GuardRun(GuardStyle::InlinePlatform, "Skan.Begin", TivraConstants::Fail, [&] {
        // The constructor is private, which std::make_shared cannot reach, hence the plain new.
        std::shared_ptr<Skan> skan(new Skan());
        Started().push_back(skan);
        skan->Run();
        return TivraConstants::Success;
    });
}

void Skan::Run() {
    TivraLogger::Log("ConversionValue: Begin");
    // The key is first written after value 1 has gone out, so until then each run sends 0 here.
    if (!PlayerPrefs::HasKey(kConversionValueKey)) SendConversionValue(0);
    ApplicationEventHelper::AddListener(this);
    clock_.Start();
    loop_ = std::make_shared<int>(0);
    engine::Forget(EverySecond(weak_from_this(), std::weak_ptr<int>(loop_), false,
                               [](Skan& skan) { return skan.CheckPlayTime(); }));
}

std::int32_t Skan::SendConversionValue(std::int32_t value) {
    return GuardRun(GuardStyle::InlinePlatform, "Skan.SendConversionValue", TivraConstants::Fail, [&] {
        const std::string name = fmt::format("AEO_SKAN_{}", value);
        TivraLogger::Log("ConversionValue: " + name);
        LogActionEvent(name, ActionEventBase::AnalyticsTypeAll, 1);
        return TivraConstants::Success;
    });
}

bool Skan::CheckPlayTime() {
    return GuardRun(GuardStyle::InlinePlatform, "Skan.CheckPlayTime", false, [&] {
        if (FirstDayOver()) return false;
        // The stored number is the next value to send, not the last one sent. It defaults to 1
        // because Run has already sent 0, and 64 means that all values up to 63 are done.
        std::int32_t next = PlayerPrefs::GetInt(kConversionValueKey, 1);
        if (next >= kMaxConversionValue + 1) return false;
        const float seconds = GetTotalSeconds();
        const std::int32_t target = PlayConversionValue(seconds);
        // With 4 stored and a target of 6 this sends 4, 5 and 6 and leaves 7. Storing after each
        // send lets a later check go on from the first value not yet sent.
        while (next <= std::min(target, kMaxConversionValue)) {
            TivraLogger::Log(fmt::format("SendConversionValue: {}, {}, {}", next, target, seconds));
            SendConversionValue(next);
            next += 1;
            PlayerPrefs::SetInt(kConversionValueKey, next);
        }
        return true;
    });
}

std::int32_t Skan::OnApplicationFocus(bool) {
    return TivraConstants::Success;
}

std::int32_t Skan::OnApplicationPause(bool pause) {
    return GuardRun(GuardStyle::InlinePlatform, "Skan.OnApplicationPause", TivraConstants::Fail, [&] {
        if (pause)
            clock_.Pause();
        else
            clock_.Resume();
        return TivraConstants::Success;
    });
}

std::int32_t Skan::OnApplicationQuit() {
    return TivraConstants::Success;
}

// Releasing the owners ends their loops too, since each loop finds its owner gone at its next
// wake.
void Skan::ResetForTests() {
    Started().clear();
}

}  // namespace Analytics
