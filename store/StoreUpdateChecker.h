#pragma once
// The app-update check's three settable sources: the store's version, the update server's
// version suggestions and the store's own update flow. Stand-ins: nothing is fetched or shown.
#include <memory>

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

class StoreUpdateChecker {
  public:
    static std::shared_ptr<IStoreVersionGetter> StoreVersionGetter();
    static void SetStoreVersionGetter(std::shared_ptr<IStoreVersionGetter> getter);
    static std::shared_ptr<IVersionSuggestionsGetter> VersionSuggestionsGetter();
    static void SetVersionSuggestionsGetter(std::shared_ptr<IVersionSuggestionsGetter> getter);
    static std::shared_ptr<ISystemUpdatePopupHandler> SystemUpdatePopupHandler();
    static void SetSystemUpdatePopupHandler(std::shared_ptr<ISystemUpdatePopupHandler> handler);
    static void ResetForTests();
};

}  // namespace Store
