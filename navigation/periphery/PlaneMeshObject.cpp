/*
 * Computes vertex lists in the z = 0 plane from the components' public fields and hands each new
 * mesh to the MeshFilter on the same object. Start builds once; after that a field changed
 * directly shows only when BuildMesh runs again, while the colour setters store their value and
 * rebuild by themselves. Each setter asks SameColor first, so a repeated colour costs no new mesh.
 */
#include "navigation/periphery/PlaneMeshObject.h"

#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace TivraModule::Core {
namespace {

engine::MeshFilter* FilterOf(const engine::Component& component) {
    engine::MeshFilter* filter = component.gameObject()->GetComponent<engine::MeshFilter>();
    if (filter == nullptr) throw TivraModule::NullReferenceException("MeshFilter is missing");
    return filter;
}

}  // namespace

// Compares the squared distance over all four channels, alpha included, so no square root is
// needed. One channel off by 0.000005 gives 2.5e-11 and counts as equal; off by 0.0001 it gives
// 1e-8 and counts as different.
bool SameColor(engine::Color a, engine::Color b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
}

void PlaneMeshObject::Start() {
    BuildMesh();
}

std::int32_t PlaneMeshObject::BuildMesh() {
    return NAVLOR_GUARD_STATUS() {
        engine::MeshFilter* filter = FilterOf(*this);
        float x0 = region.x, y0 = region.y, x1 = x0 + region.width, y1 = y0 + region.height;
        float s0 = uv.x, s1 = s0 + uv.width, t0 = uv.y, t1 = t0 + uv.height;
        auto mesh = std::make_shared<engine::Mesh>();
        // Scale multiplies the corner positions themselves, so the rectangle grows about the
        // object's origin, not its own middle: x from 0 to 2 with a scale of 3 becomes 0 to 6. UVs
        // and colours must keep this same corner order.
        mesh->SetVertices({{x0 * scale.x, y0 * scale.y, 0},
                           {x0 * scale.x, y1 * scale.y, 0},
                           {x1 * scale.x, y0 * scale.y, 0},
                           {x1 * scale.x, y1 * scale.y, 0}});
        mesh->SetUVs({{s0, t0}, {s0, t1}, {s1, t0}, {s1, t1}});
        // Both triangles share the diagonal from corner 0 to corner 3 and turn the same way, so
        // they face the same side.
        mesh->SetTriangles({0, 1, 3, 0, 3, 2}, 0);
        // Colours go in only with exactly one per corner; with any other count the mesh is built
        // without them.
        if (colors && colors->size() == 4) mesh->SetColors(*colors);
        mesh->RecalculateBounds();
        filter->SetMesh(mesh);
        return TivraConstants::Success;
    };
}

engine::Color PlaneMeshObject::color() const {
    if (!colors || colors->empty()) return engine::Color{1, 1, 1, 1};
    return colors->front();
}

void PlaneMeshObject::SetColor(engine::Color value) {
    NAVLOR_GUARD_ZERO() {
        if (!colors) return;
        if (SameColor(value, color())) return;
        for (engine::Color& entry : *colors) entry = value;
        BuildMesh();
    };
}

void PlaneRoundSpotObject::Start() {
    BuildMesh();
}

std::int32_t PlaneRoundSpotObject::BuildMesh() {
    return NAVLOR_GUARD_STATUS() {
        engine::MeshFilter* filter = FilterOf(*this);
        // The angle step divides by this count, so zero has to be stopped before it.
        if (divideCount < 1) throw TivraModule::TivraException("PlaneRoundSpotObject.divideCount is below 1");
        const int n = divideCount;
        const float step = 6.2831855f / static_cast<float>(n);
        auto direction = [&](int i) {
            // The half step turns the shape so that a flat edge, not a corner, points up: with n =
            // 4 the corners lie at 45, 135, 225 and 315 degrees, measured clockwise from +y.
            float angle = (static_cast<float>(i) + 0.5f) * step;
            return engine::Vector3{std::sin(angle), std::cos(angle), 0};
        };
        std::vector<engine::Vector3> vertices;
        std::vector<engine::Color> vertexColors;
        std::vector<int> indices;
        if (innerRadius > 0.0f) {
            for (int i = 0; i < n; ++i) {
                engine::Vector3 d = direction(i);
                vertices.push_back(d * innerRadius);
                vertices.push_back(d * outerRadius);
                vertexColors.push_back(innerColor);
                vertexColors.push_back(outerColor);
            }
            for (int i = 0; i < n; ++i) {
                int a = 2 * i, b = 2 * i + 1;
                // The last segment closes onto the first pair.
                int nextOuter = i < n - 1 ? 2 * i + 3 : 1;
                int nextInner = i < n - 1 ? 2 * i + 2 : 0;
                // Two triangles fill the strip between neighbouring pairs, inner vertices being
                // even and outer ones odd. For n = 4 and i = 1 they are (2, 3, 5) and (2, 5, 4).
                indices.insert(indices.end(), {a, b, nextOuter, a, nextOuter, nextInner});
            }
        } else {
            for (int i = 0; i < n; ++i) {
                vertices.push_back(direction(i) * outerRadius);
                vertexColors.push_back(outerColor);
            }
            vertices.push_back({0, 0, 0});
            vertexColors.push_back(innerColor);
            // The centre was added last and so has index n; with n = 4 the last triangle is (4, 3,
            // 0), which closes the fan.
            for (int i = 0; i < n; ++i) indices.insert(indices.end(), {n, i, i < n - 1 ? i + 1 : 0});
        }
        auto mesh = std::make_shared<engine::Mesh>();
        std::vector<engine::Vector2> uvs(vertices.size(), engine::Vector2{0, 0});
        mesh->SetVertices(std::move(vertices));
        mesh->SetUVs(std::move(uvs));
        mesh->SetColors(std::move(vertexColors));
        mesh->SetTriangles(std::move(indices), 0);
        mesh->RecalculateBounds();
        filter->SetMesh(mesh);
        // Set after RecalculateBounds, which would otherwise overwrite this origin-centred box.
        mesh->SetBounds(engine::Bounds{{0, 0, 0}, {outerRadius, outerRadius, outerRadius}});
        return TivraConstants::Success;
    };
}

void PlaneRoundSpotObject::SetColor(engine::Color value) {
    NAVLOR_GUARD_ZERO() {
        if (SameColor(value, innerColor)) return;
        innerColor = value;
        outerColor = value;
        BuildMesh();
    };
}

void PlaneRoundSpotObject::SetColorOuterBlur(engine::Color value) {
    NAVLOR_GUARD_ZERO() {
        if (SameColor(value, innerColor)) return;
        innerColor = value;
        // Only alpha drops to zero; keeping the same red, green and blue stops the gradient from
        // shifting towards black as it fades.
        outerColor = engine::Color{value.r, value.g, value.b, 0.0f};
        BuildMesh();
    };
}

}  // namespace TivraModule::Core
