/*
 * Builds a graphic's mesh and draws it with colour, material and clipping applied. Draw calls
 * BuildMesh, which has the virtual OnPopulateMesh fill the helper and then lets mesh modifiers on
 * the object change it. The result is split into position, colour and uv arrays, members whose
 * storage is reused from one draw to the next. Subclasses change the shape through OnPopulateMesh
 * and the picture through mainTexture.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/RenderAssets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"

namespace engine {

Graphic::Graphic() {
    UiModule::Install();
}

Graphic::~Graphic() = default;

void Graphic::SetColor(Color color) {
    color_ = color;
    verticesDirty_ = true;
}

const std::shared_ptr<Material>& Graphic::defaultGraphicMaterial() {
    // Held through a heap pointer that is not deleted, so the returned reference stays valid even
    // while other statics are destroyed at exit.
    static auto* material = [] {
        auto* m = new std::shared_ptr<Material>(std::make_shared<Material>("UI/Default"));
        (*m)->SetName("Default UI Material");
        return m;
    }();
    return *material;
}

std::shared_ptr<Material> Graphic::material() const {
    return material_ ? material_ : defaultGraphicMaterial();
}

RectTransform* Graphic::rectTransform() const {
    return gameObject() != nullptr ? ComponentCast<RectTransform>(gameObject()->transform()) : nullptr;
}

Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>(true);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    Rect r = rt->rect();
    Color32 c = Color32::FromColor(color_);
    // Corners run bottom-left, top-left, top-right, bottom-right, with uvs matching, so the whole
    // texture covers the rect.
    UIVertex quad[4] = {{{r.xMin(), r.yMin(), 0}, c, {0, 0}},
                        {{r.xMin(), r.yMax(), 0}, c, {0, 1}},
                        {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
                        {{r.xMax(), r.yMin(), 0}, c, {1, 0}}};
    vh.AddUIVertexQuad(quad);
}

void Graphic::BuildMesh(VertexHelper& vh) {
    OnPopulateMesh(vh);
    GameObject* go = gameObject();
    if (go == nullptr) return;
    // Modifiers run in component order, each working on what the one before left; reordering
    // components can change the result. A modifier that is no Behaviour has no enabled flag and
    // runs regardless.
    for (int i = 0; i < go->componentCount(); ++i) {
        Component* c = go->GetComponentAt(i);
        auto* modifier = ComponentCast<IMeshModifier>(c);
        if (modifier == nullptr) continue;
        if (auto* b = ComponentCast<Behaviour>(c); b != nullptr && !b->enabled()) continue;
        modifier->ModifyMesh(vh);
    }
}

Color Graphic::EffectiveColor() const {
    Color c = color_;
    c.a *= CanvasGroup::InheritedAlpha(gameObject());
    return c;
}

void Graphic::Draw(DrawContext& context, const Matrix4x4& localToWorld, float groupAlpha) {
    if (groupAlpha <= 0) return;
    BuildMesh(mesh_);
    verticesDirty_ = false;
    if (mesh_.vertices().empty() || mesh_.indices().empty()) return;
    std::shared_ptr<Material> mat = materialForRendering();
    Color tint = mat ? mat->Tint() : Color::white();
    // Group alpha goes into the tint, so it scales each vertex: an opaque vertex with a tint alpha
    // of 0.5 in a group at 0.5 ends at 0.25.
    tint.a *= groupAlpha;
    positions_.clear();
    colors_.clear();
    uvs_.clear();
    bool anyVisible = false;
    for (const UIVertex& v : mesh_.vertices()) {
        positions_.push_back(v.position);
        Color32 c = Color32::FromColor(v.color.ToColor() * tint);
        anyVisible = anyVisible || c.a > 0;
        colors_.push_back(c);
        uvs_.push_back(v.uv0);
    }
    // Visibility is judged after rounding to 8 bits, so a mesh whose alphas all round to 0 costs
    // no draw call.
    if (!anyVisible) return;
    const Texture2D* texture = mainTexture();
    // The graphic's own texture wins; the material's is the fallback.
    if (texture == nullptr && mat) texture = mat->mainTexture().get();
    Vector4 clip;
    bool clipped = mat && mat->ClipRect(clip);
    // The push must be matched by the pop below, so add no return between them, or the clip would
    // stay on for later draws.
    if (clipped) context.PushClip(context.WorldRectToScreen(clip.x, clip.y, clip.z, clip.w));
    context.DrawWorld(texture, positions_, colors_, uvs_, mesh_.indices(), &localToWorld);
    if (clipped) context.PopClip();
}

void Graphic::ReadProperties(const TemplateProperties& p) {
    if (p.Has("color")) SetColor(p.GetColor("color", color_));
    raycastTarget_ = p.Get<bool>("raycastTarget", raycastTarget_);
    if (p.Has("material")) {
        std::string name = p.GetString("material");
        RenderAssets::EnsureRegistered();
        // A material resource of that name is preferred; otherwise the name is taken as a shader
        // and this graphic gets a new material of its own. The registration above has to come
        // before this lookup.
        if (Resources::FindFile(typeid(Material), name)) {
            material_ = Resources::Load<Material>(name);
        } else {
            material_ = std::make_shared<Material>(name);
        }
    }
}

}  // namespace engine
