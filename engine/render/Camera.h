#pragma once
// A view of the world: orthographic (the 2D game's default) or perspective, with a
// viewport on the screen, a draw order among cameras (depth), a culling mask of layers,
// a clear colour, and conversions between world, viewport and screen points. Screen
// points are pixels from the bottom-left corner; their z is the distance in front of the
// camera. A camera with a target texture draws there instead of on the screen.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Behaviour {
  public:
    Camera();
    ~Camera() override;

    // The first enabled camera tagged "MainCamera" on an active object; nullptr if none.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool value) { orthographic_ = value; }
    // Half the view's height in world units.
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    // Vertical, in degrees.
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    // Width over height: the viewport's own unless set.
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0; }
    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float value) { near_ = value; }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float value) { far_ = value; }

    // The viewport as fractions of the target (x, y, width, height).
    Rect rect() const { return rect_; }
    void SetRect(Rect rect) { rect_ = rect; }
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    float depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    LayerMask cullingMask() const { return cullingMask_; }
    void SetCullingMask(LayerMask mask) { cullingMask_ = mask; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color color) { backgroundColor_ = color; }

    const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { targetTexture_ = std::move(texture); }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;
    // A world point in the camera's frame: x right, y up, z forward.
    Vector3 WorldToCameraPoint(Vector3 world) const;

    // Draws this camera now: into its target texture, else onto the screen's frame.
    void Render();

    // "orthographic", "orthographicSize", "fieldOfView", "depth", "backgroundColor",
    // "clearFlags" ("SolidColor", "Depth", "Nothing", "Skybox"), "cullingMask" (a number
    // or a list of layer names), "rect" [x, y, w, h], "nearClipPlane", "farClipPlane".
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    Vector3 ViewToViewport(Vector3 view) const;
    Vector3 ViewportToView(Vector3 viewport) const;
    float TargetWidth() const;
    float TargetHeight() const;

    bool orthographic_ = true;
    float orthographicSize_ = 5.0f;
    float fieldOfView_ = 60.0f;
    float aspect_ = 0;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    Rect rect_{0, 0, 1, 1};
    float depth_ = 0;
    LayerMask cullingMask_{0xFFFFFFFFu};
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    Color backgroundColor_ = Color::black();
    std::shared_ptr<RenderTexture> targetTexture_;
};

}  // namespace engine
