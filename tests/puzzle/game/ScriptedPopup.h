#pragma once
// Stand-ins for the popups the controller opens by name ("ResumePopup", "OutOfMovesPopup",
// "DailyMissionPopup", "ClearPopup", "RatePopup", "SendFeedbackPopup"): each notes what it
// was opened with and closes itself a frame after it has opened, with the next answer
// scripted for its name. With no answer left it stays open until the test closes it.
#include <any>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "navigation/core/PopupHandler.h"

namespace game_test {

class ScriptedPopup : public Navlor::PopupHandler {
  public:
    struct Opening {
        std::string name;
        std::any param;
    };

    // Every opening so far, in order.
    static std::vector<Opening>& Openings();
    static std::vector<std::string> OpenedNames();
    // Answers by popup name, used first to last.
    static std::map<std::string, std::deque<std::any>>& Answers();
    static void Script(const std::string& name, std::any answer) {
        Answers()[name].push_back(std::move(answer));
    }
    // The answer used when none is scripted (none set: the popup stays open).
    static void SetDefault(const std::string& name, std::any answer);
    static void Reset();
    // Popups that have their answer and are about to close.
    static int PendingCloses();

    // The six templates, each with a canvas and this component.
    static void RegisterTemplates();

    void OnDidEnter(const std::any& param) override;

  protected:
    void Update() override;

  private:
    bool closing_ = false;
    std::any answer_;
};

}  // namespace game_test
