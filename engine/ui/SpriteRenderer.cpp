/*
 * Draws one sprite as a textured quad in local space, placed by the transform's matrix, and
 * reports the world box around it. A renderer without a sprite draws nothing. The sprite's local
 * bounds give the corners for both jobs.
 */
#include "engine/ui/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/UiModule.h"

namespace engine {
namespace {

const std::shared_ptr<Material>& DefaultSpriteMaterial() {
    // The pointer is never deleted, so the returned reference stays valid even during static
    // destruction at exit.
    static auto* material = [] {
        auto* m = new std::shared_ptr<Material>(std::make_shared<Material>("Sprites/Default"));
        (*m)->SetName("Sprites-Default");
        return m;
    }();
    return *material;
}

}  // namespace

SpriteRenderer::SpriteRenderer() {
    UiModule::Install();
    SetSharedMaterial(DefaultSpriteMaterial());
}

bool SpriteRenderer::SetSpriteByName(std::string_view name) {
    // A miss clears the sprite that was set before.
    sprite_ = SpriteLibrary::Find(name);
    return sprite_ != nullptr;
}

Bounds SpriteRenderer::bounds() const {
    if (!sprite_) return {transform()->position(), {}};
    Bounds local = sprite_->bounds();
    Matrix4x4 m = transform()->localToWorldMatrix();
    Vector3 lo = local.min(), hi = local.max();
    // All four corners are transformed because rotation can make any of them the extreme: a 2 by 1
    // sprite turned 90 degrees gives a box 1 wide and 2 high.
    Bounds out{m.MultiplyPoint(lo), {}};
    out.Encapsulate(m.MultiplyPoint({lo.x, hi.y, 0}));
    out.Encapsulate(m.MultiplyPoint({hi.x, hi.y, 0}));
    out.Encapsulate(m.MultiplyPoint({hi.x, lo.y, 0}));
    return out;
}

void SpriteRenderer::Render(DrawContext& context) {
    if (!sprite_) return;
    Bounds local = sprite_->bounds();
    Vector3 lo = local.min(), hi = local.max();
    Vector2 uv0 = sprite_->uvMin(), uv1 = sprite_->uvMax();
    // Flipping swaps texture coordinates only; the quad's corners stay where they are.
    if (flipX_) std::swap(uv0.x, uv1.x);
    if (flipY_) std::swap(uv0.y, uv1.y);
    const Material* material = sharedMaterial().get();
    Color tint = color_ * (material != nullptr ? material->Tint() : Color::white());
    Color32 c = Color32::FromColor(tint);
    if (c.a == 0) return;
    Vector3 positions[4] = {{lo.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}, {hi.x, lo.y, 0}};
    Color32 colors[4] = {c, c, c, c};
    // Same corner order as positions: lower-left, upper-left, upper-right, lower-right.
    Vector2 uvs[4] = {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}};
    int indices[6] = {0, 1, 2, 2, 3, 0};
    Matrix4x4 m = transform()->localToWorldMatrix();
    Vector4 clip;
    bool clipped = material != nullptr && material->ClipRect(clip);
    if (clipped) context.PushClip(context.WorldRectToScreen(clip.x, clip.y, clip.z, clip.w));
    context.DrawWorld(sprite_->texture().get(), positions, colors, uvs, indices, &m);
    if (clipped) context.PopClip();
}

void SpriteRenderer::ReadProperties(const TemplateProperties& p) {
    Renderer::ReadProperties(p);
    if (p.Has("sprite")) {
        std::string name = p.GetString("sprite");
        // An empty name clears the sprite without reporting an error.
        if (!SetSpriteByName(name) && !name.empty()) p.ReportError("sprite", "names no sprite: " + name);
    }
    color_ = p.GetColor("color", color_);
    flipX_ = p.Get<bool>("flipX", flipX_);
    flipY_ = p.Get<bool>("flipY", flipY_);
}

}  // namespace engine
