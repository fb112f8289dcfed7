#pragma once
// Registers the older world-space widgets as template component types.
namespace TivraModule {

struct LegacyWidgets {
    // "GUIAnchor2", "InputManager", "InputPatternManager", "RenderTextureCamera", "ScrollView".
    static void RegisterTemplateTypes();
};

}  // namespace TivraModule
