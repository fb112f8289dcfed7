/*
 * Carries events, user properties and revenue requests from the game to the registered senders. An
 * event passes the consent check, the crash backup and the name check, and is then built
 * separately for each sender its mask selects. On the main thread it is sent at once; on a worker
 * it joins a locked queue that the next resume empties. An installed port takes the event and
 * stage calls instead of that whole path. BindEvents has to run on the main thread first: it
 * stores the terms answer workers rely on and registers the listener that brings pause, resume and
 * quit here.
 */
#include "analytics/AnalyticsHelper.h"

#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "analytics/hub/AnalyticsConstants.h"
#include "analytics/hub/AnalyticsStandardEvents.h"
#include "analytics/hub/AnalyticsUtils.h"
#include "analytics/hub/BackupHandler.h"
#include "analytics/hub/RevenueSchemas.h"
#include "engine/core/Object.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"
#include "platform/core/Platform.h"
#include "platform/events/ApplicationEventHelper.h"

namespace Analytics {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// Events raised off the main thread wait here until the next resume. Bounded: past the bound
// the oldest goes, and the next drain says how many went.
constexpr std::size_t kWaitingBound = 1000;

// One delivery to one sender, with the parameters already built for it, so the drain only has to
// send. An event that three senders accept takes three entries. The shared pointer keeps the
// sender alive while the entry waits.
struct AnalyticsInfo {
    std::shared_ptr<IAnalyticsSender> sender;
    std::string eventName;
    EventParameters eventParameters;
    ANALYTICS_TYPE analyticsType;
};

// The application's pause, resume and quit, as the registry delivers them.
class ApplicationListener final : public engine::Object, public TivraPlatform::IApplicationEventListener {
  public:
    std::int32_t callbackOrder() override { return 0; }
    // A focus change neither ends the session nor drains the queue; only pause, resume and quit
    // do.
    std::int32_t OnApplicationFocus(bool) override { return TivraConstants::Success; }
    std::int32_t OnApplicationPause(bool pause) override {
        AnalyticsHelper::OnApplicationPause(pause);
        return TivraConstants::Success;
    }
    std::int32_t OnApplicationQuit() override {
        AnalyticsHelper::OnApplicationQuit();
        return TivraConstants::Success;
    }
};

// queueMutex guards the queue and the drop count together. The paused flag is outside it and must
// be touched on the main thread only.
struct Manager {
    std::mutex queueMutex;
    std::deque<AnalyticsInfo> analyticsInfos;
    std::size_t droppedSinceWarning = 0;
    bool isApplicationPaused = false;  // main thread
    std::unique_ptr<ApplicationListener> listener;
    TivraModule::AtomicEvent<> sessionEnded;
};

Manager& M() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AnalyticsHelper", &AnalyticsHelper::ResetForTests);
    // Allocated once and not deleted, so the mutex and the queue still exist during static
    // destruction at exit, when a worker may yet raise an event.
    static auto* manager = new Manager();
    return *manager;
}

// Hands out a reference to the shared slot, so a caller must hold PortMutex while using it, as
// Port and SetPort do.
std::shared_ptr<IAnalyticsPort>& PortSlot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AnalyticsHelper", &AnalyticsHelper::ResetForTests);
    static std::shared_ptr<IAnalyticsPort> port;
    return port;
}
std::mutex& PortMutex() {
    static std::mutex mutex;
    return mutex;
}
// Returns a copy made under the lock: a caller's port stays alive through its call even if SetPort
// replaces it meanwhile.
std::shared_ptr<IAnalyticsPort> Port() {
    std::lock_guard lock(PortMutex());
    return PortSlot();
}

// Lets RunEventRoad skip formatting its START line when the current log level would drop it.
bool LogAdmitted() {
    return TivraLogger::CurrentLogLevel() <= TivraModule::LogLevel::Log;
}

std::string TraceOf() {
    return TivraLogger::BuildStackTrace(2);
}

// The module's frame around an operation: failures logged with their full text, the
// slow-call warning afterwards, also after a failure.
template <typename R, typename F>
R Timed(const char* name, R fallback, F&& body) {
    // The start time is taken before the body runs, and neither a std::exception nor any other
    // thrown type leaves this frame: the caller gets the fallback. Where one framed method calls
    // another, as the two SendAdEventRequest overloads do, each frame measures its own time.
    const float start = TivraModule::TivraTime::UnscaledTime();
    R result = fallback;
    try {
        result = body();
    } catch (const std::exception& e) {
        TivraLogger::LogError(e);
        result = fallback;
    } catch (...) {
        TivraLogger::LogError("AnalyticsHelper." + std::string(name) + " failed");
        result = fallback;
    }
    Log::ElapsedTime(start, name);
    return result;
}

