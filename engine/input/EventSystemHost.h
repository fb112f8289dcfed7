#pragma once
// The object that carries the pointer event system in a scene (template type "EventSystem").
// The dispatcher itself is the engine's one static EventSystem; popups that bring their own
// scene objects ask whether some loaded scene already has one before adding theirs.
#include "engine/core/Component.h"

namespace engine {

class EventSystemHost : public Behaviour {
  public:
    // True when an object of the loaded scenes (active or not) carries one.
    static bool AnyInLoadedScenes();
};

}  // namespace engine
