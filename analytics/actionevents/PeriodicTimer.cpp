/*
 * Runs callbacks once a period counted from a midnight has passed, even when the game was closed
 * in between. Add files each callback under a condition keyed by its period, Start launches a
 * coroutine that calls Check again and again, and each condition compares the local clock with its
 * start moment. Conditions and the loop's token live in one State behind S(), while the start
 * moments live in PlayerPrefs and so outlast the process.
 */
#include "analytics/actionevents/PeriodicTimer.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/profile/Profile.h"
#include "platform/util/SafeConvertUtil.h"

namespace Analytics {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraPlatform::SafeConvertUtil;

namespace {

constexpr double kCheckSeconds = 10.0;

struct State {
    std::map<std::string, std::shared_ptr<PeriodicCondition>> conditions;
    // A loop runs only while its generation is the current one.
    std::shared_ptr<int> loopGeneration;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::PeriodicTimer", &PeriodicTimer::ResetForTests);
    static State state;
    return state;
}

// Holds the token weakly: a strong reference here would keep the loop's own generation alive, and
// the loop would never end.
engine::Task<void> CheckLoop(std::weak_ptr<int> generation) {
    for (;;) {
        if (generation.expired()) co_return;
        PeriodicTimer::Check();
        engine::Task<void> wait = engine::Delay(kCheckSeconds);
        co_await wait;
    }
}

}  // namespace

PeriodicCondition::PeriodicCondition(std::string key, TimeSpan period)
    : key_(std::move(key)), period_(period) {}

DateTime PeriodicCondition::From() const {
    const std::string key = key_ + "_From";
    // An install at 15:00 counts from 00:00 of that day, so a one-day period is due just after the
    // next midnight, 9 hours later.
    if (!PlayerPrefs::HasKey(key)) return TivraPlatform::Profile::InstallTime().Date();
    return SafeConvertUtil::StringToDateTime(PlayerPrefs::GetString(key), SafeConvertUtil::DefaultFormat);
}

void PeriodicCondition::SetFrom(const DateTime& from) {
    PlayerPrefs::SetString(key_ + "_From",
                           SafeConvertUtil::DateTimeToString(from, SafeConvertUtil::DefaultFormat));
    PlayerPrefs::Save();
}

bool PeriodicCondition::IsOnTime() const {
    return DateTime::Now() - From() > period_;
}

std::int32_t PeriodicCondition::Check() {
    return GuardRun(GuardStyle::InlinePlatform, "PeriodicCondition.Check", TivraConstants::Fail, [&] {
        if (!IsOnTime()) return TivraConstants::Success;
        // The callbacks run before the new start is saved, so a process that ends between the two
        // raises them again in the next run.
        OnTimeCallback.Raise();
        return Reset();
    });
}

std::int32_t PeriodicCondition::Reset() {
    // Starting from midnight keeps a one-day period aligned to calendar days whatever the hour of
    // the check. After five days away it fires once, not five times, because the start jumps
    // straight to today.
    SetFrom(DateTime::Now().Date());
    return TivraConstants::Success;
}

std::string PeriodicTimer::PeriodToKey(TimeSpan period) {
    return fmt::format("PC_{}_{}_{}", period.Days(), period.Hours(), period.Minutes());
}

std::int32_t PeriodicTimer::Add(TimeSpan period, std::function<void()> callback) {
    return GuardRun(GuardStyle::InlinePlatform, "PeriodicTimer.Add", TivraConstants::Fail, [&] {
        const std::string key = PeriodToKey(period);
        auto& slot = S().conditions[key];
        // The first caller creates the condition; later callers with the same key only add a
        // callback and share its saved start.
        if (!slot) slot = std::make_shared<PeriodicCondition>(key, period);
        slot->OnTimeCallback.Add(std::move(callback));
        return TivraConstants::Success;
    });
}

std::int32_t PeriodicTimer::Start() {
    return GuardRun(GuardStyle::InlinePlatform, "PeriodicTimer.Start", TivraConstants::Fail, [&] {
        // Replacing the token frees the previous one, so a loop from an earlier Start ends when
        // its current wait is over.
        S().loopGeneration = std::make_shared<int>(0);
        engine::Forget(CheckLoop(S().loopGeneration));
        return TivraConstants::Success;
    });
}

std::int32_t PeriodicTimer::Check() {
    return GuardRun(GuardStyle::InlinePlatform, "PeriodicTimer.Check", TivraConstants::Fail, [&] {
        // A callback may add a condition: walk a copy.
        auto conditions = S().conditions;
        for (auto& [key, condition] : conditions) condition->Check();
        return TivraConstants::Success;
    });
}

std::size_t PeriodicTimer::ConditionCount() {
    return S().conditions.size();
}

void PeriodicTimer::ResetForTests() {
    // Dropping the state also frees the token, which stops the running loop at its next wake.
    S() = State{};
}

}  // namespace Analytics
