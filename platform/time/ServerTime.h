#pragma once
// The clock of record for anything that must not follow the device clock. It fetches UTC
// from a time source whenever the network comes back, then extrapolates with the engine's
// real-time clock, so moving the device clock changes nothing. Until a fetch succeeds it
// extrapolates from the device's UTC time at its creation. Main thread; not guarded:
// failures reach the caller.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/time/DateTime.h"
#include "platform/time/BaseTimeGetter.h"

namespace TivraModule::TimeUtility {

enum class ServerTimeState : std::int32_t { Invalid = 0, Valid = 1, Receiving = 2, Updating = 3 };

class ServerTime : public std::enable_shared_from_this<ServerTime> {
  public:
    using ServerTimeChanged = std::function<void(ServerTimeState)>;
    using ServerTimeChangedEvent = AtomicEvent<ServerTimeState>;

    // Reachability routine of each source: 5 tries 1 s apart, then a check every 300 s.
    static constexpr std::uint8_t CheckerTryCount = 5;
    static constexpr float CheckerTryInterval = 1.0f;
    static constexpr float CheckerReachableInterval = 300.0f;
    // Attempts of one fetch are retry counts 0..MaxRetryCount, RetryDelaySeconds apart.
    static constexpr std::int32_t MaxRetryCount = 3;
    static constexpr double RetryDelaySeconds = 1.0;

    // Made on first use: Invalid, the maker's time service as source, its reachability
    // routine registered.
    static ServerTime& Instance();
    // Whether Instance has made the clock (asking makes nothing).
    static bool HasInstance();

    // The last fetched UTC time plus the real time since; plus the source's jump when the
    // developer flag is on, the clock is valid and the jump is wanted.
    DateTime GetServerTime(bool withoutJump) const;
    // ret = GetServerTime(false); true when the clock is valid.
    bool TryGetServerTime(DateTime& ret) const;
    // Valid or Updating.
    bool IsValidServerTime() const;
    ServerTimeState State() const { return state_; }
    DateTime GetClientTime() const;

    double JumpSec() const { return jumpSec_; }
    void SetJumpSec(double seconds) { jumpSec_ = seconds; }
    bool IsCheater() const { return isCheater_; }
    void SetIsCheater(bool cheater) { isCheater_ = cheater; }

    // Source selection: the previous routine is removed and the previous source disposed
    // (its request in flight cancelled). The maker's service is watched by an HTTP HEAD of
    // its URL, the others by the engine's reachability flag.
    void SwitchToKorvane();
    void SwitchToGoogle();
    void SwitchToCustomAPI(const std::string& url);
    // A blank database URL logs an assertion and the switch goes on.
    void SwitchToFirebaseAPI(const std::optional<std::string>& databaseUrl,
                             const std::optional<std::string>& testDBName = std::nullopt);

    // Raised on every state assignment, also of the same state, on the main thread.
    static ServerTimeChangedEvent& onServerTimeStateChangedHandler();

    // The reachability routine's callback: false invalidates, true starts a fetch.
    void NetworkStateChanged(bool reachable);
    // One fetch from the given retry count on; completes when the fetch has ended.
    engine::Task<void> RunGetServerTime(std::int32_t retryCount);

    // A source of the caller's, watched by the engine's reachability flag (tests).
    void SwitchToSource(std::shared_ptr<BaseTimeGetter> getter);
    const std::shared_ptr<BaseTimeGetter>& timeGetter() const { return timeGetter_; }
    std::int32_t prevCheckerKey() const { return prevCheckerKey_; }

    // The last '.'-separated segment of the app's bundle identifier.
    static std::string GetBundleId();

    // Drops the clock (its source disposed, its routine removed) and the event's handlers;
    // the next Instance makes a new one. Also run when the frame loop resets.
    static void ResetForTests();

    ServerTime(const ServerTime&) = delete;
    ServerTime& operator=(const ServerTime&) = delete;
    ~ServerTime();

  private:
    ServerTime();
    void SetState(ServerTimeState state);
    void Switch(std::shared_ptr<BaseTimeGetter> getter, const std::optional<std::string>& headUrl);
    static bool IsCurrent(const std::shared_ptr<ServerTime>& self);
    static engine::Task<void> Fetch(std::shared_ptr<ServerTime> self, std::int32_t retryCount);

    DateTime serverDate_;
    double realtimeSinceStartupSecWhenServerTimeFetched_ = 0;
    ServerTimeState state_ = ServerTimeState::Invalid;
    double jumpSec_ = 0;
    bool isCheater_ = false;
    std::int32_t prevCheckerKey_ = -1;
    std::shared_ptr<BaseTimeGetter> timeGetter_;
};

}  // namespace TivraModule::TimeUtility