// Analytics must never break the game: a failure of the test port is only logged.
template <typename F>
bool Forward(const std::shared_ptr<IAnalyticsPort>& port, const char* what, F&& call) {
    try {
        call(*port);
    } catch (const std::exception& e) {
        TivraModule::Debugger::Warning(fmt::format("AnalyticsHelper.{} failed: {}", what, e.what()));
    } catch (...) {
        TivraModule::Debugger::Warning(fmt::format("AnalyticsHelper.{} failed", what));
    }
    // True even after the port threw: with a port installed, the caller's answer says that the
    // event was handed over, not that the port took it.
    return true;
}

// The terms answer as the main thread last read it: the preference store answers the main
// thread only, so a worker's event goes by that answer (none yet counts as not agreed).
std::atomic<int>& TermsSeen() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AnalyticsHelper", &AnalyticsHelper::ResetForTests);
    // -1 means not read yet, 0 not agreed, 1 agreed. It is atomic because the main thread writes
    // it while workers read it.
    static std::atomic<int> seen{-1};
    return seen;
}

bool ConsentBlocks() {
    // Where no agreement is needed the terms are not read, and the stored answer stays as it was.
    if (!TivraPlatform::Platform::IsNeedTargetingAdsAgree()) return false;
    if (TivraLogger::IsMainThread()) {
        const bool agreed = TivraPlatform::Platform::IsTOSAgreed();
        TermsSeen().store(agreed ? 1 : 0);
        return !agreed;
    }
    // Comparing with 1 blocks both 0 and -1, so a worker's event raised before the main thread's
    // first read is refused.
    return TermsSeen().load() != 1;
}

// The key unchanged with true, or reduced with false (and a warning).
std::pair<bool, std::string> TryValidateOrConvertKey(const std::string& key) {
    if (AnalyticsUtils::IsAlphanumericOrUnderscore(key)) return {true, key};
    TivraLogger::LogWarning(
        "AnalyticsManager.TryValidateOrConvertKey:: key(" + key +
        ") should be alphanumeric or underscore, the spaces will be replaced with underscore");
    return {false, AnalyticsUtils::Convert2AlphanumericOrUnderscore(key)};
}

void Enqueue(AnalyticsInfo info) {
    Manager& m = M();
    std::lock_guard lock(m.queueMutex);
    // The oldest entry goes before the new one is added, so the size never passes the bound. From
    // an empty queue, 1003 entries leave the last 1000 waiting and a drop count of 3.
    if (m.analyticsInfos.size() >= kWaitingBound) {
        m.analyticsInfos.pop_front();
        ++m.droppedSinceWarning;
    }
    m.analyticsInfos.push_back(std::move(info));
}

