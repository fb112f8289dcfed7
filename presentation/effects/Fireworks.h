#pragma once
// The explosion's burst, pooled under "Fireworks": star sparks and glitter over the
// engine's particle systems (this object's and its children's), tinted through the root
// renderer's own material ("_TintColor").
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/tasks/Task.h"
#include "presentation/pool/Recycler.h"

namespace engine {
class ParticleSystem;
}

namespace Screens {

class Fireworks : public TivraModule::Recycler {
  public:
    Fireworks();

    // Stops the emission and plays again from the start, child systems included: a new
    // burst starts at once while the sparks of the last one live out their life.
    void Play();
    // Stops the emission; sparks in flight live out their life.
    void Stop();
    // Tints the particle material ("_TintColor"); without a material the colour is kept
    // and applied once one is there (at the next Play or SetColor).
    void SetColor(engine::Color color);
    // Stops the particles after 1100 ms of game time.
    engine::Task<void> ResetAsync();

    // What was last asked, for tests.
    engine::Color lastColor() const { return color_; }
    bool hasColor() const { return hasColor_; }
    std::int32_t playCount() const { return playCount_; }
    engine::ParticleSystem* particleSystem() const;

    // "sparkSprite" (the root system's texture), "glitterSprite" (the children's): sprite names.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    // True when the tint reached a material.
    bool ApplyColor();

    engine::Color color_ = engine::Color::white();
    bool hasColor_ = false;
    bool colorPending_ = false;
    std::int32_t playCount_ = 0;
    std::string sparkSprite_;
    std::string glitterSprite_;
};

}  // namespace Screens
