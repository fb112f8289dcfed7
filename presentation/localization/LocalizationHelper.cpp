/*
 * Keeps one localization manager and one global setting for the whole process and forwards static
 * calls to them. Both are made on demand, so a component can ask for a key before any set-up,
 * though a manager made that way has not been initialised. Manager() is the single way to it for
 * all the forwarding calls, so a replacement takes effect from the next call. The forwarders add
 * no guard of their own, and what the manager throws reaches their caller.
 */
#include "presentation/localization/LocalizationHelper.h"

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {

namespace {

struct HelperState {
    std::shared_ptr<ILocalizationManager> manager;
    std::shared_ptr<IGlobalSetting> globalSetting;
};

// Registers the test reset on first use and never frees the state, so components destroyed late in
// the shutdown can still reach it.
HelperState& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::LocalizationHelper", &LocalizationHelper::ResetForTests);
    static auto* state = new HelperState();
    return *state;
}

}  // namespace

// Returns a shared pointer, so a caller that holds the result keeps that manager alive even after
// SetManager or ResetForTests has dropped it here.
std::shared_ptr<ILocalizationManager> LocalizationHelper::Manager() {
    if (!S().manager) S().manager = std::make_shared<LoadAllLocalizationManager>();
    return S().manager;
}

// Never returns null: an unset setting is replaced by a default one, which is then kept for later
// calls.
std::shared_ptr<IGlobalSetting> LocalizationHelper::GlobalSetting() {
    if (!S().globalSetting) S().globalSetting = LocalizationGlobalSetting::CreateDefault();
    return S().globalSetting;
}

// Listeners and loaded content are not carried over, so components enabled earlier stay registered
// with the old manager only. A null pointer makes the next Manager() call create a default
// manager.
std::int32_t LocalizationHelper::SetManager(std::shared_ptr<ILocalizationManager> localizationManager) {
    S().manager = std::move(localizationManager);
    return TivraConstants::Success;
}

std::int32_t LocalizationHelper::Initialize(std::shared_ptr<IGlobalSetting> setting) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Runs before the setting is stored, so an exception here leaves the earlier setting in
        // force.
        Manager()->Initialize();
        S().globalSetting = setting ? std::move(setting) : LocalizationGlobalSetting::CreateDefault();
        return TivraConstants::Success;
    };
}

// Replaces any setting given earlier with a default one, and drops the status of the guarded
// overload.
void LocalizationHelper::Initialize() {
    Initialize(LocalizationGlobalSetting::CreateDefault());
}

std::int32_t LocalizationHelper::ChangeLanguage(DeviceLanguage language) {
    return Manager()->ChangeLanguage(language);
}
DeviceLanguage LocalizationHelper::GetLanguage() {
    return Manager()->GetLanguage();
}
std::int32_t LocalizationHelper::AddListener(ILocalizationListener* listener) {
    return Manager()->AddListener(listener);
}
std::int32_t LocalizationHelper::RemoveListener(ILocalizationListener* listener) {
    return Manager()->RemoveListener(listener);
}
std::string LocalizationHelper::GetString(const std::string& key) {
    return Manager()->GetString(key);
}
std::optional<std::string> LocalizationHelper::GetString(const std::string& key,
                                                         const std::optional<std::string>& defaultValue) {
    return Manager()->GetString(key, defaultValue);
}
bool LocalizationHelper::TryGetString(const std::string& key, std::optional<std::string>& message) {
    return Manager()->TryGetString(key, message);
}
std::shared_ptr<engine::FontAsset> LocalizationHelper::GetFont(const std::string& key) {
    return Manager()->GetFont(key);
}
std::shared_ptr<engine::Material> LocalizationHelper::GetMaterial(const std::string& key) {
    return Manager()->GetMaterial(key);
}
std::shared_ptr<engine::Sprite> LocalizationHelper::GetSprite(const std::string& key) {
    return Manager()->GetSprite(key);
}

void LocalizationHelper::ResetForTests() {
    S().manager.reset();
    S().globalSetting.reset();
}

}  // namespace TivraModule
