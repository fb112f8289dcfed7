/*
 * Measures start-up, loading, screen visits and play, and turns each into an analytics event. Boot
 * and loading times go out through AnalyticsHelper, while movement and play rows go through
 * LogHelper under one shared event name, told apart by their first field. Counters in the
 * preference store number the runs and plays; the remaining process-wide state sits in
 * function-local statics that the test resets clear. PerformanceInfoLogger::Initialize has to run
 * before the first screen logger is built, or its rows carry connection order 0. Play rows come
 * from a coroutine that shares its state with the logger object and ends when that object cancels
 * it.
 */
#include "analytics/commonlog/PerformanceLoggers.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "analytics/AnalyticsHelper.h"
#include "analytics/commonlog/CofferoStage.h"
#include "analytics/commonlog/CommonLogFormat.h"
#include "analytics/commonlog/LogHelper.h"
#include "analytics/hub/AnalyticsConstants.h"
#include "engine/core/Clock.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/storage/TypedPrefs.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Stopwatch.h"
#include "navigation/core/NavigationEvents.h"
#include "platform/core/Platform.h"

namespace Analytics {

using Korvane::Diagnostics::Debugger;
using TivraModule::DateTime;
using TivraModule::FloatText;
using TivraModule::Core::DateTimePrefs;
using TivraModule::Core::FloatPrefs;
using TivraModule::Core::IntPrefs;

namespace {

std::int32_t Increment(std::int32_t value) {
    // Stays at the largest value, because adding one to 2147483647 would be signed overflow, which
    // is undefined.
    return value < std::numeric_limits<std::int32_t>::max() ? value + 1 : value;
}

// 1 on the first call of a local day, else one more; flushed.
std::int32_t AdvanceDailyOrder(const char* orderKey, const char* dateKey) {
    IntPrefs order(orderKey);
    DateTimePrefs date(dateKey, DateTime());
    const DateTime today = DateTime::Now().Date();
    std::int32_t value;
    // Strictly earlier, so a device clock set back goes on counting: with 5 May stored and 4 May
    // today, an order of 3 becomes 4 and the stored date stays.
    if (date.Get().Date() < today) {
        value = 1;
        date.Set(today);
    } else {
        value = Increment(order.Get(0));
    }
    order.Set(value);
    engine::PlayerPrefs::Save();
    return value;
}

// Frames over seconds, or empty when no time was measured.
std::string FrameRate(std::int64_t frames, double seconds) {
    // Written as a negation so that NaN is caught as well, since comparisons with NaN are false.
    // 600 frames in 10 seconds give a rate of 60.
    if (!(seconds > 0)) return "";
    return CommonLogFormat::CultureFixed2(static_cast<double>(frames) / seconds);
}

// The first flag keeps the handler from being subscribed twice, the second keeps later page
// entries from sending again.
struct BootState {
    bool subscribed = false;
    bool hasEnteredFirstScene = false;
};
BootState& Boot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::BootTimeLogger", &BootTimeLogger::ResetForTests);
    static BootState state;
    return state;
}

// This accessor and MovementOrder both register the shared reset, since either may be the first
// one used.
std::int32_t& ConnectionOrder() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::PerformanceInfoLogger", &PerformanceInfoLogger::ResetForTests);
    static std::int32_t order = 0;  // 0 until Initialize ran in this process
    return order;
}

std::int32_t& MovementOrder() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::PerformanceInfoLogger", &PerformanceInfoLogger::ResetForTests);
    // Counts the entries of all screen loggers together and is not stored, so it starts from 0
    // with each process.
    static std::int32_t order = 0;
    return order;
}

}  // namespace

// --- boot time ---

void BootTimeLogger::RegisterEvent() {
    // Leaves the subscribed flag untouched, so a later call, once the terms are agreed, can still
    // subscribe.
    if (!TivraPlatform::Platform::IsTOSAgreed()) return;
    Debugger::Verbose("BootTimeLogger.RegisterEvent");
    if (Boot().subscribed) return;
    Boot().subscribed = true;
    Navlor::GameSceneEvent::OnDidEnter.Subscribe(&BootTimeLogger::OnDidEnter);
}