// True means the senders were gone through, not that one of them took the event: with no sender
// matching the mask the answer is still true. False means null parameters, missing consent, an
// event put into the backup, or an exception.
bool RunEventRoad(const std::string& eventName, ANALYTICS_TYPE mask, const EventParameters* given) {
    try {
        if (Assertion::Check(given != nullptr, "AnalyticsManager.LogEvent:: eventParameters is null " +
                                                   eventName) != TivraConstants::Success)
            return false;
        // Consent is checked before the backup, so a blocked event is not stored for a later start
        // either.
        if (ConsentBlocks()) {
            TivraLogger::Log(
                "AnalyticsManager.LogEvent:: EU/US users who don't consent can not use LogEvent, "
                "eventName : " +
                eventName);
            return false;
        }
        if (BackupHandler::CanOccurCrash()) {
            TivraLogger::Log(
                "AnalyticsManager.LogEvent::Stop to send a log due to a crash and backup log for Retry "
                "SendLog when "
                "restart app");
            // The backup gets the caller's own name and parameters, taken before any key is
            // reduced below.
            BackupHandler::BackupLogEvent(eventName, mask, *given);
            return false;
        }
        if (LogAdmitted())
            TivraLogger::Log(
                fmt::format("AnalyticsManager.LogEvent: START {}, {}", eventName, AnalyticsTypeName(mask)));

        auto [valid, name] = TryValidateOrConvertKey(eventName);
        // An unsuitable name is reported but does not stop the event: the check's answer is not
        // used, and the senders get the reduced name.
        if (!valid)
            Assertion::Check(
                false, "eventName must contain only alphanumeric or underscore, eventName : " + eventName);

        // The handle shares the caller's map: keys are reduced on the caller's object.
        EventParameters parameters = *given;
        parameters.SafeDictToAlphaNumericOrUnderscore();

        const bool onMainThread = TivraLogger::IsMainThread();
        // The comparison uses the caller's name, not the reduced one. For the account deletion
        // event Build is given false.
        const bool logValues = eventName != Constants::ACCOUNT_DELETION;
        for (const std::shared_ptr<IAnalyticsSender>& sender : AnalyticsSenders::Senders()) {
            // The mask is a set of bits, and a sender is chosen if it shares at least one with it.
            // A mask of binary 011 reaches senders of type 001 and 010 but not one of type 100.
            if ((mask & sender->AnalyticsType()) == ANALYTICS_TYPE::NONE) continue;
            try {
                // Built anew for each sender, since the result depends on which one it is for. An
                // empty result leaves out this sender only.
                std::optional<EventParameters> built = parameters.Build(*sender, logValues);
                if (!built) continue;
                // Order holds only within one route: a main-thread event can reach a sender before
                // a worker's event that was raised earlier and is still waiting.
                if (onMainThread)
                    sender->SendLog(name, *built, mask);
                else
                    Enqueue(AnalyticsInfo{sender, name, std::move(*built), mask});
            } catch (const std::exception& e) {
                // Caught inside the loop, so one failing sender does not keep the event from those
                // after it. Something thrown that is not a std::exception passes both handlers
                // here and ends in Timed, which answers false.
                Assertion::Check(
                    false, fmt::format("AnalyticsManager.LogEvent:: sender.{} failed. {}, {}",
                                       AnalyticsTypeName(sender->AnalyticsType()), e.what(), TraceOf()));
            }
        }
        return true;
    } catch (const std::exception& e) {
        TivraLogger::Log(std::string("AnalyticsManager.LogEvent::") + e.what() + ", " + TraceOf());
        return false;
    }
}

std::vector<std::string> TextsOf(const std::vector<AnalyticsValue>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const AnalyticsValue& v : values) texts.push_back(ToText(v));
    return texts;
}

}  // namespace

std::string ToText(const AnalyticsValue& value) {
    return value.InvariantText();
}

void IAnalyticsPort::LogTypedEvent(const std::string& eventName, const std::vector<AnalyticsValue>& values) {
    // The default for a port that does not care about types: the values become text and go to its
    // own LogEvent through the virtual call.
    LogEvent(eventName, TextsOf(values));
}

// --- events ---

bool AnalyticsHelper::LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                               const EventParameters* eventParameters) {
    // A port sees the event before the consent, backup and name checks, with its name unreduced
    // and without the mask. Null parameters, or parameters without an array, reach it as an empty
    // list, whereas RunEventRoad refuses null.
    if (auto port = Port()) {
        const ParamArray none;
        const ParamArray& values =
            eventParameters != nullptr && eventParameters->array() ? *eventParameters->array() : none;
        return Forward(port, "LogEvent", [&](IAnalyticsPort& p) { p.LogTypedEvent(eventName, values); });
    }
    return Timed("LogEvent", false, [&] { return RunEventRoad(eventName, mask, eventParameters); });
}

bool AnalyticsHelper::LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                               std::vector<AnalyticsValue> values) {
    EventParameters parameters;
    parameters.SetValues(std::move(values));
    // The pointer to this local is needed only during the call. What a worker leaves in the queue
    // is the object Build returned, not this one.
    return LogEvent(eventName, mask, &parameters);
}

bool AnalyticsHelper::LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                               const std::vector<std::string>& values) {
    // Checked here although the typed overload checks again: otherwise these texts would reach the
    // port through LogTypedEvent and be taken for typed values.
    if (auto port = Port())
        return Forward(port, "LogEvent", [&](IAnalyticsPort& p) { p.LogEvent(eventName, values); });
    // The explicit vector type selects the typed overload. Passing the strings on unchanged would
    // call this same method again without end.
    return LogEvent(eventName, mask, std::vector<AnalyticsValue>(values.begin(), values.end()));
}

