#pragma once
// The explosion effect: a pooled object over the engine's particle system (on the same
// object or a child). A later screens subsystem may dress it up; callers only need these.
#include <cstdint>

#include "engine/core/Math.h"
#include "presentation/pool/Recycler.h"

namespace engine {
class ParticleSystem;
}

namespace Screens {

class Fireworks : public TivraModule::Recycler {
  public:
    Fireworks();

    // Stops the particle system (clearing what is in flight) and plays it from its start.
    void Play();
    // Tints the particle material ("_TintColor"); without a material the colour is kept
    // and applied once one is there (at the next Play or SetColor).
    void SetColor(engine::Color color);

    // What was last asked, for tests and for a renderer added later.
    engine::Color lastColor() const { return color_; }
    bool hasColor() const { return hasColor_; }
    std::int32_t playCount() const { return playCount_; }
    engine::ParticleSystem* particleSystem() const;

  private:
    // True when the tint reached a material.
    bool ApplyColor();

    engine::Color color_ = engine::Color::white();
    bool hasColor_ = false;
    bool colorPending_ = false;
    std::int32_t playCount_ = 0;
};

}  // namespace Screens
