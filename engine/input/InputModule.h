#pragma once
// Puts input into the engine once: Input's frame start and the event system in the
// Input phase, their reset between tests, and the template names "GraphicRaycaster",
// "PhysicsRaycaster" and "BoxCollider". Raycasters and colliders call it when made.
namespace engine {

class InputModule {
  public:
    static void Install();
};

}  // namespace engine
