#pragma once
// Bends a one-line text into an arch: each glyph's quad turns about a point on the arch,
// the first by +maxAngle (counter-clockwise), the middle one not at all, the last by
// -maxAngle. The bend starts from a fresh layout each time, so it never accumulates.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Text;
}

namespace TivraModule {

class ArchText : public engine::Behaviour {
  public:
    bool refreshOnUpdate = false;
    float maxAngle = 20;  // degrees
    engine::Ref<engine::Text> textComponent;

    std::int32_t ArrangeText();

    // The point between center and edge, moved one unit along the turned direction from
    // center to edge (no move when the two meet). Degrees.
    static engine::Vector2 GetRotatedPosition(engine::Vector2 center, engine::Vector2 edge, float angle);
    // The point turned about center, counter-clockwise. Degrees.
    static engine::Vector2 RotatePoint(engine::Vector2 point, engine::Vector2 center, float angle);

    // "refreshOnUpdate", "maxAngle", "textComponent" (a reference).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Start() override;
    void Update() override;
};

}  // namespace TivraModule
