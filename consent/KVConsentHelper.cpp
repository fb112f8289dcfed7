/*
 * Fronts the consent component with guarded callback calls, and with coroutines built on top of
 * them. Most coroutines go through AwaitStep, which turns a callback into an awaited completion
 * and writes begin and end lines to a journal shared by the whole process; BeginCmpAsync awaits
 * the component directly and writes its own lines. BeginAllAsync chains the steps one after
 * another and closes with FinishConsent. ResetForTests empties the journal and resets the
 * component with it.
 */
#include "consent/KVConsentHelper.h"

#include <memory>
#include <utility>

#include "consent/KVConsentBehaviour.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Consent {

namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

std::vector<std::string>& JournalLines() {
    // A function-local static, so the reset is registered once, on the first use of the journal.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::KVConsentHelper", &KVConsentHelper::ResetForTests);
    static std::vector<std::string> lines;
    return lines;
}

// Starts a callback-form step and completes when its callback ran (on the main thread), or
// at once with Fail when it failed before anything could call back.
engine::Task<std::int32_t> AwaitStep(std::string name,
                                     std::function<std::int32_t(KVConsentHelper::Callback)> start) {
    JournalLines().push_back(name + " begin");
    engine::TaskCompletionSource<void> ended;
    // The callback owns a copy of the completion source, so it can still run after this coroutine
    // has returned early on Fail.
    const std::int32_t started = start([ended] { ended.TrySetResult(); });
    engine::Task<void> wait = ended.Task();
    // After Fail with no callback nothing would complete the wait, and awaiting it would hang the
    // caller. If the callback already ran inside start(), the task is complete and the await
    // passes straight through.
    if (started != TivraConstants::Fail || wait.IsCompleted()) co_await wait;
    JournalLines().push_back(name + " end");
    co_return started == TivraConstants::Fail ? TivraConstants::Fail : TivraConstants::Success;
}

}  // namespace

std::int32_t KVConsentHelper::Begin(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentHelper.Begin", TivraConstants::Fail,
                    [&] { return KVConsentBehaviour::Instance()->Begin(std::move(callback)); });
}

engine::Task<std::int32_t> KVConsentHelper::BeginAsync() {
    return AwaitStep("Begin", [](Callback callback) { return Begin(std::move(callback)); });
}

engine::Task<std::int32_t> KVConsentHelper::BeginAllAsync(bool skipATT) {
    // The status codes of the steps are dropped: a step that answers Fail does not stop the later
    // ones, and Success means that the sequence ran to its end.
    co_await BeginAsync();
    co_await BeginCmpAsync();
    if (!skipATT) co_await BeginATTAsync();
    FinishConsent();
    co_return TivraConstants::Success;
}

std::int32_t KVConsentHelper::BeginWithSystemAlert(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentHelper.BeginWithSystemAlert", TivraConstants::Fail, [&] {
        return KVConsentBehaviour::Instance()->BeginWithSystemAlert(std::move(callback));
    });
}

std::int32_t KVConsentHelper::FinishConsent() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "KVConsentHelper.FinishConsent", TivraConstants::Fail,
                    [] { return KVConsentBehaviour::Instance()->FinishConsent(); });
}

std::int32_t KVConsentHelper::ShowOptOutAdsSetting(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentHelper.ShowOptOutAdsSetting", TivraConstants::Fail, [&] {
        // The component's call is a task, so Success here means that it was started; how it ends
        // does not reach this status code.
        engine::Forget(KVConsentBehaviour::Instance()->ShowOptOutAdsSetting(std::move(callback)));
        return TivraConstants::Success;
    });
}

std::int32_t KVConsentHelper::BeginATT(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentHelper.BeginATT", TivraConstants::Fail,
                    [&] { return KVConsentBehaviour::BeginATT(std::move(callback)); });
}

engine::Task<std::int32_t> KVConsentHelper::BeginAsyncWithSystemAlert() {
    return AwaitStep("SystemAlert",
                     [](Callback callback) { return BeginWithSystemAlert(std::move(callback)); });
}

engine::Task<std::int32_t> KVConsentHelper::ShowOptOutAdsSettingAsync() {
    return AwaitStep("OptOutAdsSetting",
                     [](Callback callback) { return ShowOptOutAdsSetting(std::move(callback)); });
}

engine::Task<std::int32_t> KVConsentHelper::BeginATTAsync() {
    return AwaitStep("ATT", [](Callback callback) { return BeginATT(std::move(callback)); });
}

engine::Task<std::int32_t> KVConsentHelper::BeginCmpAsync() {
    JournalLines().push_back("Cmp begin");
    std::int32_t status = TivraConstants::Success;
    // A standard exception becomes Fail, so BeginAllAsync still reaches the tracking step and
    // FinishConsent, and "Cmp end" is written on this path too.
    try {
        // A failed step (unlocked already) still lets the caller go on.
        if (co_await KVConsentBehaviour::Instance()->BeginCmp() == TivraConstants::Fail)
            status = TivraConstants::Fail;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        status = TivraConstants::Fail;
    }
    JournalLines().push_back("Cmp end");
    co_return status;
}

// Returns a copy, which later steps do not alter. With BeginAllAsync stuck in the UMP step it
// reads "Begin begin", "Begin end", "Cmp begin".
std::vector<std::string> KVConsentHelper::Journal() {
    return JournalLines();
}

void KVConsentHelper::ResetForTests() {
    JournalLines().clear();
    KVConsentBehaviour::ResetForTests();
}

void KVConsent::Begin(std::function<void()>) {}
void KVConsent::ShowOptOutAdsSetting(std::function<void()>) {}
void KVConsent::BeginATT(std::function<void()>) {}

}  // namespace Consent
