/*
 * Gives help-page tests a fixture that swaps in its own services before a page is created, then
 * hands out pages built under one canvas. The constructor installs the services first and builds
 * the canvas last, so a page made through Make finds them in place. Frame is the one step that
 * moves time: it drives whichever frame source was chosen and adds the same delta to now_, which
 * At and Now read. The destructor stops tweens before it destroys the canvas and the pool
 * managers.
 */
#pragma once
// The help pages made from their packaged templates on an overlay canvas, with the sound
// engine on the dummy driver, an in-memory preference store and save record, and the game's
// bus recorded. Frames run on the fake clock; `At(t)` advances to t seconds after the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow/help/HelpModule.h"
#include "flow/help/HelpPage.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/ConstData.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/ScreenDriver.h"

namespace help_testing {

// Keeps the sent keys in order, duplicates included, and drops the payload, so tests can check
// which messages went out and how often but not what they carried.
class BusRecorder : public Flow::IMessagePort {
  public:
    void Send(Flow::MessageKey key, const std::any&) override { keys.push_back(key); }
    std::size_t Count(Flow::MessageKey key) const {
        return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), key));
    }
    std::vector<Flow::MessageKey> keys;
};

class HelpPageWorld : public ::testing::Test {
  protected:
    // Creates exactly one of the two frame sources, and Frame relies on that. A derived fixture
    // passes true when it needs a 1080 by 1920 screen rather than plain frames.
    explicit HelpPageWorld(bool withScreen = false) {
        if (withScreen)
            screen_ = std::make_unique<testing_support::ScreenDriver>(1080, 1920);
        else
            pump_ = std::make_unique<testing_support::FramePump>();
        // Must come before the audio system starts, because SDL reads this variable when it opens
        // its audio driver. The final 1 overwrites a value already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::AudioSystem::Install();
        engine::AudioSystem::Initialize();
        sandbox_.RecordMainThread();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        root->gameData->key = "SaveData";
        Puzzle::Root::SetStaticInstance(root);
        // The fixture keeps its own share of the recorder, so a test can query bus_ after handing
        // it to the message manager.
        bus_ = std::make_shared<BusRecorder>();
        Flow::MessageManager::SetPort(bus_);
        Flow::HelpModule::Install();

        canvas_ = engine::GameObject::Create("Canvas");
        canvas_->AddComponent<engine::RectTransform>();
        canvas_->AddComponent<engine::Canvas>();
        auto* scaler = canvas_->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution(
            {Puzzle::View::ConstData::SCREEN_DEFAULT_WIDTH, Puzzle::View::ConstData::SCREEN_DEFAULT_HEIGHT});
    }
    ~HelpPageWorld() override {
        // Tweens go first so that none is left running against objects destroyed below.
        engine::Tweens::KillAll();
        if (canvas_ != nullptr) engine::DestroyImmediate(canvas_);
        for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        TivraModule::PoolManager::SetSettingOverride(nullptr);
        TivraPlatform::ContextPool::Reset();
    }

    // Uses EXPECT because ASSERT needs a function returning void. A missing template therefore
    // reports two failures and returns null, so callers should check the result before using it.
    template <typename Page>
    Page* Make(const char* templateName) {
        engine::GameObject* go = engine::Instantiate(templateName, canvas_->transform());
        EXPECT_NE(go, nullptr) << templateName;
        Page* page = go != nullptr ? go->GetComponent<Page>() : nullptr;
        EXPECT_NE(page, nullptr) << templateName;
        return page;
    }

    // At splits an interval into such frames: from 0, At(0.025) runs 0.01, 0.01 and 0.005. Its
    // 1e-9 margin keeps rounding in now_ from causing one more tiny frame.
    void Frame(double delta) {
        if (screen_)
            screen_->Frame(delta);
        else
            pump_->Frame(delta);
        now_ += delta;
    }
    // Frames of at most `step` seconds up to t seconds after the clock was last zeroed.
    void At(double t, double step = 0.01) {
        while (now_ < t - 1e-9) Frame(std::min(step, t - now_));
    }
    // Makes "now" the page's time 0: call right after a start.
    void ZeroClock() { now_ = 0; }
    double Now() const { return now_; }

    // One of these two stays null for the fixture's whole life.
    std::unique_ptr<testing_support::FramePump> pump_;
    std::unique_ptr<testing_support::ScreenDriver> screen_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
    std::shared_ptr<BusRecorder> bus_;
    // A plain pointer that the destructor destroys. A test that destroys the canvas itself must
    // set this to null.
    engine::GameObject* canvas_ = nullptr;
    double now_ = 0;
};

}  // namespace help_testing
