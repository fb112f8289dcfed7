#pragma once
// "ResumePopup": the continue offer on a full classic board. The one free continue of
// early installs, or a rewarded video ("rvzone"); closes with "RESUME" or "QUIT".
#include <any>
#include <cstdint>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class ResumePopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "ResumePopup";
    static constexpr const char* Zone = "rvzone";
    static constexpr const char* RecoverPoint = "continuerewardvideo";

    engine::Ref<engine::GameObject> normalContinue;
    engine::Ref<engine::GameObject> freeContinue;

    // Parameter unused. Showing the free offer spends the free continue.
    void OnWillEnter(const std::any& param) override;
    void OnClickOK();
    void OnClickFreeContinue();
    void OnClickClose();
    void OnEscape() override;

    // "normalContinue", "freeContinue": the two offers.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    void OnVideoClosed(std::int32_t show, Ads::Video::Result result);
    // Each show acts on its first result only.
    std::int32_t videoShow_ = 0;
    std::int32_t videoShowAnswered_ = 0;
};

}  // namespace Screens
