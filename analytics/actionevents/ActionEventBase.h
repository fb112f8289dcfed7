#pragma once
// The saved milestone counter every action event derives from: a text key, an integer value
// in the preference store, a time window and the rule that picks which events a rise sends
// (the bare key, or the key and one of its thresholds, "AEO_LEVEL_20").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "foundation/time/DateTime.h"

namespace Analytics {

// The window in which a counter may send.
enum class ActionEventType : std::int32_t {
    INST = 0,   // from the install moment for TimeLimit
    DAILY = 1,  // always open; reset once a day
    D7 = 2,     // until 7 days after midnight of the install date
    D10 = 3,    // until 10 days after midnight of the install date
    LT = 4,     // lifetime
};

// Who feeds the counter; descriptive only.
enum class CallResponsibility : std::int32_t { PLATFORM = 0, STUDIO = 1 };

// One remote boundary entry.
struct ActionEventConfig {
    std::string key;
    std::int32_t cv30BoundaryValue = 0;
    bool operator==(const ActionEventConfig&) const = default;
};

class ActionEventBase : public std::enable_shared_from_this<ActionEventBase> {
  public:
    // (counter key, value)
    using ValueEvent = engine::Event<const std::string&, std::int32_t>;

    // Masks of the hub's backends (in-house 1, Firebase 2, AppsFlyer 4).
    static constexpr std::int32_t AnalyticsTypeAll = 7;
    static constexpr std::int32_t AnalyticsTypeDefault = 3;

    virtual ~ActionEventBase() = default;
    ActionEventBase(const ActionEventBase&) = delete;
    ActionEventBase& operator=(const ActionEventBase&) = delete;

    ValueEvent OnChangeValue;
    ValueEvent OnResetValue;
    ValueEvent OnSendEvent;

    virtual ActionEventType Type() const = 0;
    virtual CallResponsibility Responsibility() const = 0;
    virtual std::optional<std::string> Description() const { return std::nullopt; }
    virtual std::string Key() const = 0;
    virtual const std::optional<ActionEventConfig>& Config() const { return config_; }
    virtual void SetConfig(std::optional<ActionEventConfig> config) { config_ = std::move(config); }
    // The first threshold, 0 without any.
    virtual std::int32_t FirstPostfixValue() const;

    // Read from the store on every access.
    std::int32_t Value() const;

    virtual std::int32_t Start();
    // Back to 0 without a save and without OnChangeValue; what was sent stays recorded.
    virtual std::int32_t Reset();
    // Raises the value: Fail and nothing changes unless it is above the current one.
    std::int32_t SetValue(std::int32_t value);
    std::int32_t CheckAndSend();

  protected:
    ActionEventBase() = default;

    // Writes and saves the value, tells OnChangeValue, then sends the change event when asked.
    void WriteValue(std::int32_t value);
    std::int32_t SentIndex() const;
    void SetSentIndex(std::int32_t index);
    std::int32_t SendValue() const;
    void SetSendValue(std::int32_t value);

    virtual bool IsSendable() const;
    virtual bool UseSendWithOnChangeValue() const = 0;
    virtual TivraModule::TimeSpan TimeLimit() const { return timeLimitForDefault; }
    virtual bool UseInterpolation() const = 0;
    virtual bool UseFitToAllowedPostfix() const = 0;
    virtual bool UsePostfix() const = 0;
    // Ascending.
    virtual const std::vector<std::int32_t>& AllowedPostfixes() const = 0;
    virtual std::int32_t AnalyticsType() const { return AnalyticsTypeAll; }
    virtual std::int32_t AnalyticsTypeWithOnChange() const { return AnalyticsTypeDefault; }

    std::string CurrentEventName() const;
    std::int32_t SendWithAllowedPostfix(std::size_t index);
    bool IsTimeout() const;
    // Local clock's now minus the install moment, and minus midnight of the install date.
    TivraModule::TimeSpan SinceInstallTime() const;
    TivraModule::TimeSpan SinceInstallDate() const;

    const TivraModule::TimeSpan timeLimitForD7{7 * TivraModule::TimeSpan::TicksPerDay};
    const TivraModule::TimeSpan timeLimitForD10{10 * TivraModule::TimeSpan::TicksPerDay};
    const TivraModule::TimeSpan timeLimitForDefault{TivraModule::TimeSpan::TicksPerDay};

  private:
    std::string PrefsKey(const char* suffix) const { return Key() + suffix; }

    std::optional<ActionEventConfig> config_;
};

// The hub's LogEvent with one positional integer, as every counter sends.
std::int32_t LogActionEvent(const std::string& eventName, std::int32_t analyticsType, std::int32_t value);

}  // namespace Analytics