bool AnalyticsHelper::LogEvent(const std::string& eventName, ANALYTICS_TYPE mask, const StringDict& values) {
    EventParameters parameters = EventParameters::CreateFromStringDict(&values);
    return LogEvent(eventName, mask, &parameters);
}

bool AnalyticsHelper::LogEvent(const std::string& eventName, const std::vector<std::string>& values) {
    return LogEvent(eventName, DefaultMask, values);
}

bool AnalyticsHelper::LogEventValues(const std::string& eventName,
                                     const std::vector<AnalyticsValue>& values) {
    if (auto port = Port())
        return Forward(port, "LogEvent", [&](IAnalyticsPort& p) { p.LogTypedEvent(eventName, values); });
    return LogEvent(eventName, DefaultMask, values);
}

bool AnalyticsHelper::StartStageEvent(const std::string& stage, std::int32_t level) {
    if (auto port = Port())
        return Forward(port, "StartStageEvent", [&](IAnalyticsPort& p) { p.StartStageEvent(stage, level); });
    return AnalyticsStandardEvents::StartStage(stage, level);
}

bool AnalyticsHelper::EndStageEvent(bool state, std::int32_t starCount, float narrowness,
                                    std::int32_t level) {
    if (auto port = Port())
        return Forward(port, "EndStageEvent",
                       [&](IAnalyticsPort& p) { p.EndStageEvent(state, starCount, narrowness, level); });
    // The stars and the narrowness are accepted and not sent.
    return AnalyticsStandardEvents::EndStage(state, level);
}

// --- senders ---

std::int32_t AnalyticsHelper::SetLogInterval(std::int32_t milliseconds) {
    // The interval is an optional ability, found by dynamic_cast. Senders without it are passed
    // over, and the answer is Success even if none has it.
    return Timed("SetLogInterval", TivraConstants::Fail, [&] {
        for (const auto& sender : AnalyticsSenders::Senders())
            if (auto* requestable = dynamic_cast<IAnalyticsRequestableSender*>(sender.get()))
                requestable->SetInterval(milliseconds);
        return TivraConstants::Success;
    });
}

std::int32_t AnalyticsHelper::SetLogCountAtOnce(std::int32_t count) {
    return Timed("SetLogCountAtOnce", TivraConstants::Fail, [&] {
        for (const auto& sender : AnalyticsSenders::Senders())
            if (auto* requestable = dynamic_cast<IAnalyticsRequestableSender*>(sender.get()))
                requestable->SetRequestCountAtOnce(count);
        return TivraConstants::Success;
    });
}

// --- user properties ---

