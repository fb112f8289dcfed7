#pragma once
// Puts input into the engine once: Input's frame start and the event system in the
// Input phase, their reset between tests, and the template names "PhysicsRaycaster" and
// "BoxCollider" (the UI module names "GraphicRaycaster"). Raycasters and colliders call it
// when made.
namespace engine {

class InputModule {
  public:
    static void Install();
};

}  // namespace engine
