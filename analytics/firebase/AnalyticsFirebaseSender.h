#pragma once
// The hub's Firebase sender: forwards only the 37 allow-listed event names, converting their
// parameters (texts cut at 100 characters, 64-bit floats as numbers, the rest as text), and
// user properties, all through the Firebase ready gate; at quit, after a successful check,
// it releases Firebase.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analytics/AnalyticsSenders.h"
#include "engine/core/Object.h"
#include "platform/events/ApplicationEventListeners.h"
#include "sdk/firebase/FirebaseAnalytics.h"

namespace Analytics {

// An engine object, as application-event listeners are (the registry holds them weakly).
class AnalyticsFirebaseSender final : public engine::Object,
                                      public IAnalyticsSender,
                                      public TivraPlatform::IApplicationEventListener,
                                      public IUserPropertyListener {
  public:
    static constexpr std::size_t MaxTextLength = 100;

    // Registers itself as an application-event listener.
    AnalyticsFirebaseSender();
    ~AnalyticsFirebaseSender() override;
    AnalyticsFirebaseSender(const AnalyticsFirebaseSender&) = delete;
    AnalyticsFirebaseSender& operator=(const AnalyticsFirebaseSender&) = delete;

    ANALYTICS_TYPE Type() const override { return ANALYTICS_TYPE::FIREBASE; }
    std::int32_t SendLog(const std::string& eventName, const EventParameters& eventParameters,
                         ANALYTICS_TYPE mask = ANALYTICS_TYPE::NONE) override;
    bool IsRecommendedEventName(const std::string& eventName) const;
    static std::vector<FirebaseSdk::Parameter> CreateFirebaseLogData(const std::string& eventName,
                                                                     const ParamDict& map);
    static FirebaseSdk::Parameter ConvertEntryToParameter(const std::string& key, const AnalyticsValue& value,
                                                          const std::string& eventName);

    void OnSetUserProperty(const std::string& key, const std::string& value) override;

    std::int32_t callbackOrder() override { return 32; }
    std::int32_t OnApplicationFocus(bool) override;
    std::int32_t OnApplicationPause(bool) override;
    std::int32_t OnApplicationQuit() override;

    static const std::set<std::string>& RecommendedEvents();

  private:
    const std::set<std::string>& recommendedEvents_;
};

}  // namespace Analytics
