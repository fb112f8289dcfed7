#pragma once
// The shared test popup under the names the controller opens ("ResumePopup",
// "OutOfMovesPopup", "DailyMissionPopup", "ClearPopup", "RatePopup", "SendFeedbackPopup"):
// each notes what it was opened with and closes itself a frame after it has opened, with
// the next answer scripted for its name. With no answer left it stays open until the test
// closes it.
#include "tests/support/ScreenFixture.h"

namespace game_test {

class ScriptedPopup : public testing_support::TestPopup {
  public:
    // The six templates, each with a canvas and this component.
    static void RegisterTemplates();
};

}  // namespace game_test
