#pragma once
// The main menu on the play page's fixture: the packaged "MainScene" over the in-memory
// preference store and saved record, the popups it opens as shared test popups (a test
// swaps in a packaged one by name), the clock at a chosen local time.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "foundation/time/DateTime.h"
#include "screens/main/MainSceneHandler.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace main_test {

using Screens::MainSceneHandler;

// 2026-03-10 10:00:00 local (the fixture's zone is UTC).
TivraModule::DateTime Noon();

class MainMenu {
  public:
    explicit MainMenu(int width = 90, int height = 160);
    ~MainMenu();

    // The clock's local time.
    void SetNow(const TivraModule::DateTime& local);
    // The packaged template of a popup instead of the test popup.
    static void UsePackaged(const std::string& name);

    bool Enter();
    MainSceneHandler* page() const;
    engine::GameObject* Find(const std::string& name) const;  // under the page, inactive too
    bool Shown(const std::string& name) const;
    std::string TextOf(const std::string& name) const;
    std::vector<std::string> Popups() const { return play.Popups(); }
    bool Settle(int maxFrames = 600, double delta = 0.1) { return play.Settle(maxFrames, delta); }
    void SetBest(std::int32_t classic, std::int32_t block3, std::int32_t bomb);

    play_test::PlayPage play;
    testing_support::ScreenFixture& fixture;
};

}  // namespace main_test
