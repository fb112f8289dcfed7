// Catalogue rows of the help-desk stand-in's panels (FAQ and conversation), over the game-look
// backdrop, with the metadata a player's ticket carries.
#include <nlohmann/json.hpp>

#include "sdk/helpshift/HelpshiftPanels.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// Both rows call this, so the FAQ and the conversation are shown with the same metadata. Each
// inner pair starts with a string, which is what makes nlohmann read the nested braces as an
// object; one entry with another shape would turn customMetadata into an array. Counts, times and
// flags are text too, as in "3" and "true".
nlohmann::json TicketConfig() {
    return {{"customMetadata",
             {{"DeviceMemory", "3072"},
              {"agreed_ad_targeting_time", "12/28/2026 21:04:11"},
              {"promotion.lastViewed.adType", "Interstitial"},
              {"promotion.lastViewed.adSourceName", "AdMob Network"},
              {"purchase_amount", "1299"},
              {"purchase_count", "3"},
              {"quibel_pu", "true"},
              {"varnok_user_id", "5c1f0a7e-2b44-4d1e-9a07-61b5c3e0d2aa"},
              {"vid", "3f9e2c41-7d5a-4b86-a0e2-9c1d44b7e815"}}}};
}

// The bool only gives the lambda a reason to run during static initialisation. The inner lambdas
// just get stored then; each draws its panel later, when it is called with a fixture.
const bool kRowsAdded = [] {
    CatalogueRows().push_back({"HelpshiftFaqPanel", "default", [](ScreenFixture& f) {
                                   small_popups_test::ShowBackdrop(f);
                                   Helpshift::HelpshiftPanels::ShowFaq(TicketConfig());
                                   f.pump().Frames(3);
                               }});
    CatalogueRows().push_back({"HelpshiftConversationPanel", "ticket", [](ScreenFixture& f) {
                                   small_popups_test::ShowBackdrop(f);
                                   Helpshift::HelpshiftPanels::ShowConversation(TicketConfig());
                                   f.pump().Frames(3);
                               }});
    return true;
}();

}  // namespace
