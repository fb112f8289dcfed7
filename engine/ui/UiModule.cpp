/*
 * Connects the UI to the template registry, the renderer and the frame loop, once per process.
 * After registration the work runs through callbacks: canvases are brought up to date early in
 * Update and again before rendering, the collector supplies their drawing, and the resolver tells
 * the renderer which sorting group an object falls under.
 */
#include "engine/ui/UiModule.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRendering.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SortingGroup.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"

namespace engine {

void UiModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the registrations, so a nested call made while they run returns at once instead
    // of registering everything twice.
    installed = true;
    RenderAssets::EnsureRegistered();
    TemplateRegistry::RegisterComponent<RectTransform>("RectTransform");
    TemplateRegistry::RegisterComponent<Canvas>("Canvas");
    TemplateRegistry::RegisterComponent<CanvasScaler>("CanvasScaler");
    TemplateRegistry::RegisterComponent<CanvasGroup>("CanvasGroup");
    TemplateRegistry::RegisterComponent<GraphicRaycaster>("GraphicRaycaster");
    TemplateRegistry::RegisterComponent<SortingGroup>("SortingGroup");
    TemplateRegistry::RegisterComponent<Image>("Image");
    TemplateRegistry::RegisterComponent<Text>("Text");
    TemplateRegistry::RegisterComponent<TextMesh>("TextMesh");
    TemplateRegistry::RegisterComponent<SpriteRenderer>("SpriteRenderer");
    TemplateRegistry::RegisterComponent<Camera>("Camera");
    TemplateRegistry::RegisterComponent<MeshFilter>("MeshFilter");
    TemplateRegistry::RegisterComponent<MeshRenderer>("MeshRenderer");
    RenderSystem::AddCollector(&CanvasRendering::Collect);
    // The second refresh of the frame picks up what game code changed after the one in Update.
    RenderSystem::AddPreRender([] { Canvas::ForceUpdateCanvases(); });
    // An empty result means that no sorting group was found for the object.
    RenderSystem::SetSortingGroupResolver([](const GameObject& object) -> std::optional<SortingOverride> {
        SortingGroup* group = SortingGroup::Find(&object);
        if (group == nullptr) return std::nullopt;
        // The group's layer ID is converted to the layer's value, and the position is the group's
        // own, so objects under one group resolve to the same override.
        return SortingOverride{SortingLayer::GetLayerValueFromID(group->sortingLayerID()),
                               group->sortingOrder(), group->transform()->position()};
    });
    // Scalers follow the screen before game code reads rect sizes in Update.
    FrameLoop::AddSystemHook(
        FramePhase::Update, [] { Canvas::ForceUpdateCanvases(); }, -1000);
}

}  // namespace engine
