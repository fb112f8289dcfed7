/*
 * Defines counters as small final classes that answer their base class's questions: type,
 * responsibility, key, send rule and allowed postfix numbers. Macros write those overrides, so a
 * class body shows only what differs, and the macros are undefined at the end so that they do not
 * reach including files. A counter with thresholds builds its list once in the constructor and
 * hands it out by reference, while a "_CV30" class holds just two keys, its own and that of the
 * counter it belongs to.
 */
#pragma once
// The action-event catalogue: the 23 counters the start-up registration constructs, in
// its order, each fixing its key, window, responsibility, send rule and thresholds.
// "_CV30" counters are the first-day flags of their related counters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analytics/actionevents/ActionEventBase.h"
#include "analytics/actionevents/ActionEventCV30Base.h"
#include "analytics/actionevents/ActionEventConfigHelper.h"
#include "analytics/actionevents/PlayTimeEvents.h"
#include "analytics/actionevents/PriceEvents.h"

namespace Analytics {

namespace action_events_detail {
// The end is included: OneTo(10) gives the ten values 1 to 10. A last value below 1 gives an empty
// list.
inline std::vector<std::int32_t> OneTo(std::int32_t last) {
    std::vector<std::int32_t> values;
    for (std::int32_t v = 1; v <= last; ++v) values.push_back(v);
    return values;
}
}  // namespace action_events_detail

// The send rule of a catalogue counter: interpolation, fit, postfix, change sends.
#define TIVRA_AEO_RULE(interpolation, fit, postfix, onChange)            \
  protected:                                                             \
    bool UseInterpolation() const override {                             \
        return interpolation;                                            \
    }                                                                    \
    bool UseFitToAllowedPostfix() const override {                       \
        return fit;                                                      \
    }                                                                    \
    bool UsePostfix() const override {                                   \
        return postfix;                                                  \
    }                                                                    \
    bool UseSendWithOnChangeValue() const override {                     \
        return onChange;                                                 \
    }                                                                    \
    const std::vector<std::int32_t>& AllowedPostfixes() const override { \
        return allowedPostfixes_;                                        \
    }                                                                    \
                                                                         \
  private:                                                               \
    const std::vector<std::int32_t> allowedPostfixes_

// The responsibility is written as a bare enumerator name and joined to its enum here, so STUDIO
// becomes CallResponsibility::STUDIO. The type is fixed to LT, so a counter made with this macro
// gets no daily reset from ActionEventManager::BeforeSceneLoad. The macro sets no access level: it
// has to stand in a public section for the registry to call Key() and Type().
#define TIVRA_AEO_IDENTITY(key, responsibility)          \
    ActionEventType Type() const override {              \
        return ActionEventType::LT;                      \
    }                                                    \
    CallResponsibility Responsibility() const override { \
        return CallResponsibility::responsibility;       \
    }                                                    \
    std::string Key() const override {                   \
        return key;                                      \
    }

// The link to the related counter is its key text alone. The compiler does not compare relatedKey
// with the other class's Key(), so the two strings have to be changed together.
#define TIVRA_AEO_CV30(ClassName, key, relatedKey)                          \
    class ClassName final : public ActionEventCV30Base {                    \
      public:                                                               \
        std::string Key() const override { return key; }                    \
        std::string RelatedEventKey() const override { return relatedKey; } \
    };

// No semicolon follows these lines because the macro closes the class itself. In each pair the
// first key is the second with "_CV30" added.
TIVRA_AEO_CV30(ClearLevelCV30Event, "AEO_LEVEL_CV30", "AEO_LEVEL")
TIVRA_AEO_CV30(ContinueCV30Event, "AEO_CONT_CV30", "AEO_CONT")
TIVRA_AEO_CV30(GainCoinPriceCV30Event, "AEO_GETC_CV30", "AEO_GETC")
TIVRA_AEO_CV30(InterstitialCV30Event, "AEO_INADS_CV30", "AEO_INADS")
TIVRA_AEO_CV30(PlayTimeCV30Event, "AEO_PTIME_CV30", "AEO_PTIME")
TIVRA_AEO_CV30(PurchaseCV30Event, "AEO_PURCHASE_CV30", "AEO_PURCHASE")
TIVRA_AEO_CV30(SessionCV30Event, "AEO_SESS_CV30", "AEO_SESS")
TIVRA_AEO_CV30(UseCoinPriceCV30Event, "AEO_USEC_CV30", "AEO_USEC")
TIVRA_AEO_CV30(VideoCV30Event, "AEO_RVADS_CV30", "AEO_RVADS")

class ClearLevelEvent final : public ActionEventBase {
  public:
    // The member set here is declared by TIVRA_AEO_RULE at the end of the class; that works
    // because a constructor's initialisers are compiled once the whole class is known. The steps
    // are uneven but ascending, from 10 to 600.
    ClearLevelEvent() : allowedPostfixes_{10, 20, 23, 30, 40, 50, 60, 70, 75, 80, 90, 100, 158, 247, 600} {}
    // Callers pass this key text to ActionEventManager::AddValue, and ClearLevelCV30Event names it
    // as its related key, so a change here has to be made in those places too.
    TIVRA_AEO_IDENTITY("AEO_LEVEL", STUDIO)
    std::optional<std::string> Description() const override {
        return "- AEO_Events.CLEAR_LEVEL: Level clear 횟수";
    }
    // In the macro's order: interpolation on, fit off, postfix on, change sends on. The line has
    // to come last in the class, because the macro switches to private and ends in a member
    // declaration that this semicolon completes.
    TIVRA_AEO_RULE(true, false, true, true);
};

// Differs from ClearLevelEvent in its key, its text and its thresholds, which are the whole
// numbers 1 to 10; the send rule is the same.
class ContinueEvent final : public ActionEventBase {
  public:
    ContinueEvent() : allowedPostfixes_(action_events_detail::OneTo(10)) {}
    TIVRA_AEO_IDENTITY("AEO_CONT", STUDIO)
    std::optional<std::string> Description() const override {
        return "- AEO_Events.CONTINUE : total continue 횟수";
    }
    TIVRA_AEO_RULE(true, false, true, true);
};

// The first of the counters whose responsibility is PLATFORM instead of STUDIO. It does not
// override Description, so the base class's answer applies, as it does for the two ad counters
// below.
class SessionEvent final : public ActionEventBase {
  public:
    SessionEvent() : allowedPostfixes_(action_events_detail::OneTo(10)) {}
    TIVRA_AEO_IDENTITY("AEO_SESS", PLATFORM)
    TIVRA_AEO_RULE(true, false, true, true);
};

// Shares its thresholds and send rule with SessionEvent and VideoEvent; only the key tells them
// apart, so values must be added under the right one.
class InterstitialEvent final : public ActionEventBase {
  public:
    InterstitialEvent() : allowedPostfixes_(action_events_detail::OneTo(10)) {}
    TIVRA_AEO_IDENTITY("AEO_INADS", PLATFORM)
    TIVRA_AEO_RULE(true, false, true, true);
};

class VideoEvent final : public ActionEventBase {
  public:
    VideoEvent() : allowedPostfixes_(action_events_detail::OneTo(10)) {}
    TIVRA_AEO_IDENTITY("AEO_RVADS", PLATFORM)
    TIVRA_AEO_RULE(true, false, true, true);
};

// Derives from CoinPriceEvent instead of ActionEventBase directly. Unlike the counters above it
// turns the fit rule on, and its list holds the single number 500.
class GainCoinPriceEvent final : public CoinPriceEvent {
  public:
    GainCoinPriceEvent() : allowedPostfixes_{500} {}
    TIVRA_AEO_IDENTITY("AEO_GETC", PLATFORM)
    TIVRA_AEO_RULE(true, true, true, true);
};

class UseCoinPriceEvent final : public CoinPriceEvent {
  public:
    // Braces matter here: {250} is a list with the one number 250, while parentheses would build a
    // vector of 250 zeros.
    UseCoinPriceEvent() : allowedPostfixes_{250} {}
    TIVRA_AEO_IDENTITY("AEO_USEC", PLATFORM)
    TIVRA_AEO_RULE(true, true, true, true);
};

// The purchase counters without thresholds: their bare key on every rise. Nothing in the
// game raises them.
#define TIVRA_AEO_PURCHASE_FLAG(ClassName, key, description)                            \
    class ClassName final : public ActionEventBase {                                    \
      public:                                                                           \
        TIVRA_AEO_IDENTITY(key, STUDIO)                                                 \
        std::optional<std::string> Description() const override { return description; } \
                                                                                        \
      protected:                                                                        \
        bool UseInterpolation() const override { return false; }                        \
        bool UseFitToAllowedPostfix() const override { return false; }                  \
        bool UsePostfix() const override { return false; }                              \
        bool UseSendWithOnChangeValue() const override { return false; }                \
        const std::vector<std::int32_t>& AllowedPostfixes() const override {            \
            static const std::vector<std::int32_t> none;                                \
            return none;                                                                \
        }                                                                               \
    };

// These four answer false to each send-rule question and return an empty threshold list. That list
// is a static inside the accessor, because the accessor returns a reference and a temporary would
// be gone by the time the caller read it.
TIVRA_AEO_PURCHASE_FLAG(Coins500PurchaseEvent, "AEO_500_COINS_PURCHASE",
                        "- AEO_Events.COINS_500_PURCHASE: 500 코인 구매 이벤트")
TIVRA_AEO_PURCHASE_FLAG(NewHardLevelBundlePurchaseEvent, "AEO_NEW_HARD_LEVEL_BUNDLE_PURCHASE",
                        "- AEO_Events.NEW_HARD_LEVEL_BUNDLE_PURCHASE : 새로운 하드 레벨 번들 구매 이벤트")
TIVRA_AEO_PURCHASE_FLAG(PremiumPassPurchaseEvent, "AEO_PREMIUMPASS_PURCHASE",
                        "- AEO_Events.PREMIUMPASS_PURCHASE: 프리미엄 패스 구매 이벤트")
TIVRA_AEO_PURCHASE_FLAG(StarterBundlePurchaseEvent, "AEO_STARTER_BUNDLE_PURCHASE",
                        "- AEO_Events.STARTER_BUNDLE_PURCHASE: 스타터 번들 구매 이벤트")

#undef TIVRA_AEO_PURCHASE_FLAG
#undef TIVRA_AEO_CV30
#undef TIVRA_AEO_IDENTITY
#undef TIVRA_AEO_RULE

}  // namespace Analytics
