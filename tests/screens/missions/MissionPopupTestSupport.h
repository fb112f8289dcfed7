#pragma once
// The daily mission popup on the screen fixture: the kit and the popup registered, the real
// daily missions behind their facade, a fresh wallet, analytics recorded, the fake clock at
// a chosen local time, and today's records written as a test needs them.
#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "flow/facades/DailyMissionHandler.h"
#include "screens/missions/DailyMissionPopupHandler.h"
#include "tests/support/ScreenFixture.h"

namespace mission_test {

using Counts = std::array<std::int32_t, 14>;

// The main menu's parameter: thirteen -1 and a 0.
Counts FromMainMenu();
// A game's counts by kind, entry 13 the coins paid.
Counts AfterGame(std::vector<std::pair<Flow::DAILY_MISSION, std::int32_t>> counts, std::int32_t coins = 0);

class MissionWorld {
  public:
    explicit MissionWorld(testing_support::ScreenFixture& fixture);
    ~MissionWorld();

    // Local time (the fixture's clock runs with a zero offset).
    void SetLocal(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
    // The day's difficulty by the completion flags: "Easy" (none), "Normal", "Hard".
    void SetFlags(bool easyDone, bool normalDone);
    // Today's record of a kind.
    void SetRecord(Flow::DAILY_MISSION kind, std::int32_t progress, bool claimed);
    std::string Record(Flow::DAILY_MISSION kind) const;
    // A "PopCoin" pool template (a coin image with a recycler).
    static void RegisterPopCoin();

    // Queues the popup and runs frames of 1/60 s until this opening has entered (its rows
    // set, its bars' timeline begun); it may still be sliding in.
    ::testing::AssertionResult StartOpening(std::any param);
    // Frames until the popup is open and has slid in: taps, claims and closes come then.
    ::testing::AssertionResult WaitOpen();
    // StartOpening, then WaitOpen.
    ::testing::AssertionResult Open(std::any param);
    // The open popup's handler, or null.
    Screens::DailyMissionPopupHandler* Popup() const;
    Screens::DailyMissionSlot* Row(int rowNumber) const;

    int answers = 0;
    std::any answer;
    std::shared_ptr<Analytics::AnalyticsRecorder> analytics;

  private:
    testing_support::ScreenFixture& f_;
    int entries_ = 0;  // OnWillEnter of this popup, counted
};

}  // namespace mission_test
