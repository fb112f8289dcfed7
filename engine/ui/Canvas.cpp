/*
 * Fits root canvases to the screen or to their camera's view and keeps a process-wide list of the
 * enabled ones. Enabling a canvas lists it and lays it out at once; disabling or destroying it
 * removes the entry. Changes of mode or scale factor, and ForceUpdateCanvases, all go through
 * UpdateRootLayout, which leaves nested and world-space canvases alone. That method works
 * everything out from the current screen, scaler and camera and writes only differences, so it can
 * be called repeatedly.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"

namespace engine {
namespace {

// The list is allocated once and never deleted, so a canvas destroyed during static destruction at
// exit can still reach it.
std::vector<Ref<Canvas>>& Registered() {
    static auto* list = new std::vector<Ref<Canvas>>();
    return *list;
}

}  // namespace

Canvas::Canvas() {
    UiModule::Install();
}

// Covers a canvas that dies while still listed; when OnDisable has already run, the erase finds
// nothing and does no harm.
Canvas::~Canvas() {
    auto& list = Registered();
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const Ref<Canvas>& r) { return r.Key() == this; }),
        list.end());
}

// Switching to WorldSpace makes the layout call return early, so the rect keeps the size, position
// and scale it last had.
void Canvas::SetRenderMode(RenderMode mode) {
    renderMode_ = mode;
    UpdateRootLayout();
}

std::string Canvas::sortingLayerName() const {
    return SortingLayer::IDToName(sortingLayerID_);
}

void Canvas::SetSortingLayerName(std::string_view name) {
    sortingLayerID_ = SortingLayer::NameToID(name);
}

// UpdateRootLayout divides by the factor, so zero, negative, infinite and NaN values are dropped
// and the old one stays. On a root canvas in a screen-space mode with an enabled scaler, the
// layout call replaces the new value straight away when the scaler gives a usable factor.
void Canvas::SetScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0) return;
    scaleFactor_ = factor;
    UpdateRootLayout();
}

// The walk starts at the parent, so the canvas's own object does not count. Disabled canvases
// above do count, because enabled() is not asked. Without a game object the canvas is taken as a
// root.
bool Canvas::isRootCanvas() const {
    const GameObject* go = gameObject();
    if (go == nullptr) return true;
    for (Transform* t = go->transform()->parent(); t != nullptr; t = t->parent()) {
        if (t->gameObject()->GetComponent<Canvas>() != nullptr) return false;
    }
    return true;
}

// Each canvas met on the way up replaces the last, so the topmost wins: with A above B above C, a
// call on C passes B and returns A. A canvas with none above returns itself.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    if (gameObject() == nullptr) return root;
    for (Transform* t = gameObject()->transform()->parent(); t != nullptr; t = t->parent()) {
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    }
    return root;
}

// Null when the object has a plain transform or there is no object; callers have to check.
RectTransform* Canvas::rectTransform() const {
    return gameObject() != nullptr ? ComponentCast<RectTransform>(gameObject()->transform()) : nullptr;
}

Rect Canvas::pixelRect() const {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Null tells the caller that screen points need no camera. A camera canvas with no camera set also
// answers null, while a world canvas falls back to the main camera.
Camera* Canvas::eventCamera() const {
    if (renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (renderMode_ == RenderMode::ScreenSpaceCamera) return worldCamera();
    return worldCamera() != nullptr ? worldCamera() : Camera::main();
}

void Canvas::UpdateRootLayout() {
    if (gameObject() == nullptr || !isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler != nullptr && scaler->enabled()) {
        // The scaler's factor is stored in scaleFactor_, so scaleFactor() reports it afterwards.
        // An unusable result keeps the previous factor, which protects the divisions below.
        float f = scaler->ComputeScaleFactor(static_cast<float>(Screen::width()),
                                             static_cast<float>(Screen::height()), Screen::dpi());
        if (std::isfinite(f) && f > 0) scaleFactor_ = f;
        referencePixelsPerUnit_ = scaler->referencePixelsPerUnit();
    }
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float s = scaleFactor_;
    // Size times scale gives back the screen: at 1920 x 1080 with a factor of 2 the canvas is 960
    // x 540 units, centred at (960, 540) and scaled by 2.
    Vector2 size{w / s, h / s};
    Camera* camera = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
    Vector3 position{w * 0.5f, h * 0.5f, 0};
    Quaternion rotation = Quaternion::identity();
    float worldScale = s;
    if (camera != nullptr) {
        // Fill the camera's view at plane distance: one canvas unit covers s screen pixels.
        Transform* ct = camera->transform();
        float d = planeDistance_;
        // Height of the view in world units at the plane. An orthographic size is half the height;
        // in perspective a plane distance of 100 and a 60 degree field of view give 2 * 100 *
        // tan(30°), about 115.5.
        float viewHeight = camera->orthographic()
                               ? camera->orthographicSize() * 2.0f
                               : 2.0f * d * std::tan(camera->fieldOfView() * 0.5f * Mathf::Deg2Rad);
        // At least 1, so a camera with no pixel height cannot cause a division by zero in the next
        // step.
        float pixelHeight = static_cast<float>(std::max(1, camera->pixelHeight()));
        worldScale = viewHeight / pixelHeight * s;
        // The camera's own pixel size replaces the screen's, so a camera that covers part of the
        // screen gets a canvas of that part's size.
        size = {static_cast<float>(camera->pixelWidth()) / s, pixelHeight / s};
        rotation = ct->rotation();
        Rect view = camera->rect();
        position = camera->ViewportToWorldPoint({view.x + view.width * 0.5f, view.y + view.height * 0.5f, d});
    }
    // Only what changed is written, so descendants are not re-anchored every frame.
    if (rt->anchorMin() != Vector2{0, 0} || rt->anchorMax() != Vector2{0, 0}) rt->SetAnchors({0, 0}, {0, 0});
    // With both anchors on one point the size delta is the whole size, and with a central pivot
    // the position computed above is the rectangle's centre. Other anchors or pivots would make
    // those values mean something else.
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    if (rt->localPosition() != position) rt->SetLocalPosition(position);
    if (rt->localRotation() != rotation) rt->SetLocalRotation(rotation);
    Vector3 scale{worldScale, worldScale, worldScale};
    if (rt->localScale() != scale) rt->SetLocalScale(scale);
}

void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : AllCanvases()) c->UpdateRootLayout();
}

// Drops entries whose canvas is gone, then filters by active state. The result is a separate
// vector of raw pointers, so callers may enable or disable canvases while looping, but should not
// keep it after a canvas may have been destroyed.
std::vector<Canvas*> Canvas::AllCanvases() {
    auto& list = Registered();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Canvas>& r) { return !r; }), list.end());
    std::vector<Canvas*> out;
    for (const auto& r : list) {
        if (Canvas* c = r.Get(); c != nullptr && c->isActiveAndEnabled()) out.push_back(c);
    }
    return out;
}

// Absent properties keep their current values. Fields are set without a layout call, so new values
// reach the rect at the next UpdateRootLayout, for instance from OnEnable.
void Canvas::ReadProperties(const TemplateProperties& p) {
    if (p.Has("renderMode")) {
        std::string mode = p.GetString("renderMode");
        // Any unrecognised name selects the overlay mode.
        renderMode_ = mode == "ScreenSpaceCamera" ? RenderMode::ScreenSpaceCamera
                      : mode == "WorldSpace"      ? RenderMode::WorldSpace
                                                  : RenderMode::ScreenSpaceOverlay;
    }
    sortingOrder_ = p.Get<int>("sortingOrder", sortingOrder_);
    overrideSorting_ = p.Get<bool>("overrideSorting", overrideSorting_);
    if (p.Has("sortingLayer")) SetSortingLayerName(p.GetString("sortingLayer"));
    planeDistance_ = p.Get<float>("planeDistance", planeDistance_);
    referencePixelsPerUnit_ = p.Get<float>("referencePixelsPerUnit", referencePixelsPerUnit_);
    float factor = p.Get<float>("scaleFactor", scaleFactor_);
    if (std::isfinite(factor) && factor > 0) scaleFactor_ = factor;
    if (p.Has("worldCamera")) worldCamera_ = Ref<Camera>(p.GetReference<Camera>("worldCamera"));
}

void Canvas::Awake() {
    // A canvas needs a rect transform; objects made in code get one here.
    if (gameObject() != nullptr && rectTransform() == nullptr) gameObject()->AddComponent<RectTransform>();
}

// The presence check keeps a canvas from being listed, and so drawn, twice. New entries go to the
// end, which gives AllCanvases its order; a canvas switched off and on again moves to the back.
void Canvas::OnEnable() {
    auto& list = Registered();
    bool present =
        std::any_of(list.begin(), list.end(), [this](const Ref<Canvas>& r) { return r.Get() == this; });
    if (!present) list.emplace_back(this);
    UpdateRootLayout();
}

void Canvas::OnDisable() {
    auto& list = Registered();
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const Ref<Canvas>& r) { return r.Key() == this; }),
        list.end());
}

}  // namespace engine
