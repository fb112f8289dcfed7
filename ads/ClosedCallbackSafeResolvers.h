#pragma once
// Guards a full-screen ad's closed callback against a close the network never reports: the
// resolver keeps the callback of the show in progress with a fallback result; when the app
// returns from the pause it waits until the real close came (SetResolved) or the delay of
// game time ran out, and in the second case calls the callback with the fallback. The real
// close may still come after the fallback; the callback's owner ignores the second call.
// Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdUnits.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "platform/events/ApplicationEventListeners.h"

namespace Ads {

namespace resolver_detail {

// What differs between the two resolvers.
struct InterstitialTraits {
    using Result = Interstitial::Result;
    static constexpr const char* ClassName = "AdManagerInterstitialClosedCallbackSafeResolver";
    static constexpr Result Fallback = Result::CLOSED;
    static constexpr bool Profiled = false;
};
struct VideoTraits {
    using Result = Video::Result;
    static constexpr const char* ClassName = "AdManagerVideoClosedCallbackSafeResolver";
    static constexpr Result Fallback = Result::COMPLETE_SHOW;
    static constexpr bool Profiled = true;
};

// The guard of the video resolver: runs the action, logs a failure, warns about a slow call
// under the name "ExecuteWithProfiling" (the method name is not used); a failing action with
// a result answers 0.
void ExecuteWithProfiling(const std::function<void()>& action, const std::string& methodName);
std::int32_t ExecuteWithProfiling(const std::function<std::int32_t()>& action, const std::string& methodName);
template <typename T>
T ExecuteWithProfilingOf(const std::function<T()>& action, const std::string& /*methodName*/) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "ExecuteWithProfiling", T{},
                                 [&] { return action(); });
}

}  // namespace resolver_detail

template <typename Traits>
class ClosedCallbackSafeResolver : public engine::Object, public TivraPlatform::IApplicationEventListener {
  public:
    using Result = typename Traits::Result;
    using Callback = std::function<void(Result)>;
    static constexpr const char* CLASS_NAME = Traits::ClassName;
    static constexpr float DefaultDelay = 2.0f;

    static ClosedCallbackSafeResolver& Instance();

    // Refused ("SetCallback already registered", Fail) while a show is guarded.
    static std::int32_t SetCallback(Callback callback, Result result, float delay);
    // The real close arrived: nothing is delivered any more.
    static std::int32_t SetResolved();

    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool focus) override;
    std::int32_t OnApplicationPause(bool paused) override;
    std::int32_t OnApplicationQuit() override;

    bool IsRegistered() const { return registered_; }
    bool HasCallback() const { return static_cast<bool>(cachedCallback_); }
    // Back to idle, out of the listener set.
    static void ResetForTests();

  private:
    ClosedCallbackSafeResolver() = default;

    template <typename F>
    static auto Guard(const char* name, F&& body);
    std::int32_t SetCallbackImpl(Callback callback, Result result, float delay);
    std::int32_t SetResolvedImpl();
    std::int32_t Register();
    std::int32_t UnRegister();
    static engine::Task<std::int32_t> Resolve(ClosedCallbackSafeResolver* self);
    std::int32_t Deliver();
    static std::int32_t Log(const std::string& msg);

    Callback cachedCallback_;
    // Changes with every SetCallback and SetResolved, so a delivery never empties a newer one.
    std::uint64_t generation_ = 0;
    bool registered_ = false;
    float delay_ = DefaultDelay;
    Result result_ = Traits::Fallback;
};

using AdManagerInterstitialClosedCallbackSafeResolver =
    ClosedCallbackSafeResolver<resolver_detail::InterstitialTraits>;
using AdManagerVideoClosedCallbackSafeResolver = ClosedCallbackSafeResolver<resolver_detail::VideoTraits>;

extern template class ClosedCallbackSafeResolver<resolver_detail::InterstitialTraits>;
extern template class ClosedCallbackSafeResolver<resolver_detail::VideoTraits>;

}  // namespace Ads
