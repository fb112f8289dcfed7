#pragma once
// The screen kit: everything a page or popup is built from. Register() makes the named
// colours, the drawn sprites and the kit's components known to templates; the shared
// templates ("Kit*" under Templates) then name them. Also the few helpers handlers use
// to reach their controls by name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "presentation/localization/LocalizationHelper.h"

namespace engine {
class Text;
}

namespace Screens::Kit {

struct ScreenKit {
    // Display face for titles, numbers and buttons; running text keeps the default font.
    static constexpr const char* DisplayFont = "Comfortaa-Bold";
    static constexpr const char* TextFont = "DejaVuSans";

    // The string tables' setting for the kit's screens: captions and faces follow the
    // language, font materials stay (the game ships no material per language).
    static std::shared_ptr<TivraModule::LocalizationGlobalSetting> LocalizationSetting();

    // Idempotent; call again after a test cleared the sprite library.
    static void Register();

    // The first object of that name under root (itself included, inactive ones too).
    static engine::GameObject* FindDescendant(engine::GameObject* root, std::string_view name);
    // Adds `onClick` to the button named `name` under root; false when there is none.
    static bool OnClick(engine::GameObject* root, std::string_view name, std::function<void()> onClick);
    // The same, a missing button reported as "<handler>.<name>" (a template reference left unset).
    static void BindClick(engine::GameObject* root, std::string_view handler, std::string_view name,
                          std::function<void()> onClick);
    // Shows a text set in code: its string-table binding is switched off so a language change
    // does not write over it. False for a null label.
    static bool SetCodeText(engine::Text* label, const std::string& text);
};

}  // namespace Screens::Kit
