/*
 * Sets up the process-wide state the help popup tests need, opens popups by name through the popup
 * manager and undoes that state afterwards. The page types registered here are subclasses that
 * record each start and stop in one shared map before handing the call to the real page. Tests
 * read that map through Counts() and move time on by pumping frames through the fixture. Popups
 * belong to the manager, so handlers are looked up by popup name.
 */
#include "tests/screens/help/HelpPopupWorld.h"

#include <cstdlib>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Template.h"
#include "engine/tween/Tweens.h"
#include "flow/help/HelpModule.h"
#include "navigation/core/PopupManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "presentation/tabs/TabSwiper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/help/HelpPopupsModule.h"
#include "screens/kit/ScreenKit.h"

namespace help_popup_test {

// The map is created on first use and lives for the whole process, so counts would carry over from
// test to test if the constructor did not clear them.
std::map<std::string, PageCount>& Counts() {
    static std::map<std::string, PageCount> counts;
    return counts;
}

namespace {

template <typename Page>
class SpyPage : public Page {
  public:
    static const char* kName;
    void StartAnimation() override {
        PageCount& c = Counts()[kName];
        // A start with no stop since the last one is counted apart. Start, start, stop gives
        // starts 2, startsWhileRunning 1, stops 1 and running false.
        if (c.running) ++c.startsWhileRunning;
        c.running = true;
        ++c.starts;
        Page::StartAnimation();
    }
    void StopAnimation() override {
        PageCount& c = Counts()[kName];
        c.running = false;
        ++c.stops;
        Page::StopAnimation();
    }
};
template <>
const char* SpyPage<Flow::WastebasketPage>::kName = "WastebasketPage";
template <>
const char* SpyPage<Flow::HammerPage>::kName = "HammerPage";
template <>
const char* SpyPage<Flow::UndoPage>::kName = "UndoPage";
template <>
const char* SpyPage<Flow::BombPage>::kName = "BombPage";

}  // namespace

HelpPopupWorld::HelpPopupWorld(int width, int height) : fixture(width, height) {
    // Must come before the audio system initializes, since SDL reads the variable when it picks a
    // driver; the 1 overwrites a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    sandbox.RecordMainThread();
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    TivraModule::TabSwiper::ResetRegistryForTests();
    Screens::Kit::ScreenKit::Register();
    Screens::HelpModule::Install();
    // Registered after HelpModule::Install so that the spies are the last entries under these four
    // names.
    engine::TemplateRegistry::RegisterComponent<SpyPage<Flow::WastebasketPage>>("WastebasketPage");
    engine::TemplateRegistry::RegisterComponent<SpyPage<Flow::HammerPage>>("HammerPage");
    engine::TemplateRegistry::RegisterComponent<SpyPage<Flow::UndoPage>>("UndoPage");
    engine::TemplateRegistry::RegisterComponent<SpyPage<Flow::BombPage>>("BombPage");
    Counts().clear();
}

HelpPopupWorld::~HelpPopupWorld() {
    // Runs while the members still exist, because the callback given in StartOpening writes to
    // answer and answered through this.
    Navlor::PopupManager::CloseAllImmediate({}, true);
    engine::Tweens::KillAll();
    Flow::HelpModule::Install();  // the real page types again
    TivraModule::TabSwiper::ResetRegistryForTests();
    for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
        engine::DestroyImmediate(manager->gameObject());
    TivraModule::PoolManager::SetSettingOverride(nullptr);
    TivraPlatform::ContextPool::Reset();
}

bool HelpPopupWorld::Open(const std::string& name) {
    // A popup that never enters ends the call here, without the second wait of up to 300 frames.
    return StartOpening(name) && fixture.WaitPopupOpen(name, 300, 0.02);
}

bool HelpPopupWorld::StartOpening(const std::string& name) {
    Navlor::PopupManager::Show(name, std::any(), [this](const std::any& result) {
        answer = result;
        ++answered;
    });
    return fixture.pump().Until(
        [&] {
            // Only the last popup in the list counts, so one covered by another does not end the
            // wait. The limit is 300 frames of 0.02 s, or 6 s.
            auto open = fixture.OpenPopups();
            return !open.empty() && open.back() == name;
        },
        300, 0.02);
}

engine::GameObject* HelpPopupWorld::PopupRoot(const std::string& name) const {
    for (auto* popup : Navlor::PopupManager::GetOpenedPopups()) {
        if (popup != nullptr && popup->GetName() == name)
            if (auto* component = dynamic_cast<engine::Component*>(popup)) return component->gameObject();
    }
    return nullptr;
}

void HelpPopupWorld::Run(double seconds, double step) {
    // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0 and would
    // otherwise cost an eleventh frame. A length that is no multiple of the step rounds up, so
    // 0.12 s in steps of 0.05 runs three frames.
    for (double t = 0; t < seconds - 1e-9; t += step) fixture.pump().Frame(step);
}

}  // namespace help_popup_test