void BootTimeLogger::OnDidEnter() {
    BootState& boot = Boot();
    if (boot.hasEnteredFirstScene) return;
    // Set before sending, so a page entry raised while the event is being logged cannot send a
    // second one. The handler itself stays subscribed.
    boot.hasEnteredFirstScene = true;
    const float t = static_cast<float>(engine::Clock::RealtimeSinceStartup());
    // Milliseconds to seconds, the unit of t: 2500 becomes 2.5.
    const float s = static_cast<float>(engine::Clock::AnalyticsSessionMilliseconds()) * 0.001f;
    Debugger::Verbose(fmt::format("BootTimeLogger.OnDidEnter: {}, {}", FloatText(t), FloatText(s)));
    AnalyticsHelper::LogEvent(Constants::BootTimeEventName, std::vector<std::string>{FloatText(t), FloatText(s)});
    FloatPrefs(BootTimeKey).Set(t);
}

void BootTimeLogger::ResetForTests() {
    // The flag has to be read before the state is cleared, or the handler would stay subscribed
    // with nothing left to show it.
    if (Boot().subscribed) Navlor::GameSceneEvent::OnDidEnter.Unsubscribe(&BootTimeLogger::OnDidEnter);
    Boot() = BootState{};
}

// --- loading time ---

LoadingTimeLogger::LoadingTimeLogger() {
    DateTimePrefs sendDate(SendDateKey, DateTime());
    IntPrefs daily(DailyRunCountKey);
    IntPrefs total(TotalRunCountKey);
    const DateTime today = DateTime::Now().Date();
    // The daily count is zeroed ahead of the common increment, so the first run of a day ends at
    // 1. A total of 41 and a daily count of 5 become 42 and 1 on a new day, 42 and 6 on the same
    // one.
    if (sendDate.Get().Date() < today) {
        sendDate.Set(today);
        daily.Set(0);
    }
    total.Set(Increment(total.Get(0)));
    daily.Set(Increment(daily.Get(0)));
    engine::PlayerPrefs::Save();
    // The sender receives a plain pointer to this object; the result tells the destructor whether
    // it has to take that pointer back.
    registered_ = CommonLogEventSender::Register(this);
}

LoadingTimeLogger::~LoadingTimeLogger() {
    if (registered_) CommonLogEventSender::Unregister(this);
}

void LoadingTimeLogger::OnPause(bool isPaused) {
    // Resuming does not clear the flag, so a single pause before SendLog suppresses the event for
    // the life of this logger.
    if (isPaused) hasBeenPaused_ = true;
}

void LoadingTimeLogger::SendLog() {
    Debugger::Verbose(fmt::format("LoadingTimeLogger.SendLog: hasBeenPaused {}, hasBeenSent {}", hasBeenPaused_,
                                  hasBeenSent_));
    if (hasBeenPaused_ || hasBeenSent_) return;
    AnalyticsHelper::LogEvent(
        Constants::LoadingTimeEventName,
        std::vector<std::string>{fmt::format("{}", IntPrefs(TotalRunCountKey).Get(0)),
                                 fmt::format("{}", IntPrefs(DailyRunCountKey).Get(0)),
                                 FloatText(static_cast<float>(engine::Clock::RealtimeSinceStartup()))});
    hasBeenSent_ = true;
}

// --- movement ---

void PerformanceInfoLogger::Initialize() {
    // Each call takes a new number from the store, so a second call in one run would give that
    // run's later rows a different order.
    ConnectionOrder() = AdvanceDailyOrder(ConnectionOrderKey, ConnectionOrderDateKey);
}

std::int32_t PerformanceInfoLogger::connectionOrder() {
    return ConnectionOrder();
}

PerformanceInfoLogger::PerformanceInfoLogger(std::string where) : where_(std::move(where)) {
    Enter();
}

void PerformanceInfoLogger::Enter() {
    // A repeated Enter is ignored. After a Leave the same logger may enter again, with a new
    // movement order and a new clock.
    if (state_ == State::ENTERED) return;
    MovementOrder() = Increment(MovementOrder());
    SendRow("Enter", "", "");
    // The clock and the frame count both start after the row is sent, so they cover the same
    // stretch and Leave can divide one by the other.
    clock_ = std::make_unique<ChanceClock>();
    clock_->WorkOn();
    startFrameCount_ = engine::Time::frameCount();
    state_ = State::ENTERED;
}

