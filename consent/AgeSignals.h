#pragma once
// The store's age signals, asked once at start-up: the answer is kept in
// Controllers::IsSupervised (the loading page skips the tracking step and the store refuses
// purchases while it is set), handed to the game's listener, and a supervised answer is sent
// to analytics. A supervised answer counts only in the target locales. Every answer is handed
// to the main thread (TaskManager.ExecuteOnMainThread) before anything is written, so an
// answer takes effect one frame or more after it arrives. The store is reached through a
// backend chosen at start-up: the maker's Java library over the bridge on Android, the
// sdk/agesignals stand-in on this machine.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/JavaValue.h"
#include "engine/core/Component.h"
#include "foundation/diagnostics/AtomicEvent.h"

namespace Consent {

enum class AgeSignalUnknownReason {
    Unknown = 0,
    NotEligible = 1,
    DeclinedSharing = 2,
    Declared = 3,
    Other = 4
};
enum class AndroidAgeSignalStatus {
    SUPERVISED = 0,
    SUPERVISED_APPROVAL_PENDING = 1,
    SUPERVISED_APPROVAL_DENIED = 2,
    CONSENT_NOT_GRANTED = 3,
    UNKNOWN = 4
};
enum class IOSAgeDeclaration {
    SelfDeclared = 0,
    PaymentChecked = 1,
    GovernmentIDChecked = 2,
    CheckedByOtherMethod = 3,
    GuardianDeclared = 4,
    GuardianPaymentChecked = 5,
    GuardianGovernmentIDChecked = 6,
    GuardianCheckedByOtherMethod = 7,
    Unknown = 8
};
using UserStatus = AndroidAgeSignalStatus;
using AgeRangeDeclaration = IOSAgeDeclaration;
const char* EnumName(AgeSignalUnknownReason reason);
const char* EnumName(AndroidAgeSignalStatus status);
const char* EnumName(IOSAgeDeclaration declaration);

class IAgeSignalsListener {
  public:
    virtual ~IAgeSignalsListener() = default;
    virtual void OnVerified() = 0;
    virtual void OnSupervised(int ageLower, int ageUpper, AndroidAgeSignalStatus androidStatus,
                              IOSAgeDeclaration iosDeclaration) = 0;
    virtual void OnUnknown(AgeSignalUnknownReason reason) = 0;
    virtual void OnError(const std::string& errorMessage) = 0;
};

// The store's four answers. Any thread may call them; each is handed to the main thread.
class ProxyCallback : public std::enable_shared_from_this<ProxyCallback> {
  public:
    void SetListener(std::shared_ptr<IAgeSignalsListener> listener);
    std::shared_ptr<IAgeSignalsListener> Listener() const { return listener_; }

    void onVerified();
    void onSupervised(int ageLower, int ageUpper, std::string result, std::string id, std::string date);
    void onUnknown(std::string reason);
    void onError(std::optional<std::string> errorMessage);

    static AndroidAgeSignalStatus GetUserStatus(const std::string& statusText);
    static AgeSignalUnknownReason GetUnknownReason(const std::string& reason);

  private:
    std::shared_ptr<IAgeSignalsListener> listener_;
};

// How Controllers reaches the store. Each operation throws on failure.
class IAgeSignalsBackend {
  public:
    virtual ~IAgeSignalsBackend() = default;
    virtual void Init() = 0;
    virtual void CreateProxy(std::shared_ptr<ProxyCallback> proxy) = 0;
    virtual void CheckAge(const std::shared_ptr<ProxyCallback>& proxy) = 0;
};

// The maker's Java library "com.korvane.agesignals.AgeSignals" through the bridge.
class AndroidAgeSignalsBackend final : public IAgeSignalsBackend {
  public:
    ~AndroidAgeSignalsBackend() override;
    void Init() override;
    void CreateProxy(std::shared_ptr<ProxyCallback> proxy) override;
    void CheckAge(const std::shared_ptr<ProxyCallback>& proxy) override;

  private:
    engine::JavaHandle ageSignals_;
    std::int64_t nativeMethod_ = 0;
    engine::JavaHandle proxy_;
};

// The sdk/agesignals stand-in of this machine.
class StandInAgeSignalsBackend final : public IAgeSignalsBackend {
  public:
    void Init() override;
    void CreateProxy(std::shared_ptr<ProxyCallback> proxy) override;
    void CheckAge(const std::shared_ptr<ProxyCallback>& proxy) override;

  private:
    bool client_ = false;
};

class JNIHelper {
  public:
    // A void method by id; a pending Java exception is cleared and logged at error level.
    static void Call(engine::JavaHandle object, std::int64_t methodId, const engine::JavaArgs& args);
    // The throwable's text, "\n" and its stack text; the throwable is released.
    static std::string javaThrowableToString(engine::JavaHandle throwable);
};

class Controllers {
  public:
    static constexpr const char* eventName = "AgeSignals";
    static constexpr const char* androidSignature = "(Lcom/korvane/agesignals/AgeSignalsCallBack;)V";
    static constexpr const char* amazonSignature =
        "(Lcom/korvane/agesignals/AgeSignalsCallBack;Ljava/lang/String;Ljava/lang/String;)V";
    static constexpr const char* amazonAuthority = "amzn_appstore";
    static constexpr const char* amazonPath = "/getUserAgeData";
    static constexpr const char* ageSignalsClass = "com.korvane.agesignals.AgeSignals";
    static constexpr const char* callbackInterface = "com.korvane.agesignals.AgeSignalsCallBack";

    static std::int32_t Init();
    static bool IsInit();
    static void SetTargetLocales(std::vector<std::string> locales);
    static std::vector<std::string> TargetLocales();
    static void SetListener(std::shared_ptr<IAgeSignalsListener> listener);
    static std::shared_ptr<IAgeSignalsListener> Listener();
    // Asks the store; the answer comes later. The thresholds reach no Android path.
    static void CheckAge(int threshold1, std::optional<int> threshold2 = std::nullopt,
                         std::optional<int> threshold3 = std::nullopt);
    static bool IsTargetLocale();
    static bool ShouldLogEvent();
    // Main thread: stores the answer and completes the check.
    static void SetIsSupervised(bool value);
    static bool IsSupervised();
    static bool IsAgeCheckCompleted();
    static TivraModule::AtomicEvent<bool>& OnAgeCheckCompleted();

    // Chosen at start-up; the Android backend when none was.
    static void SetBackend(std::shared_ptr<IAgeSignalsBackend> backend);
    static void ResetForTests();
};

// The iOS answer, a JSON message sent to the scene object "AgeiOSListener".
class AgeiOSListener final : public engine::Behaviour {
  public:
    static constexpr const char* ObjectName = "AgeiOSListener";
    static void CreateInstance();
    static void SetListener(std::shared_ptr<IAgeSignalsListener> listener);
    static std::shared_ptr<IAgeSignalsListener> Callback();
    // Any thread: handed to the main thread, then read.
    static void ResponseAgeRange(const std::string& message);
    static void ResetForTests();

  protected:
    void Awake() override;
};

}  // namespace Consent
