#pragma once
// How fast the app starts and how smoothly it runs: the boot time ("BootTime", once per run
// at the first page shown), the loading time ("Loadingtime", once per logger unless the app
// was paused first), the movement rows ("Performanceinfo" of kind movement, on entering and
// leaving a screen) and the play rows ("Performanceinfo" of kind performance, one per 10 s of
// play). Small day and run counters in the preference store order the rows per device and
// day ("today" is the device's local date). Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/commonlog/ChanceInfoLogger.h"
#include "analytics/commonlog/CommonLogEventSender.h"

namespace Analytics {

class BootTimeLogger {
  public:
    static constexpr const char* BootTimeKey = "boottime";
    // Before the splash screen: follows the page entries, only when the terms are agreed.
    static void RegisterEvent();
    // Sends once per process.
    static void OnDidEnter();
    static void ResetForTests();
};

class LoadingTimeLogger final : public ICommonLogger {
  public:
    static constexpr const char* SendDateKey = "LOADING_TIME_LOGGER_SEND_DATE";
    static constexpr const char* DailyRunCountKey = "LOADING_TIME_LOGGER_DAILY_RUN_COUNT";
    static constexpr const char* TotalRunCountKey = "LOADING_TIME_LOGGER_TOTAL_RUN_COUNT";

    // Counts the run (a new day starts the daily counter again) and follows the pauses.
    LoadingTimeLogger();
    ~LoadingTimeLogger() override;
    LoadingTimeLogger(const LoadingTimeLogger&) = delete;
    LoadingTimeLogger& operator=(const LoadingTimeLogger&) = delete;

    // Once loading has finished: the seconds since process start, unless paused meanwhile.
    void SendLog();
    void OnPause(bool isPaused) override;

  private:
    bool hasBeenPaused_ = false;
    bool hasBeenSent_ = false;
    bool registered_ = false;
};

class PerformanceInfoLogger {
  public:
    static constexpr const char* ConnectionOrderKey = "PERFORMANCE_INFO_LOGGER_CONNECTION_ORDER";
    static constexpr const char* ConnectionOrderDateKey = "PERFORMANCE_INFO_LOGGER_CONNECTION_ORDER_DATE";
    enum class State : std::int32_t { NONE = 0, ENTERED = 1, LEAVED = 2 };

    // After the first scene, once per run: the day's connection order (1 for the first start).
    static void Initialize();
    static std::int32_t connectionOrder();

    // Enters at once.
    explicit PerformanceInfoLogger(std::string where);
    void Enter();
    // The elapsed time and the frame rate since entering (an empty rate for no time).
    void Leave();
    State state() const { return state_; }

    static void ResetForTests();

  private:
    void SendRow(const char* timing, const std::string& elapsed, const std::string& frameRate) const;

    std::string where_;
    std::unique_ptr<ChanceClock> clock_;
    std::int32_t startFrameCount_ = 0;
    State state_ = State::NONE;
};

class PerformanceInfoPlayLogger {
  public:
    static constexpr const char* OrderKey = "PERFORMANCE_INFO_PLAY_LOGGER_ORDER";
    static constexpr const char* OrderDateKey = "PERFORMANCE_INFO_PLAY_LOGGER_ORDER_DATE";
    static constexpr double LOGGING_SECONDS = 10;
    enum class FinishReason : std::int32_t { EXIT = -1, NONE = 0, CLEAR = 1 };

    // Counts the day's plays and starts the row loop (scaled game time).
    PerformanceInfoPlayLogger();
    ~PerformanceInfoPlayLogger();
    PerformanceInfoPlayLogger(const PerformanceInfoPlayLogger&) = delete;
    PerformanceInfoPlayLogger& operator=(const PerformanceInfoPlayLogger&) = delete;

    void AddMoveCount(std::int32_t count);
    // Stores the reason and stops the loop; no further row is sent.
    void Finish(FinishReason reason);

    struct Play;

  private:
    std::shared_ptr<Play> play_;
};

}  // namespace Analytics
