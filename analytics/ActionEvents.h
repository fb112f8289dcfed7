#pragma once
// The ad-event-optimisation counters by class, each knowing its event key, and the reader of
// their boundary values from remote configuration. Stand-ins: a counter is its key; the
// reader is recorded and fetches nothing.
#include <string>

namespace Analytics {

class ActionEvent {
  public:
    virtual ~ActionEvent() = default;
    virtual std::string Key() const = 0;
};

class IActionEventConfigHelper {
  public:
    virtual ~IActionEventConfigHelper() = default;
    // The remote-configuration key its values come from.
    virtual std::string ConfigKey() const = 0;
};

class FirebaseActionEventConfigHelper final : public IActionEventConfigHelper {
  public:
    static constexpr const char* kConfigKey = "ActionEventConfigDataSet";
    std::string ConfigKey() const override { return kConfigKey; }
};

#define TIVRA_ACTION_EVENT(ClassName, EventKey)           \
    class ClassName final : public ActionEvent {          \
      public:                                             \
        static constexpr const char* kKey = EventKey;     \
        std::string Key() const override { return kKey; } \
    };

TIVRA_ACTION_EVENT(ClearLevelCV30Event, "AEO_LEVEL_CV30")
TIVRA_ACTION_EVENT(ContinueCV30Event, "AEO_CONT_CV30")
TIVRA_ACTION_EVENT(GainCoinPriceCV30Event, "AEO_GETC_CV30")
TIVRA_ACTION_EVENT(InterstitialCV30Event, "AEO_INADS_CV30")
TIVRA_ACTION_EVENT(PlayTimeCV30Event, "AEO_PTIME_CV30")
TIVRA_ACTION_EVENT(PurchaseCV30Event, "AEO_PURCHASE_CV30")
TIVRA_ACTION_EVENT(SessionCV30Event, "AEO_SESS_CV30")
TIVRA_ACTION_EVENT(UseCoinPriceCV30Event, "AEO_USEC_CV30")
TIVRA_ACTION_EVENT(VideoCV30Event, "AEO_RVADS_CV30")
TIVRA_ACTION_EVENT(FirstDayPlayTimeEvent, "AEO_SKAN")
TIVRA_ACTION_EVENT(ClearLevelEvent, "AEO_LEVEL")
TIVRA_ACTION_EVENT(Coins500PurchaseEvent, "AEO_500_COINS_PURCHASE")
TIVRA_ACTION_EVENT(ContinueEvent, "AEO_CONT")
TIVRA_ACTION_EVENT(GainCoinPriceEvent, "AEO_GETC")
TIVRA_ACTION_EVENT(InterstitialEvent, "AEO_INADS")
TIVRA_ACTION_EVENT(NewHardLevelBundlePurchaseEvent, "AEO_NEW_HARD_LEVEL_BUNDLE_PURCHASE")
TIVRA_ACTION_EVENT(PlayTimeEvent, "AEO_PTIME")
TIVRA_ACTION_EVENT(PremiumPassPurchaseEvent, "AEO_PREMIUMPASS_PURCHASE")
TIVRA_ACTION_EVENT(PurchaseEvent, "AEO_PURCHASE")
TIVRA_ACTION_EVENT(SessionEvent, "AEO_SESS")
TIVRA_ACTION_EVENT(StarterBundlePurchaseEvent, "AEO_STARTER_BUNDLE_PURCHASE")
TIVRA_ACTION_EVENT(UseCoinPriceEvent, "AEO_USEC")
TIVRA_ACTION_EVENT(VideoEvent, "AEO_RVADS")

#undef TIVRA_ACTION_EVENT

}  // namespace Analytics
