/*
 * Registers the widget components by name with the template registry and hooks the layout rebuild
 * into the frame loop, after installing the UI and input modules they build on. It runs its work
 * once per process, however often it is called.
 */
#include "engine/ui/widgets/WidgetsModule.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Template.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/LayoutElement.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "engine/ui/widgets/Mask.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "engine/ui/widgets/Shadow.h"
#include "engine/ui/widgets/Slider.h"
#include "engine/ui/widgets/Toggle.h"

namespace engine {

void WidgetsModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the work starts, so a nested call returns at once. Without the guard, each
    // Selectable constructed would register the components again and add another rebuild hook.
    installed = true;
    UiModule::Install();
    InputModule::Install();
    // These strings are the keys the components are registered under, so changing one breaks the
    // templates that use it. A new widget needs its own entry here to be found by name.
    TemplateRegistry::RegisterComponent<Button>("Button");
    TemplateRegistry::RegisterComponent<Toggle>("Toggle");
    TemplateRegistry::RegisterComponent<ToggleGroup>("ToggleGroup");
    TemplateRegistry::RegisterComponent<Slider>("Slider");
    TemplateRegistry::RegisterComponent<InputField>("InputField");
    TemplateRegistry::RegisterComponent<ScrollRect>("ScrollRect");
    TemplateRegistry::RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    TemplateRegistry::RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup");
    TemplateRegistry::RegisterComponent<GridLayoutGroup>("GridLayoutGroup");
    TemplateRegistry::RegisterComponent<LayoutElement>("LayoutElement");
    TemplateRegistry::RegisterComponent<ContentSizeFitter>("ContentSizeFitter");
    TemplateRegistry::RegisterComponent<Shadow>("Shadow");
    TemplateRegistry::RegisterComponent<RectMask2D>("RectMask2D");
    TemplateRegistry::RegisterComponent<Mask>("Mask");
    // After every LateUpdate (scroll views move content there), before drawing.
    FrameLoop::AddSystemHook(
        FramePhase::LateUpdate, [] { LayoutRebuilder::RebuildAll(); }, 1000);
}

}  // namespace engine
