// Catalogue rows of the achievement overlay, the free item, push message and update popups,
// each over the game-look backdrop page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend/ControlCenter.h"
#include "navigation/pages/OverlayManager.h"
#include "screens/popups/small/AchieveOverlayHandler.h"
#include "store/StoreUpdateChecker.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// The description goes in as given, percent escapes included: "Enjoy%20the" still holds %20 here,
// not a space.
Backend::ControlCenter::Msg Message(const char* item, const char* amount, const char* desc) {
    Backend::ControlCenter::Msg msg;
    msg.item = item;
    msg.amount = amount;
    msg.desc = desc;
    return msg;
}

// The backdrop page is shown first so that the popup opens over it. Without a param the popup is
// passed an empty std::any.
void OpenOverBackdrop(ScreenFixture& f, const std::string& popup, std::any param = {}) {
    small_popups_test::ShowBackdrop(f);
    f.OpenPopup(popup, std::move(param));
}

void Suggest(std::optional<int> priority) {
    // The condition asks whether a priority is present, not whether it is nonzero, so 0 would
    // still count. Suggest(5) sets a suggestion with priority 5, and Suggest(std::nullopt) sets
    // none.
    Store::StoreUpdateChecker::SetVersionSuggestion(
        priority ? std::optional(Store::VersionSuggestion::WithPriority(*priority)) : std::nullopt);
}

// Only the list is built during static initialisation; the lambdas in it do their work later, when
// a row is run with its fixture.
const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"AchieveOverlay", "down", [](ScreenFixture& f) {
                        small_popups_test::ShowBackdrop(f);
                        small_popups_test::AddOverlay(f);
                        Navlor::OverlayManager::Show(Screens::AchieveOverlayHandler::Name);
                        // Into the three seconds it stays down.
                        f.pump().Seconds(0.6, 0.05);
                    }});
    rows.push_back(
        {"FreeItemPopup", "default", [](ScreenFixture& f) { OpenOverBackdrop(f, "FreeItemPopup"); }});
    struct Push {
        const char* state;
        const char* item;
        const char* amount;
        const char* desc;
    };
    static const Push pushes[] = {
        {"coin", "coin", "500", "Thanks%20for%20playing%20Zentra!%20Here%20is%20a%20little%20gift."},
        {"adfree", "adfree", "1", "Enjoy%20the%20game%20without%20ads."},
        {"coin2x", "coin2x", "1", "Every%20coin%20you%20earn%20now%20counts%20twice."},
        {"other", "notice", "", "The%20weekend%20event%20starts%20on%20Friday.%20See%20you%20there!"},
    };
    for (const Push& p : pushes) {
        // p is captured by copy: the lambda is called after the loop has ended, and the copy holds
        // only pointers to string literals, which live as long as the program.
        rows.push_back({"PushNotiPopup", p.state, [p](ScreenFixture& f) {
                            // The reset precedes the port, so the do-nothing port is the one in
                            // place when the popup opens.
                            Backend::ControlCenter::ResetForTests();
                            // The row shows the popup; the grant needs a catalogue this world lacks.
                            Backend::ControlCenter::SetUsePort([](const Backend::ControlCenter::Msg&) {});
                            OpenOverBackdrop(f, "PushNotiPopup", Message(p.item, p.amount, p.desc));
                        }});
    }
    rows.push_back({"StoreUpdatePopup", "mandatory", [](ScreenFixture& f) {
                        Suggest(5);
                        OpenOverBackdrop(f, "StoreUpdatePopup");
                        // Cleared only after the popup is open, so that priority 5 is there while
                        // it opens and does not carry over into later rows.
                        Suggest(std::nullopt);
                    }});
    rows.push_back({"StoreUpdatePopup", "dismissible", [](ScreenFixture& f) {
                        Suggest(3);
                        OpenOverBackdrop(f, "StoreUpdatePopup");
                        Suggest(std::nullopt);
                    }});
    rows.push_back({"UpdatePopup", "default", [](ScreenFixture& f) { OpenOverBackdrop(f, "UpdatePopup"); }});
    return true;
}();

// The small popups' family: "UpdatePopup" sliding in over the backdrop, then out.
TEST(ScreenCatalogueTestStrip, UpdatePopupOpening) {
    ScreenFixture f;
    // ShowBackdrop's result is checked here, unlike in the rows: without the page the test stops
    // before a strip is made.
    ASSERT_TRUE(small_popups_test::ShowBackdrop(f));
    for (const auto& failure : PopupOpeningStrip(f, "UpdatePopup", {}, "UpdatePopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
