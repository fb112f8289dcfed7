#pragma once
// Google Play's side of the update check: the helper over the in-app update service, the
// version the store offers (cached after the first successful read; the app's own version
// when the store cannot tell) and the store's own update flow, immediate for a must-update
// suggestion and flexible otherwise.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "foundation/util/TivraVersion.h"
#include "sdk/playupdate/PlayUpdate.h"
#include "store/update/VersionSources.h"

namespace Store {

class AppUpdateHelper {
  public:
    static engine::Task<std::int32_t> InitializeAsync(engine::CancellationToken token);
    static engine::Task<std::int32_t> StartUpdate(PlayUpdate::AppUpdateOptions options);

    static bool IsInitialized();
    static bool IsSuccess();
    static std::shared_ptr<PlayUpdate::AppUpdateManager> AppUpdateManager();
    static const std::optional<PlayUpdate::AppUpdateInfo>& AppUpdateInfo();
    static void ResetForTests();
};

class GooglePlayStoreVersionGetter final : public IStoreVersionGetter {
  public:
    engine::Task<TivraModule::Utility::TivraVersion> Get(engine::CancellationToken token) override;

  private:
    std::optional<TivraModule::Utility::TivraVersion> cache_;
};

class GoogleSystemUpdatePopupHandler final : public ISystemUpdatePopupHandler {
  public:
    bool IsAvailable() override;
    engine::Task<std::int32_t> Show() override;
    engine::Task<std::int32_t> ShowManually(UpdatePriority priority);
};

}  // namespace Store
