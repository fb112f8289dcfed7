#pragma once
// "PausedUXPopup": the pause popup of the play page. Two switches (sound effects, music)
// and three ways out; it closes with a PAUSED_UXTEST_CLOSE_TYPE (CLOSE to play on).
#include <any>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/widgets/Toggle.h"
#include "navigation/core/PopupHandler.h"
#include "screens/popups/ingame/InGameTypes.h"

namespace Screens {

class PausedUXPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "PausedUXPopup";

    engine::Ref<engine::Toggle> sfxToggleButton;
    engine::Ref<engine::Toggle> bgmToggleButton;

    void CheckInspectorMember();
    // The toggles show the switches as they are; their handlers do not run.
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override {}
    void OnClickSFX(bool isOn);
    void OnClickBGM(bool isOn);
    void OnClickQuit();
    void OnClickReset();
    void OnClickClose();
    void OnEscape() override;

    // "sfxToggleButton", "bgmToggleButton": references to the two toggles.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Close(PAUSED_UXTEST_CLOSE_TYPE type);
    engine::EventToken sfxToken_ = 0;
    engine::EventToken bgmToken_ = 0;
    engine::Ref<engine::Toggle> hookedSfx_;
    engine::Ref<engine::Toggle> hookedBgm_;
};

}  // namespace Screens
