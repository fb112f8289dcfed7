#pragma once
// A reachability checker: a loop stepped once a frame that probes a target and calls its
// owner back when the answer changes (never twice with the same state, never with None).
// A failing target is reported after maxTryCount consecutive failed probes; losing the
// device's network is reported at once, without a probe. Main thread only; not guarded.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace TivraModule::Network {

class CheckRoutine : public std::enable_shared_from_this<CheckRoutine> {
  public:
    enum class Status : std::uint8_t { None = 0, Reachable = 1, NotReachable = 2 };
    using Callback = std::function<void(bool reachable)>;

    // The probes' own time-out in seconds (silence for HEAD, real time for the ping).
    static constexpr float ProbeTimeout = 15.0f;

    virtual ~CheckRoutine() = default;
    CheckRoutine(const CheckRoutine&) = delete;
    CheckRoutine& operator=(const CheckRoutine&) = delete;

    // Builds a routine and starts its loop; null without a callback (one is required).
    template <typename T, typename... Args>
    static std::shared_ptr<T> Start(std::uint8_t maxTryCount, float tryInterval, float reachableInterval,
                                    std::int32_t key, Callback callback, Args&&... own) {
        if (!callback) return nullptr;
        std::shared_ptr<T> routine(new T(maxTryCount, tryInterval, reachableInterval, key,
                                         std::move(callback), std::forward<Args>(own)...));
        routine->StartUpdateLoop();
        return routine;
    }

    // Ends the loop at its next step; a probe in flight is dropped (its request runs on to
    // its own time-out). Repeating it does nothing.
    void StopUpdateLoop();

    std::int32_t key() const { return key_; }
    Status status() const { return status_; }
    std::uint8_t currTryCount() const { return currTryCount_; }
    bool isStopped() const { return isStopped_; }

  protected:
    CheckRoutine(std::uint8_t maxTryCount, float tryInterval, float reachableInterval, std::int32_t key,
                 Callback callback);
    // The probe: true when the target was reached.
    virtual engine::Task<bool> Check(engine::CancellationToken token) = 0;

  private:
    void StartUpdateLoop();
    static engine::Task<void> UpdateLoop(std::shared_ptr<CheckRoutine> self);

    std::uint8_t maxTryCount_;
    std::uint8_t currTryCount_ = 0;
    float tryInterval_;
    float reachableInterval_;
    float intervalAcc_ = 0;
    Callback callback_;
    std::int32_t key_;
    Status status_ = Status::None;
    bool isStopped_ = false;
    std::optional<engine::CancellationTokenSource> cancelTokenSrc_;
};

// WebRequestHelper's ping of a host name; reached when it answered at all.
class PingCheckRoutine final : public CheckRoutine {
  public:
    const std::string& hostName() const { return hostName_; }

  protected:
    engine::Task<bool> Check(engine::CancellationToken token) override;

  private:
    friend class CheckRoutine;
    PingCheckRoutine(std::uint8_t maxTryCount, float tryInterval, float reachableInterval, std::int32_t key,
                     Callback callback, std::string hostName)
        : CheckRoutine(maxTryCount, tryInterval, reachableInterval, key, std::move(callback)),
          hostName_(std::move(hostName)) {}
    std::string hostName_;
};

// An HTTP HEAD of a URL; any answer, an HTTP error status included, means reached.
class HeadCheckRoutine final : public CheckRoutine {
  public:
    const std::string& url() const { return url_; }

  protected:
    engine::Task<bool> Check(engine::CancellationToken token) override;

  private:
    friend class CheckRoutine;
    HeadCheckRoutine(std::uint8_t maxTryCount, float tryInterval, float reachableInterval, std::int32_t key,
                     Callback callback, std::string url)
        : CheckRoutine(maxTryCount, tryInterval, reachableInterval, key, std::move(callback)),
          url_(std::move(url)) {}
    std::string url_;
};

// The engine's reachability flag: reached when it reports any network route.
class EngineDefaultCheckRoutine final : public CheckRoutine {
  protected:
    engine::Task<bool> Check(engine::CancellationToken token) override;

  private:
    friend class CheckRoutine;
    using CheckRoutine::CheckRoutine;
};

}  // namespace TivraModule::Network
