/*
 * Keeps countdowns as a destination time and works out what remains from the local clock at each
 * call, so no timer needs updating. TimerManager holds them in a map by key and writes the
 * destination as text to the preference store. Setting goes through the map and then the store;
 * getting tries the map first and falls back to the stored text.
 */
#include "foundation/time/Timer.h"

#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/CompositeFormat.h"

namespace TivraModule::Utility {

Timer::Timer(DateTime destination) {
    Init(destination);
}

std::int32_t Timer::Init(DateTime destination) {
    destTime_ = destination;
    return TivraConstants::Success;
}

std::string Timer::DestTimeString() const {
    // The pattern ends at whole seconds, so a fraction of a second in the destination does not
    // survive saving and loading.
    return destTime_.ToString(DestTimePattern);
}

bool Timer::IsDone() const {
    return destTime_ <= DateTime::Now();
}

TimeSpan Timer::Span() const {
    return destTime_ - DateTime::Now();
}

std::string Timer::Display() const {
    const TimeSpan span = Span();
    // The hours are a component, not a total: with 26 hours left the text is "02:00:00".
    return FormatComposite("{0:d2}:{1:d2}:{2:d2}", {span.Hours(), span.Minutes(), span.Seconds()});
}

std::optional<std::string> Timer::DisplayByFormat(std::string_view formatString) const {
    return TIVRA_GUARD_ZERO(Utility) {
        const TimeSpan span = Span();
        return std::optional<std::string>(
            FormatComposite(formatString, {span.Hours(), span.Minutes(), span.Seconds()}));
    };
}

std::map<std::string, std::shared_ptr<Timer>>& TimerManager::CachedTimers() {
    // A static initialiser runs once, so the reset is registered on first use of the map and not
    // again.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::Utility::TimerManager", &TimerManager::ResetForTests);
    static std::map<std::string, std::shared_ptr<Timer>> timers;
    return timers;
}

std::int32_t TimerManager::SetTimer(const std::string& key, DateTime destTime) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        auto& timers = CachedTimers();
        auto found = timers.find(key);
        if (found != timers.end() && found->second) {
            // Changed in place, so callers already holding this timer see the new destination.
            found->second->Init(destTime);
        } else {
            // Reached for a missing key and also for a null entry, which insert_or_assign
            // overwrites where a plain insert would leave it.
            found = timers.insert_or_assign(key, std::make_shared<Timer>(destTime)).first;
        }
        return SaveTimer(key, found->second);
    };
}

std::int32_t TimerManager::SaveTimer(const std::string& key, const std::shared_ptr<Timer>& timer) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        Checks::ArgumentNotNull(timer, "timer");
        engine::PlayerPrefs::SetString(key, timer->DestTimeString());
        engine::PlayerPrefs::Save();
        return TivraConstants::Success;
    };
}

std::shared_ptr<Timer> TimerManager::GetTimer(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto& timers = CachedTimers();
        if (auto found = timers.find(key); found != timers.end()) return found->second;
        // Each call for an uncached key builds a separate Timer, so an Init on one result does not
        // reach the next caller.
        return LoadTimer(key);
    };
}

std::shared_ptr<Timer> TimerManager::LoadTimer(const std::string& key) {
    return TIVRA_GUARD_ZERO(Utility) {
        const std::string text = engine::PlayerPrefs::GetString(key, "");
        auto parsed = DateTime::TryParseExact(text, Timer::DestTimePattern);
        if (!parsed) return std::shared_ptr<Timer>();
        return std::make_shared<Timer>(*parsed);
    };
}

std::size_t TimerManager::CachedCount() {
    return CachedTimers().size();
}

void TimerManager::ResetForTests() {
    CachedTimers().clear();
}

}  // namespace TivraModule::Utility
