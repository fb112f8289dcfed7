#pragma once
// Sends critical log lines to the in-house log service at once, as "critical" events with a
// reduced record, outside the hub and its consent gate. Identical lines are merged: the first
// is sent, repeats are counted, and the first repeat 5 s or more after the first line is
// sent with "duplicate_count". Installed as the loggers' critical-log sender. A line raised
// off the main thread is handed to it (the preference store and the requests live there);
// the merge table is locked and bounded all the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/strell/LogSchema.h"
#include "foundation/diagnostics/AnalyticsPorts.h"
#include "foundation/diagnostics/LogValue.h"

namespace Analytics {

struct LogAggregator {
    TivraModule::DateTime FirstLogTime;
    std::int32_t Count = 0;
    StringDict Parameters;
    std::string EventName;
};

class TallyxLight {
  public:
    static constexpr const char* EventName = "critical";
    static constexpr const char* DateFormat = "yyyy-MM-dd HH:mm:ss";
    static constexpr int DEFAULT_AGGREGATION_INTERVAL_SEC = 5;
    static constexpr std::size_t MaxAggregators = 1000;
    static constexpr const char* AdIdClientClass =
        "com.google.android.gms.ads.identifier.AdvertisingIdClient";
    static constexpr const char* DefaultAdvertisingId = "00000000-0000-0000-0000-000000000000";

    static std::string TallyxUrl();

    // Null is a missing argument list (Fail).
    static std::int32_t SendCriticalLog(const std::vector<TivraModule::LogValue>* args);
    static std::int32_t SendCriticalLog(const std::vector<TivraModule::LogValue>& args) {
        return SendCriticalLog(&args);
    }
    static std::int32_t DispatchLog(const std::string& eventName, const StringDict* parameters);
    static bool TryCreateLogDbData(const std::string& eventName, const StringDict* parameters,
                                   std::shared_ptr<LogSchema>& record);
    static StringDict CreateStrellLogData(const std::string& eventName, const TivraModule::DateTime& time,
                                          const std::string& guid, const StringDict* parameters);
    static bool TryCreateStrellLogLoadingData(const std::shared_ptr<LogSchema>& record, StringDict*& fields);
    static std::int32_t SendLogImmediatelyAsync(const std::shared_ptr<LogSchema>& record);
    static bool SendLogInternal(const StringDict& fields);
    static std::optional<std::string> GetLogKey(const std::shared_ptr<LogSchema>& record);
    static std::optional<std::string> GetInstallVersion();
    static std::string GetAdvertiserIdentifier();

    static std::string AddDict2Uri(const std::string& uri, const StringDict& fields);
    static StringDict ConvertUriQuery2Dict(const std::string& query);
    static std::string ConvertDict2UriQuery(const StringDict& map);

    // Entries of the merge table.
    static std::size_t AggregatorCount();
    static void ResetForTests();
};

// The loggers' port.
class TallyxLightSender final : public TivraModule::ICriticalLogSender {
  public:
    std::int32_t SendCriticalLog(const std::vector<TivraModule::LogValue>& values) override {
        return TallyxLight::SendCriticalLog(values);
    }
};

}  // namespace Analytics
