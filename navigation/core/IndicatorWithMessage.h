#pragma once
// The busy indicator over the whole screen: a curtain that may dim it, a message, a
// spinner, and a box collider held in front of the main camera so that world objects get
// no touches either. It sits on the root of the "IndicatorWithMessage" template; the
// static side serves ScreenLock, ScreenMultiLock keeps its own instance.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Navlor {

class IndicatorWithMessage : public engine::Behaviour {
  public:
    static constexpr const char* kTemplateName = "IndicatorWithMessage";
    static constexpr float kCurtainAlpha = 0.8f;

    // ScreenLock's indicator; null until first needed or once destroyed.
    static IndicatorWithMessage* instance();
    static std::int32_t Show(bool enableCurtain, const std::string& message, bool enableIndicator);
    static std::int32_t Hide();
    // The text of instance's message label ("" while there is none).
    static std::string Text();
    static std::int32_t SetText(const std::string& text);

    std::int32_t ShowInternal(bool enableCurtain, const std::string& showMessage, bool enableIndicator);
    std::int32_t HideInternal();
    std::string InternalText() const;
    std::int32_t SetInternalText(const std::string& text);

    engine::Image* curtain() const { return curtain_.Get(); }
    engine::Text* message() const { return message_.Get(); }
    engine::GameObject* indicator() const { return indicator_.Get(); }
    engine::Transform* boxCollider() const { return boxCollider_.Get(); }

    // A new indicator from the template at the scene root; throws when the template is
    // missing or its root lacks this component.
    static IndicatorWithMessage* CreateFromTemplate();

    // "curtain", "message", "indicator", "boxCollider" as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    static void ResetForTests();

  private:
    static std::int32_t Initialize();

    engine::Ref<engine::Image> curtain_;
    engine::Ref<engine::Text> message_;
    engine::Ref<engine::GameObject> indicator_;
    engine::Ref<engine::Transform> boxCollider_;
};

// Turns the spinner of the indicator at a steady rate in unscaled time.
class Spinner : public engine::Behaviour {
  public:
    float degreesPerSecond() const { return degreesPerSecond_; }
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Update() override;

  private:
    float degreesPerSecond_ = 360.0f;
    float angle_ = 0;
};

}  // namespace Navlor
