#pragma once
// "GooglePlayGamePopup": the sign-in/out, achievements and leaderboard rows of the game
// service, drawn in the signed-out look (no game service is called); a confirmed sign-out
// resets the local game data. "WarningLogOutPopup" confirms the sign-out.
#include <any>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class GooglePlayGamePopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "GooglePlayGamePopup";
    static constexpr double SignOutDelaySeconds = 0.8;

    engine::Ref<engine::Image> signInOutBg, achievementBg, leaderboardBg;
    engine::Ref<engine::Text> signInOutText, achievementText, leaderboardText;
    engine::Ref<engine::GameObject> achievement, leaderboard, signOut;

    // Subscribes SetButtonSignOut on the message bus, then the signed-out look.
    void OnWillEnter(const std::any& param) override;
    // Drops the subscription and a pending redraw.
    void OnWillLeave() override;
    void OnEscape() override;

    void SetButton(bool isSignin);
    void OnClickSignInOut();
    void OnClickAchievement();
    void OnClickLeaderboard();
    void OnClickClose();
    // Redraws in the signed-out look 0.8 s later, unless the popup has left by then.
    void SetButtonSignOut(const std::any& param);
    void SignOutButton();

    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void CancelPending();
    engine::CancellationTokenSource pending_;
};

class WarningLogOutPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "WarningLogOutPopup";

    void OnClickOkay();
    void OnClickCancel();

  protected:
    void Awake() override;
};

}  // namespace Screens
