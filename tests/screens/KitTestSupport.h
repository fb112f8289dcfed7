#pragma once
// The screen kit's tests: a portrait screen with the packaged and built assets, the
// navigation reset, the string tables loaded in English and the kit registered. The
// Show* functions build one screen state each, so they can serve as screenshot rows.
#include <any>
#include <string>
#include <vector>

#include "tests/navigation/NavigationTestSupport.h"
#include "tests/screens/KitSheet.h"
#include "tests/support/PopupSoundWatch.h"

namespace kit_test {

class KitTest : public nav_test::NavigationTest {
  protected:
    KitTest();
    ~KitTest() override;

    // Opens a popup by name with the parameter and runs until it has finished opening;
    // the answer lands in `answer` (and `answered`) when it closes.
    bool Open(const std::string& name, std::any param = {});
    bool Settle(int frames = 240);
    std::string Png(const std::string& name);

    std::any answer;
    int answered = 0;
    bool soundBeforeAnswer = false;
    testing_support::PopupSoundWatch sound;
};

}  // namespace kit_test
