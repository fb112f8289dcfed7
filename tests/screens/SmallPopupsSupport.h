#pragma once
// What the small popups' tests and catalogue rows share: the kit and the module installed,
// the sprite cache filled from the game's list (the push popup's icons come from it), and
// a page in the game's look to show them over.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/SpriteLibrary.h"
#include "navigation/pages/OverlayManager.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/cache/CacheLists.h"
#include "presentation/localization/LocalizationHelper.h"
#include "screens/kit/KitSprites.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/small/AchieveOverlayHandler.h"
#include "screens/popups/small/SmallPopupSprites.h"
#include "screens/popups/small/SmallPopupsModule.h"
#include "tests/support/ScreenFixture.h"

namespace small_popups_test {

constexpr const char* kBackdropPage = "SmallPopupsBackdrop";

inline void Prepare() {
    Screens::Kit::ScreenKit::Register();
    Screens::SmallPopupsModule::Install();
    // The kit's string-table setting: captions follow the language, font materials stay.
    const TivraModule::DeviceLanguage language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    TivraModule::CacheListTypes::EnsureRegistered();
    TivraModule::SpriteCacheHelper::ResetForTests();
    // The kit's and the icons' part of the game's list (the board's sprites are the puzzle's).
    auto list = std::make_shared<TivraModule::SpriteCacheScriptable>();
    list->name = TivraModule::ResourcesCacheHelper::SpriteListName;
    std::vector<std::string> names = Screens::Kit::KitSprites::Names();
    for (const auto& name : Screens::SmallPopupSprites::Names()) names.push_back(name);
    for (const auto& name : names)
        if (auto sprite = engine::SpriteLibrary::Find(name)) list->sprites.push_back(sprite);
    TivraModule::SpriteCacheHelper::InitializeManually({list});
    testing_support::RegisterTestPage(kBackdropPage, R"json([
        {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                              "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop", "color": "Text",
                                                         "raycastTarget": false}}]},
        {"name": "Logo", "transform": {"type": "RectTransform", "anchoredPosition": [0, 260], "sizeDelta": [420, 420]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Logo", "color": "Text",
                                                         "raycastTarget": false, "preserveAspect": true}}]},
        {"name": "Title", "transform": {"type": "RectTransform", "anchoredPosition": [0, -60], "sizeDelta": [900, 140]},
         "components": [{"type": "Text", "properties": {"text": "Zentra", "font": "Comfortaa-Bold", "fontSize": 110,
                                                        "alignment": "Center", "color": "Text",
                                                        "raycastTarget": false}}]}])json");
}

// The backdrop page, shown; false when it did not show.
inline bool ShowBackdrop(testing_support::ScreenFixture& fixture) {
    Prepare();
    return fixture.ShowPage(kBackdropPage);
}

// The banner under the page parent (it goes with the fixture), registered by name.
inline engine::GameObject* AddOverlay(testing_support::ScreenFixture& fixture) {
    engine::GameObject* parent = fixture.pageParent();
    return Screens::SmallPopupsModule::AddAchieveOverlay(parent != nullptr ? parent->transform() : nullptr);
}

}  // namespace small_popups_test
