#pragma once
// Counters of foreground time: "AEO_PTIME" in steps of 10 minutes for the whole lifetime,
// "AEO_SKAN" as the first day's conversion value (1 to 63 on a logarithmic scale of the
// minutes played), and Skan, the same value sent without the registry. Each keeps its
// clock to foreground time through the application's pause and resume.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/actionevents/ActionEventBase.h"
#include "engine/core/Object.h"
#include "foundation/time/Stopwatch.h"
#include "platform/events/ApplicationEventListeners.h"

namespace Analytics {

// The conversion value of a foreground time: whole minutes up to 10, then
// floor(log base 1.1 of the minutes - 14).
std::int32_t PlayConversionValue(float totalSeconds);

// Foreground seconds: the saved total up to the last pause plus the stopwatch since the
// last start or resume.
class ForegroundClock {
  public:
    explicit ForegroundClock(std::string prefsKey) : prefsKey_(std::move(prefsKey)) {}
    void Start() { stopwatch_.Restart(); }
    // Saves what the stopwatch measured and stops it.
    void Pause();
    void Resume() { stopwatch_.Restart(); }
    float Saved() const;
    void SetSaved(float seconds);
    float TotalSeconds() const;

  private:
    std::string prefsKey_;
    TivraModule::Utility::Stopwatch stopwatch_;
};

class PlayTimeEvent final : public ActionEventBase,
                            public engine::Object,
                            public TivraPlatform::IApplicationEventListener {
  public:
    PlayTimeEvent();

    ActionEventType Type() const override { return ActionEventType::LT; }
    CallResponsibility Responsibility() const override { return CallResponsibility::PLATFORM; }
    std::string Key() const override { return "AEO_PTIME"; }
    // Listens to pause and resume, starts the clock and the once-a-second update.
    std::int32_t Start() override;
    // Seconds of foreground time saved at the last pause.
    float AccumulatedPlayTime() const { return clock_.Saved(); }

    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool) override;
    std::int32_t OnApplicationPause(bool pause) override;
    std::int32_t OnApplicationQuit() override;

  protected:
    bool UseSendWithOnChangeValue() const override { return true; }
    bool UseInterpolation() const override { return true; }
    bool UseFitToAllowedPostfix() const override { return false; }
    bool UsePostfix() const override { return true; }
    const std::vector<std::int32_t>& AllowedPostfixes() const override { return allowedPostfixes_; }

  private:
    std::int32_t UpdateValue();

    const std::vector<std::int32_t> allowedPostfixes_;
    ForegroundClock clock_;
    std::shared_ptr<int> loop_;
};

class FirstDayPlayTimeEvent final : public ActionEventBase,
                                    public engine::Object,
                                    public TivraPlatform::IApplicationEventListener {
  public:
    FirstDayPlayTimeEvent();

    ActionEventType Type() const override { return ActionEventType::INST; }
    CallResponsibility Responsibility() const override { return CallResponsibility::PLATFORM; }
    std::string Key() const override { return "AEO_SKAN"; }
    // Listens to pause and resume, starts the clock and the once-a-second check, which
    // ends at its first check after the first day.
    std::int32_t Start() override;

    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool) override;
    std::int32_t OnApplicationPause(bool pause) override;
    std::int32_t OnApplicationQuit() override;

  protected:
    bool UseSendWithOnChangeValue() const override { return false; }
    TivraModule::TimeSpan TimeLimit() const override { return timeLimit; }
    bool UseInterpolation() const override { return true; }
    bool UseFitToAllowedPostfix() const override { return false; }
    bool UsePostfix() const override { return true; }
    const std::vector<std::int32_t>& AllowedPostfixes() const override { return allowedPostfixes_; }

  private:
    // False: stop checking.
    bool CheckPlayTime();
    float GetTotalSeconds() const { return clock_.TotalSeconds(); }

    const TivraModule::TimeSpan timeLimit{TivraModule::TimeSpan::TicksPerDay};
    const std::vector<std::int32_t> allowedPostfixes_;
    ForegroundClock clock_;
    std::shared_ptr<int> loop_;
};

// The conversion value sent straight to the hub as "AEO_SKAN_{value}", with the next value
// to send saved under "ConversionValue". Nothing in the game starts it.
class Skan final : public engine::Object,
                   public TivraPlatform::IApplicationEventListener,
                   public std::enable_shared_from_this<Skan> {
  public:
    // Creates one, kept until the process ends.
    static std::int32_t Begin();
    static std::int32_t SendConversionValue(std::int32_t value);

    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool) override;
    std::int32_t OnApplicationPause(bool pause) override;
    std::int32_t OnApplicationQuit() override;

    static void ResetForTests();

  private:
    Skan();
    void Run();
    bool CheckPlayTime();
    float GetTotalSeconds() const { return clock_.TotalSeconds(); }

    ForegroundClock clock_;
    std::shared_ptr<int> loop_;
};

}  // namespace Analytics
