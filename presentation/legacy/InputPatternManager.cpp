/*
 * Builds a string of zone digits from one stroke and looks it up in a map of actions. Start
 * subscribes to the InputManager callbacks: down begins the string, drag extends it and up looks
 * it up. The three handlers share pattern and patternIndex, the last zone reached, where -1 means
 * the stroke began outside the zones and is ignored until the next down.
 */
#include "presentation/legacy/InputPatternManager.h"

#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/legacy/InputManager.h"

namespace TivraModule {

void InputPatternManager::Start() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (!viewCamera) viewCamera = engine::Camera::main();
        engine::Ref<InputPatternManager> self(this);
        // Never removed: a destroyed manager's handlers do nothing.
        InputManager::onMouseDown.Add([self](engine::Vector3 p) {
            if (self) self->OnMouseDown(p);
        });
        InputManager::onMouseDrag.Add([self](engine::Vector3 p) {
            if (self) self->OnMouseDrag(p);
        });
        InputManager::onMouseUp.Add([self](engine::Vector3 p) {
            if (self) self->OnMouseUp(p);
        });
        return TivraConstants::Success;
    };
}

// An empty pattern or missing action that gets past the asserts is ignored and answered with
// Success. An instance must exist by then, because the map belongs to it.
std::int32_t InputPatternManager::RegisterPattern(const std::string& pattern, const Action& callback) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        Debugger::Assert(!pattern.empty(), "");
        Debugger::Assert(callback && *callback, "");
        if (pattern.empty() || !callback || !*callback) return TivraConstants::Success;
        InputPatternManager* manager = Instance();
        if (manager == nullptr) throw TivraException("InputPatternManager : no instance");
        manager->map.emplace(pattern, callback);
        return TivraConstants::Success;
    };
}

std::int32_t InputPatternManager::UnRegisterPattern(const std::string& pattern, const Action& callback) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        Debugger::Assert(!pattern.empty(), "");
        Debugger::Assert(callback && *callback, "");
        if (pattern.empty() || !callback || !*callback) return TivraConstants::Success;
        InputPatternManager* manager = Instance();
        if (manager == nullptr) throw TivraException("InputPatternManager : no instance");
        auto found = manager->map.find(pattern);
        // Comparing shared pointers compares addresses, so two actions made from the same function
        // differ. A caller has to keep the Action it registered in order to remove it.
        if (found != manager->map.end() && found->second == callback) manager->map.erase(found);
        return TivraConstants::Success;
    };
}

// Splits the view into nine cells around the camera's centre, then accepts the point only inside a
// circle round the middle of its cell. W and H are half the view's width and height.
std::int32_t InputPatternManager::PatternIndex(engine::Vector3 mousePosition) {
    return TIVRA_GUARD(Utility, -1) {
        if (!viewCamera) throw TivraException("InputPatternManager : there is no camera");
        engine::Camera& camera = *viewCamera;
        const engine::Vector3 world = camera.ScreenToWorldPoint(mousePosition);
        const engine::Vector3 centre = camera.transform()->position();
        const float H = camera.orthographicSize();
        const float W = H * camera.aspect();
        const float dx = world.x - centre.x;
        const float dy = world.y - centre.y;
        // With H 3 and aspect 1.5, W is 4.5. An offset of (3.1, -2.1) gives column 1 and row -1,
        // whose cell centre is (3, -2).
        const int column = dx < -W / 3.0f ? -1 : (dx < W / 3.0f ? 0 : 1);
        const int row = dy < -H / 3.0f ? -1 : (dy < H / 3.0f ? 0 : 1);
        const float zx = 2.0f * W * static_cast<float>(column) / 3.0f;
        const float zy = 2.0f * H * static_cast<float>(row) / 3.0f;
        const float ox = dx - zx;
        const float oy = dy - zy;
        // The circles leave gaps, so a stroke can pass between zones without touching them. In the
        // example the reach is 0.75 while the row centres are 2 apart.
        const float reach = (W + H) / 10.0f;
        // Column 1 and row -1 give 1 - 3 + 5 = 3, the bottom right key.
        if (ox * ox + oy * oy < reach * reach) return column + 3 * row + 5;
        return -1;
    };
}

void InputPatternManager::OnMouseDown(engine::Vector3 position) {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        patternIndex = PatternIndex(position);
        // A down outside the zones leaves the old text in pattern, which does no harm to the
        // lookup since a patternIndex of -1 stops both other handlers.
        if (patternIndex >= 0) pattern = std::to_string(patternIndex);
        return TivraConstants::Success;
    };
}

void InputPatternManager::OnMouseDrag(engine::Vector3 position) {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (patternIndex < 0) return TivraConstants::Success;
        std::int32_t index = PatternIndex(position);
        // Gaps between zones give -1 and are skipped, and staying in a zone adds nothing. Going 1,
        // 2 and back to 1 gives "121".
        if (index >= 0 && index != patternIndex) {
            pattern += std::to_string(index);
            patternIndex = index;
        }
        return TivraConstants::Success;
    };
}

void InputPatternManager::OnMouseUp(engine::Vector3 position) {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (patternIndex < 0 || PatternIndex(position) < 0) return TivraConstants::Success;
        // The whole string has to match, so drawing "123" does not run an action registered for
        // "12".
        auto found = map.find(pattern);
        if (found == map.end()) return TivraConstants::Success;
        // A copy: the action may unregister itself.
        Action action = found->second;
        if (action && *action) (*action)();
        return TivraConstants::Success;
    };
}

void InputPatternManager::ReadProperties(const engine::TemplateProperties& p) {
    // Without the property the camera stays as it was, and Start falls back to the main camera if
    // there is none.
    if (auto* camera = p.GetReference<engine::Camera>("viewCamera")) viewCamera = camera;
}

}  // namespace TivraModule
