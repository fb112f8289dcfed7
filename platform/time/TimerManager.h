#pragma once
// Named countdowns on server time, stored by the game's own data source, with listeners
// told when a timer is added or extended, while it runs (every tick) and once when it has
// ended. Listener additions and removals are queued and applied by the tick, so callbacks
// may add and remove listeners safely. Main thread; not guarded: failures reach the caller,
// except a failing callback during a tick, which is logged while the ticks go on.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "foundation/time/DateTime.h"
#include "platform/time/ITimerDataSource.h"
#include "platform/time/TimerType.h"

namespace TivraModule::TimeUtility {

enum class TimerEventType : std::int32_t { TimerAdded = 0, TimerRunning = 1, TimerEnd = 2 };

struct TimerListener {
    using Callback = std::function<void(const DateTime& startTime, const DateTime& endTime)>;

    std::int32_t key = 0;
    TimerEventType eventType = TimerEventType::TimerAdded;
    Callback callback;
    // TimerEnd listeners: this end has been reported.
    bool isEventInvoked = false;
};

class TimerManager : public std::enable_shared_from_this<TimerManager> {
  public:
    static constexpr double TickSeconds = 0.333;

    static TimerManager& Instance();

    // Keeps the data source and starts the tick loop, whose first tick runs inside the call.
    // Only the first call counts; later ones are ignored. A null source throws
    // ArgumentNullException.
    void Initialize(std::shared_ptr<ITimerDataSource> dataSource);
    bool IsInitialized() const { return dataSource_ != nullptr; }

    // Queued: the listener takes part from the tick after the one that activates it.
    std::int32_t AddListener(const TimerType& type, TimerEventType eventType,
                             TimerListener::Callback callback);
    // Queued: applied at the start of the next tick, also to a listener still queued.
    void RemoveListener(const TimerType& type, std::int32_t key);

    // start <= server time <= end; a stored timer outside its span is cleared.
    bool IsRunning(const TimerType& type);
    void AddTimer(const TimerType& type, std::int32_t min);
    // Lengthens a running timer; an ended or not yet started one restarts from now. Every
    // TimerAdded listener is called and the timer saved even when one of them fails; the
    // first failure then reaches the caller.
    void AddTimerSecond(const TimerType& type, std::int64_t seconds);
    // Sets the end; the same end changes nothing, an earlier one logs a warning and is kept.
    void AddTimer(const TimerType& type, const DateTime& endTime);
    void RemoveTimer(const TimerType& type);
    // What the data source leaves in the end date (the zero date when nothing is stored).
    DateTime GetEndTime(const TimerType& type);

    // One tick, as the loop runs it (tests drive it through frames; public for clarity).
    void Tick();

    // Stops the loop and forgets the source, listeners and queues (also at a frame-loop reset).
    static void ResetForTests();

  private:
    TimerManager() = default;
    friend struct TimerManagerAccess;
    ITimerDataSource& Source() const;
    void NotifyAdded(std::int32_t key, const DateTime& start, const DateTime& end);
    static void InvokeLogged(const TimerListener& listener, const DateTime& start, const DateTime& end);
    static engine::Task<void> TickLoop(std::shared_ptr<TimerManager> self, engine::CancellationToken token);

    std::shared_ptr<ITimerDataSource> dataSource_;
    std::map<std::int32_t, std::vector<TimerListener>> listenersDict_;
    std::int32_t listenerKey_ = 0;
    std::vector<std::pair<std::int32_t, TimerListener>> willAddListeners_;
    std::vector<std::pair<std::int32_t, std::int32_t>> willRemoveListeners_;
    engine::CancellationTokenSource loop_;

  public:
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;
};

}  // namespace TivraModule::TimeUtility
