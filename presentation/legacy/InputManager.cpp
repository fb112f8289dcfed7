/*
 * Polls the first touch and the back key and passes them on through the static callbacks. Update
 * runs the touch step before the key step, and neither runs while the time scale is zero. The
 * touch step pairs each down with one up through buttonDown, and mousePosition carries the last
 * known point from one frame to the next.
 */
#include "presentation/legacy/InputManager.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {

// Only the static part is reset. An instance keeps its buttonDown, mousePosition and timeEscape.
void InputManager::ResetForTests() {
    onMouseDown.Clear();
    onMouseUp.Clear();
    onMousePress.Clear();
    onMouseDrag.Clear();
    onEscape.Clear();
    timeEscapeInterval = 0.6f;
}

void InputManager::Update() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (!(engine::Time::timeScale() > 0.0)) return TivraConstants::Success;
        UpdateMouseProcess();
        UpdateKeyProcess();
        return TivraConstants::Success;
    };
}

std::int32_t InputManager::UpdateMouseProcess() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        using engine::Input;
        if (Input::touchCount() <= 0) return TivraConstants::Success;
        const engine::Vector3 before = mousePosition;
        const engine::Vector2 touch = Input::GetTouch(0).position;
        const engine::Vector3 first{touch.x, touch.y, 0.0f};
        if (Input::GetMouseButtonDown(0) && !buttonDown) {
            buttonDown = true;
            mousePosition = first;
            onMouseDown.Raise(mousePosition);
        }
        // Clearing buttonDown here also keeps the press block below from running in the frame of
        // the release.
        if (Input::GetMouseButtonUp(0) && buttonDown) {
            buttonDown = false;
            mousePosition = first;
            onMouseUp.Raise(mousePosition);
        }
        if (Input::GetMouseButton(0) && buttonDown) {
            // Press listeners get the position stored earlier and drag listeners the new one, so
            // the assignment has to stay between the two raises.
            onMousePress.Raise(mousePosition);
            mousePosition = first;
            // Against the pointer, not the touch just read: a press away from where the
            // last touch ended counts as a drag at once.
            if ((before - Input::mousePosition()).sqrMagnitude() >= 1e-10f) onMouseDrag.Raise(mousePosition);
        }
        return TivraConstants::Success;
    };
}

std::int32_t InputManager::UpdateKeyProcess() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (CheckAndroidEscapeKeyState()) {
            // The time is stored before the listeners run, so the interval already counts from
            // this key when they are called.
            ResetAndroidEscapeKeyState();
            onEscape.Raise();
        }
        return TivraConstants::Success;
    };
}

bool InputManager::CheckAndroidEscapeKeyState() {
    return TIVRA_GUARD(Utility, false) {
        if (!engine::Input::BackKeyReleased()) return false;
        // A refused key leaves timeEscape alone. With 0.6 and a key accepted at 2.0 s, a release
        // at 2.5 is dropped and one at 2.7 passes.
        return static_cast<float>(engine::Time::time()) - timeEscape > timeEscapeInterval;
    };
}

std::int32_t InputManager::ResetAndroidEscapeKeyState() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        timeEscape = static_cast<float>(engine::Time::time());
        return TivraConstants::Success;
    };
}

}  // namespace TivraModule
