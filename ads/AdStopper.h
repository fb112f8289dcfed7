#pragma once
// The ad stopper: asks the Android ad-stopper extension to prepare for a full-screen ad and
// to stop ads after a timeout; the extension reports completion by a message to the scene
// object "AdStopperCallbackReceiver", which runs the last registered callback once. Without
// a current activity (any platform but Android) it does nothing. Also the ad manager's
// default screen lock and the module's log facade. Main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "ads/AdUnits.h"
#include "engine/core/Component.h"

namespace Ads {

class AdStopper {
  public:
    static constexpr const char* ExtensionClass = "zez.uvodurizorodi.dazidovev.IdOradevo";
    static constexpr const char* JavaExceptionPrefix = "안드로이드 클래스를 찾을 수 없습니다: ";

    // PrepareForAdShow, then StopAds(timeout, onComplete); always Success.
    static std::int32_t StopAds(std::int32_t timeout, std::function<void()> onComplete);
    static std::int32_t StopAdsImmediately();
    // Takes the stored callback, empties the slot, runs it when there was one.
    static void InvokeTimeOutCallback();

    class AdStopperAndroid {
      public:
        static void PrepareForAdShow();
        static void StopAds(std::int32_t delaySeconds, std::function<void()> onComplete);
    };

    static std::string CallbackReceiverName() { return "AdStopperCallbackReceiver"; }
    static std::string CallbackMethodName() { return "OnStopAdsComplete"; }

    static void ResetForTests();

  private:
    static bool RegisterCallback(std::function<void()> onComplete);
};

// The scene object's receiver of the extension's report.
class AdStopperCallbackReceiver : public engine::Component {
  public:
    AdStopperCallbackReceiver();
    void OnStopAdsComplete();
};

// The ad manager's default lock: the app's screen lock with its curtain, message and spinner.
class DefaultScreenLock : public IScreenLock {
  public:
    std::int32_t Lock(const std::string& displayMessage) override;
    std::int32_t Unlock() override;
};

// The module's log facade; each hook, when set, gets the text before the log line.
class PromotionLog {
  public:
    using Hook = std::function<void(const std::string& message)>;
    static Hook LogVerboseAction;
    static Hook LogWarningAction;
    static Hook LogErrorAction;

    static std::int32_t Verbose(const std::string& message);
    static std::int32_t Warning(const std::string& message);
    // At warning level, not error level.
    static std::int32_t Error(const std::string& message);
    static std::int32_t Assert(bool b, const std::string& message);
};

}  // namespace Ads
