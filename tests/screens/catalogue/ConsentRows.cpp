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
             auto setting = Consent::KVConsentSetting::FromJson(asset ? asset->text() : "");
             auto texts = Consent::KVConsentBehaviour::TermsAlertTextsFor(
                 static_cast<int>(engine::SystemLanguage::English), setting);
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
    // The consent windows, as the consent component opens them (in English: their texts in
    // other languages are still to come).
    using WindowType = Consent::KVConsentBehaviour::WindowType;
    for (auto [name, type] :
         {std::pair{"ConsentEU", WindowType::ConsentEU}, std::pair{"ConsentKR", WindowType::ConsentKR},
          std::pair{"ConsentWorld", WindowType::ConsentWorld},
          std::pair{"ConsentTargetingAds", WindowType::TargetingAds}}) {
        CatalogueRows().push_back({name, "portrait", [type](ScreenFixture& f) {
                                       small_popups_test::ShowBackdrop(f);
                                       Consent::ConsentModule::Install();
                                       Consent::KVConsentBehaviour* consent =
                                           Consent::KVConsentBehaviour::Instance();
                                       consent->ShowWindow(type);
                                       f.pump().Frames(3);
                                       SetReachableScope(consent->gameObject());
                                   }});
    }
    return true;
}();

}  // namespace
