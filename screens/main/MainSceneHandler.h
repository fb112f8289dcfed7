#pragma once
// The main menu "MainScene": the best score of each mode, a game in each mode (or the unlock
// popup of a locked one), the settings, store and daily missions, and on every entry what is
// due: the store update notice, the attendance reward and pending push messages. Marks the
// two lockable modes "NEW" on the day they are first seen, replays the title and asks before
// quitting.
#include <any>
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "navigation/pages/PageHandler.h"

namespace engine {
class Animator;
class Canvas;
class GameObject;
class Text;
}  // namespace engine

namespace Screens {

class CountAnimation;

class MainSceneHandler : public Navlor::PageHandler {
  public:
    static constexpr const char* Name = "MainScene";
    static constexpr const char* BLOCK3_NEW_ICON_KEY = "block3_new_icon_key";
    static constexpr const char* BOMBROTATION_NEW_ICON_KEY = "bombrotation_new_icon_key";
    static constexpr const char* FIRST_BOMBROTATION = "first_bombrotation";
    static constexpr const char* BadgeDatePattern = "yyyy/MM/dd";
    static constexpr const char* TitleState = "LogoAnim";
    static constexpr const char* PostfixKey = "ABTestForPostfix";

    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;

    void OnClickPlay();
    void OnClick3BlockPlay();
    void OnClickBombRotationPlay();
    void OnClickSetting();
    void OnClickStore();
    void OnClickDailyMission();
    void OnClickSetLabel();

    void SetPlayInfo();
    void UpdateUI();
    void ShowPushPopup();
    bool DailyReward();
    void AnimateTitle();
    void ShowStoreUpdatePopup();
    void ReportTutorialAchievement();
    void ResetScoreCount();
    void CheckInspectorMember();

    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Animator> titleAnimator;
    engine::Ref<CountAnimation> classicBestScoreTextAnim;
    engine::Ref<CountAnimation> block3BestScoreTextAnim;
    engine::Ref<CountAnimation> bombBestScoreTextAnim;
    engine::Ref<engine::GameObject> block3Button;
    engine::Ref<engine::GameObject> bombButton;
    engine::Ref<engine::GameObject> playButton;
    engine::Ref<engine::GameObject> block3UnlockIcon;
    engine::Ref<engine::GameObject> bombUnlockIcon;
    engine::Ref<engine::GameObject> block3NewIcon;
    engine::Ref<engine::GameObject> bombNewIcon;
    engine::Ref<engine::GameObject> settingButton;
    engine::Ref<engine::GameObject> storeButton;
    engine::Ref<engine::GameObject> dailyRewardButton;
    engine::Ref<engine::Text> setText;
    engine::Ref<engine::Text> dataSelector;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void StartMode(std::int32_t mode);
    void OpenLockPopup(const char* popup);
    // One mode's pair of badges; false when its stored date could not be read.
    void UpdateBadges(engine::GameObject* lockIcon, engine::GameObject* newIcon, const char* key,
                      bool unlocked);
    void OnCloseDailyRewardPopup();
};

}  // namespace Screens
