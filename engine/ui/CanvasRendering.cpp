/*
 * Turns the enabled canvases into sortable draw items and draws a canvas's hierarchy when its item
 * is run. Collect makes an item for each visible root canvas and each visible nested one that
 * overrides sorting; DrawNode stops at those nested canvases, so their content is not drawn twice.
 * World matrix and opacity are passed down by value, while clips are a stack on the draw context
 * that must be balanced. Sorting data is fixed at collection, but the hierarchy is read at drawing
 * time.
 */
#include "engine/ui/CanvasRendering.h"

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/VertexHelper.h"

namespace engine {
namespace {

// What a component is to the canvas walk.
enum Kind : std::uint8_t { kCanvas = 1, kGroup = 2, kClipper = 4, kGraphic = 8 };

// Returns a bit mask because one component can play several parts: a graphic that also clips gives
// 4 | 8 = 12.
std::uint8_t KindOf(Component* c) {
    std::uint8_t kind = 0;
    if (ComponentCast<Canvas>(c) != nullptr) kind |= kCanvas;
    if (ComponentCast<CanvasGroup>(c) != nullptr) kind |= kGroup;
    if (ComponentCast<ICanvasClipper>(c) != nullptr) kind |= kClipper;
    if (ComponentCast<Graphic>(c) != nullptr) kind |= kGraphic;
    return kind;
}

// Draws an object's own graphics before its children, so children land on top. The first loop
// gathers what kinds are present, which lets the later passes be skipped on objects that do not
// need them.
void DrawNode(GameObject* go, const Matrix4x4& world, float alpha, DrawContext& context, bool isStart) {
    const int count = go->componentCount();
    std::uint8_t all = 0;
    for (int i = 0; i < count; ++i) {
        Component* c = go->GetComponentAt(i);
        const std::uint8_t kind = KindOf(c);
        // The first canvas on the object decides, as GetComponent<Canvas> would.
        if ((kind & kCanvas) != 0 && (all & kCanvas) == 0 && !isStart) {
            auto* nested = static_cast<Canvas*>(c);
            // Leaves the whole subtree out, before any clip has been pushed. The starting canvas
            // is exempt through isStart; otherwise a nested canvas with its own sorting would
            // refuse to draw itself.
            if (!nested->enabled() || nested->overrideSorting()) return;
        }
        all |= kind;
    }
    if ((all & kGroup) != 0) {
        for (int i = 0; i < count; ++i) {
            auto* g = ComponentCast<CanvasGroup>(go->GetComponentAt(i));
            if (g == nullptr || !g->enabled()) continue;
            // With 0.5 inherited, a group of 0.4 gives 0.2, or 0.4 when it ignores its parents.
            // Only this call's copy changes, so siblings are unaffected.
            alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
        }
    }
    // Counts the clips really pushed, since disabled clippers and those without corners push none;
    // the pops at the end must match it.
    int pushed = 0;
    if ((all & kClipper) != 0) {
        for (int i = 0; i < count; ++i) {
            Component* c = go->GetComponentAt(i);
            auto* clipper = ComponentCast<const ICanvasClipper>(c);
            if (clipper == nullptr) continue;
            // A clipper that is not a Behaviour has no enabled switch and always gets asked.
            if (auto* b = ComponentCast<Behaviour>(c); b != nullptr && !b->enabled()) continue;
            Vector3 corners[4];
            if (!clipper->GetClipCorners(corners)) continue;
            context.PushClip(context.WorldBoxToScreen(corners[0], corners[1], corners[2], corners[3]));
            ++pushed;
        }
    }
    if ((all & kGraphic) != 0) {
        for (int i = 0; i < count; ++i) {
            auto* graphic = ComponentCast<Graphic>(go->GetComponentAt(i));
            if (graphic != nullptr && graphic->enabled()) graphic->Draw(context, world, alpha);
        }
    }
    // Switched-off children are passed over by the flag kept beside the child list.
    for (int i = 0; i < go->childObjectCount(); ++i) {
        if (!go->childActiveSelf(i)) continue;
        GameObject* childObject = go->childObjectAt(i);
        const Transform* child = childObject->transform();
        // Built from the parent's matrix already in hand, so no node has to climb its ancestors
        // for its world transform.
        Matrix4x4 childWorld =
            world * Matrix4x4::TRS(child->localPosition(), child->localRotation(), child->localScale());
        DrawNode(childObject, childWorld, alpha, context, false);
    }
    // Popped only after the children, so the clips cover the whole subtree and not the siblings
    // that follow.
    for (int i = 0; i < pushed; ++i) context.PopClip();
}

}  // namespace

// Checks the object itself and everything above it. AllCanvases looks at each canvas's own state,
// so a nested canvas with its own sorting would otherwise still show under a disabled one.
bool CanvasRendering::CanvasChainEnabled(const GameObject* object) {
    for (const GameObject* go = object; go != nullptr;) {
        if (auto* c = go->GetComponent<Canvas>(); c != nullptr && !c->enabled()) return false;
        Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return true;
}

void CanvasRendering::Collect(std::vector<DrawItem>& items) {
    for (Canvas* canvas : Canvas::AllCanvases()) {
        bool root = canvas->isRootCanvas();
        if (!root && !canvas->overrideSorting()) continue;
        if (!CanvasChainEnabled(canvas->gameObject())) continue;
        // A nested canvas takes its render mode and camera from the root, but its layer and
        // sorting from itself.
        Canvas* rootCanvas = canvas->rootCanvas();
        DrawItem item;
        item.layer = canvas->gameObject()->layer();
        item.sortingLayerValue = SortingLayer::GetLayerValueFromID(canvas->sortingLayerID());
        item.sortingOrder = canvas->sortingOrder();
        item.position = canvas->transform()->position();
        item.hierarchy = RenderSystem::HierarchyPath(canvas->gameObject());
        switch (rootCanvas->renderMode()) {
            case RenderMode::ScreenSpaceOverlay:
                item.space = DrawSpace::Overlay;
                break;
            case RenderMode::ScreenSpaceCamera: {
                Camera* camera = rootCanvas->worldCamera();
                if (camera != nullptr && camera->isActiveAndEnabled()) {
                    item.space = DrawSpace::Camera;
                    item.camera = camera;
                } else {
                    item.space = DrawSpace::Overlay;
                }
                break;
            }
            case RenderMode::WorldSpace:
                item.space = DrawSpace::World;
                break;
        }
        // The item may outlive the canvas, so it holds a Ref and draws nothing if the canvas has
        // gone by then.
        Ref<Canvas> keep(canvas);
        item.draw = [keep](DrawContext& context) {
            Canvas* c = keep.Get();
            if (c == nullptr) return;
            // A canvas over the whole screen that draws the same as last frame is copied
            // from its own texture: whatever changes what it draws (a move, a colour, a
            // sprite, a text or its glyphs, a part shown, hidden, added or removed) shows
            // as different geometry and draws it again.
            auto key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c->GetInstanceID())) << 32) ^
                       static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context.camera()));
            // The instance id fills the upper half of the key and the camera's address is mixed
            // in, so one canvas drawn through two cameras gets two separate layers.
            context.device().BeginLayer(key);
            DrawCanvas(*c, context);
            context.device().EndLayer();
        };
        items.push_back(std::move(item));
    }
}

void CanvasRendering::DrawCanvas(Canvas& canvas, DrawContext& context) {
    GameObject* go = canvas.gameObject();
    if (go == nullptr || !go->activeSelf()) return;
    // Groups above a nested canvas still fade it.
    float alpha = 1.0f;
    // Starts from the parent because DrawNode applies the canvas's own groups; starting here would
    // count them twice, turning 0.5 into 0.25.
    if (Transform* parent = go->transform()->parent())
        alpha = CanvasGroup::InheritedAlpha(parent->gameObject());
    DrawNode(go, go->transform()->localToWorldMatrix(), alpha, context, true);
}

}  // namespace engine
