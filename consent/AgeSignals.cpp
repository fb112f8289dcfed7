/*
 * Turns age answers from Android and iOS into one supervised flag and one call on a listener. On
 * Android, Controllers hands the check to a backend, whose answer returns through ProxyCallback;
 * on iOS, AgeiOSListener receives a JSON text that HandleIOSMessage judges. Both routes move to
 * the main thread, set the flag first and then tell the listener, and both let a player count as
 * supervised only in a target locale. Init and SetListener have to come before CheckAge, which
 * without a proxy only logs a warning.
 */
#include "consent/AgeSignals.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "analytics/AnalyticsHelper.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/GameObject.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/tasks/TaskRunner.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/native/NativeInterface.h"
#include "sdk/agesignals/AgeSignalsClient.h"

namespace Consent {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Main thread only: every answer is handed there first.
struct State {
    // Also false before any answer has come; isAgeCheckCompleted tells the two cases apart.
    bool isSupervised = false;
    bool isAgeCheckCompleted = false;
    bool isInit = false;
    std::vector<std::string> targetLocales;
    // The lasting strong reference to the proxy. The backends' callbacks hold weak ones, so once
    // this is cleared later answers find nothing to call.
    std::shared_ptr<ProxyCallback> androidCallback;
    std::shared_ptr<IAgeSignalsBackend> backend;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::Controllers", &Controllers::ResetForTests);
    static State state;
    return state;
}

// Makes the Android backend on first use unless SetBackend has supplied another. After SetBackend
// with null, the next call makes a new Android one.
IAgeSignalsBackend& Backend() {
    if (!S().backend) S().backend = std::make_shared<AndroidAgeSignalsBackend>();
    return *S().backend;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void OnMain(std::function<void()> action) {
    TivraModule::TaskManager::ExecuteOnMainThread(std::move(action));
}

// "StoreTarget" marks an answer that would have meant supervision but came outside the target
// locales.
void ReportSupervised(bool inTarget) {
    if (!Controllers::ShouldLogEvent()) return;
    Analytics::AnalyticsHelper::LogEvent(
        Controllers::eventName,
        std::vector<std::string>{"OnSupervised", inTarget ? "BothTarget" : "StoreTarget"});
}

// Held apart from State, so Controllers::ResetForTests has to clear it through
// AgeiOSListener::ResetForTests.
struct IOSState {
    engine::Ref<AgeiOSListener> listener;
    std::shared_ptr<IAgeSignalsListener> callback;
};
IOSState& I() {
    static IOSState state;
    return state;
}

// Accepts a text only if the whole of it was read as a number: "17" gives 17, while "17+", an
// empty text and a number too large for int give -1. The caller takes -1 as "no bound".
int ParseInt(const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

IOSAgeDeclaration ParseDeclaration(const std::string& text) {
    // Walks the enum by number, which relies on Unknown being its last value and on the values
    // having no gaps. Case is ignored, so "selfdeclared" finds SelfDeclared.
    for (int i = 0; i <= static_cast<int>(IOSAgeDeclaration::Unknown); ++i) {
        const auto value = static_cast<IOSAgeDeclaration>(i);
        if (Lower(EnumName(value)) == Lower(text)) return value;
    }
    return IOSAgeDeclaration::Unknown;
}

void HandleIOSMessage(const std::string& message) {
    // The local copy keeps the listener alive even if it is replaced during the call. With no
    // listener the message is dropped and the supervised flag stays as it was.
    auto callback = I().callback;
    if (!callback) return;
    if (message.empty()) {
        TivraLogger::LogError("Received empty message from iOS");
        return;
    }
    try {
        const auto json = nlohmann::json::parse(message);
        // Gives an empty text when the key is absent or its value is not a string. The bounds
        // therefore have to arrive as strings: "18" is read as 18, but a bare 18 ends up as -1.
        auto text = [&](const char* key) {
            auto at = json.find(key);
            return at != json.end() && at->is_string() ? at->get<std::string>() : std::string();
        };
        const std::string error = text("error"), invalid = text("invalid");
        // An error outranks "invalid", and the bounds are read only when both are empty.
        if (!error.empty()) {
            Controllers::SetIsSupervised(false);
            callback->OnError(error);
            return;
        }
        if (invalid.empty()) {
            const int lower = ParseInt(text("lowerBound"));
            const int upper = ParseInt(text("upperBound"));
            const IOSAgeDeclaration declaration = ParseDeclaration(text("ageRangeDeclaration"));
            // An adult is recognised by an open upper end: 18 with no upper bound is verified,
            // while 13 to 17 goes on to the locale test.
            if (upper == -1 && lower >= 18) {
                Controllers::SetIsSupervised(false);
                callback->OnVerified();
            } else if (Controllers::IsTargetLocale()) {
                ReportSupervised(true);
                Controllers::SetIsSupervised(true);
                // The Android status has no counterpart in this message, so it is passed as
                // UNKNOWN.
                callback->OnSupervised(lower, upper, AndroidAgeSignalStatus::UNKNOWN, declaration);
            } else {
                ReportSupervised(false);
                Controllers::SetIsSupervised(false);
                // Outside the target locales the listener gets a reason only, not the age bounds.
                callback->OnUnknown(AgeSignalUnknownReason::NotEligible);
            }
            return;
        }
        Controllers::SetIsSupervised(false);
        TivraLogger::LogWarning("AgeSignals invalid: " + invalid);
        // Any text other than the two known ones becomes Unknown.
        callback->OnUnknown(invalid == "NotEligible"       ? AgeSignalUnknownReason::NotEligible
                            : invalid == "DeclinedSharing" ? AgeSignalUnknownReason::DeclinedSharing
                                                           : AgeSignalUnknownReason::Unknown);
    } catch (const std::exception& failure) {
        // Text that is not valid JSON ends here, with the flag unchanged and the listener not
        // called.
        TivraLogger::LogWarning(failure.what());
    }
}

}  // namespace

const char* EnumName(AgeSignalUnknownReason reason) {
    switch (reason) {
        case AgeSignalUnknownReason::Unknown:
            return "Unknown";
        case AgeSignalUnknownReason::NotEligible:
            return "NotEligible";
        case AgeSignalUnknownReason::DeclinedSharing:
            return "DeclinedSharing";
        case AgeSignalUnknownReason::Declared:
            return "Declared";
        case AgeSignalUnknownReason::Other:
            return "Other";
    }
    // Reached only by a number outside the enum. The switch has no default, so compilers can warn
    // when a new enumerator lacks a case.
    return "Unknown";
}

const char* EnumName(AndroidAgeSignalStatus status) {
    switch (status) {
        case AndroidAgeSignalStatus::SUPERVISED:
            return "SUPERVISED";
        case AndroidAgeSignalStatus::SUPERVISED_APPROVAL_PENDING:
            return "SUPERVISED_APPROVAL_PENDING";
        case AndroidAgeSignalStatus::SUPERVISED_APPROVAL_DENIED:
            return "SUPERVISED_APPROVAL_DENIED";
        case AndroidAgeSignalStatus::CONSENT_NOT_GRANTED:
            return "CONSENT_NOT_GRANTED";
        case AndroidAgeSignalStatus::UNKNOWN:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

// ParseDeclaration compares incoming text with these names, so changing a string here also changes
// what is accepted from iOS.
const char* EnumName(IOSAgeDeclaration declaration) {
    switch (declaration) {
        case IOSAgeDeclaration::SelfDeclared:
            return "SelfDeclared";
        case IOSAgeDeclaration::PaymentChecked:
            return "PaymentChecked";
        case IOSAgeDeclaration::GovernmentIDChecked:
            return "GovernmentIDChecked";
        case IOSAgeDeclaration::CheckedByOtherMethod:
            return "CheckedByOtherMethod";
        case IOSAgeDeclaration::GuardianDeclared:
            return "GuardianDeclared";
        case IOSAgeDeclaration::GuardianPaymentChecked:
            return "GuardianPaymentChecked";
        case IOSAgeDeclaration::GuardianGovernmentIDChecked:
            return "GuardianGovernmentIDChecked";
        case IOSAgeDeclaration::GuardianCheckedByOtherMethod:
            return "GuardianCheckedByOtherMethod";
        case IOSAgeDeclaration::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

// --- ProxyCallback -------------------------------------------------------------------------

void ProxyCallback::SetListener(std::shared_ptr<IAgeSignalsListener> listener) {
    listener_ = std::move(listener);
}

// The match is exact and case-sensitive; any other text, the empty one included, gives UNKNOWN.
AndroidAgeSignalStatus ProxyCallback::GetUserStatus(const std::string& statusText) {
    if (statusText == "SUPERVISED") return AndroidAgeSignalStatus::SUPERVISED;
    if (statusText == "SUPERVISED_APPROVAL_PENDING")
        return AndroidAgeSignalStatus::SUPERVISED_APPROVAL_PENDING;
    if (statusText == "SUPERVISED_APPROVAL_DENIED") return AndroidAgeSignalStatus::SUPERVISED_APPROVAL_DENIED;
    if (statusText == "CONSENT_NOT_GRANTED") return AndroidAgeSignalStatus::CONSENT_NOT_GRANTED;
    return AndroidAgeSignalStatus::UNKNOWN;
}

// Two reasons are accepted as a number or a name: "4" gives Unknown and "5" gives Declared. Text
// that matches nothing, such as an empty one, gives Other rather than Unknown.
AgeSignalUnknownReason ProxyCallback::GetUnknownReason(const std::string& reason) {
    if (reason == "4" || reason == "UNKNOWN") return AgeSignalUnknownReason::Unknown;
    if (reason == "5" || reason == "DECLARED") return AgeSignalUnknownReason::Declared;
    if (reason == "NOT_ELIGIBLE") return AgeSignalUnknownReason::NotEligible;
    return AgeSignalUnknownReason::Other;
}

// Each answer holds the proxy, so a listener replaced meanwhile is the one told.
void ProxyCallback::onVerified() {
    // shared_from_this requires the proxy to be owned by a shared_ptr, as SetListener arranges; on
    // any other object it would throw.
    OnMain([self = shared_from_this()] {
        Controllers::SetIsSupervised(false);
        if (self->listener_) self->listener_->OnVerified();
    });
}

// The last two texts are accepted to fit the callback's five arguments and are not used.
void ProxyCallback::onSupervised(int ageLower, int ageUpper, std::string result, std::string, std::string) {
    OnMain([self = shared_from_this(), ageLower, ageUpper, result] {
        const AndroidAgeSignalStatus status = GetUserStatus(result);
        TivraLogger::Log(std::string("user status is ") + EnumName(status));
        // The locale is checked when the answer is handled, not when the question was asked.
        if (Controllers::IsTargetLocale()) {
            ReportSupervised(true);
            Controllers::SetIsSupervised(true);
            if (self->listener_)
                self->listener_->OnSupervised(ageLower, ageUpper, status, IOSAgeDeclaration::Unknown);
        } else {
            ReportSupervised(false);
            Controllers::SetIsSupervised(false);
            if (self->listener_) self->listener_->OnUnknown(AgeSignalUnknownReason::NotEligible);
        }
    });
}

void ProxyCallback::onUnknown(std::string reason) {
    OnMain([self = shared_from_this(), reason] {
        Controllers::SetIsSupervised(false);
        if (self->listener_) self->listener_->OnUnknown(GetUnknownReason(reason));
    });
}

void ProxyCallback::onError(std::optional<std::string> errorMessage) {
    OnMain([self = shared_from_this(), errorMessage] {
        Controllers::SetIsSupervised(false);
        // Only a missing message gets the substitute text; an empty one is passed on as it is.
        if (self->listener_) self->listener_->OnError(errorMessage.value_or("Unknown Error"));
    });
}

// --- The backends --------------------------------------------------------------------------

AndroidAgeSignalsBackend::~AndroidAgeSignalsBackend() {
    engine::JavaBridge::Release(ageSignals_);
    engine::JavaBridge::Release(proxy_);
}

void AndroidAgeSignalsBackend::Init() {
    ageSignals_ =
        engine::JavaBridge::New(Controllers::ageSignalsClass, {engine::JavaBridge::CurrentActivity()});
    // CheckAge asks the same question again to choose its arguments. Both answers have to agree,
    // because the method looked up here fixes the signature: three arguments for Amazon, one
    // otherwise.
    const bool amazon = TivraPlatform::ApplicationUtil::IsAmazonStore();
    nativeMethod_ = engine::JavaBridge::GetMethodID(
        ageSignals_, amazon ? "checkAgeSignalsAmazon" : "checkAgeSignalsAndroid",
        amazon ? Controllers::amazonSignature : Controllers::androidSignature);
}

void AndroidAgeSignalsBackend::CreateProxy(std::shared_ptr<ProxyCallback> proxy) {
    // Java can hold its proxy longer than the C++ callback lives. With a weak pointer such a late
    // call returns an empty value instead of reaching a dead object.
    std::weak_ptr<ProxyCallback> weak = proxy;
    proxy_ = engine::JavaBridge::NewProxy(
        Controllers::callbackInterface,
        [weak](const std::string& method, const engine::JavaArgs& args) -> engine::JavaValue {
            auto callback = weak.lock();
            if (!callback) return {};
            // Keeps a missing or null argument distinct from an empty one. onError passes that
            // difference on, while the other methods flatten it to an empty text.
            auto text = [&](std::size_t i) {
                return i < args.size() && !args[i].IsNull() ? std::optional<std::string>(args[i].AsString())
                                                            : std::nullopt;
            };
            if (method == "onVerified") {
                callback->onVerified();
            } else if (method == "onSupervised") {
                callback->onSupervised(args.at(0).AsInt(), args.at(1).AsInt(), text(2).value_or(""),
                                       text(3).value_or(""), text(4).value_or(""));
            } else if (method == "onUnknown") {
                callback->onUnknown(text(0).value_or(""));
            } else if (method == "onError") {
                callback->onError(text(0));
            }
            return {};
        });
}

// The argument is unused because the Java object made in CreateProxy already leads to the
// callback.
void AndroidAgeSignalsBackend::CheckAge(const std::shared_ptr<ProxyCallback>&) {
    if (TivraPlatform::ApplicationUtil::IsAmazonStore())
        JNIHelper::Call(ageSignals_, nativeMethod_,
                        {proxy_, Controllers::amazonPath, Controllers::amazonAuthority});
    else
        JNIHelper::Call(ageSignals_, nativeMethod_, {proxy_});
}

void StandInAgeSignalsBackend::Init() {
    // Here client_ serves as the mark that Init has run; CheckAge makes its own client for each
    // check.
    client_ = true;
}

// Nothing to prepare, since CheckAge wires the callbacks to the proxy it is given.
void StandInAgeSignalsBackend::CreateProxy(std::shared_ptr<ProxyCallback>) {}

void StandInAgeSignalsBackend::CheckAge(const std::shared_ptr<ProxyCallback>& proxy) {
    // Without Init the check stops with a warning and no callback is called. The Korean text says
    // that the method name is wrong.
    if (!client_) {
        TivraLogger::LogWarning("메서드 이름이 잘못되었습니다.");
        return;
    }
    std::weak_ptr<ProxyCallback> weak = proxy;
    AgeSignals::Callbacks callbacks;
    callbacks.onVerified = [weak] {
        if (auto p = weak.lock()) p->onVerified();
    };
    callbacks.onSupervised = [weak](int lower, int upper, std::string status, std::string id,
                                    std::string date) {
        if (auto p = weak.lock())
            p->onSupervised(lower, upper, std::move(status), std::move(id), std::move(date));
    };
    callbacks.onUnknown = [weak](std::string reason) {
        if (auto p = weak.lock()) p->onUnknown(std::move(reason));
    };
    callbacks.onError = [weak](std::optional<std::string> message) {
        if (auto p = weak.lock()) p->onError(std::move(message));
    };
    AgeSignals::AgeSignalsClient client;
    if (TivraPlatform::ApplicationUtil::IsAmazonStore())
        client.CheckAgeSignalsAmazon(std::move(callbacks), Controllers::amazonPath,
                                     Controllers::amazonAuthority);
    else
        client.CheckAgeSignals(std::move(callbacks));
}

// --- JNIHelper -----------------------------------------------------------------------------

void JNIHelper::Call(engine::JavaHandle object, std::int64_t methodId, const engine::JavaArgs& args) {
    // An id of 0 stands for a method that was not found, and calling through it has to be avoided.
    if (methodId == 0) {
        TivraLogger::LogWarning("메서드 이름이 잘못되었습니다.");
        return;
    }
    try {
        engine::JavaBridge::CallVoidMethod(object, methodId, args);
        if (engine::JavaHandle pending = engine::JavaBridge::ExceptionOccurred()) {
            // JNI allows hardly any calls while an exception is pending, and describing the
            // throwable calls Java again, so the exception is cleared first.
            engine::JavaBridge::ExceptionClear();
            TivraLogger::LogError(javaThrowableToString(pending));
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(failure.what());
    }
}

std::string JNIHelper::javaThrowableToString(engine::JavaHandle throwable) {
    std::string text;
    try {
        // The result is the throwable's own text, a line break and then its stack trace.
        text =
            engine::JavaBridge::Call(throwable, "toString").AsString() + "\n" +
            engine::JavaBridge::CallStatic("android.util.Log", "getStackTraceString", {throwable}).AsString();
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(failure.what());
        text.clear();
    }
    // Released whether or not the description succeeded, so the caller must not use the handle
    // afterwards.
    engine::JavaBridge::Release(throwable);
    return text;
}

// --- Controllers ---------------------------------------------------------------------------

std::int32_t Controllers::Init() {
    try {
        Backend().Init();
        // Set only once the backend's Init has returned without throwing.
        S().isInit = true;
        TivraLogger::Log("AgeSignalControllers Init complete");
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning("AgeSignalControllers Init failed");
        return TivraConstants::Fail;
    }
}

bool Controllers::IsInit() {
    return S().isInit;
}

// Replaces the whole list. With an empty list no locale is a target, so supervised answers reach
// the listener as NotEligible.
void Controllers::SetTargetLocales(std::vector<std::string> locales) {
    S().targetLocales = std::move(locales);
}

std::vector<std::string> Controllers::TargetLocales() {
    return S().targetLocales;
}

void Controllers::SetListener(std::shared_ptr<IAgeSignalsListener> listener) {
    // The proxy is made once, and later calls only swap the listener inside it.
    if (!S().androidCallback) {
        auto proxy = std::make_shared<ProxyCallback>();
        try {
            Backend().CreateProxy(proxy);
        } catch (const std::exception& failure) {
            TivraLogger::LogWarning(std::string("SetListener Failed ") + failure.what());
            return;
        }
        // Stored only after the backend has accepted the proxy. If CreateProxy throws, the
        // listener is not kept and the next SetListener tries again.
        S().androidCallback = proxy;
    }
    S().androidCallback->SetListener(std::move(listener));
}

std::shared_ptr<IAgeSignalsListener> Controllers::Listener() {
    return S().androidCallback ? S().androidCallback->Listener() : nullptr;
}

// The three arguments are ignored. The outcome comes later through the listener, not from this
// call.
void Controllers::CheckAge(int, std::optional<int>, std::optional<int>) {
    if (!S().androidCallback) {
        TivraLogger::LogWarning("Callback not registered. Call SetListener first.");
        return;
    }
    try {
        // The runner drains the answers handed to the main thread; made here, on it.
        TivraModule::TaskRunner::Instance();
        Backend().CheckAge(S().androidCallback);
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(failure.what());
    }
}

bool Controllers::IsTargetLocale() {
    if (S().targetLocales.empty()) return false;
    // Whole identifiers are compared without regard to case: "en-us" matches "en-US", but "en"
    // does not. A missing locale becomes an empty text, which only an empty entry in the list
    // could match.
    const std::string locale = Lower(TivraPlatform::NativeInterface::GetCurrentLocaleID().value_or(""));
    return std::any_of(S().targetLocales.begin(), S().targetLocales.end(),
                       [&](const std::string& target) { return Lower(target) == locale; });
}

bool Controllers::ShouldLogEvent() {
    // A country that was never stored reads as an empty text, so events are logged in that case
    // too.
    return engine::PlayerPrefs::GetString("Profile.country", "") != "ZZ";
}

void Controllers::SetIsSupervised(bool value) {
    // Announces the first answer and then changes only: false, false, true raises the event twice.
    // The completed flag is needed because isSupervised starts as false, and a first answer of
    // false would otherwise pass unnoticed.
    if (S().isAgeCheckCompleted && S().isSupervised == value) return;
    // Both fields are written before the event is raised, so a subscriber that reads them sees the
    // new answer.
    S().isSupervised = value;
    S().isAgeCheckCompleted = true;
    try {
        OnAgeCheckCompleted().Raise(value);
    } catch (const std::exception& failure) {
        // A std::exception from the event is stopped here, so the caller still goes on to tell its
        // listener.
        TivraLogger::LogWarning(std::string("SetIsSupervised failed: ") + failure.what());
    }
}

bool Controllers::IsSupervised() {
    return S().isSupervised;
}

bool Controllers::IsAgeCheckCompleted() {
    return S().isAgeCheckCompleted;
}

TivraModule::AtomicEvent<bool>& Controllers::OnAgeCheckCompleted() {
    // Deliberately never deleted, which keeps the event usable while other statics are being
    // destroyed at exit.
    static auto* event = new TivraModule::AtomicEvent<bool>();
    return *event;
}

// Call this before Init and SetListener: neither an earlier Init nor a proxy already made is
// repeated on the new backend.
void Controllers::SetBackend(std::shared_ptr<IAgeSignalsBackend> backend) {
    S().backend = std::move(backend);
}

void Controllers::ResetForTests() {
    S() = State{};
    // The event lives outside State, so its subscribers have to be cleared separately.
    OnAgeCheckCompleted().Clear();
    AgeiOSListener::ResetForTests();
}

// --- AgeiOSListener ------------------------------------------------------------------------

void AgeiOSListener::CreateInstance() {
    // At most one listener object is made; further calls do nothing.
    if (I().listener) return;
    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    I().listener = go->AddComponent<AgeiOSListener>();
    // Without this the object would go with its scene at the next scene load.
    engine::DontDestroyOnLoad(go);
}

void AgeiOSListener::Awake() {
    // The argument has to hold a std::string exactly; any_cast throws for another type, even a
    // const char*.
    RegisterMessage("ResponseAgeRange",
                    [](const std::any& argument) { ResponseAgeRange(std::any_cast<std::string>(argument)); });
}

void AgeiOSListener::SetListener(std::shared_ptr<IAgeSignalsListener> listener) {
    // Separate from the listener given to Controllers::SetListener; setting one does not set the
    // other.
    I().callback = std::move(listener);
}

std::shared_ptr<IAgeSignalsListener> AgeiOSListener::Callback() {
    return I().callback;
}

void AgeiOSListener::ResponseAgeRange(const std::string& message) {
    // The text is copied because the reference may be gone when the main thread runs this. The
    // listener is looked up only then, so the latest one set gets the answer.
    OnMain([message] { HandleIOSMessage(message); });
}

void AgeiOSListener::ResetForTests() {
    // Empties the stored listener reference too, so the next CreateInstance makes a new object.
    I() = IOSState{};
}

}  // namespace Consent
