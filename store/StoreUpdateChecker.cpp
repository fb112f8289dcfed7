#include "store/StoreUpdateChecker.h"

#include <utility>

namespace Store {

namespace {
struct Sources {
    std::shared_ptr<IStoreVersionGetter> storeVersion;
    std::shared_ptr<IVersionSuggestionsGetter> suggestions;
    std::shared_ptr<ISystemUpdatePopupHandler> popup;
};
Sources& S() {
    static Sources sources;
    return sources;
}
}  // namespace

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
