#pragma once
// The attribution manager (a module context): starts the AppsFlyer SDK once the platform
// initialises its module contexts, only with terms consent where consent is required, by
// creating the packaged object "AppsFlyerObject" whose component initialises and starts the
// SDK; stops the SDK on a later refusal; passes push tokens on as the uninstall token; logs the
// day-N retention events at each SDK start.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "foundation/diagnostics/AtomicEvent.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/core/IModuleContext.h"

namespace engine {
class GameObject;
}

namespace Analytics {

class AppsFlyerObjectScript;

class AppsFlyerManager final : public TivraPlatform::IModuleContext,
                               public std::enable_shared_from_this<AppsFlyerManager> {
  public:
    static constexpr const char* ObjectName = "AppsFlyerObject";

    AppsFlyerManager();
    ~AppsFlyerManager() override;
    AppsFlyerManager(const AppsFlyerManager&) = delete;
    AppsFlyerManager& operator=(const AppsFlyerManager&) = delete;

    // Returns at once; the work runs on the next frame.
    std::int32_t Initialize() override;
    bool IsInitialized() const { return isInitialized_; }
    // The manager that started the SDK, or null.
    static AppsFlyerManager* Instance();
    // Run by the attribution component right after it initialises the SDK.
    static engine::Event<>& OnAfterInitialize();

    void InitializeInternal();
    void CreateAppsFlyerObject();
    static std::string GetAppId(const TivraPlatform::ConfigurationTable& table);
    void TrackingONOFF(bool turnOff);
    static void LogAFRetentionEvent();
    engine::GameObject* appsFlyerObject() const { return appsFlyerObject_; }

    // The template's component types (idempotent).
    static void RegisterTemplateTypes();
    static void ResetForTests();

  private:
    void InitializeNow();

    bool isInitialized_ = false;
    engine::GameObject* appsFlyerObject_ = nullptr;
    AppsFlyerObjectScript* appsflyerObjScript_ = nullptr;
    std::optional<TivraModule::ListenerToken> consentListener_;
    engine::EventToken tokenListener_ = 0;
    bool hasTokenListener_ = false;
};

// The attribution component: initialises and starts the SDK, publishes its id as "af_id" and
// keeps the conversion data in the profile.
class AppsFlyerObjectScript : public engine::Behaviour {
  public:
    std::string devKey;
    std::string appID;
    std::string UWPAppID;
    std::string macOSAppID;
    bool isDebug = false;
    bool getConversionData = false;

    void ReadProperties(const engine::TemplateProperties& properties) override;

    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);

  protected:
    void Awake() override;
    void Start() override;
    virtual bool KeepsConversionData() const { return true; }
};

// A second listener of the same callbacks that only logs them.
class CustomAppsFlyerObjectScript final : public AppsFlyerObjectScript {
  protected:
    void Start() override {}
    bool KeepsConversionData() const override { return false; }
};

}  // namespace Analytics
