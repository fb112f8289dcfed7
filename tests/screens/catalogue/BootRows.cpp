// Catalogue rows of the boot scenes and the harness's own test popup.
#include "screens/BootScenes.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"LoadingScreen", "default", [](ScreenFixture&) {
                        // The look the boot scenes install first: the kit's sprites and colours.
                        Screens::Kit::ScreenKit::Register();
                        Screens::BootScenes::ShowLoadingScreen();
                    }});
    rows.push_back(
        {"TestPopup", "open", [](ScreenFixture& f) {
             testing_support::RegisterTestPage(
                 "CatalogueBackdrop",
                 R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0],
                                  "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                 "components": [{"type": "Image", "properties": {"color": [0.1, 0.14, 0.28, 1],
                                                 "raycastTarget": false}}]}])");
             testing_support::RegisterTestPopup("TestPopup");
             f.ShowPage("CatalogueBackdrop");
             f.OpenPopup("TestPopup");
         }});
    return true;
}();

}  // namespace
