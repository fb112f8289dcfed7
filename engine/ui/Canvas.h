#pragma once
// Where UI is drawn. A root canvas in a screen-space mode sizes its rect transform to the
// screen divided by its scale factor (a canvas scaler on it sets the factor each frame):
// an overlay canvas lies in screen pixels and is drawn after every camera; a camera
// canvas sits plane-distance in front of its camera and is drawn by it (as overlay when
// it has none); a world canvas is placed like any object and drawn by every camera that
// sees its layer. Root canvases (and nested ones with overrideSorting) are ordered by
// sorting layer and order; inside a canvas graphics are drawn in hierarchy order. A
// disabled canvas hides everything under it, nested canvases included.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
  public:
    Canvas();
    ~Canvas() override;

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool value) { overrideSorting_ = value; }
    int sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id) { sortingLayerID_ = id; }
    std::string sortingLayerName() const;
    void SetSortingLayerName(std::string_view name);

    Camera* worldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* camera) { worldCamera_ = Ref<Camera>(camera); }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance) { planeDistance_ = distance; }
    // Screen pixels per canvas unit of a screen-space root canvas.
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float value) { referencePixelsPerUnit_ = value; }

    // No canvas above it.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    RectTransform* rectTransform() const;
    // The screen rectangle of a screen-space root canvas.
    Rect pixelRect() const;
    // The camera a screen point goes through for this canvas: none for overlay canvases.
    Camera* eventCamera() const;

    // Applies scalers and screen sizes to every root canvas now (also done each frame
    // before Update and before drawing).
    static void ForceUpdateCanvases();
    // Enabled canvases on active objects, in the order they were enabled.
    static std::vector<Canvas*> AllCanvases();

    // "renderMode" ("ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"),
    // "sortingOrder", "overrideSorting", "sortingLayer", "planeDistance", "worldCamera"
    // (a reference), "referencePixelsPerUnit", "scaleFactor".
    void ReadProperties(const TemplateProperties& properties) override;

    // Sizes the root canvas's rectangle to the screen (screen-space modes only).
    void UpdateRootLayout();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    int sortingLayerID_ = 0;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100.0f;
    float scaleFactor_ = 1.0f;
    float referencePixelsPerUnit_ = 100.0f;
};

}  // namespace engine
