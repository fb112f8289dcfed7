#include "store/StoreUpdateChecker.h"

#include <utility>

namespace Store {

namespace {
struct Sources {
    std::shared_ptr<IStoreVersionGetter> storeVersion;
    std::shared_ptr<IVersionSuggestionsGetter> suggestions;
    std::shared_ptr<ISystemUpdatePopupHandler> popup;
    bool needUpdate = false;
    std::optional<VersionSuggestion> suggestion;
};
Sources& S() {
    static Sources sources;
    return sources;
}
}  // namespace

bool StoreUpdateChecker::IsNeedUpdate() {
    return S().needUpdate;
}
void StoreUpdateChecker::SetNeedUpdate(bool needUpdate) {
    S().needUpdate = needUpdate;
}
std::optional<VersionSuggestion> StoreUpdateChecker::GetVersionSuggestion() {
    return S().suggestion;
}
void StoreUpdateChecker::SetVersionSuggestion(std::optional<VersionSuggestion> suggestion) {
    S().suggestion = suggestion;
}
std::shared_ptr<IStoreVersionGetter> StoreUpdateChecker::StoreVersionGetter() {
    return S().storeVersion;
}
void StoreUpdateChecker::SetStoreVersionGetter(std::shared_ptr<IStoreVersionGetter> getter) {
    S().storeVersion = std::move(getter);
}
std::shared_ptr<IVersionSuggestionsGetter> StoreUpdateChecker::VersionSuggestionsGetter() {
    return S().suggestions;
}
void StoreUpdateChecker::SetVersionSuggestionsGetter(std::shared_ptr<IVersionSuggestionsGetter> getter) {
    S().suggestions = std::move(getter);
}
std::shared_ptr<ISystemUpdatePopupHandler> StoreUpdateChecker::SystemUpdatePopupHandler() {
    return S().popup;
}
void StoreUpdateChecker::SetSystemUpdatePopupHandler(std::shared_ptr<ISystemUpdatePopupHandler> handler) {
    S().popup = std::move(handler);
}
void StoreUpdateChecker::ResetForTests() {
    S() = Sources{};
}

}  // namespace Store
