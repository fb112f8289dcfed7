/*
 * Sets up the daily mission popup for a test and lets the test drive it. The constructor installs
 * modules, facades, an analytics recorder and a clock at a fixed noon. The setters then write
 * preferences, which must be in place before an opening that is to show them. StartOpening queues
 * the popup and pumps frames until an entry counter, raised by a navigation event, moves. The
 * popup's result comes back through a callback into answer and answers, while Popup and Row look
 * the live objects up anew on each call.
 */
#include "tests/screens/missions/MissionPopupTestSupport.h"

#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/FlowFacades.h"
#include "flow/progression/DailyMissionService.h"
#include "flow/progression/ProgressionModule.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/PopupManager.h"
#include "presentation/pool/Recycler.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"
#include "screens/missions/MissionsModule.h"
#include "store/Wallet.h"

namespace mission_test {

using Flow::DAILY_MISSION;

Counts FromMainMenu() {
    Counts c;
    c.fill(-1);
    c[13] = 0;
    return c;
}

Counts AfterGame(std::vector<std::pair<DAILY_MISSION, std::int32_t>> counts, std::int32_t coins) {
    // Kinds that are not listed stay 0, and a kind listed twice keeps its last value. Coins are
    // written after the loop, so they win over a listed kind whose value is 13. The kind is used
    // directly as an index and must lie in 0 to 13.
    Counts c{};
    for (auto [kind, n] : counts) c[static_cast<std::size_t>(kind)] = n;
    c[13] = coins;
    return c;
}

MissionWorld::MissionWorld(testing_support::ScreenFixture& fixture) : f_(fixture) {
    Screens::Kit::ScreenKit::Register();
    Screens::Missions::MissionsModule::Install();
    TivraModule::Recycler::EnsureRegistered();
    Flow::ResetFacadesForTests();
    Flow::ProgressionModule::InstallNow();
    analytics = std::make_shared<Analytics::AnalyticsRecorder>();
    Analytics::AnalyticsHelper::SetPort(analytics);
    // With a zero offset local time equals UTC, which lets SetLocal hand its result to SetUtcNow
    // unconverted.
    f_.pump().clock().SetLocalOffset(std::chrono::seconds(0));
    SetLocal(2024, 3, 14);
    // An entry of this popup, told from a stale one: the popup stack is topped by it then.
    Navlor::PopupEvent::OnWillEnter.Subscribe(this, [this] {
        Navlor::IPopupHandler* top = Navlor::PopupManager::CurrentPopup();
        if (top != nullptr && top->GetName() == Screens::DailyMissionPopupHandler::Name) ++entries_;
    });
}

MissionWorld::~MissionWorld() {
    // The handler captures this, so it must be gone before the object is. The same pointer was the
    // key when subscribing.
    Navlor::PopupEvent::OnWillEnter.Unsubscribe(this);
    Flow::ResetFacadesForTests();
}

void MissionWorld::SetLocal(int year, int month, int day, int hour, int minute, int second) {
    // Days from the civil date (proleptic Gregorian), as seconds since the epoch.
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The year is counted from March, so a leap day falls at its end and needs no special case.
    // For 2024-03-14, era is 5, yoe 24, doy 13 and doe 8779, giving 19796 days since 1970-01-01.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    const long long secs = days * 86400 + hour * 3600 + minute * 60 + second;
    f_.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(secs)));
}

void MissionWorld::SetFlags(bool easyDone, bool normalDone) {
    // A difficulty stored earlier must not remain beside the new flags. A false flag is removed
    // rather than written as 0.
    engine::PlayerPrefs::DeleteKey(Flow::DailyMissionService::TodayDifficultyKey);
    if (easyDone)
        engine::PlayerPrefs::SetInt(Flow::DailyMissionService::EasyCompleteKey, 1);
    else
        engine::PlayerPrefs::DeleteKey(Flow::DailyMissionService::EasyCompleteKey);
    if (normalDone)
        engine::PlayerPrefs::SetInt(Flow::DailyMissionService::NormalCompleteKey, 1);
    else
        engine::PlayerPrefs::DeleteKey(Flow::DailyMissionService::NormalCompleteKey);
}

void MissionWorld::SetRecord(DAILY_MISSION kind, std::int32_t progress, bool claimed) {
    // The record carries the day current at this call, so set the clock first. Progress 5,
    // claimed, on the default day gives "2024-03-14|5|1".
    const std::string today = TivraModule::DateTime::Now().ToString("yyyy-MM-dd");
    engine::PlayerPrefs::SetString(Flow::DailyMissionService::RecordKey(kind),
                                   today + "|" + std::to_string(progress) + "|" + (claimed ? "1" : "0"));
}

std::string MissionWorld::Record(DAILY_MISSION kind) const {
    return engine::PlayerPrefs::GetString(Flow::DailyMissionService::RecordKey(kind), "absent");
}

void MissionWorld::RegisterPopCoin() {
    engine::TemplateRegistry::RegisterTemplate("PopCoin", R"({
        "name": "PopCoin",
        "transform": {"type": "RectTransform", "sizeDelta": [56, 56]},
        "components": [{"type": "Image", "properties": {"sprite": "Kit/Coin", "raycastTarget": false}},
                       {"type": "Recycler"}]})");
}

::testing::AssertionResult MissionWorld::StartOpening(std::any param) {
    // Comparing with the count before queueing keeps an earlier opening from satisfying the wait.
    const int before = entries_;
    Navlor::PopupManager::Queue(Screens::DailyMissionPopupHandler::Name, std::move(param),
                                [this](const std::any& result) {
                                    answer = result;
                                    ++answers;
                                });
    if (f_.pump().Until([&] { return entries_ > before && Popup() != nullptr; }, 600))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "popup '" << Screens::DailyMissionPopupHandler::Name << "' did not enter in 600 frames";
}

::testing::AssertionResult MissionWorld::WaitOpen() {
    return f_.WaitPopupOpen(Screens::DailyMissionPopupHandler::Name);
}

::testing::AssertionResult MissionWorld::Open(std::any param) {
    if (auto started = StartOpening(std::move(param)); !started) return started;
    return WaitOpen();
}

Screens::DailyMissionPopupHandler* MissionWorld::Popup() const {
    auto found = engine::FindObjectsOfType<Screens::DailyMissionPopupHandler>();
    return found.empty() ? nullptr : found.front();
}

// Rows count from 1. Null means either that no popup exists or that the number is outside 1 to 3.
Screens::DailyMissionSlot* MissionWorld::Row(int rowNumber) const {
    auto* popup = Popup();
    if (popup == nullptr) return nullptr;
    switch (rowNumber) {
        case 1:
            return popup->mission1.Get();
        case 2:
            return popup->mission2.Get();
        case 3:
            return popup->mission3.Get();
        default:
            return nullptr;
    }
}

}  // namespace mission_test
