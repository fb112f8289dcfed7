/*
 * Keeps the callback of a running full-screen show and delivers a fallback result when no close
 * follows the return from the pause. SetCallback stores callback, result and delay and joins the
 * application event listeners; the first return starts the Resolve coroutine and leaves the
 * listeners. Resolve waits until cachedCallback_ is empty or the delay is over, then Deliver calls
 * the callback still stored. SetResolved empties that store, which cancels a wait still to come as
 * well as one already running.
 */
#include "ads/ClosedCallbackSafeResolvers.h"

#include <fmt/format.h>

#include <string>

#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/events/ApplicationEventHelper.h"

namespace Ads {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace resolver_detail {

void ExecuteWithProfiling(const std::function<void()>& action, const std::string& /*methodName*/) {
    GuardRun(GuardStyle::ProfiledPlatform, "ExecuteWithProfiling", [&] { action(); });
}

std::int32_t ExecuteWithProfiling(const std::function<std::int32_t()>& action,
                                  const std::string& /*methodName*/) {
    return GuardRun(GuardStyle::ProfiledPlatform, "ExecuteWithProfiling", std::int32_t{0},
                    [&] { return action(); });
}

}  // namespace resolver_detail

template <typename Traits>
template <typename F>
auto ClosedCallbackSafeResolver<Traits>::Guard(const char* name, F&& body) {
    // The two resolvers differ on failure: the profiled one answers 0 and drops the name passed
    // here, the other answers Fail under its own method name.
    if constexpr (Traits::Profiled) {
        // The explicit std::function type picks the overload with a result; a bare lambda
        // returning an integer would fit both overloads and not compile.
        return resolver_detail::ExecuteWithProfiling(std::function<std::int32_t()>(std::forward<F>(body)),
                                                     name);
    } else {
        return GuardRun(GuardStyle::Game, name, TivraConstants::Fail, std::forward<F>(body));
    }
}

template <typename Traits>
ClosedCallbackSafeResolver<Traits>& ClosedCallbackSafeResolver<Traits>::Instance() {
    // Lives for the whole run once first used.
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        std::string("Ads::") + CLASS_NAME, &ClosedCallbackSafeResolver::ResetForTests);
    static auto* instance = new ClosedCallbackSafeResolver();
    return *instance;
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::Log(const std::string& msg) {
    return TivraLogger::Log(std::string(CLASS_NAME) + "." + msg);
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::SetCallback(Callback callback, Result result, float delay) {
    return Guard("SetCallback",
                 [&] { return Instance().SetCallbackImpl(std::move(callback), result, delay); });
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::SetCallbackImpl(Callback callback, Result result,
                                                                 float delay) {
    // registered_ stays true from SetCallback until the first return from a pause or SetResolved;
    // a refused call leaves the stored callback, result and delay as they are.
    if (registered_) {
        Log("SetCallback already registered");
        return TivraConstants::Fail;
    }
    Log(fmt::format("SetCallback registered, delay:{}f", delay));
    if (cachedCallback_)
        TivraModule::Assertion::Check(
            false, std::string(CLASS_NAME) + ".SetCallback _cachedCallback already registered");
    cachedCallback_ = std::move(callback);
    ++generation_;
    result_ = result;
    delay_ = delay;
    return Register();
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::SetResolved() {
    return Guard("SetResolved", [&] { return Instance().SetResolvedImpl(); });
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::SetResolvedImpl() {
    Log("SetResolved");
    cachedCallback_ = nullptr;
    ++generation_;
    // Still registered means the app has not come back yet, so leaving the listeners keeps a wait
    // from starting. If the wait already runs, registered_ is false and the empty callback ends
    // it.
    if (registered_) UnRegister();
    return TivraConstants::Success;
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::Register() {
    return Guard("Register", [&] {
        Log("Register");
        TivraPlatform::ApplicationEventHelper::AddListener(this);
        registered_ = true;
        return TivraConstants::Success;
    });
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::UnRegister() {
    return Guard("UnRegister", [&] {
        Log("UnRegister");
        TivraPlatform::ApplicationEventHelper::RemoveListener(this);
        registered_ = false;
        return TivraConstants::Success;
    });
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::OnApplicationFocus(bool /*focus*/) {
    return TivraConstants::Success;
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::OnApplicationQuit() {
    return TivraConstants::Success;
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::OnApplicationPause(bool paused) {
    return Guard("OnApplicationPause", [&] {
        Log(fmt::format("OnApplicationPause paused:{}", paused ? "True" : "False"));
        // Only the return starts the wait. UnRegister then keeps a second pause and return from
        // starting another wait for the same show.
        if (!paused) {
            engine::Forget(Resolve(this));
            UnRegister();
        }
        return TivraConstants::Success;
    });
}

template <typename Traits>
engine::Task<std::int32_t> ClosedCallbackSafeResolver<Traits>::Resolve(ClosedCallbackSafeResolver* self) {
    // The instance is never destroyed, so the pointer outlives the wait.
    Log("Resolve wait");
    // Start and delay are fixed here, so a later change of delay_ does not move this deadline:
    // start 10.0 with delay 2.0 ends at 12.0, or sooner once the callback is gone.
    const double start = engine::Time::time();
    const double delay = self->delay_;
    auto done = [self, start, delay] {
        return !self->cachedCallback_ || engine::Time::time() - start >= delay;
    };
    engine::Task<void> wait = engine::WaitUntil(done);
    co_await wait;
    co_return self->Deliver();
}

template <typename Traits>
std::int32_t ClosedCallbackSafeResolver<Traits>::Deliver() {
    return GuardRun(GuardStyle::Game, "Resolve", TivraConstants::Fail, [&] {
        Log("Resolve wait done");
        if (cachedCallback_) {
            // A copy: the callback may set or resolve a new show while it runs.
            Callback callback = cachedCallback_;
            // If generation_ is 4 before the call and the callback runs SetResolved, it becomes 5
            // and the store is left alone. If it is still 4, the store is emptied so that the
            // callback is not delivered twice.
            const std::uint64_t generation = generation_;
            callback(result_);
            if (generation_ == generation) cachedCallback_ = nullptr;
        }
        return TivraConstants::Success;
    });
}

template <typename Traits>
void ClosedCallbackSafeResolver<Traits>::ResetForTests() {
    ClosedCallbackSafeResolver& self = Instance();
    if (self.registered_) TivraPlatform::ApplicationEventHelper::RemoveListener(&self);
    self.registered_ = false;
    self.cachedCallback_ = nullptr;
    // Counts up instead of going back to 0, so a delivery in progress still notices the change.
    ++self.generation_;
    self.delay_ = DefaultDelay;
    self.result_ = Traits::Fallback;
}

// The member templates are defined in this file, so a further Traits type needs its own
// instantiation here, or its users fail to link.
template class ClosedCallbackSafeResolver<resolver_detail::InterstitialTraits>;
template class ClosedCallbackSafeResolver<resolver_detail::VideoTraits>;

}  // namespace Ads
