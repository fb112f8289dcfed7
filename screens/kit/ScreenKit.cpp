/*
 * Registers the kit's building blocks with the template system and gives handlers a few helpers
 * for reaching controls by name. Register fills the palette, the sprites and the component
 * registry, then sees to the busy indicator's template, at once or in a start-up phase, depending
 * on whether the assets root is known yet. The helpers build on one another: BindClick reports
 * what OnClick returns, and OnClick relies on the search in FindDescendant.
 */
#include "screens/kit/ScreenKit.h"

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/Startup.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/Assertion.h"
#include "presentation/effects/EffectsModule.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/popupanim/PopupAnimModule.h"
#include "screens/kit/KitPalette.h"
#include "screens/kit/KitSprites.h"
#include "screens/kit/KitWidgets.h"
#include "screens/popups/CommonPopupHandler.h"
#include "screens/popups/EscapeAlertPopupHandler.h"
#include "screens/popups/SharedNoticePopupHandler.h"

namespace Screens::Kit {

namespace {

// The busy indicator in the kit's look, in place of the navigation's plain one.
void RegisterStyledIndicator() {
    // A failed load registers nothing under "IndicatorWithMessage", so whatever that name stood
    // for before remains in use.
    if (auto styled = engine::Resources::Load<engine::TextAsset>("Templates/KitIndicatorWithMessage"))
        engine::TemplateRegistry::RegisterTemplate("IndicatorWithMessage", styled->text());
    else
        engine::Console::LogWarning(
            "ScreenKit: no KitIndicatorWithMessage template; the plain indicator stays");
}

}  // namespace

std::shared_ptr<TivraModule::LocalizationGlobalSetting> ScreenKit::LocalizationSetting() {
    auto setting = TivraModule::LocalizationGlobalSetting::CreateDefault();
    setting->SetEnableChangeMaterialByComponent(false);
    return setting;
}

void ScreenKit::Register() {
    KitPalette::Register();
    KitSprites::Register();
    // The buttons' press feedback and the loops and counting labels screens put on controls.
    EffectsModule::RegisterTypes();
    // Every popup in the kit's frame slides in and out.
    TivraModule::PopupAnimModule::Install();
    engine::TemplateRegistry::RegisterComponent<KitToggleView>("KitToggleView");
    engine::TemplateRegistry::RegisterComponent<KitProgressBar>("KitProgressBar");
    engine::TemplateRegistry::RegisterComponent<KitFitText>("KitFitText");
    engine::TemplateRegistry::RegisterComponent<CommonPopupHandler>("CommonPopupHandler");
    engine::TemplateRegistry::RegisterComponent<EscapeAlertPopupHandler>("EscapeAlertPopupHandler");
    engine::TemplateRegistry::RegisterComponent<SharedNoticePopupHandler>("SharedNoticePopupHandler");
    // The modules register before the runtime sets the assets root: the template is read
    // once the root is there, in the first start-up phase.
    if (!engine::Resources::root().empty()) {
        RegisterStyledIndicator();
        return;
    }
    // The flag outlives the call, so repeated calls made before the root is set queue one start-up
    // callback between them, not one each. A call made with the root set takes the branch above
    // and registers the template directly.
    static bool deferred = false;
    if (deferred) return;
    deferred = true;
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "ScreenKit.StyledIndicator",
                              [] { RegisterStyledIndicator(); });
}

// Depth-first, parent before children: the object itself is tested, then each child's whole
// subtree in order. With children A and B, a match deep inside A wins over B itself. A null root
// gives null, so callers can pass an object on unchecked.
engine::GameObject* ScreenKit::FindDescendant(engine::GameObject* root, std::string_view name) {
    if (root == nullptr) return nullptr;
    if (root->GetName() == name) return root;
    engine::Transform* t = root->transform();
    for (int i = 0; t != nullptr && i < t->childCount(); ++i) {
        engine::Transform* child = t->GetChild(i);
        if (child == nullptr) continue;
        if (auto* found = FindDescendant(child->gameObject(), name)) return found;
    }
    return nullptr;
}

bool ScreenKit::OnClick(engine::GameObject* root, std::string_view name, std::function<void()> onClick) {
    engine::GameObject* go = FindDescendant(root, name);
    // A missing object and an object without a Button end the same way: false, with the callback
    // dropped.
    auto* button = go != nullptr ? go->GetComponent<engine::Button>() : nullptr;
    if (button == nullptr) return false;
    button->onClick.Add(std::move(onClick));
    return true;
}

void ScreenKit::BindClick(engine::GameObject* root, std::string_view handler, std::string_view name,
                          std::function<void()> onClick) {
    TivraModule::Assertion::Check(OnClick(root, name, std::move(onClick)),
                                  std::string(handler) + "." + std::string(name));
}

// A label with no LocalizationText beside it needs nothing switched off and still gives true.
bool ScreenKit::SetCodeText(engine::Text* label, const std::string& text) {
    if (label == nullptr) return false;
    label->SetText(text);
    if (auto* bound = label->gameObject()->GetComponent<TivraModule::LocalizationText>())
        bound->SetEnabled(false);
    return true;
}

}  // namespace Screens::Kit
