/*
 * Turns the particles of the ParticleSystem on the same object into one batch of quads and reports
 * the world box for them. Both methods fetch the system afresh and read its particles in local
 * space, then apply the object's local-to-world matrix. Render rebuilds the member buffers on each
 * call and hands them to a single draw; bounds never reads those buffers, so the two can be called
 * in either order.
 */
#include "engine/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/DrawContext.h"
#include "engine/render/Material.h"

namespace engine {

ParticleSystemRenderer::ParticleSystemRenderer() {
    SetSharedMaterial(std::make_shared<Material>("Particles/Additive"));
}

Bounds ParticleSystemRenderer::bounds() const {
    auto* system = GetComponent<ParticleSystem>();
    if (system == nullptr || system->particleCount() == 0) return {transform()->position(), {}};
    // Seeding from a real particle keeps the origin out of the box. The loop visits this particle
    // again to add its half size.
    Vector3 lo = system->particles()[0].position;
    Vector3 hi = lo;
    for (const Particle& p : system->particles()) {
        const float h = p.size / 2;
        // A particle at x 3 with size 2 spans 2 to 4. Z gets no margin because Render builds each
        // quad flat at the particle's z.
        lo = {std::min(lo.x, p.position.x - h), std::min(lo.y, p.position.y - h),
              std::min(lo.z, p.position.z)};
        hi = {std::max(hi.x, p.position.x + h), std::max(hi.y, p.position.y + h),
              std::max(hi.z, p.position.z)};
    }
    // Corners in the world, so a rotated or mirrored system still gets a proper box.
    const Matrix4x4 m = transform()->localToWorldMatrix();
    const Vector3 a = m.MultiplyPoint(lo);
    const Vector3 b = m.MultiplyPoint(hi);
    const Vector3 d = m.MultiplyPoint({lo.x, hi.y, lo.z});
    const Vector3 e = m.MultiplyPoint({hi.x, lo.y, hi.z});
    // Smallest and largest are picked again after the transform, since a mirrored axis swaps them:
    // with x scale -1, 2 and 4 become -2 and -4.
    Vector3 wlo = a;
    Vector3 whi = a;
    for (const Vector3& v : {b, d, e}) {
        wlo = {std::min(wlo.x, v.x), std::min(wlo.y, v.y), std::min(wlo.z, v.z)};
        whi = {std::max(whi.x, v.x), std::max(whi.y, v.y), std::max(whi.z, v.z)};
    }
    return Bounds::MinMax(wlo, whi);
}

void ParticleSystemRenderer::Render(DrawContext& context) {
    auto* system = GetComponent<ParticleSystem>();
    if (system == nullptr || system->particleCount() == 0) return;
    const std::shared_ptr<Material> material = sharedMaterial();
    const Color tint = material ? material->Tint() : Color::white();
    const Texture2D* texture = material ? material->mainTexture().get() : nullptr;
    // Clearing keeps the vectors' capacity, so later calls can refill them without allocating
    // again.
    positions_.clear();
    colors_.clear();
    uvs_.clear();
    indices_.clear();
    for (const Particle& p : system->particles()) {
        const float h = p.size / 2;
        // The index of this quad's first corner, so it must be taken before the corners are added.
        const int base = static_cast<int>(positions_.size());
        const Vector3 c = p.position;
        positions_.insert(positions_.end(), {{c.x - h, c.y - h, c.z},
                                             {c.x - h, c.y + h, c.z},
                                             {c.x + h, c.y + h, c.z},
                                             {c.x + h, c.y - h, c.z}});
        const Color32 color = Color32::FromColor(p.color * tint);
        colors_.insert(colors_.end(), 4, color);
        uvs_.insert(uvs_.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        // Two triangles share the diagonal from first to third corner. The second particle has
        // base 4 and gives 4, 5, 6 and 4, 6, 7.
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    const Matrix4x4 m = transform()->localToWorldMatrix();
    // "_ClipRect" with "_UseClipRect" 1 cuts the quads to a world rectangle (a masked area).
    Vector4 clip;
    const bool clipped = material != nullptr && material->ClipRect(clip);
    // The push and the pop below test the same flag, which keeps the clip stack balanced.
    if (clipped) context.PushClip(context.WorldRectToScreen(clip.x, clip.y, clip.z, clip.w));
    context.DrawWorld(texture, positions_, colors_, uvs_, indices_, &m);
    if (clipped) context.PopClip();
}

}  // namespace engine
