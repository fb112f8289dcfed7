// Catalogue rows of the consent steps' screens, over the game-look backdrop.
#include "consent/ConsentModule.h"
#include "consent/KVConsentBehaviour.h"
#include "consent/KVConsentSetting.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/TextAsset.h"
#include "platform/desktop/DesktopAlertDialog.h"
#include "sdk/ump/ConsentFormPanel.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// Adds the consent screens to the shared catalogue during static initialisation, when the lambda
// that sets kRowsAdded runs once. Nothing is shown then: a row holds a name, a variant and a
// function that is called later with a fixture. That function shows the backdrop first, opens its
// screen over it, and pumps three frames before it returns. The alert and window rows then narrow
// the reachable scope to their own root object, so the backdrop is left out of it.
const bool kRowsAdded = [] {
    CatalogueRows().push_back({"UmpConsentForm", "default", [](ScreenFixture& f) {
                                   small_popups_test::ShowBackdrop(f);
                                   Ump::ConsentFormPanel::Present([](bool) {});
                                   f.pump().Frames(3);
                               }});
    // The terms alert as the desktop draws it, with the shipped settings' pages.
    CatalogueRows().push_back(
        {"TermsAlert", "default", [](ScreenFixture& f) {
             small_popups_test::ShowBackdrop(f);
             auto asset = engine::Resources::Load<engine::TextAsset>("Korvane");
             // The asset is tested before its text is read, so a failed load passes an empty
             // string on instead of dereferencing null.
             auto setting = Consent::KVConsentSetting::FromJson(asset ? asset->text() : "");
             auto texts = Consent::KVConsentBehaviour::TermsAlertTextsFor(
                 static_cast<int>(engine::SystemLanguage::English), setting);
             // Static, so the dialog outlives this function and is still there once the row has
             // returned. A second run presents the same object again.
             static TivraPlatform::DesktopAlertDialog dialog;
             dialog.Present({"Notice",
                             texts.message,
                             "OK",
                             "",
                             {texts.linkTexts[0], texts.linkTexts[1]},
                             {texts.urls[0], texts.urls[1]}},
                            [](auto) {});
             f.pump().Frames(3);
             // The dialog covers the backdrop: only its texts are read.
             SetReachableScope(engine::GameObject::Find(TivraPlatform::DesktopAlertDialog::RootName));
         }});
    // The consent windows, as the consent component opens them, in the device's language
    // (their own table and fonts, whatever the game's language): the four in English, the EU
    // and Korean ones in Korean too.
    using WindowType = Consent::KVConsentBehaviour::WindowType;
    using engine::SystemLanguage;
    // The name and variant point at string literals, which last as long as the program, so copies
    // of a row stay valid.
    struct WindowRow {
        const char* name;
        WindowType type;
        SystemLanguage language;
        const char* variant;
    };
    for (WindowRow w : {WindowRow{"ConsentEU", WindowType::ConsentEU, SystemLanguage::English, "portrait"},
                        WindowRow{"ConsentEU", WindowType::ConsentEU, SystemLanguage::Korean, "korean_portrait"},
                        WindowRow{"ConsentKR", WindowType::ConsentKR, SystemLanguage::English, "portrait"},
                        WindowRow{"ConsentKR", WindowType::ConsentKR, SystemLanguage::Korean, "korean_portrait"},
                        WindowRow{"ConsentWorld", WindowType::ConsentWorld, SystemLanguage::English, "portrait"},
                        WindowRow{"ConsentTargetingAds", WindowType::TargetingAds, SystemLanguage::English,
                                  "portrait"}}) {
        // The row is captured by value, because the loop variable is gone by the time the function
        // runs.
        CatalogueRows().push_back({w.name, w.variant, [w](ScreenFixture& f) {
                                       small_popups_test::ShowBackdrop(f);
                                       Consent::ConsentModule::Install();
                                       // Set before the window opens and kept through the three
                                       // frames, so the window is built and drawn in the row's
                                       // language.
                                       engine::DeviceLocale::SetSystemLanguageOverride(w.language);
                                       Consent::KVConsentBehaviour* consent =
                                           Consent::KVConsentBehaviour::Instance();
                                       consent->ShowWindow(w.type);
                                       f.pump().Frames(3);
                                       // The override is shared state, not the fixture's: left in
                                       // place, it would carry over into rows run later.
                                       engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
                                       SetReachableScope(consent->gameObject());
                                   }});
    }
    return true;
}();

}  // namespace
