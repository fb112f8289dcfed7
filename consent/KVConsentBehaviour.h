#pragma once
// The consent component: runs each consent step with the screen locked. The terms step is
// one native alert with links (or, with its own item, the consent windows); the UMP step asks
// UmpHelper at start-up and from the settings; the tracking-permission step is static and
// needs no component. Native answers from other threads reach the main thread before any
// state is written: the alert's through the component's queue (one action a frame), the
// tracking answer through TaskManager.ExecuteOnMainThread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "consent/KVConsentSetting.h"
#include "consent/ScreenOrientationProvider.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Display.h"
#include "engine/tasks/Task.h"

namespace Consent {

struct UmpResult;
class ConsentEU;
class ConsentKR;
class ConsentWorld;
class ConsentTargetingAds;

// The consent module's optional cheat-pad view; nothing installs one in the game.
class CheatPadHandler {
  public:
    virtual ~CheatPadHandler() = default;
    virtual void AddCheatPadView() = 0;
    virtual void RemoveCheatPadView() = 0;
};

// The terms alert's texts in one system language.
struct TermsAlertTexts {
    std::string message;
    std::string linkTexts[2];
    std::string urls[2];
};

class KVConsentBehaviour final : public engine::Behaviour {
  public:
    using Callback = std::function<void()>;
    enum class WindowType : std::int32_t {
        ConsentKR = 0,
        ConsentEU = 1,
        ConsentWorld = 2,
        TargetingAds = 3,
        ATT = 4
    };

    static constexpr const char* TemplateName = "KVConsent";
    static constexpr const char* IS_GDPR_REJECTED_KEY = "KVCONSENT_IS_GDPR_REJECTED";
    static constexpr const char* ATTVersion = "14.5";

    KVConsentBehaviour();

    // Finds or creates the component (and loads its settings); throws when the template is
    // missing.
    static KVConsentBehaviour* Instance();
    const KVConsentSetting& Setting() const { return setting_; }
    bool HasSetting() const { return hasSetting_; }

    std::int32_t BeginWithSystemAlert(Callback callback);
    // The terms step with the consent windows, chosen by the device region.
    std::int32_t Begin(Callback callback);
    // Opens one window directly: no lock, no callback.
    std::int32_t ShowWindow(WindowType type);
    // The window templates for an orientation ("ConsentKR_Portrait", "ConsentKR_Landscape", ...).
    static std::string WindowTemplateName(const std::string& window, engine::ScreenOrientation orientation);
    ConsentEU* EUWindow() const;
    ConsentKR* KRWindow() const;
    ConsentWorld* WorldWindow() const;
    ConsentTargetingAds* TargetingAdsWindow() const;
    std::int32_t FinishConsent();
    engine::Task<std::int32_t> BeginCmp();
    engine::Task<std::int32_t> ShowOptOutAdsSetting(Callback callback);

    static std::int32_t BeginATT(Callback callback);
    static bool CanShowATT();
    static std::int32_t FinishATT();

    static TermsAlertTexts TermsAlertTextsFor(int systemLanguage, const KVConsentSetting& setting);

    // Any thread: the action runs on the main thread in a later update, one a frame.
    void Enqueue(Callback action);
    std::size_t QueuedCount() const;

    std::shared_ptr<IScreenOrientationProvider> screenOrientationProvider;

    static void SetCheatPadHandler(std::shared_ptr<CheatPadHandler> handler);
    static void ResetForTests();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    struct ActionQueue {
        mutable std::mutex mutex;
        std::deque<Callback> actions;
    };

    void LoadSetting();
    void UpdateUIWithOrientation();
    // Static: the steps awaiting UMP may outlive the component they started on.
    static void ActOnResult(const UmpResult& result, bool fromSettings);
    void OpenTargetingAdsWindow();
    void OpenWorldWindow();
    void OpenEUWindow(engine::ScreenOrientation orientation);
    void OpenKRWindow(engine::ScreenOrientation orientation);
    void DestroyWindows();

    engine::Ref<ConsentEU> consentEU_;
    engine::Ref<ConsentKR> consentKR_;
    engine::Ref<ConsentWorld> consentWorld_;
    engine::Ref<ConsentTargetingAds> consentTargetingAds_;

    KVConsentSetting setting_;
    bool hasSetting_ = false;
    // Shared with the alert's answer, which may outlive the component.
    std::shared_ptr<ActionQueue> mainThreadQueue_ = std::make_shared<ActionQueue>();
};

}  // namespace Consent
