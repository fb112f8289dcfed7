#include "tests/screens/main/MainMenuFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Clock.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "flow/facades/Director.h"
#include "navigation/pages/PageManager.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "store/StoreUpdateChecker.h"

namespace main_test {

namespace {

const char* const kMenuPopups[] = {"SettingPopup",      "StoreUpdatePopup",  "PushNotiPopup",
                                   "EscapeAlertPopup",  "Block3LockedPopup", "BombRotateLockedPopup",
                                   "DailyMissionPopup", "DailyRewardPopup",  "StorePopup"};

}  // namespace

TivraModule::DateTime Noon() {
    return TivraModule::DateTime::ParseExact("03/10/2026 10:00:00", "MM/dd/yyyy HH:mm:ss");
}

// The fixture reference binds to a member of play, so play must be declared, and thus built,
// first.
MainMenu::MainMenu(int width, int height) : play(width, height), fixture(play.fixture) {
    Screens::MainModule::Install();
    for (const char* name : kMenuPopups) testing_support::RegisterTestPopup(name);
    // A fresh app run: an earlier case's games must not count towards this run's rate prompt.
    SetNow(Noon());
}

MainMenu::~MainMenu() = default;

void MainMenu::SetNow(const TivraModule::DateTime& local) {
    // Ticks from 0001-01-01; the fixture's zone has no offset.
    const std::int64_t seconds = local.Ticks() / TivraModule::TimeSpan::TicksPerSecond -
                                 TivraModule::DateTime::UnixEpochDays * 86400LL;
    fixture.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(seconds)));
    fixture.pump().clock().SetLocalOffset(std::chrono::seconds(0));
}

// Call it after the constructor, which registers test popups under the same names. A failed
// assertion leaves only this function, so the calling test runs on.
void MainMenu::UsePackaged(const std::string& name) {
    std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty()) << name;
    ASSERT_NE(engine::TemplateRegistry::RegisterTemplate(name, text.str()), nullptr) << name;
}

bool MainMenu::Enter() {
    const bool shown = fixture.ShowPage(MainSceneHandler::Name);
    // Settle stands first so that frames run even when the page was not shown.
    return Settle() && shown;
}

MainSceneHandler* MainMenu::page() const {
    return dynamic_cast<MainSceneHandler*>(Navlor::PageManager::CurrentPage());
}

engine::GameObject* MainMenu::Find(const std::string& name) const {
    auto* p = page();
    return p != nullptr ? Screens::Kit::ScreenKit::FindDescendant(p->gameObject(), name) : nullptr;
}

bool MainMenu::Shown(const std::string& name) const {
    engine::GameObject* go = Find(name);
    return go != nullptr && go->activeInHierarchy();
}

std::string MainMenu::TextOf(const std::string& name) const {
    engine::GameObject* go = Find(name);
    auto* text = go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
    // The marker tells a missing node or text component from a text that is empty.
    return text != nullptr ? text->text() : std::string("<none>");
}

void MainMenu::SetBest(std::int32_t classic, std::int32_t block3, std::int32_t bomb) {
    Puzzle::GameData::blockNormalMode->bestScore = classic;
    Puzzle::GameData::block3Mode->bestScore = block3;
    Puzzle::GameData::blockBombMode->bestScore = bomb;
}

}  // namespace main_test
