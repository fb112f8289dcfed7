#pragma once
// The hub's in-house sender: every event routed to it becomes one record (TallyxDataBuilder)
// kept in memory; the send loop, made by the first event that finds the internet reachable,
// sends them. The session-end event also goes out at once. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/AnalyticsSenders.h"
#include "analytics/strell/MemoryDataBase.h"
#include "analytics/strell/TallyxDataBuilder.h"
#include "analytics/strell/TallyxDispatcher.h"

namespace Analytics {

class AnalyticsStrellSender final : public IAnalyticsSender, public IAnalyticsRequestableSender {
  public:
    static constexpr const char* DatabaseCollectionName = "tallyx";

    AnalyticsStrellSender();

    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::STRELL; }
    void SetInterval(std::int32_t milliseconds) override;
    void SetRequestCountAtOnce(std::int32_t count) override;
    std::int32_t SendLog(const std::string& eventName, const EventParameters& eventParameters,
                         ANALYTICS_TYPE mask = ANALYTICS_TYPE::NONE) override;
    // Null parameters are missing parameters.
    std::int32_t SendLog(const std::string& eventName, const EventParameters* eventParameters);

    std::int32_t DispatchLog(const std::string& eventName, const StringDict* parameters);
    std::int32_t SaveToDatabase(const std::shared_ptr<LogSchema>& record);
    std::int32_t DispatchEndSessionLogWithoutSave(const std::shared_ptr<LogSchema>& record);
    std::shared_ptr<IDataBase> CreateDatabase();

    // For tests and tools.
    const std::shared_ptr<IDataBase>& database() const { return database_; }
    const std::shared_ptr<TallyxDataBuilder>& dataBuilder() const { return dataBuilder_; }
    const std::shared_ptr<TallyxDispatcher>& dispatcher() const { return dispatcher_; }
    std::size_t StoredCount() const;

  private:
    std::shared_ptr<IDataBase> database_;
    std::shared_ptr<TallyxDataBuilder> dataBuilder_;
    std::shared_ptr<TallyxDispatcher> dispatcher_;
    std::int32_t interval_ = 1000;
    std::int32_t requestCountAtOnce_ = 10;
};

}  // namespace Analytics
