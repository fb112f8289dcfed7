#pragma once
// The in-house sender's send loop: once the platform context exists it drops records older
// than three days, then every cycle waits its interval in game time (a third of it while more
// than 100 records wait), waits for a valid server clock and, with the internet reachable,
// starts one GET for each of up to RequestCountAtOnce records, forgetting each record as its
// request starts. Nothing is retried. Main thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/strell/MemoryDataBase.h"
#include "analytics/strell/TallyxDataBuilder.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace Analytics {

class TallyxDispatcher : public std::enable_shared_from_this<TallyxDispatcher> {
  public:
    static constexpr int RequestTimeoutSeconds = 3;
    static constexpr int ExpiryDays = 3;

    // Use Create: the loop holds the dispatcher weakly and starts at once.
    TallyxDispatcher(std::string collectionName, std::string url, std::shared_ptr<IDataBase> database,
                     std::shared_ptr<TallyxDataBuilder> dataBuilder, std::int32_t interval,
                     std::int32_t requestCount);
    static std::shared_ptr<TallyxDispatcher> Create(std::string collectionName, std::string url,
                                                    std::shared_ptr<IDataBase> database,
                                                    std::shared_ptr<TallyxDataBuilder> dataBuilder,
                                                    std::int32_t interval, std::int32_t requestCount);
    ~TallyxDispatcher();
    TallyxDispatcher(const TallyxDispatcher&) = delete;
    TallyxDispatcher& operator=(const TallyxDispatcher&) = delete;

    std::int32_t Interval() const { return interval_.load(); }
    void SetInterval(std::int32_t milliseconds) { interval_ = milliseconds; }
    std::int32_t RequestCountAtOnce() const { return requestCountAtOnce_.load(); }
    void SetRequestCountAtOnce(std::int32_t count) { requestCountAtOnce_ = count; }
    const std::string& StrellLogUrl() const { return strellLogUrl_; }

    std::int32_t ClearExpiredData(IDataCollection<LogSchema>& collection);
    std::int32_t RequestLogs(IDataCollection<LogSchema>& collection, std::int32_t maxRequestCount);
    std::int32_t SendAndDeleteLog(IDataCollection<LogSchema>& collection,
                                  const std::shared_ptr<LogSchema>& record);
    void SendLogInternal(const StringDict& fields);
    // Sends one record at once, whatever the clock and the network; the store keeps it.
    std::int32_t SendLogImmediatelyAsync(const std::shared_ptr<LogSchema>& record);
    std::int32_t SendLogImmediately(const std::shared_ptr<LogSchema>& record) {
        return SendLogImmediatelyAsync(record);
    }
    // Ends the loop at its next wait.
    void Dispose();
    // Drops the store (the loop then ends; tests of that branch).
    void ReleaseDatabaseForTests() { database_.reset(); }

    // Composes the URL and starts a GET with the engine's time-out whose answer is released
    // unread; the log line masks what must not reach the log. False when it did not start.
    static bool StartGet(const std::string& url, const std::string& eventName, const std::string& logPrefix);

  private:
    static engine::Task<void> Start(std::weak_ptr<TallyxDispatcher> weak, engine::CancellationToken token);

    std::string collectionName_;
    std::string strellLogUrl_;
    std::shared_ptr<IDataBase> database_;
    std::shared_ptr<TallyxDataBuilder> dataBuilder_;
    std::atomic<std::int32_t> interval_;
    std::atomic<std::int32_t> requestCountAtOnce_;
    engine::CancellationTokenSource cancelTokenSrc_;
};

}  // namespace Analytics
