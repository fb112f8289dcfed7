#pragma once
// Flat meshes built when their scene starts: a coloured rectangle, and a round spot (a disc
// with a radial gradient, or a ring whose outer edge can fade out). Both need a mesh filter.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace TivraModule::Core {

class PlaneMeshObject : public engine::Behaviour {
  public:
    engine::Rect region{-1, -1, 2, 2};
    engine::Rect uv{0, 0, 1, 1};
    engine::Vector3 scale{1, 1, 1};
    std::optional<std::vector<engine::Color>> colors;

    void Start() override;
    std::int32_t BuildMesh();
    engine::Color color() const;
    // Rebuilds only for a different colour, and only when there are colours.
    void SetColor(engine::Color value);
};

class PlaneRoundSpotObject : public engine::Behaviour {
  public:
    std::int32_t divideCount = 36;
    float innerRadius = 0.0f;
    float outerRadius = 1.0f;
    engine::Color innerColor{1, 1, 1, 1};
    engine::Color outerColor{0, 0, 0, 1};

    void Start() override;
    std::int32_t BuildMesh();
    engine::Color color() const { return innerColor; }
    // One colour across the spot.
    void SetColor(engine::Color value);
    engine::Color colorOuterBlur() const { return innerColor; }
    // The colour at the centre, fading to transparent at the outer edge.
    void SetColorOuterBlur(engine::Color value);
};

// Colours equal within the squared tolerance the components use.
bool SameColor(engine::Color a, engine::Color b);

}  // namespace TivraModule::Core
