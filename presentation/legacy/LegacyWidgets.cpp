/*
 * Makes the widgets of this folder available to templates by name, through one call that registers
 * them all.
 */
#include "presentation/legacy/LegacyWidgets.h"

#include "engine/core/Template.h"
#include "presentation/legacy/GUIAnchor2.h"
#include "presentation/legacy/InputManager.h"
#include "presentation/legacy/InputPatternManager.h"
#include "presentation/legacy/RenderTextureCamera.h"
#include "presentation/legacy/ScrollView.h"

namespace TivraModule {

// Each name is a literal separate from the class name, so renaming a class leaves the name it is
// registered under unchanged.
void LegacyWidgets::RegisterTemplateTypes() {
    engine::TemplateRegistry::RegisterComponent<GUIAnchor2>("GUIAnchor2");
    engine::TemplateRegistry::RegisterComponent<InputManager>("InputManager");
    engine::TemplateRegistry::RegisterComponent<InputPatternManager>("InputPatternManager");
    engine::TemplateRegistry::RegisterComponent<RenderTextureCamera>("RenderTextureCamera");
    engine::TemplateRegistry::RegisterComponent<ScrollView>("ScrollView");
}

}  // namespace TivraModule
