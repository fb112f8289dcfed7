// Catalogue rows of the consent steps' screens, over the game-look backdrop.
#include "sdk/ump/ConsentFormPanel.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

const bool kRowsAdded = [] {
    CatalogueRows().push_back({"UmpConsentForm", "default", [](ScreenFixture& f) {
                                   small_popups_test::ShowBackdrop(f);
                                   Ump::ConsentFormPanel::Present([](bool) {});
                                   f.pump().Frames(3);
                               }});
    return true;
}();

}  // namespace