void PerformanceInfoLogger::Leave() {
    // The clock exists only once Enter has run, so this covers a Leave without an Enter as well as
    // a repeated one.
    if (state_ == State::LEAVED || !clock_) return;
    const std::int64_t frames = static_cast<std::int64_t>(engine::Time::frameCount()) - startFrameCount_;
    const double seconds = clock_->GetSeconds();
    SendRow("Leave", clock_->CalcTime(), FrameRate(frames, seconds));
    state_ = State::LEAVED;
}

void PerformanceInfoLogger::SendRow(const char* timing, const std::string& elapsed,
                                    const std::string& frameRate) const {
    // The elapsed time and rate are empty on Enter rather than left out, so both timings produce
    // the same seven fields.
    LogHelper::Log(Constants::PerformanceInfoEventName,
                   {"movement", fmt::format("{}", connectionOrder()), fmt::format("{}", MovementOrder()), timing,
                    where_, elapsed, frameRate});
}

void PerformanceInfoLogger::ResetForTests() {
    MovementOrder() = 0;
    ConnectionOrder() = 0;
}

// --- play ---

struct PerformanceInfoPlayLogger::Play {
    std::int32_t order = 0;
    std::int32_t moveCount = 0;
    FinishReason finishReason = FinishReason::NONE;
    engine::CancellationTokenSource cancel;
};

namespace {

// Takes the shared_ptr by value: the coroutine keeps its own reference, so the play state outlives
// a logger that is destroyed during the wait.
engine::Task<void> PlayLoop(std::shared_ptr<PerformanceInfoPlayLogger::Play> play, engine::CancellationToken token) {
    std::int32_t index = 1;
    while (!token.IsCancellationRequested()) {
        const std::int32_t startFrame = engine::Time::frameCount();
        TivraModule::Utility::Stopwatch watch = TivraModule::Utility::Stopwatch::StartNew();
        bool cancelled = false;
        try {
            co_await engine::Delay(PerformanceInfoPlayLogger::LOGGING_SECONDS, token);
        } catch (const engine::OperationCanceled&) {
            cancelled = true;
        }
        // A cancelled wait drops its unfinished stretch: a play ended after 25 seconds has rows
        // for 10 and 20 only.
        if (cancelled) co_return;
        watch.Stop();
        // The rate uses the measured time, not LOGGING_SECONDS, because the wait can overrun: 610
        // frames in 10.2 seconds give about 59.8.
        const double seconds = watch.ElapsedSeconds();
        const std::int64_t frames = static_cast<std::int64_t>(engine::Time::frameCount()) - startFrame;
        // The third field is the nominal play time, 10, 20, 30 and so on, widened to 64 bits so
        // that a large index cannot overflow. Move count and stage are read at this moment, so the
        // count is the running total, not that of the last stretch.
        LogHelper::Log(Constants::PerformanceInfoEventName,
                       {"performance", fmt::format("{}", play->order),
                        fmt::format("{}", static_cast<std::int64_t>(index) * 10), CofferoStage::StageName(),
                        fmt::format("{}", play->moveCount), FrameRate(frames, seconds),
                        fmt::format("{}", static_cast<std::int32_t>(play->finishReason))});
        index = Increment(index);
    }
}

}  // namespace

PerformanceInfoPlayLogger::PerformanceInfoPlayLogger() : play_(std::make_shared<Play>()) {
    // Has to come before the loop is started, which reads the order for its rows.
    play_->order = AdvanceDailyOrder(OrderKey, OrderDateKey);
    engine::Forget(PlayLoop(play_, play_->cancel.Token()));
}

PerformanceInfoPlayLogger::~PerformanceInfoPlayLogger() {
    // Ends the loop when Finish was never called; nothing else here would stop it.
    play_->cancel.Cancel();
}

void PerformanceInfoPlayLogger::AddMoveCount(std::int32_t count) {
    // Added in 64 bits and then clamped, so 2147483647 plus 5 stays 2147483647. A negative count
    // lowers the total.
    const std::int64_t sum = static_cast<std::int64_t>(play_->moveCount) + count;
    play_->moveCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void PerformanceInfoPlayLogger::Finish(FinishReason reason) {
    play_->finishReason = reason;
    play_->cancel.Cancel();
}

}  // namespace Analytics
