/*
 * Builds the world the result popup tests run in and gives them calls to drive it. The constructor
 * registers the templates, fills the sprite cache and plugs in recorders, whose shared pointers
 * stay in the world so a test can read what arrived. OpenClear shows the popup and pumps frames
 * until it is active and settled. Reading and tapping then go through Node, which looks under the
 * fixture's current scope, so a popup has to be open before they find anything.
 */
#include "tests/screens/result/ResultWorld.h"

#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "navigation/core/PopupManager.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/cache/CacheLists.h"
#include "screens/kit/KitSprites.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/result/ResultPopupsModule.h"
#include "screens/popups/result/ResultSprites.h"
#include "tools/Help.h"

namespace result_test {

void RecordingAnalytics::LogEvent(const std::string& name, const std::vector<std::string>& values) {
    std::string line = name + " ";
    // The comma goes before each value but the first: "Rate" with 1 and 2 becomes "Rate 1,2". An
    // event without values keeps the space after its name.
    for (std::size_t i = 0; i < values.size(); ++i) line += (i > 0 ? "," : "") + values[i];
    events.push_back(line);
}

std::int32_t RecordingAchievements::ReportRateAchievement() {
    ++rateReports;
    return 0;
}

std::int32_t ScriptedDevice::HasPermission(const std::string&) {
    return permission;
}

std::int32_t ScriptedDevice::GrantPermission(const std::string&, PermissionCallback callback) {
    ++grants;
    // The answer arrives before this call returns. It does not change the permission field, so a
    // later HasPermission still gives the scripted state.
    if (callback) callback(grantAnswer);
    return 0;
}

std::int32_t ScriptedDevice::ShowShare(const std::string& title, const std::string& message,
                                       const engine::Texture2D* texture, ShareCallback callback) {
    Share share{title, message, nullptr};
    if (texture != nullptr) {
        // The pixels are copied into a texture of our own, so the record does not depend on how
        // long the caller keeps its own. A share without a texture keeps a null image.
        share.image = std::make_shared<engine::Texture2D>(texture->width(), texture->height());
        share.image->SetPixels(texture->GetPixels());
        share.image->Apply();
    }
    shares.push_back(std::move(share));
    TivraPlatform::NativeInterface::ClearRecoverPoint();
    if (callback) callback(false);
    return 0;
}

void ShipPackaged(const std::string& name) {
    std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    engine::TemplateRegistry::RegisterTemplate(name, text.str());
}

ResultWorld::ResultWorld(int width, int height) : PlayPage(width, height) {
    Screens::ResultPopupsModule::Install();
    for (const char* name : {"ClearPopup", "RatePopup", "SendFeedbackPopup"}) ShipPackaged(name);
    for (const char* name : {"FreeItemPopup", "SharedNoticePopup"}) testing_support::RegisterTestPopup(name);
    testing_support::RegisterTestPage("MainScene", "[]");
    // The share icons come from the sprite cache.
    TivraModule::CacheListTypes::EnsureRegistered();
    auto list = std::make_shared<TivraModule::SpriteCacheScriptable>();
    list->name = TivraModule::ResourcesCacheHelper::SpriteListName;
    std::vector<std::string> names = Screens::Kit::KitSprites::Names();
    for (const auto& n : Screens::ResultSprites::Names()) names.push_back(n);
    // A name the sprite library does not know is left out of the list without a report.
    for (const auto& n : names)
        if (auto sprite = engine::SpriteLibrary::Find(n)) list->sprites.push_back(sprite);
    TivraModule::SpriteCacheHelper::InitializeManually({list});
    analytics = std::make_shared<RecordingAnalytics>();
    Analytics::AnalyticsHelper::SetPort(analytics);
    achievements = std::make_shared<RecordingAchievements>();
    Flow::AchievementHandler::SetPort(achievements);
    device = std::make_shared<ScriptedDevice>();
    TivraPlatform::NativeInterface::SetImplementation(device);
    TivraPlatform::Profile::SetInstallVersion("1.4.0");
    fixture.UseMouse(true);
}

ResultWorld::~ResultWorld() {
    // Both settings are static and would otherwise outlast this world into the next test.
    ClearPopupHandler::SetScreenshotSource({});
    Flow::AchievementHandler::SetPort(nullptr);
}

bool ResultWorld::OpenClear(const std::any& param) {
    Navlor::PopupManager::Show(ClearPopupHandler::Name, param, Navlor::CloseCallback());
    // At most 60 frames of 0.005 s, so 0.3 s of game time. An active handler is not enough: the
    // popup manager must also have finished its change.
    for (int i = 0; i < 60; ++i) {
        if (clear() != nullptr && !Navlor::PopupManager::IsChanging()) return true;
        fixture.pump().Frame(0.005);
    }
    return false;
}

bool ResultWorld::OpenClear(std::int32_t score, std::int32_t best, std::int32_t coins) {
    // A std::any is read back only by its exact type, so the array's element type, length and
    // order are part of the contract with the popup.
    return OpenClear(std::any(std::array<std::int32_t, 3>{score, best, coins}));
}

ClearPopupHandler* ResultWorld::clear() const {
    for (auto* handler : engine::FindObjectsOfType<ClearPopupHandler>(true))
        if (handler->gameObject()->activeInHierarchy()) return handler;
    return nullptr;
}

engine::GameObject* ResultWorld::Node(const std::string& path) const {
    engine::GameObject* scope = fixture.Scope();
    if (scope == nullptr) return nullptr;
    // A path is tried from the scope's transform first; a bare name lying deeper is then searched
    // among the descendants.
    if (engine::Transform* t = scope->transform()->Find(path)) return t->gameObject();
    return Screens::Kit::ScreenKit::FindDescendant(scope, path);
}

std::string ResultWorld::Text(const std::string& path) const {
    engine::GameObject* go = Node(path);
    auto* text = go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
    // The marker tells a node without text apart from a text that is empty.
    return text != nullptr ? text->text() : std::string("<none>");
}

bool ResultWorld::Active(const std::string& path) const {
    engine::GameObject* go = Node(path);
    return go != nullptr && go->activeInHierarchy();
}

bool ResultWorld::Tap(const std::string& control) {
    engine::GameObject* go = Node(control);
    auto* button = go != nullptr ? go->GetComponent<engine::Button>() : nullptr;
    if (button == nullptr || !go->activeInHierarchy()) return false;
    // Pressed directly, without a pointer position; the frame after it lets the effects of the
    // press run.
    button->Press();
    fixture.pump().Frame(0.01);
    return true;
}

}  // namespace result_test
