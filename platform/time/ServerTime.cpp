/*
 * Keeps one shared clock that is set from a time source and then advanced by the engine's
 * real-time counter. A Switch method installs a source and registers a reachability routine; that
 * routine's callback leads to NetworkStateChanged, which either invalidates the clock or starts
 * Fetch. Fetch awaits the source, stores the date with the counter reading taken at that moment,
 * and retries on failure before giving up. SetState publishes each step through a static event
 * that outlives any single clock. Suspended fetches own the clock they serve and check after each
 * await that it is still the held one.
 */
#include "platform/time/ServerTime.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/network/NetworkChecker.h"
#include "platform/time/ClientTime.h"
#include "platform/time/CustomTimeGetter.h"
#include "platform/time/GoogleNTPTimeGetter.h"
#include "platform/time/KorvaneTimeGetter.h"
#include "platform/time/TimeServiceSettings.h"

namespace TivraModule::TimeUtility {

namespace {

using KDebugger = Korvane::Diagnostics::Debugger;

// Never destroyed: the clock's destructor removes its reachability routine, whose registry
// may already be gone at exit when the clock was made after it.
std::shared_ptr<ServerTime>& Held() {
    // The static initialiser registers the reset once, on first use. StateEvent does the same,
    // because handlers can be added before any clock has been made.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TimeUtility::ServerTime", &ServerTime::ResetForTests);
    static auto* held = new std::shared_ptr<ServerTime>();
    return *held;
}

ServerTime::ServerTimeChangedEvent& StateEvent() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TimeUtility::ServerTime", &ServerTime::ResetForTests);
    static ServerTime::ServerTimeChangedEvent event;
    return event;
}

bool IsNullOrWhiteSpace(const std::optional<std::string>& text) {
    // all_of is true for an empty range, so an empty string counts as blank. The unsigned char
    // parameter matters: isspace is undefined for negative char values.
    return !text ||
           std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string TimeText(const DateTime& time) {
    return time.ToString("MM/dd/yyyy HH:mm:ss");
}

}  // namespace

ServerTime::ServerTime()
    : serverDate_(DateTime::UtcNow()),
      realtimeSinceStartupSecWhenServerTimeFetched_(engine::Time::realtimeSinceStartup()),
      isCheater_(PlatformServices::IsEnableCheat()) {}

ServerTime::~ServerTime() {
    // -1 means that no routine is registered.
    if (prevCheckerKey_ != -1) Network::NetworkChecker::RemoveChecker(prevCheckerKey_);
    if (timeGetter_) timeGetter_->Dispose();
}

bool ServerTime::HasInstance() {
    return static_cast<bool>(Held());
}

ServerTime& ServerTime::Instance() {
    auto& held = Held();
    if (!held) {
        // The constructor is private, so make_shared cannot reach it.
        held.reset(new ServerTime());
        // The routine's callback holds the clock weakly, so the clock must be owned first.
        held->SwitchToKorvane();
    }
    return *held;
}

void ServerTime::ResetForTests() {
    // Emptying the slot first makes IsCurrent false for a fetch that is still suspended, so it
    // ends without changing state. Such a fetch may keep the old clock alive for a while, which is
    // why the routine and the source are released here and not left to the destructor. Setting the
    // key to -1 keeps the destructor from removing the routine a second time.
    std::shared_ptr<ServerTime> old = std::move(Held());
    Held().reset();
    if (old) {
        if (old->prevCheckerKey_ != -1) Network::NetworkChecker::RemoveChecker(old->prevCheckerKey_);
        old->prevCheckerKey_ = -1;
        if (old->timeGetter_) old->timeGetter_->Dispose();
    }
    StateEvent().Clear();
    ClientTime::ResetForTests();
}

DateTime ServerTime::GetServerTime(bool withoutJump) const {
    // Example: a date of 12:00:00 stored at counter 100 reads 12:00:30 at counter 130. With the
    // flag on, a valid state and a jump of 60, it reads 12:01:30 unless withoutJump is set.
    double elapsed = engine::Time::realtimeSinceStartup() - realtimeSinceStartupSecWhenServerTimeFetched_;
    DateTime time = serverDate_.AddSeconds(elapsed);
    if (isCheater_ && IsValidServerTime() && !withoutJump) time = time.AddSeconds(jumpSec_);
    return time;
}

bool ServerTime::TryGetServerTime(DateTime& ret) const {
    ret = GetServerTime(false);
    return IsValidServerTime();
}

bool ServerTime::IsValidServerTime() const {
    // Updating counts as valid because the date of an earlier successful fetch is still in use
    // while the new one runs; Receiving has no such date.
    return state_ == ServerTimeState::Valid || state_ == ServerTimeState::Updating;
}

DateTime ServerTime::GetClientTime() const {
    return ClientTime::GetClientTime(false);
}

ServerTime::ServerTimeChangedEvent& ServerTime::onServerTimeStateChangedHandler() {
    return StateEvent();
}

void ServerTime::SetState(ServerTimeState state) {
    // Stored before the event is raised, so a handler that asks for State() sees the new value.
    state_ = state;
    StateEvent().Raise(state);
}

// Replaces the source and its watcher. The old routine goes first, so it cannot start a fetch on
// the new source. The date and state are not touched here, and no fetch is started directly: that
// is left to the new routine's callback. The callback holds a weak pointer, so a registered
// routine does not keep the clock alive.
void ServerTime::Switch(std::shared_ptr<BaseTimeGetter> getter, const std::optional<std::string>& headUrl) {
    if (prevCheckerKey_ != -1) Network::NetworkChecker::RemoveChecker(prevCheckerKey_);
    prevCheckerKey_ = -1;
    if (timeGetter_) timeGetter_->Dispose();
    timeGetter_ = std::move(getter);
    std::weak_ptr<ServerTime> weak = weak_from_this();
    Network::NetworkChecker::Callback callback = [weak](bool reachable) {
        if (auto self = weak.lock()) self->NetworkStateChanged(reachable);
    };
    if (headUrl) {
        prevCheckerKey_ = Network::NetworkChecker::AddCheckerWithHttpHead(
            *headUrl, CheckerTryCount, CheckerTryInterval, CheckerReachableInterval, std::move(callback));
    } else {
        prevCheckerKey_ = Network::NetworkChecker::AddCheckerWithEngineDefault(
            CheckerTryCount, CheckerTryInterval, CheckerReachableInterval, std::move(callback));
    }
}

void ServerTime::SwitchToKorvane() {
    auto getter = std::make_shared<KorvaneTimeGetter>();
    // Copied out before the getter is moved into Switch.
    std::string url = getter->url();
    Switch(std::move(getter), url);
}

void ServerTime::SwitchToGoogle() {
    Switch(std::make_shared<GoogleNTPTimeGetter>(), std::nullopt);
}

void ServerTime::SwitchToCustomAPI(const std::string& url) {
    Switch(std::make_shared<CustomTimeGetter>(url), std::nullopt);
}

void ServerTime::SwitchToFirebaseAPI(const std::optional<std::string>& databaseUrl,
                                     const std::optional<std::string>& testDBName) {
    if (IsNullOrWhiteSpace(databaseUrl))
        KDebugger::Assert(false, "ServerTime:: use firebaseAPI must need database url!!");
    std::string url = CustomTimeGetter::BuildCloudFunctionUrl(TimeServiceSettings::CloudFunctionHost(),
                                                              databaseUrl, testDBName, GetBundleId());
    Switch(std::make_shared<CustomTimeGetter>(url), std::nullopt);
}

void ServerTime::SwitchToSource(std::shared_ptr<BaseTimeGetter> getter) {
    Switch(std::move(getter), std::nullopt);
}

std::string ServerTime::GetBundleId() {
    std::string identifier = engine::ApplicationInfo::identifier();
    // "com.example.game" gives "game", an identifier without a dot is returned whole, and one
    // ending in a dot gives an empty string.
    std::size_t dot = identifier.rfind('.');
    return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}

void ServerTime::NetworkStateChanged(bool reachable) {
    if (!reachable) {
        SetState(ServerTimeState::Invalid);
        return;
    }
    // Not awaited, since the callback is a plain function. Each start gets the full set of
    // retries.
    engine::Forget(RunGetServerTime(0));
}

engine::Task<void> ServerTime::RunGetServerTime(std::int32_t retryCount) {
    // The shared pointer goes into the coroutine's parameters, so the clock lives until the fetch
    // ends. This requires a clock already owned by a shared_ptr, as Instance arranges.
    return Fetch(shared_from_this(), retryCount);
}

bool ServerTime::IsCurrent(const std::shared_ptr<ServerTime>& self) {
    return Held() == self;
}

// One attempt, calling itself for the next. Starting at 0 with every attempt failing, it runs with
// counts 0, 1, 2 and 3, waits three times, and only then sets Invalid. Until then the state stays
// Receiving or Updating, raised anew by each attempt.
engine::Task<void> ServerTime::Fetch(std::shared_ptr<ServerTime> self, std::int32_t retryCount) {
    self->SetState(self->IsValidServerTime() ? ServerTimeState::Updating : ServerTimeState::Receiving);
    KDebugger::Log("Get ServerTime!");

    // Held here: a source switch during the request must not free the source under it.
    std::shared_ptr<BaseTimeGetter> getter = self->timeGetter_;
    TimeResult result;
    // The outcome is carried out of the handlers in these variables, because co_await is not
    // allowed inside a catch block and the retry below needs it.
    bool canceled = false;
    std::string failure;
    try {
        engine::Task<TimeResult> fetch = getter->GetTime();
        result = co_await fetch;
    } catch (const engine::OperationCanceled&) {
        canceled = true;
    } catch (const std::exception& error) {
        failure = error.what();
        // An empty message would read as "no failure" in the test below.
        if (failure.empty()) failure = "unknown failure";
    } catch (...) {
        failure = "unknown failure";
    }
    // A newer fetch or a source switch took over: this one ends without a state change.
    if (canceled || !IsCurrent(self)) co_return;

    if (!failure.empty()) {
        // Any other failure is a failed attempt, so a stale clock never stays "fetching".
        KDebugger::Warning("ServerTime fetch failed >> " + failure);
        result = TimeResult{};
    } else {
        // Also logged for an answer that is not ok, so this line alone does not mean success.
        KDebugger::Log("Received ServerTime >> " + TimeText(result.time));
    }

    if (result.ok) {
        KDebugger::Log("Success! >> " + std::to_string(retryCount));
        // The counter reading and the date belong together, and both are in place before Valid is
        // raised, so a handler that reads the time gets the new pair.
        self->realtimeSinceStartupSecWhenServerTimeFetched_ = engine::Time::realtimeSinceStartup();
        self->serverDate_ = result.time;
        self->SetState(ServerTimeState::Valid);
        self->jumpSec_ = result.jump;
        co_return;
    }

    KDebugger::Log("Fail! >> " + std::to_string(retryCount));
    if (retryCount < MaxRetryCount) {
        engine::Task<void> wait = engine::Delay(RetryDelaySeconds);
        co_await wait;
        // The clock may have been dropped by a reset during the wait.
        if (!IsCurrent(self)) co_return;
        // The next attempt reads timeGetter_ again, so a source installed during the wait is the
        // one it asks. Awaiting it keeps the first task open until the last attempt is over.
        engine::Task<void> next = Fetch(self, retryCount + 1);
        co_await next;
    } else {
        self->SetState(ServerTimeState::Invalid);
    }
}

}  // namespace TivraModule::TimeUtility
