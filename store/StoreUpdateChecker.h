#pragma once
// The app-update check's three settable sources: the store's version, the update server's
// version suggestions and the store's own update flow. Stand-ins: nothing is fetched or shown;
// whether an update is needed and the suggestion held are scripted (none by default).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace Store {

class IStoreVersionGetter {
  public:
    virtual ~IStoreVersionGetter() = default;
};
class IVersionSuggestionsGetter {
  public:
    virtual ~IVersionSuggestionsGetter() = default;
};
class ISystemUpdatePopupHandler {
  public:
    virtual ~ISystemUpdatePopupHandler() = default;
};

class GooglePlayStoreVersionGetter final : public IStoreVersionGetter {};
class TivraServerVersionSuggestionsGetter final : public IVersionSuggestionsGetter {};
class GoogleSystemUpdatePopupHandler final : public ISystemUpdatePopupHandler {};

// How strongly the last check suggests updating. Values outside 0..6 clamp to that range
// (6, one above MustImmediately, is the top).
struct VersionSuggestion {
    enum class Priority : std::int32_t {
        NearlyNoNeed = 0,
        Minor = 1,
        Flexible = 2,
        Recommended = 3,
        StronglyRecommended = 4,
        MustImmediately = 5,
    };
    Priority UpdatePriority = Priority::NearlyNoNeed;

    static VersionSuggestion WithPriority(std::int64_t priority) {
        return {static_cast<Priority>(std::clamp<std::int64_t>(priority, 0, 6))};
    }
};

class StoreUpdateChecker {
  public:
    // True when the last check finished, chose a suggestion and updates are not disabled;
    // false until scripted.
    static bool IsNeedUpdate();
    static void SetNeedUpdate(bool needUpdate);
    // The suggestion the last check chose; none until scripted.
    static std::optional<VersionSuggestion> GetVersionSuggestion();
    static void SetVersionSuggestion(std::optional<VersionSuggestion> suggestion);

    static std::shared_ptr<IStoreVersionGetter> StoreVersionGetter();
    static void SetStoreVersionGetter(std::shared_ptr<IStoreVersionGetter> getter);
    static std::shared_ptr<IVersionSuggestionsGetter> VersionSuggestionsGetter();
    static void SetVersionSuggestionsGetter(std::shared_ptr<IVersionSuggestionsGetter> getter);
    static std::shared_ptr<ISystemUpdatePopupHandler> SystemUpdatePopupHandler();
    static void SetSystemUpdatePopupHandler(std::shared_ptr<ISystemUpdatePopupHandler> handler);
    static void ResetForTests();
};

}  // namespace Store
