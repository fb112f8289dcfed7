#pragma once
// Recognises finger patterns drawn over a 3 x 3 keypad of screen zones (1 to 3 the
// bottom row, 7 to 9 the top, as on a numeric keypad) and runs the action registered
// for the drawn pattern when the finger lifts inside a zone.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "foundation/tasks/SingletonBehaviour.h"

namespace TivraModule {

class InputPatternManager : public SingletonBehaviour<InputPatternManager> {
  public:
    // An action is known by its identity, so the one registered can be told apart.
    using Action = std::shared_ptr<const std::function<void()>>;
    static Action MakeAction(std::function<void()> action) {
        return std::make_shared<const std::function<void()>>(std::move(action));
    }

    engine::Ref<engine::Camera> viewCamera;
    std::int32_t patternIndex = -1;
    std::string pattern;
    std::map<std::string, Action> map;

    // The first registration of a pattern stays.
    static std::int32_t RegisterPattern(const std::string& pattern, const Action& callback);
    // Only when the pattern is registered with this same action.
    static std::int32_t UnRegisterPattern(const std::string& pattern, const Action& callback);

    // The keypad zone (1 to 9) near the screen position, or -1.
    std::int32_t PatternIndex(engine::Vector3 mousePosition);
    void OnMouseDown(engine::Vector3 position);
    void OnMouseDrag(engine::Vector3 position);
    void OnMouseUp(engine::Vector3 position);

    // "viewCamera" (reference).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Start() override;
};

}  // namespace TivraModule
