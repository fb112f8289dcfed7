/*
 * Draws a mesh with its materials and reports its box in world space. Both jobs look for geometry
 * in the same way: the first IMeshProvider among the object's components wins, and a MeshFilter's
 * shared mesh is used only when there is none. A provider that returns false ends the search, with
 * no fallback to the filter. Render passes each piece to one lambda, which tints the vertex
 * colours into the reused colors_ buffer, applies the material's clip and calls DrawWorld.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

IMeshProvider* ProviderOf(const GameObject* go) {
    if (go == nullptr) return nullptr;
    for (int i = 0; i < go->componentCount(); ++i) {
        // The cast crosses from the component type to the interface and gives null for a component
        // that does not implement it.
        if (auto* p = dynamic_cast<IMeshProvider*>(go->GetComponentAt(i))) return p;
    }
    return nullptr;
}

Bounds WorldBounds(const Bounds& local, const Matrix4x4& m) {
    Vector3 lo = local.min(), hi = local.max();
    // Starts at a transformed corner, because starting at the origin would pull the origin into
    // the box.
    Bounds out{m.MultiplyPoint(lo), {}};
    // Bits 0, 1 and 2 of i pick the high x, y and z, so 5 (binary 101) is hi.x, lo.y, hi.z. The
    // eight corners are all needed because a rotation can make any of them the extreme one.
    for (int i = 0; i < 8; ++i) {
        out.Encapsulate(
            m.MultiplyPoint({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
    }
    return out;
}

}  // namespace

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
    return mesh_;
}

Bounds MeshRenderer::bounds() const {
    Matrix4x4 m = transform()->localToWorldMatrix();
    if (IMeshProvider* provider = ProviderOf(gameObject())) {
        ProvidedMesh mesh;
        if (provider->ProvideMesh(mesh)) return WorldBounds(mesh.bounds, m);
        return {};
    }
    auto* filter = GetComponent<MeshFilter>();
    if (filter == nullptr || !filter->sharedMesh()) return {};
    return WorldBounds(filter->sharedMesh()->bounds(), m);
}

void MeshRenderer::Render(DrawContext& context) {
    Matrix4x4 m = transform()->localToWorldMatrix();
    auto materialAt = [this](std::size_t i) -> const Material* {
        const auto& list = sharedMaterials();
        if (list.empty()) return nullptr;
        // With 2 materials, sub-meshes 0, 1 and 2 get materials 0, 1 and 1.
        return list[std::min(i, list.size() - 1)].get();
    };
    auto drawWith = [&](const Material* material, const Texture2D* texture, std::span<const Vector3> vertices,
                        std::span<const Color32> colors, std::span<const Vector2> uv,
                        std::span<const int> indices) {
        Color tint = material != nullptr ? material->Tint() : Color::white();
        colors_.clear();
        colors_.reserve(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            // A colour list of another length counts as absent, and the vertices take the plain
            // tint.
            Color c = colors.size() == vertices.size() ? colors[i].ToColor() : Color::white();
            colors_.push_back(Color32::FromColor(c * tint));
        }
        Vector4 clip;
        bool clipped = material != nullptr && material->ClipRect(clip);
        // Push and pop depend on the same flag, which keeps the context's clips balanced.
        if (clipped) context.PushClip(context.WorldRectToScreen(clip.x, clip.y, clip.z, clip.w));
        context.DrawWorld(texture, vertices, colors_,
                          uv.size() == vertices.size() ? uv : std::span<const Vector2>{}, indices, &m);
        if (clipped) context.PopClip();
    };
    if (IMeshProvider* provider = ProviderOf(gameObject())) {
        ProvidedMesh mesh;
        if (!provider->ProvideMesh(mesh)) return;
        const Material* material = materialAt(0);
        const Texture2D* texture = mesh.texture;
        if (texture == nullptr && material != nullptr) texture = material->mainTexture().get();
        drawWith(material, texture, mesh.vertices, mesh.colors, mesh.uv, mesh.indices);
        return;
    }
    auto* filter = GetComponent<MeshFilter>();
    if (filter == nullptr || !filter->sharedMesh()) return;
    const Mesh& mesh = *filter->sharedMesh();
    // Converted once, since the sub-meshes share the vertices. It stays empty when the lengths
    // differ.
    std::vector<Color32> colors;
    if (mesh.colors().size() == mesh.vertices().size()) {
        colors.reserve(mesh.colors().size());
        for (Color c : mesh.colors()) colors.push_back(Color32::FromColor(c));
    }
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const Material* material = materialAt(static_cast<std::size_t>(s));
        std::vector<int> indices = mesh.GetTriangles(s);
        drawWith(material, material != nullptr ? material->mainTexture().get() : nullptr, mesh.vertices(),
                 colors, mesh.uv(), indices);
    }
}

}  // namespace engine
