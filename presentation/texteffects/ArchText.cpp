/*
 * Bends a text by rewriting the glyph vertices of its laid-out mesh. ArrangeText does the work: it
 * lays the text out anew, checks the indices, then turns each visible quad and hands the result
 * back with UpdateVertexData. Start runs it once, taking the text from its own object if none was
 * set; Update repeats it while refreshOnUpdate is on. GetRotatedPosition finds a glyph's pivot and
 * RotatePoint turns its corners about it.
 */
#include "presentation/texteffects/ArchText.h"

#include <cmath>
#include <string>

#include "engine/core/TemplateProperties.h"
#include "engine/ui/Text.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

constexpr float kDegToRad = 0.017453292f;

engine::Vector2 Xy(const engine::Vector3& v) {
    return {v.x, v.y};
}

// The four vertices of character i, checked against the arrays they index.
std::vector<engine::Vector3>& QuadOf(engine::TextInfo& info, int i) {
    if (i < 0 || i >= info.characterCount || static_cast<std::size_t>(i) >= info.characterInfo.size())
        throw TivraException("ArchText: no character " + std::to_string(i));
    const engine::TextCharacterInfo& c = info.characterInfo[static_cast<std::size_t>(i)];
    if (c.materialReferenceIndex < 0 ||
        static_cast<std::size_t>(c.materialReferenceIndex) >= info.meshInfo.size())
        throw TivraException("ArchText: character " + std::to_string(i) + " has no material");
    auto& vertices = info.meshInfo[static_cast<std::size_t>(c.materialReferenceIndex)].vertices;
    if (c.vertexIndex < 0 || static_cast<std::size_t>(c.vertexIndex) + 4 > vertices.size())
        throw TivraException("ArchText: character " + std::to_string(i) + " has no vertices");
    return vertices;
}

}  // namespace

void ArchText::Start() {
    TIVRA_GUARD_ZERO(Utility) {
        if (!textComponent) textComponent = GetComponent<engine::Text>();
        // With no text found the start-up call is skipped quietly, whereas ArrangeText itself
        // throws inside its guard.
        if (textComponent) ArrangeText();
    };
}

void ArchText::Update() {
    TIVRA_GUARD_ZERO(Utility) {
        if (refreshOnUpdate) ArrangeText();
    };
}

std::int32_t ArchText::ArrangeText() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Text* text = textComponent.Get();
        if (text == nullptr) throw TivraException("ArchText: textComponent is not set");
        text->ForceMeshUpdate(false, false);
        engine::TextInfo& info = text->mutableTextInfo();
        const int n = info.characterCount;
        const float half = static_cast<float>(n - 1) * 0.5f;
        // A single character gives half 0: there is nothing to bend, and step below would divide
        // by zero.
        if (half == 0) return TivraConstants::Success;

        // Every index is checked before anything moves, so a failure bends nothing.
        const auto& first = QuadOf(info, 0);
        const auto& last = QuadOf(info, n - 1);
        for (int i = 0; i < n; ++i)
            if (info.characterInfo[static_cast<std::size_t>(i)].isVisible) QuadOf(info, i);

        const int v0 = info.characterInfo.front().vertexIndex;
        const int vn = info.characterInfo[static_cast<std::size_t>(n - 1)].vertexIndex;
        // Taken as a value before the loop, since the quads it comes from are themselves moved
        // there. Vertices 0 and 2 of a quad are opposite corners, so this is the middle of the
        // line's diagonal.
        const engine::Vector2 center =
            (Xy(first[static_cast<std::size_t>(v0)]) + Xy(last[static_cast<std::size_t>(vn) + 2])) * 0.5f;
        // Degrees per character. Five characters and maxAngle 20 give half 2 and step 10, so the
        // angles run 20, 10, 0, -10, -20.
        const float step = maxAngle / half;
        for (int i = 0; i < n; ++i) {
            const engine::TextCharacterInfo& c = info.characterInfo[static_cast<std::size_t>(i)];
            // A skipped character still uses up its index, so a space keeps its share of the angle
            // and the glyphs after it are not shifted.
            if (!c.isVisible) continue;
            auto& vertices = QuadOf(info, i);
            const auto v = static_cast<std::size_t>(c.vertexIndex);
            const float angle = step * (half - static_cast<float>(i));
            const engine::Vector2 mid = (Xy(vertices[v]) + Xy(vertices[v + 2])) * 0.5f;
            // Both points come from the unturned quad; the pivot must be fixed before the corner
            // loop starts overwriting the vertices.
            const engine::Vector2 pivot = GetRotatedPosition(center, mid, angle);
            for (std::size_t k = 0; k < 4; ++k) {
                engine::Vector2 p = RotatePoint(Xy(vertices[v + k]), pivot, angle);
                vertices[v + k] = {p.x, p.y, 0};
            }
        }
        text->UpdateVertexData();
        return TivraConstants::Success;
    };
}

engine::Vector2 ArchText::GetRotatedPosition(engine::Vector2 center, engine::Vector2 edge, float angle) {
    const engine::Vector2 d = edge - center;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Guards the division: a glyph sitting on the center gets a zero direction, and the result is
    // then the plain midpoint.
    const engine::Vector2 u = length > 0.00001f ? d / length : engine::Vector2{0, 0};
    const float a = angle * kDegToRad;
    const float cs = std::cos(a), sn = std::sin(a);
    return (center + edge) * 0.5f + engine::Vector2{u.x * cs - u.y * sn, u.x * sn + u.y * cs};
}

engine::Vector2 ArchText::RotatePoint(engine::Vector2 point, engine::Vector2 center, float angle) {
    const engine::Vector2 d = point - center;
    const float a = angle * kDegToRad;
    const float cs = std::cos(a), sn = std::sin(a);
    return center + engine::Vector2{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
}

void ArchText::ReadProperties(const engine::TemplateProperties& p) {
    Behaviour::ReadProperties(p);
    refreshOnUpdate = p.Get("refreshOnUpdate", refreshOnUpdate);
    maxAngle = p.Get("maxAngle", maxAngle);
    if (auto* text = p.GetReference<engine::Text>("textComponent")) textComponent = text;
}

}  // namespace TivraModule
