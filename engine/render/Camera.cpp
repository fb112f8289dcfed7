/*
 * Converts points between world, camera, viewport and screen space, builds picking rays, and hands
 * the camera to RenderSystem for drawing. World points go through the transform into camera space,
 * then are scaled by the view's half extents to 0..1 and by the pixel rectangle to pixels; the way
 * back inverts each step. In all of them z stays the depth along the view axis. Enabling a camera
 * registers it with RenderSystem, whose list the static lookups search.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

float SafeDivide(float a, float b) {
    return std::fabs(b) > 1e-12f ? a / b : 0.0f;
}

}  // namespace

Camera::Camera() = default;

Camera::~Camera() {
    // Repeats what OnDisable does, so RenderSystem keeps no pointer to a destroyed camera even if
    // OnDisable did not run.
    RenderSystem::UnregisterCamera(this);
}

Camera* Camera::main() {
    // With several tagged cameras the first in RenderSystem's order wins; disabled ones are
    // already filtered out.
    for (Camera* c : allCameras()) {
        if (c->CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : RenderSystem::RegisteredCameras()) {
        if (c->isActiveAndEnabled()) out.push_back(c);
    }
    return out;
}

float Camera::TargetWidth() const {
    return targetTexture_ ? static_cast<float>(targetTexture_->width()) : static_cast<float>(Screen::width());
}

float Camera::TargetHeight() const {
    return targetTexture_ ? static_cast<float>(targetTexture_->height())
                          : static_cast<float>(Screen::height());
}

Rect Camera::pixelRect() const {
    float w = TargetWidth(), h = TargetHeight();
    // rect_ holds fractions of the target: a width of 0.5 on a 1920 pixel target gives 960.
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    // A positive aspect_ overrides the shape of the pixel rectangle; a rectangle without height
    // falls back to 1 rather than dividing by zero.
    if (aspect_ > 0) return aspect_;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector3 Camera::WorldToCameraPoint(Vector3 world) const {
    const Transform* t = transform();
    // Undoes position, then rotation; the transform's scale plays no part, so depth stays in world
    // units.
    return Quaternion::Inverse(t->rotation()) * (world - t->position());
}

Vector3 Camera::ViewToViewport(Vector3 v) const {
    float halfHeight, halfWidth;
    if (orthographic_) {
        halfHeight = orthographicSize_;
    } else {
        // The visible half height grows with depth: at 90 degrees and z = 10 it is 10, so y = 5
        // lands at 0.75. Behind the camera it turns negative and mirrors x and y, so callers must
        // check the sign of z.
        halfHeight = v.z * std::tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad);
    }
    halfWidth = halfHeight * aspect();
    // At z = 0 in perspective the extents vanish and SafeDivide yields 0, which puts the point at
    // the viewport centre, 0.5.
    return {SafeDivide(v.x, halfWidth) * 0.5f + 0.5f, SafeDivide(v.y, halfHeight) * 0.5f + 0.5f, v.z};
}

Vector3 Camera::ViewportToView(Vector3 p) const {
    float halfHeight =
        orthographic_ ? orthographicSize_ : p.z * std::tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad);
    float halfWidth = halfHeight * aspect();
    return {(p.x - 0.5f) * 2.0f * halfWidth, (p.y - 0.5f) * 2.0f * halfHeight, p.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    return ViewToViewport(WorldToCameraPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Transform* t = transform();
    return t->position() + t->rotation() * ViewportToView(viewport);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    Rect r = pixelRect();
    return {SafeDivide(screen.x - r.x, r.width), SafeDivide(screen.y - r.y, r.height), screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Transform* t = transform();
    if (orthographic_) {
        Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, near_});
        return {origin, t->forward()};
    }
    // The ray starts on the near plane, not at the camera. Perspective needs a non-zero near_,
    // since at depth 0 this point is the camera position itself and leaves no direction.
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, near_});
    return {nearPoint, (nearPoint - t->position()).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    // The z of the screen point has no effect, because the ray takes near_ as its depth.
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render() {
    if (targetTexture_) {
        // A texture target's device gets a frame of its own here. Without a device nothing is
        // drawn, and the shared one is not used instead.
        if (RenderDevice* device = targetTexture_->device()) {
            device->BeginFrame();
            RenderSystem::RenderCamera(*this, *device, true);
            device->Present();
        }
        return;
    }
    if (RenderDevice* device = RenderSystem::device()) RenderSystem::RenderCamera(*this, *device, true);
}

void Camera::ReadProperties(const TemplateProperties& p) {
    orthographic_ = p.Get<bool>("orthographic", orthographic_);
    orthographicSize_ = p.Get<float>("orthographicSize", orthographicSize_);
    fieldOfView_ = p.Get<float>("fieldOfView", fieldOfView_);
    depth_ = p.Get<float>("depth", depth_);
    near_ = p.Get<float>("nearClipPlane", near_);
    far_ = p.Get<float>("farClipPlane", far_);
    backgroundColor_ = p.GetColor("backgroundColor", backgroundColor_);
    if (p.Has("clearFlags")) {
        std::string flags = p.GetString("clearFlags");
        if (flags == "Depth")
            clearFlags_ = CameraClearFlags::Depth;
        else if (flags == "Nothing")
            clearFlags_ = CameraClearFlags::Nothing;
        else if (flags == "Skybox")
            clearFlags_ = CameraClearFlags::Skybox;
        else
            clearFlags_ = CameraClearFlags::SolidColor;
    }
    if (p.Has("cullingMask")) {
        const auto& json = p.json()["cullingMask"];
        if (json.is_number_unsigned() || json.is_number_integer()) {
            // A number is taken as the raw bits; going through long long lets -1 become all 32
            // bits set.
            cullingMask_.value = static_cast<std::uint32_t>(json.get<long long>());
        } else if (json.is_array()) {
            // A list replaces the old mask: layers 0 and 3 give 1 | 8 = 9. Unknown names are
            // skipped, and an empty list leaves no layer.
            cullingMask_.value = 0;
            for (const auto& name : json) {
                int layer = name.is_string() ? LayerMask::NameToLayer(name.get<std::string>()) : -1;
                if (layer >= 0) cullingMask_.value |= 1u << layer;
            }
        }
    }
    if (p.Has("rect")) {
        const auto& json = p.json()["rect"];
        if (json.is_array() && json.size() == 4) {
            rect_ = {json[0].get<float>(), json[1].get<float>(), json[2].get<float>(), json[3].get<float>()};
        }
    }
}

void Camera::OnEnable() {
    RenderSystem::RegisterCamera(this);
}

void Camera::OnDisable() {
    RenderSystem::UnregisterCamera(this);
}

}  // namespace engine
