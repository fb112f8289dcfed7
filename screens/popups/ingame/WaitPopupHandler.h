#pragma once
// "WaitPopup": confirms a quit or reset chosen in the pause popup by showing what the
// player would lose (the current score, its coin bonus, the best score). Opened with a
// PAUSED_UXTEST_CLOSE_TYPE; closes with a WAIT_CLOSE_TYPE.
#include <any>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupHandler.h"
#include "screens/popups/ingame/InGameTypes.h"

namespace Screens {

class WaitPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "WaitPopup";
    static constexpr const char* QuitDescription =
        "You'll lose the current score and\nscore bonus.\nAre you sure you want to quit?";
    static constexpr const char* ResetDescription =
        "You'll lose the current score and\nscore bonus.\nAre you sure you want to Reset?";

    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Text> scoreBonusText;
    engine::Ref<engine::Text> bestScoreText;
    engine::Ref<engine::Text> description;
    engine::Ref<engine::GameObject> resetButton;
    engine::Ref<engine::GameObject> quitButton;
    PAUSED_UXTEST_CLOSE_TYPE pausedCloseType = PAUSED_UXTEST_CLOSE_TYPE::CLOSE;

    void CheckInspectorMember() {}
    void OnWillEnter(const std::any& param) override;
    void SetPopupUI();
    void OnWillLeave() override {}
    // The saved block data of the current mode (0 for any other mode).
    static std::int32_t GetCurrentScore();
    static std::int32_t GetBestScore();
    // The end-of-game coin reward the score would earn.
    static std::int32_t GetClearRewardCoin(std::int32_t currentScore);
    void OnClickQuit();
    void OnClickReset();
    void OnClickClose();
    void OnClickCancel();
    void OnEscape() override;

    // The four texts and the two buttons by their field names.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

}  // namespace Screens
