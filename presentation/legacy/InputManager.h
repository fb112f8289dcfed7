#pragma once
// Turns the first touch and the back key into static callbacks, once a frame, while
// the game's time runs. The callbacks are shared by every listener and outlive scenes.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/TestResets.h"
#include "foundation/tasks/SingletonBehaviour.h"

namespace TivraModule {

class InputManager : public SingletonBehaviour<InputManager> {
  public:
    // Screen positions in pixels, z 0.
    static inline engine::Event<engine::Vector3> onMouseDown;
    static inline engine::Event<engine::Vector3> onMouseUp;
    static inline engine::Event<engine::Vector3> onMousePress;
    static inline engine::Event<engine::Vector3> onMouseDrag;
    static inline engine::Event<> onEscape;
    // Seconds of game time between two accepted back keys.
    static inline float timeEscapeInterval = 0.6f;

    bool buttonDown = false;
    engine::Vector3 mousePosition;
    float timeEscape = 0.0f;

    std::int32_t UpdateMouseProcess();
    std::int32_t UpdateKeyProcess();
    // The back key released this frame, long enough after the last accepted one. This
    // build's Escape is the back key, so it counts here as on a device that has one.
    bool CheckAndroidEscapeKeyState();
    std::int32_t ResetAndroidEscapeKeyState();

    // Clears the shared callbacks and the interval (tests).
    static void ResetForTests();
    // The fields are used directly: added to the test resets wherever this header is used.
    static inline const bool resetAdded =
        engine::TestResets::Add("TivraModule::InputManager", &InputManager::ResetForTests);

  protected:
    void Update() override;
};

}  // namespace TivraModule
