#pragma once
// Limited data use ("LDU") in Meta's SDKs for every player: FacebookInitializer applies it to
// the Facebook SDK once per installation as soon as the SDK is initialised, and activates the
// app; AdSettings passes data-processing options to Audience Network (Java's
// "com.facebook.ads.AdSettings" on Android, the sdk/audiencenetwork stand-in here).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace Consent {

class FacebookInitializer {
  public:
    static constexpr const char* FacebookLduFlagEnabledKey = "TivraPlatform_FacebookLduFlagEnabled";
    // Start-up hook before the first scene: started, not awaited.
    static void BeforeSceneLoad();
    static engine::Task<void> ApplyLimitedDataUse();
    static std::int32_t Initialize();
    static void RegisterStartupHooks();
};

// Where AdSettings' options go: chosen at start-up; Java's class when none was.
class IAudienceNetworkSettings {
  public:
    virtual ~IAudienceNetworkSettings() = default;
    virtual void SetDataProcessingOptions(const std::vector<std::string>& options) = 0;
    virtual void SetDataProcessingOptions(const std::vector<std::string>& options, int country,
                                          int state) = 0;
};

class JavaAudienceNetworkSettings final : public IAudienceNetworkSettings {
  public:
    static constexpr const char* ClassName = "com.facebook.ads.AdSettings";
    void SetDataProcessingOptions(const std::vector<std::string>& options) override;
    void SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state) override;
};

class StandInAudienceNetworkSettings final : public IAudienceNetworkSettings {
  public:
    void SetDataProcessingOptions(const std::vector<std::string>& options) override;
    void SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state) override;
};

class AdSettings {
  public:
    static std::int32_t SetDataProcessingOptions(const std::vector<std::string>& dataProcessingOptions);
    static std::int32_t SetDataProcessingOptions(const std::vector<std::string>& dataProcessingOptions,
                                                 int country, int state);
    static void SetImplementation(std::shared_ptr<IAudienceNetworkSettings> implementation);
    static void ResetForTests();
};

}  // namespace Consent
