#pragma once
// The play page on the screen fixture: the packaged "PlayScene" template over an in-memory
// preference store and saved record, with recorders on the facades it and the controller
// call (wallet, economy and inventory logs, the random gift box timer, rewarded videos,
// the count animation) and the popups it opens as shared test popups.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "tests/ads/StandInAds.h"
#include "flow/facades/RandomBoxManager.h"
#include "platform/native/NativeInterfaceBase.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/RuleTypes.h"
#include "screens/PlaySceneHandler.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/ScreenFixture.h"

namespace play_test {

using Puzzle::GAME_MODE;
using Screens::PlaySceneHandler;

class RecordingRandomBox : public Flow::IRandomBoxManager {
  public:
    std::vector<std::string> calls;
    bool active = false;
    engine::GameObject* box = nullptr;
    void Init(engine::GameObject* randomBox) override {
        calls.push_back("Init");
        box = randomBox;
        active = true;
    }
    bool IsTimerActive() const override { return active; }
    void ResetTime() override { calls.push_back("ResetTime"); }
    void StopTimer() override {
        calls.push_back("StopTimer");
        active = false;
    }
};

class ScriptedMemory final : public TivraPlatform::NativeInterfaceBase {
  public:
    float freeMemory = 2048.0f;
    float GetAvailableMemoryByMegabytes() override { return freeMemory; }
};

// One count of a label: its name, the target and the duration.
struct CountCall {
    std::string label;
    std::int32_t target;
    float seconds;
};

class PlayPage {
  public:
    // Small frames render fast; the catalogue rows use the reference size.
    explicit PlayPage(int width = 90, int height = 160);
    ~PlayPage();

    // The fresh-install state: every first-time popup would open. `seenEverything` marks
    // the tutorials, the attendance start and the help popups as seen.
    void MarkAllSeen();
    bool Enter(GAME_MODE mode);
    bool Enter(const std::any& param);
    // Leaves to an empty test page.
    bool Leave();

    PlaySceneHandler* page() const;
    Puzzle::View::Zentra* zentra() const;
    engine::GameObject* Find(const std::string& path) const;  // under the page, inactive too
    std::string TextOf(const std::string& path) const;
    bool Shown(const std::string& path) const;  // active in the hierarchy

    std::int64_t Coins() const;
    void SetCoins(std::int64_t coins);
    std::shared_ptr<Puzzle::SaveData> Record() const;
    std::vector<std::string> Popups() const;  // opened, in order
    std::vector<std::string> Lines(const std::string& text);
    std::vector<std::string> Inventory() const;  // "InventoryLog(...)" records
    // Frames until nothing changes or the budget is spent.
    bool Settle(int maxFrames = 600, double delta = 0.1);

    testing_support::ScreenFixture fixture;
    foundation_doubles::LoggerSandbox sandbox;
    std::shared_ptr<RecordingRandomBox> box;
    std::shared_ptr<ads_testing::StandInAds> ads;
    std::shared_ptr<ScriptedMemory> memory;
    std::vector<std::string> economy;
    std::vector<CountCall> counts;
};

}  // namespace play_test