std::optional<std::string> AnalyticsHelper::GetUserProperty(const std::string& key) {
    // The lookup uses the key as given, while SetUserProperty stores under the reduced key, so a
    // caller has to ask with that reduced form. The text is copied, so the answer stays valid when
    // the property is set again.
    const std::string* value = IUserPropertyHolder::UserProperty().Get(key);
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::int32_t AnalyticsHelper::SetUserProperty(const std::string& key, const std::string& value) {
    return Timed("SetUserProperty", TivraConstants::Fail, [&] {
        auto [valid, reduced] = TryValidateOrConvertKey(key);
        if (!valid)
            TivraLogger::LogWarning("UserProperty Key must contain only alphanumeric or underscore, key : " +
                                    key);
        // Stored before the consent check: a blocked call answers Fail and tells no sender, yet
        // GetUserProperty returns the new value from then on.
        IUserPropertyHolder::UserProperty().Set(reduced, value);
        if (ConsentBlocks()) {
            TivraLogger::Log(
                "AnalyticsManager.SetUserProperty:: EU/US users who don't consent can not use "
                "SetUserProperty");
            return TivraConstants::Fail;
        }
        for (const auto& sender : AnalyticsSenders::Senders())
            if (auto* listener = dynamic_cast<IUserPropertyListener*>(sender.get()))
                listener->OnSetUserProperty(reduced, value);
        return TivraConstants::Success;
    });
}

// --- revenue requests ---

std::int32_t AnalyticsHelper::SendAdEventRequest(const AdEventSchema& adEventSchema) {
    return Timed("SendAdEventRequest", TivraConstants::Fail, [&] {
        const nlohmann::ordered_json json = adEventSchema;
        // The schema reaches EventParameters by way of JSON text, and ordered_json keeps the
        // fields in the order in which they were added.
        std::optional<EventParameters> parameters = EventParameters::FromJson(json.dump());
        Assertion::Check(parameters.has_value(),
                         "AnalyticsManager.SendAdEventRequest :: Ad event param is null");
        // After a failed parse the pointer is null and is still passed on, so an IAdEventSender
        // has to be ready for null.
        return SendAdEventRequest(parameters ? &*parameters : nullptr);
    });
}

std::int32_t AnalyticsHelper::SendAdEventRequest(const EventParameters* adEventParam) {
    return Timed("SendAdEventRequest", TivraConstants::Fail, [&] {
        bool sent = false;
        for (const auto& sender : AnalyticsSenders::Senders()) {
            if (auto* ad = dynamic_cast<IAdEventSender*>(sender.get())) {
                ad->SendAdEventRequest(adEventParam);
                sent = true;
            }
        }
        // The flag only decides about this warning; the answer is Success with or without an ad
        // sender. A sender that throws ends the loop before this point, and Timed answers Fail.
        if (!sent)
            TivraLogger::LogWarning(
                "AnalyticsManager.SendAdEventRequest: None of the Senders have been sent. Please check if "
                "any Senders "
                "have inherited from IAdEventSender");
        return TivraConstants::Success;
    });
}

std::int32_t AnalyticsHelper::SendPurchaseEventRequest(const nlohmann::ordered_json& purchaseDict) {
    return Timed("SendPurchaseEventRequest", TivraConstants::Fail, [&] {
        std::optional<EventParameters> parameters = EventParameters::FromJson(purchaseDict.dump());
        Assertion::Check(parameters.has_value(),
                         "AnalyticsManager.SendPurchaseEventRequest :: purchase event param is null");
        return SendPurchaseEventRequest(parameters ? &*parameters : nullptr);
    });
}

std::int32_t AnalyticsHelper::SendPurchaseEventRequest(const EventParameters* purchaseEventParam) {
    return Timed("SendPurchaseEventRequest", TivraConstants::Fail, [&] {
        // Purchases go to the senders that implement IPurchaseEventSender. Unlike the ad request
        // above, finding none is passed over without a warning.
        for (const auto& sender : AnalyticsSenders::Senders())
            if (auto* purchase = dynamic_cast<IPurchaseEventSender*>(sender.get()))
                purchase->SendPurchaseEventRequest(purchaseEventParam);
        return TivraConstants::Success;
    });
}

// --- application events ---

void AnalyticsHelper::BindEvents() {
    Timed("BindEvents", 0, [] {
        BackupHandler::BindEvents();
        AnalyticsStandardEvents::BindEvents();
        ConsentBlocks();  // the terms answer for events raised on workers
        Manager& m = M();
        // Created on the first call and reused on later ones. The registry is given a raw pointer
        // while the Manager keeps ownership, so the listener must be removed there before it is
        // destroyed.
        if (!m.listener) m.listener = std::make_unique<ApplicationListener>();
        TivraPlatform::ApplicationEventHelper::AddListener(m.listener.get());
        return 0;
    });
}

void AnalyticsHelper::OnApplicationPause(bool pause) {
    Manager& m = M();
    // Set before the session is ended, so that a quit arriving during the pause finds it true.
    m.isApplicationPaused = pause;
    if (pause)
        OnEndSession();
    else
        RestoreSavedAnalyticsInfos();
}

void AnalyticsHelper::OnApplicationQuit() {
    // A pause has already ended the session, so pause followed by quit ends it once, and so does a
    // quit without a pause.
    if (!M().isApplicationPaused) OnEndSession();
}

std::int32_t AnalyticsHelper::OnEndSession() {
    return Timed("OnEndSession", TivraConstants::Fail, [] {
        // The standard events finish first and the subscribers are told afterwards. If the first
        // step throws, the event is not raised and the answer is Fail.
        const std::int32_t ended = AnalyticsStandardEvents::OnEndSession();
        M().sessionEnded.Raise();
        return ended;
    });
}

TivraModule::AtomicEvent<>& AnalyticsHelper::OnSessionEnded() {
    return M().sessionEnded;
}

void AnalyticsHelper::RestoreSavedAnalyticsInfos() {
    Timed("RestoreSavedAnalyticsInfos", 0, [] {
        Manager& m = M();
        std::size_t dropped = 0;
        {
            std::lock_guard lock(m.queueMutex);
            // Swapping with zero reads and clears the count in one locked step, so a drop that a
            // worker adds meanwhile is neither lost nor reported twice.
            std::swap(dropped, m.droppedSinceWarning);
        }
        if (dropped > 0)
            TivraLogger::LogWarning(
                fmt::format("AnalyticsManager.RestoreSavedAnalyticsInfos:: {} waiting events were "
                            "dropped, the oldest first (at most {} wait)",
                            dropped, kWaitingBound));
        while (true) {
            AnalyticsInfo info;
            {
                // The lock covers only the removal, not the sending, so workers can go on queueing
                // while a sender is busy, and what they add is sent in this same pass. The entry
                // leaves the queue before it is sent, so one that fails is not tried again.
                std::lock_guard lock(m.queueMutex);
                if (m.analyticsInfos.empty()) break;
                info = std::move(m.analyticsInfos.front());
                m.analyticsInfos.pop_front();
            }
            // A failure ends this pass (the frame logs it); the rest wait for the next resume.
            info.sender->SendLog(info.eventName, info.eventParameters, info.analyticsType);
        }
        return 0;
    });
}

// Counts deliveries, not events: one worker event that two senders accept adds two.
std::size_t AnalyticsHelper::WaitingEventCount() {
    Manager& m = M();
    std::lock_guard lock(m.queueMutex);
    return m.analyticsInfos.size();
}

// --- tests ---

void AnalyticsHelper::SetPort(std::shared_ptr<IAnalyticsPort> port) {
    // Null brings back the real senders. A call that already holds a copy from Port finishes on
    // the old port.
    std::lock_guard lock(PortMutex());
    PortSlot() = std::move(port);
}

void AnalyticsHelper::ResetForTests() {
    SetPort(nullptr);
    AnalyticsStandardEvents::ResetForTests();
    AnalyticsSenders::ResetForTests();
    IUserPropertyHolder::UserProperty().Clear();
    BackupHandler::ResetForTests();
    Manager& m = M();
    {
        std::lock_guard lock(m.queueMutex);
        m.analyticsInfos.clear();
        m.droppedSinceWarning = 0;
    }
    m.isApplicationPaused = false;
    m.sessionEnded.Clear();
    // Back to not read yet, so workers are refused again, where agreement is needed, until the
    // main thread has read the terms.
    TermsSeen().store(-1);
    // Removal has to come before the reset below, or the registry would keep a pointer to a
    // destroyed listener.
    if (m.listener) TivraPlatform::ApplicationEventHelper::RemoveListener(m.listener.get());
    m.listener.reset();
}

// --- the recorder ---

void AnalyticsRecorder::LogEvent(const std::string& eventName, const std::vector<std::string>& values) {
    // The call is kept twice, as data in events and as one line in calls. The event "win" with the
    // values "3" and "gold" gives the line LogEvent(win, 3, gold).
    events.push_back({eventName, values});
    std::string line = "LogEvent(" + eventName;
    for (const std::string& v : values) line += ", " + v;
    calls.push_back(line + ")");
}

void AnalyticsRecorder::LogTypedEvent(const std::string& eventName,
                                      const std::vector<AnalyticsValue>& values) {
    // The typed values are recorded first; the base version then turns them into text and calls
    // LogEvent above, so one typed event appears in typedEvents, events and calls.
    typedEvents.push_back({eventName, values});
    IAnalyticsPort::LogTypedEvent(eventName, values);
}

void AnalyticsRecorder::StartStageEvent(const std::string& stage, std::int32_t level) {
    calls.push_back(fmt::format("StartStageEvent({}, {})", stage, level));
}

void AnalyticsRecorder::EndStageEvent(bool state, std::int32_t starCount, float narrowness,
                                      std::int32_t level) {
    // Stage calls go into calls only. True, 3 stars, a narrowness of 0.5 and level 12 give
    // EndStageEvent(true, 3, 0.5, 12), so the port also sees the two values that are not sent to
    // real senders.
    calls.push_back(fmt::format("EndStageEvent({}, {}, {}, {})", state, starCount, narrowness, level));
}

}  // namespace Analytics
