#pragma once
// The hub's backend senders and what a sender may offer besides sending events (a send
// queue, user properties, revenue requests); the set of registered senders, one per backend
// flag. The senders live with their backends: analytics/strell, analytics/firebase and
// analytics/appsflyer (with the attribution manager).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/hub/EventParameters.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/core/IModuleContext.h"

namespace Analytics {

// Backend flags, used as a bit mask; the default mask is STRELL | FIREBASE (3).
enum class ANALYTICS_TYPE : std::int32_t { NONE = 0, STRELL = 1, FIREBASE = 2, APPSFLYER = 4, ALL = 7 };
constexpr ANALYTICS_TYPE operator|(ANALYTICS_TYPE a, ANALYTICS_TYPE b) {
    return static_cast<ANALYTICS_TYPE>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr ANALYTICS_TYPE operator&(ANALYTICS_TYPE a, ANALYTICS_TYPE b) {
    return static_cast<ANALYTICS_TYPE>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
// The name of a defined value, else the number ("3").
std::string AnalyticsTypeName(ANALYTICS_TYPE type);

// The module's failure about senders (nothing raises it today).
class InvalidAnalyticsSenderException : public TivraModule::TivraException {
  public:
    InvalidAnalyticsSenderException() : TivraException("") {}
    explicit InvalidAnalyticsSenderException(std::string message) : TivraException(std::move(message)) {}
    InvalidAnalyticsSenderException(std::string message, const std::exception& inner)
        : TivraException(std::move(message) + " ---> " + inner.what()) {}
};

class IAnalyticsSender {
  public:
    virtual ~IAnalyticsSender() = default;
    // The sender's one flag.
    virtual ANALYTICS_TYPE Type() const = 0;
    ANALYTICS_TYPE AnalyticsType() const { return Type(); }
    // Names the positional values; every sender of this game names them "v1", "v2", ...
    virtual EventParameters MakeParamsFromValues(const ParamArray& values);
    // Sends one event (main thread only); `mask` is the event's mask as the caller gave it.
    virtual std::int32_t SendLog(const std::string& eventName, const EventParameters& eventParameters,
                                 ANALYTICS_TYPE mask = ANALYTICS_TYPE::NONE) = 0;
};

// A sender with a send queue.
class IAnalyticsRequestableSender {
  public:
    virtual ~IAnalyticsRequestableSender() = default;
    virtual void SetInterval(std::int32_t milliseconds) = 0;
    virtual void SetRequestCountAtOnce(std::int32_t count) = 0;
};

class IUserPropertyListener {
  public:
    virtual ~IUserPropertyListener() = default;
    virtual void OnSetUserProperty(const std::string& key, const std::string& value) = 0;
};

class IAdEventSender {
  public:
    virtual ~IAdEventSender() = default;
    virtual void SendAdEventRequest(const EventParameters* adEventParam) = 0;
};

class IPurchaseEventSender {
  public:
    virtual ~IPurchaseEventSender() = default;
    virtual void SendPurchaseEventRequest(const EventParameters* purchaseEventParam) = 0;
};

// The shared user-property table: written by the hub, read by senders (main thread).
class IUserPropertyHolder {
  public:
    static StringDict& UserProperty();
};

// The hub's sender set: at most one sender per flag, found and removed by its flag alone, in
// the order added (one added after a removal takes the place freed last). Changed on the main
// thread during start-up, read afterwards.
class AnalyticsSenders {
  public:
    // Null or a second sender of a flag is refused with a warning (false).
    static bool AddSender(std::shared_ptr<IAnalyticsSender> sender);
    // Removes the registered sender of the same flag; false when none.
    static bool RemoveSender(const IAnalyticsSender* sender);
    static std::int32_t SenderCount();
    static std::vector<std::shared_ptr<IAnalyticsSender>> Senders();
    static void ResetForTests();
};

}  // namespace Analytics
