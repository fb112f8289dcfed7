/*
 * Keeps the counters in one process-wide list and works on them by key. Registration fills the
 * list, a finished config fetch hands each entry to the counter of the same key, and AddValue or
 * SetValue find a counter and write its new value. Before the first scene the daily resets are
 * queued, the counters started and then the timer. Public operations that can fail run inside
 * GuardRun, where the lambda's exception becomes the fallback answer. Nothing here takes a lock.
 */
#include "analytics/ActionEventManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "analytics/actionevents/PeriodicTimer.h"
#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Analytics {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

struct State {
    // Registration order is observed, so a list; there are two dozen counters.
    std::vector<std::shared_ptr<ActionEventBase>> events;
    std::shared_ptr<ActionEventConfigHelper> configHelper;
    std::string coinInventoryId = ActionEventManager::DefaultCoinInventoryId;
};

// Both statics are built on the first call, so the registry can be used from another file's static
// initialiser. That first call also registers the test reset, once per process.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::ActionEventManager", &ActionEventManager::ResetForTests);
    static State state;
    return state;
}

// A linear search that returns the first match. One match is the most there can be, because
// SetActionEvent refuses a second counter with the same key, and it refuses null too, so the
// entries can be dereferenced unchecked.
std::shared_ptr<ActionEventBase> Find(const std::string& key) {
    for (const auto& event : S().events)
        if (event->Key() == key) return event;
    engine::Console::LogError("not contains ActionEvent Key : " + key);
    return nullptr;
}

}  // namespace

std::int32_t ActionEventManager::SetActionEvent(std::shared_ptr<ActionEventBase> actionEvent) {
    return GuardRun(
        GuardStyle::InlinePlatform, "ActionEventManager.SetActionEvent", TivraConstants::Fail, [&] {
            TivraLogger::Log(
                fmt::format("call SetActionEvent !! :: add ActionEvent to allActionEvent (dict) : {:.3f}",
                            engine::Time::realtimeSinceStartup()));
            if (!actionEvent) throw TivraModule::ArgumentNullException("actionEvent");
            // The key is copied out before the pointer is moved into the list. Both throws happen
            // before push_back, so a refused counter leaves the list as it was.
            const std::string key = actionEvent->Key();
            const bool present = std::any_of(S().events.begin(), S().events.end(),
                                             [&](const auto& event) { return event->Key() == key; });
            if (present)
                throw TivraModule::ArgumentException(
                    "An item with the same key has already been added. Key: " + key, "key");
            S().events.push_back(std::move(actionEvent));
            return TivraConstants::Success;
        });
}

std::int32_t ActionEventManager::SetActionEventConfigHelper(std::shared_ptr<ActionEventConfigHelper> helper) {
    return GuardRun(
        GuardStyle::InlinePlatform, "ActionEventManager.SetActionEventConfigHelper", TivraConstants::Fail,
        [&] {
            TivraLogger::Log("call SetActionEventConfigHelper !! :: will ActionEventConfigHelper.Init()");
            if (!helper) throw TivraModule::ArgumentNullException("helper");
            helper->Init();
            helper->AddOnFetchComplete(
                [](ActionEventConfigHelper& fetched) { OnReadyActionEventConfig(fetched); });
            // Stored last: if Init or AddOnFetchComplete throws, the helper kept before stays in
            // place.
            S().configHelper = std::move(helper);
            return TivraConstants::Success;
        });
}

void ActionEventManager::OnReadyActionEventConfig(ActionEventConfigHelper& helper) {
    GuardRun(GuardStyle::InlinePlatform, "ActionEventManager.OnReadyActionEventConfig", [&] {
        TivraLogger::Log("OnReadyActionEventConfig !!");
        for (const ActionEventConfig& config : helper.Configs()) {
            TivraLogger::Log(
                fmt::format("{} : cv30BoundaryValue : {}", config.key, config.cv30BoundaryValue));
            // An entry whose key has no counter costs one error line from Find and is skipped; the
            // entries after it are still applied.
            if (auto event = Find(config.key)) event->SetConfig(config);
        }
    });
}

std::int32_t ActionEventManager::AddValue(const std::string& key, std::int32_t value) {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventManager.AddValue", TivraConstants::Fail, [&] {
        auto event = Find(key);
        if (!event) return TivraConstants::Fail;
        // A total past the integer range stays at the largest value.
        const std::int64_t sum = std::int64_t{event->Value()} + value;
        // The sum is taken in 64 bits, so the addition itself cannot overflow. With a value of
        // 2147483000, adding 1000 gives 2147484000, which is stored as 2147483647. A negative
        // value lowers the counter and stops at the smallest integer in the same way.
        event->SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(
            sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
        return TivraConstants::Success;
    });
}

std::int32_t ActionEventManager::SetValue(const std::string& key, std::int32_t value) {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventManager.SetValue", TivraConstants::Fail, [&] {
        auto event = Find(key);
        if (!event) return TivraConstants::Fail;
        event->SetValue(value);
        return TivraConstants::Success;
    });
}

std::shared_ptr<ActionEventBase> ActionEventManager::GetActionEvent(const std::string& key) {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventManager.GetActionEvent",
                    std::shared_ptr<ActionEventBase>{}, [&] { return Find(key); });
}

std::string ActionEventManager::CoinInventoryId() {
    return S().coinInventoryId;
}

std::int32_t ActionEventManager::SetCoinInventoryId(const std::string& inventoryId) {
    S().coinInventoryId = inventoryId;
    return TivraConstants::Success;
}

std::int32_t ActionEventManager::Start() {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventManager.Start", TivraConstants::Fail, [&] {
        // A counter's start may look others up: walk a copy.
        const auto events = S().events;
        for (const auto& event : events) event->Start();
        return TivraConstants::Success;
    });
}

std::vector<std::shared_ptr<ActionEventBase>> ActionEventManager::ActionEvents() {
    return S().events;
}

std::shared_ptr<ActionEventConfigHelper> ActionEventManager::ConfigHelper() {
    return S().configHelper;
}

void ActionEventManager::BeforeSceneLoad() {
    GuardRun(GuardStyle::InlinePlatform, "ActionEventManager.BeforeSceneLoad", [&] {
        TivraLogger::Log("ActionEventManager::BeforeSceneLoad");
        for (const auto& event : S().events) {
            if (event->Type() != ActionEventType::DAILY) continue;
            // The timer's callback holds only a weak pointer, so it does not keep a counter alive
            // once the registry has let it go; lock() then gives null and the reset is skipped.
            std::weak_ptr<ActionEventBase> daily = event;
            PeriodicTimer::Add(TimeSpan(TimeSpan::TicksPerDay), [daily] {
                if (auto counter = daily.lock()) counter->Reset();
            });
        }
        // Start() has a guard of its own, so a counter that throws while starting does not keep
        // the timer below from being started. The daily resets are already queued at that point.
        Start();
        PeriodicTimer::Start();
    });
}

void ActionEventManager::ResetForTests() {
    // The timer is reset before the counters are dropped. Assigning a fresh State also releases
    // the config helper and brings back the default coin id.
    PeriodicTimer::ResetForTests();
    Skan::ResetForTests();
    S() = State{};
}

}  // namespace Analytics
