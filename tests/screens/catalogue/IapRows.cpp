// Catalogue row of the desktop test store's purchase question, over the game-look backdrop.
#include "sdk/iap/TestStoreDialog.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

const bool kRowsAdded = [] {
    CatalogueRows().push_back({"IapTestStoreDialog", "default", [](ScreenFixture& f) {
                                   small_popups_test::ShowBackdrop(f);
                                   Purchasing::TestStoreDialog::Present("1,000 Coins", "$0.99", [](bool) {});
                                   f.pump().Frames(3);
                               }});
    return true;
}();

}  // namespace
