#pragma once
// Makes the characters of a text hop one after another in a repeating wave: after a
// start delay each taking character waits charInterval and starts its hop (a half sine
// of bounceHeight, bounceSpeed radians a second, in game time), and after the last one
// the wave pauses bounceInterval before it starts over. The hops are step routines of
// the component; disabling stops them all where they are.
#include <cstdint>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tasks/RoutineGenerator.h"

namespace engine {
class Text;
}

namespace TivraModule {

class WaveText : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> targetText;
    std::int32_t startIndex = 0;  // both inclusive
    std::int32_t endIndex = std::numeric_limits<std::int32_t>::max();
    float bounceHeight = 10;  // vertex units
    float bounceSpeed = 10;   // radians of the sine per second
    float startDelay = 0.2f;
    float bounceInterval = 1;
    float charInterval = 0.05f;

    engine::RoutineGenerator BounceAnimation();
    engine::RoutineGenerator BounceChar(std::int32_t charIndex, float height, float speed);

    // "targetText" (a reference), "startIndex", "endIndex", "bounceHeight", "bounceSpeed",
    // "startDelay", "bounceInterval", "charInterval".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace TivraModule
