#pragma once
// The popup's default opening: the curtain fades to its alpha while the body grows past
// its size, shrinks a little below it and settles, in one sequence "Navlor_PopupOpen".
// Closing does nothing.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

class DefaultAnimation : public engine::Behaviour, public IPopupAnimation {
  public:
    static constexpr const char* kSequenceId = "Navlor_PopupOpen";

    engine::Task<std::int32_t> AnimationIn() override;
    engine::Task<std::int32_t> AnimationOut() override;

    engine::Image* curtain() const { return curtain_.Get(); }
    void SetCurtain(engine::Image* curtain) { curtain_ = curtain; }
    engine::RectTransform* root() const { return root_.Get(); }
    void SetRoot(engine::RectTransform* root) { root_ = root; }
    float inCurtainAlpha() const { return inCurtainAlpha_; }
    void SetInCurtainAlpha(float alpha) { inCurtainAlpha_ = alpha; }
    float inCurtainDuration() const { return inCurtainDuration_; }
    void SetInCurtainDuration(float seconds) { inCurtainDuration_ = seconds; }
    float inDuration() const { return inDuration_; }
    void SetInDuration(float seconds) { inDuration_ = seconds; }

    // "_curtain", "_root" (references), "_inCurtainAlpha", "_inCurtainDuration", "_inDuration".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    engine::Ref<engine::Image> curtain_;
    engine::Ref<engine::RectTransform> root_;
    float inCurtainAlpha_ = 0.75f;
    float inCurtainDuration_ = 0.12f;
    float inDuration_ = 0.25f;
};

}  // namespace Navlor
