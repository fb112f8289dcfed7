#pragma once
// The hub's backend senders, one per backend type, and the attribution manager as a module
// context. Stand-ins: the senders send nothing yet and the manager starts nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/IModuleContext.h"

namespace Analytics {

// Flags of a send mask; the default backends are STRELL | FIREBASE (3).
enum class ANALYTICS_TYPE : std::int32_t { STRELL = 1, FIREBASE = 2, APPSFLYER = 4 };
const char* AnalyticsTypeName(ANALYTICS_TYPE type);

class IAnalyticsSender {
  public:
    virtual ~IAnalyticsSender() = default;
    virtual ANALYTICS_TYPE Type() const = 0;
};

class AnalyticsAppsflyerSender final : public IAnalyticsSender {
  public:
    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::APPSFLYER; }
};

class AnalyticsStrellSender final : public IAnalyticsSender {
  public:
    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::STRELL; }
};

class AnalyticsFirebaseSender final : public IAnalyticsSender {
  public:
    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::FIREBASE; }
};

// The hub's sender list (AnalyticsHelper.AddSender lands here).
class AnalyticsSenders {
  public:
    // One sender per type, in the order added: null or a second sender of a type is
    // refused with a warning.
    static void AddSender(std::shared_ptr<IAnalyticsSender> sender);
    static std::vector<std::shared_ptr<IAnalyticsSender>> Senders();
    static void ResetForTests();
};

class AppsFlyerManager final : public TivraPlatform::IModuleContext {
  public:
    // Nothing to start on this machine.
    std::int32_t Initialize() override;
};

}  // namespace Analytics
