#pragma once
// Puts the UI into the engine once: its components in the template registry ("Canvas",
// "CanvasScaler", "CanvasGroup", "GraphicRaycaster", "SortingGroup", "RectTransform",
// "Image", "Text", "TextMesh", "SpriteRenderer", and the render module's "Camera",
// "MeshFilter", "MeshRenderer"), the canvases as a draw collector, canvas sizing before each Update and
// before drawing, and sorting groups for the renderers' order. UI components call it
// when they are made; a game calls it at start-up so templates can name them first.
namespace engine {

class UiModule {
  public:
    static void Install();
};

}  // namespace engine
