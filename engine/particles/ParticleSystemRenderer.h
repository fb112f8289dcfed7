#pragma once
// Draws the particles of the ParticleSystem on the same object as square sprites facing
// the screen: the material's main texture (plain quads without one), each particle's
// colour times the material's tint ("_TintColor" of the particle shaders), cut to "_ClipRect"
// while "_UseClipRect" is 1.
#include <vector>

#include "engine/render/Color32.h"
#include "engine/render/Renderer.h"

namespace engine {

class ParticleSystemRenderer : public Renderer {
  public:
    // Starts with its own "Particles/Additive" material.
    ParticleSystemRenderer();

    Bounds bounds() const override;
    void Render(DrawContext& context) override;

  private:
    std::vector<Vector3> positions_;
    std::vector<Color32> colors_;
    std::vector<Vector2> uvs_;
    std::vector<int> indices_;
};

}  // namespace engine
