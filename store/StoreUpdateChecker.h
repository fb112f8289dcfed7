#pragma once
// Decides once per run whether the installed app should be updated and how urgently: the
// installed version, the store's version and the update server's suggestions gathered under
// one time-out; the suggestions newer than the installed version and not newer than the
// store's, most urgent and newest first. Each completed run is reported as an analytics
// event. Until a run completes every need query answers false. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/tasks/Task.h"
#include "store/update/GooglePlayUpdate.h"
#include "store/update/VersionSources.h"
#include "store/update/VersionSuggestion.h"

namespace Store {

class StoreUpdateChecker {
  public:
    using CheckCompleted = std::function<void(const std::optional<VersionSuggestion>&)>;
    static constexpr float DefaultTimeoutSeconds = 3.0f;
    static constexpr const char* TimeoutConfigKey = "StoreupdateTimeoutSeconds";
    static constexpr const char* LastVersionKey = "storeupdate_lastversion";

    // One run of the check.
    static engine::Task<std::int32_t> InitializeAsync();
    static bool IsProgressing();
    static bool IsNeedUpdate();
    // The need, once: the first call while updates are on switches every later answer off.
    static bool IsNeedUpdateOnce();
    // Waits for the running check at most the given seconds of game time.
    static engine::Task<bool> IsNeedUpdateAsync(float timeOutSeconds);
    static std::optional<VersionSuggestion> GetVersionSuggestion();
    static void DisableStoreUpdate();
    // During a run: called when it completes (and at every later completed run); after one: at once.
    static std::int32_t AddCallback(CheckCompleted onCheckCompleted);
    static bool IsAvailableSystemUpdatePopup();
    static std::int32_t ShowSystemUpdatePopup();
    // Older form: the need after at most 5 s, also passed to the callback.
    static engine::Task<bool> IsStoreUpdated(std::function<void(bool)> result);

    static std::shared_ptr<IStoreVersionGetter> StoreVersionGetter();
    static void SetStoreVersionGetter(std::shared_ptr<IStoreVersionGetter> getter);
    static std::shared_ptr<IVersionSuggestionsGetter> VersionSuggestionsGetter();
    static void SetVersionSuggestionsGetter(std::shared_ptr<IVersionSuggestionsGetter> getter);
    static std::shared_ptr<ISystemUpdatePopupHandler> SystemUpdatePopupHandler();
    static void SetSystemUpdatePopupHandler(std::shared_ptr<ISystemUpdatePopupHandler> handler);
    static std::shared_ptr<IStoreVersionGetter> LocalVersionGetter();
    static void SetLocalVersionGetter(std::shared_ptr<IStoreVersionGetter> getter);

    // Tests of the screens: a completed run that chose this suggestion (none: nothing chosen).
    static void SetVersionSuggestion(std::optional<VersionSuggestion> suggestion);
    // Tests of the screens: a completed run whose choice makes an update needed, or not.
    static void SetNeedUpdate(bool needUpdate);
    static void ResetForTests();
};

}  // namespace Store
