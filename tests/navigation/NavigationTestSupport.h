#pragma once
// Shared pieces of the navigation tests: a headless screen with the packaged assets and
// fresh navigation state, popups that write what happens to them into one journal, an
// animation that takes a chosen time, and the back key pressed through the engine input.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "navigation/core/PopupHandler.h"
#include "navigation/core/PopupInterfaces.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScreenDriver.h"

namespace nav_test {

// What happened, in order, across popups, events, developer hooks and callbacks.
std::vector<std::string>& Journal();
// "multi/escape" lock counts and the back-key stack size, as the journal notes them.
std::string LockState();

// "Name.Hook": the popup of that name destroys its object at once in that hook (once).
std::string& DestroyAt();

// A popup that journals its hooks; `failOn` names a hook that throws.
class JournalPopup : public Navlor::PopupHandler {
  public:
    std::string failOn;
    int escapes = 0;
    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
    void OnEscape() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    void Note(const std::string& hook);
};

// Opens and closes over the given seconds of game time.
class TimedAnimation : public engine::Behaviour, public Navlor::IPopupAnimation {
  public:
    double inSeconds = 0.5;
    double outSeconds = 0.5;
    engine::Task<std::int32_t> AnimationIn() override;
    engine::Task<std::int32_t> AnimationOut() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

// A popup template named `name` with a canvas of the given order; `animated` adds a
// TimedAnimation of half a second each way.
void RegisterPopupTemplate(const std::string& name, int sortingOrder = 0, bool animated = false);

class NavigationTest : public ::testing::Test {
  protected:
    NavigationTest();
    ~NavigationTest() override;

    bool Logged(const std::string& text) const { return console.Contains(text); }
    // The back key pressed in one frame and released in the next.
    void PressBack();
    void Frames(int count) { driver.Frames(count); }

    testing_support::ScreenDriver driver;
    testing_support::InputDriver input{driver.pump()};
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
};

}  // namespace nav_test
