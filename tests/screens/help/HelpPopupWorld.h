#pragma once
// The help popups on the screen fixture, opened by name through the popup manager, with the
// sound engine on the dummy driver, a save record in memory, and the four page types
// replaced by spies that count their starts and stops.
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "flow/help/HelpPage.h"
#include "screens/help/HelpPopups.h"
#include "screens/help/SevenHelpPopupHandler.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/ScreenFixture.h"

namespace help_popup_test {

struct PageCount {
    int starts = 0;
    int stops = 0;
    int startsWhileRunning = 0;
    bool running = false;
};
// By page type name ("WastebasketPage", ...).
std::map<std::string, PageCount>& Counts();

class HelpPopupWorld : public ::testing::Test {
  protected:
    explicit HelpPopupWorld(int width = 360, int height = 640);
    ~HelpPopupWorld() override;

    // Opens by name (PopupManager.Show) and settles; the close answer lands in `answer`.
    bool Open(const std::string& name);
    // Shows the popup and runs frames until it has entered; it may still be sliding in.
    bool StartOpening(const std::string& name);
    engine::GameObject* PopupRoot(const std::string& name) const;
    template <typename T>
    T* Handler(const std::string& name) const {
        engine::GameObject* root = PopupRoot(name);
        return root != nullptr ? root->GetComponent<T>() : nullptr;
    }
    void Run(double seconds, double step = 0.05);

    testing_support::ScreenFixture fixture;
    foundation_doubles::LoggerSandbox sandbox;
    std::any answer;
    int answered = 0;
};

}  // namespace help_popup_test
