/*
 * Drives a reachability check as a coroutine that wakes each frame, counts down an interval and
 * then awaits the derived class's Check. The routine's own status is compared before each
 * callback, so the owner hears of changes only. StopUpdateLoop shares the stop flag and the
 * cancellation source with the loop, which tests them after every wait and before it touches the
 * result.
 */
#include "foundation/network/CheckRoutine.h"

#include <functional>
#include <limits>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/network/NetworkPing.h"
#include "foundation/network/WebRequestHelper.h"

namespace TivraModule::Network {
namespace {

bool DeviceHasNetwork() {
    return engine::ApplicationInfo::internetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace

CheckRoutine::CheckRoutine(std::uint8_t maxTryCount, float tryInterval, float reachableInterval,
                           std::int32_t key, Callback callback)
    : maxTryCount_(maxTryCount),
      tryInterval_(tryInterval),
      reachableInterval_(reachableInterval),
      callback_(std::move(callback)),
      key_(key),
      cancelTokenSrc_(std::in_place) {}

void CheckRoutine::StartUpdateLoop() {
    // The loop holds its routine, so an owner letting go mid-probe frees nothing under it.
    std::move(UpdateLoop(shared_from_this())).Forget();
}

void CheckRoutine::StopUpdateLoop() {
    if (isStopped_) return;
    // The flag ends a loop that is waiting for its next frame; the cancel below ends one that is
    // waiting for a probe.
    isStopped_ = true;
    if (cancelTokenSrc_) {
        cancelTokenSrc_->Cancel();
        cancelTokenSrc_.reset();
    }
}

engine::Task<void> CheckRoutine::UpdateLoop(std::shared_ptr<CheckRoutine> self) {
    CheckRoutine& r = *self;
    for (;;) {
        engine::Task<void> frame = engine::NextFrame();
        co_await frame;
        if (r.isStopped_) co_return;

        if (!DeviceHasNetwork()) {
            if (r.status_ != Status::NotReachable) {
                // With nothing left to wait for, the first frame after the network returns probes
                // at once.
                r.intervalAcc_ = 0;
                r.status_ = Status::NotReachable;
                r.callback_(false);
            }
            continue;
        }

        // The counter starts at 0, so the first frame with a network probes without delay.
        // Unscaled time keeps the interval independent of the game's time scale.
        r.intervalAcc_ -= static_cast<float>(engine::Time::unscaledDeltaTime());
        if (r.intervalAcc_ > 0) continue;

        r.intervalAcc_ = std::numeric_limits<float>::max();
        // The source is reset only where isStopped_ is set, and that flag was tested after the
        // frame wait, so it still exists here.
        engine::CancellationToken token = r.cancelTokenSrc_->Token();
        engine::Task<bool> probe = r.Check(token);
        if (!probe.IsCompleted()) {
            // Waits for the probe, or for a stop, whichever comes first.
            std::function<bool()> settled = [&probe] { return probe.IsCompleted(); };
            engine::Task<void> wait = engine::WaitUntil(settled, token);
            bool canceled = false;
            try {
                co_await wait;
            } catch (const engine::OperationCanceled&) {
                canceled = true;
            }
            if (canceled) co_return;
        }
        // Covers a stop that arrived as the probe finished, so a stopped routine makes no further
        // callback.
        if (r.isStopped_) co_return;
        // A probe that failed instead of answering ends the loop; the failure is reported
        // as the loop's own, unobserved.
        bool reached = probe.Result();

        if (reached) {
            // One success clears the count, so failures must be consecutive to be reported.
            r.currTryCount_ = 0;
            r.intervalAcc_ = r.reachableInterval_;
            if (r.status_ != Status::Reachable) {
                r.status_ = Status::Reachable;
                r.callback_(true);
            }
        } else {
            r.intervalAcc_ = r.tryInterval_;
            ++r.currTryCount_;  // 8-bit: wraps at 256
            // With maxTryCount_ 3, the first two failures are silent and the third reports.
            // Probing then goes on every tryInterval_ without further callbacks until one
            // succeeds.
            if (r.currTryCount_ >= r.maxTryCount_ && r.status_ != Status::NotReachable) {
                r.status_ = Status::NotReachable;
                r.callback_(false);
            }
        }
    }
}

engine::Task<bool> PingCheckRoutine::Check(engine::CancellationToken) {
    auto ping = PingHelper::CheckPing(hostName_, ProbeTimeout);
    int result = co_await ping;
    // CheckPing's -1 is taken as no answer; any other value counts as reached.
    co_return result != -1;
}

engine::Task<bool> HeadCheckRoutine::Check(engine::CancellationToken) {
    auto head = WebRequestHelper::Head(url_, ProbeTimeout);
    WebResponse<WebHeaders> response = co_await head;
    co_return !response.first.isNetworkError;
}

engine::Task<bool> EngineDefaultCheckRoutine::Check(engine::CancellationToken) {
    // UpdateLoop tests the same flag before probing, so a lost network is reported there and this
    // probe serves to confirm the reachable state.
    co_return DeviceHasNetwork();
}

}  // namespace TivraModule::Network
