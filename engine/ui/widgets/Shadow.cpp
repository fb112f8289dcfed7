/*
 * Rebuilds a mesh as two layers, a moved and recoloured copy followed by the original, doubling
 * its vertices and triangles.
 */
#include "engine/ui/widgets/Shadow.h"

#include "engine/core/TemplateProperties.h"

namespace engine {

void Shadow::ModifyMesh(VertexHelper& vh) {
    std::vector<UIVertex> original = vh.vertices();
    std::vector<int> indices = vh.indices();
    if (original.empty()) return;
    int n = static_cast<int>(original.size());
    vh.Clear();
    Color32 shadow = Color32::FromColor(effectColor);
    for (UIVertex v : original) {
        v.position.x += effectDistance.x;
        v.position.y += effectDistance.y;
        Color32 c = shadow;
        // Scales the shadow's alpha by the vertex's own: 128 and 128 give 16384 / 255 = 64.
        if (useGraphicAlpha) c.a = static_cast<std::uint8_t>((static_cast<int>(c.a) * v.color.a) / 255);
        v.color = c;
        vh.AddVert(v);
    }
    for (const UIVertex& v : original) vh.AddVert(v);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        vh.AddTriangle(indices[i], indices[i + 1], indices[i + 2]);
    // The original's vertices follow the n shadow ones, hence the offset: in a quad, triangle 0,
    // 1, 2 becomes 4, 5, 6. Its triangles come last so that it covers the shadow.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        vh.AddTriangle(indices[i] + n, indices[i + 1] + n, indices[i + 2] + n);
}

void Shadow::ReadProperties(const TemplateProperties& p) {
    effectColor = p.GetColor("effectColor", effectColor);
    effectDistance = p.GetVector2("effectDistance", effectDistance);
    useGraphicAlpha = p.Get<bool>("useGraphicAlpha", useGraphicAlpha);
}

}  // namespace engine
