#pragma once
// "DailyMissionPopup": today's three missions as rows (title, coin reward, "{0}/{1}"
// status, progress bar), opened after a game with its 13 counts and the coins already
// paid, or from the main menu with thirteen -1 and a 0. After a game it adds the counts,
// animates the bars from the old progress to the new and sends "DailyMission"; completed
// rewards are claimed one row at a time or all at once, with a flight of "PopCoin" coins
// to the balance. It answers CLOSE_TYPE: CHALLENGE ("GO" from the main menu) or CLOSE.
#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "flow/facades/DailyMissionHandler.h"
#include "navigation/core/PopupHandler.h"
#include "presentation/effects/CountAnimation.h"
#include "screens/kit/KitWidgets.h"

namespace Screens {

enum class CLOSE_TYPE : std::int32_t {
    CHALLENGE = 0,
    CLOSE = 1,
};

// One mission row; the fields are the template's controls.
class DailyMissionSlot : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> Title;
    engine::Ref<engine::Text> Reward;
    engine::Ref<engine::Text> Status;
    engine::Ref<engine::Button> ButtonClaim;
    engine::Ref<engine::Text> ButtonText;
    engine::Ref<engine::GameObject> CheckButton;
    engine::Ref<engine::Image> ButtonBackground;
    engine::Ref<Kit::KitProgressBar> Progress;
    engine::Ref<engine::GameObject> Curtain;

    // The bar as a percent, 0 to 100.
    float ProgressValue() const;
    void SetProgressValue(float percent);
    // The bar's fill colour.
    void SetProgressColor(engine::Color color);
    std::optional<engine::Color> ProgressColor() const;

    // The fields by name, each a reference.
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

class DailyMissionPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "DailyMissionPopup";
    static constexpr const char* CoinItemName = "PopCoin";
    static constexpr std::size_t ParameterCount = 14;
    static constexpr int CoinCount = 6;
    static constexpr float ProgressDelay = 0.8f;
    static constexpr float ProgressDuration = 0.5f;
    static constexpr float ButtonPopDuration = 0.3f;
    static constexpr float CoinInterval = 0.15f;
    static constexpr float CoinFlight = 1.0f;
    static constexpr float CoinCountDuration = 0.8f;

    static engine::Color Teal() { return {13 / 255.0f, 191 / 255.0f, 173 / 255.0f, 1}; }
    static engine::Color Gold() { return {235 / 255.0f, 175 / 255.0f, 63 / 255.0f, 1}; }
    static engine::Color Dark() { return {43 / 255.0f, 48 / 255.0f, 64 / 255.0f, 1}; }

    engine::Ref<DailyMissionSlot> mission1;
    engine::Ref<DailyMissionSlot> mission2;
    engine::Ref<DailyMissionSlot> mission3;
    engine::Ref<engine::Text> remainTime;
    engine::Ref<engine::Button> buttonClaim;
    engine::Ref<engine::Button> buttonNext;
    engine::Ref<engine::Text> buttonNextText;
    engine::Ref<engine::Text> currentCoinLabel;
    // The balance's count animation, on the label's counter.
    engine::Ref<CountAnimation> currentCoinCount;
    engine::Ref<engine::GameObject> coinIcon;
    engine::Ref<engine::Button> combine7help;
    engine::Ref<engine::GameObject> effectParent;
    // The controls of the row whose state is being set.
    engine::Ref<engine::Button> missionButtonClaim;
    engine::Ref<engine::Image> missionButtonBackground;
    engine::Ref<engine::GameObject> missionCheckButton;
    engine::Ref<engine::GameObject> missionCurtain;
    engine::Ref<engine::Text> missionButtonText;
    Flow::TodayMissions todayMissionList{};
    std::int32_t clearRewardCoin = 0;
    std::string referrer;

    // The parameter: 14 integers (std::array or std::vector); anything else, or fewer,
    // fails under the guard.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;

    // rowNumber 1, 2 or 3.
    void OnClickMissionClaim(std::int32_t rowNumber);
    void OnClickClaimAll();
    void OnClickClose();
    void OnClickCombine7Help();

    // " hh:mm:ss" until the next local midnight.
    static std::string RemainTimeText();
    // The smaller of progress and target over the target, times 100; 0 for an unreadable info.
    static float GetMissionAchievePercent(const std::vector<std::string>& info);

    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    DailyMissionSlot* Row(std::int32_t rowNumber) const;
    std::vector<std::string> Info(std::size_t index) const;
    void FillRow(DailyMissionSlot& slot, const std::vector<std::string>& info);
    void SetCombine7HelpButton();
    void SetMissionButton();
    void SetMissionButtonStatus(const std::vector<std::string>& info, std::int32_t rowNumber);
    void SetDefaultProgress();
    void SetMainButton(const std::array<std::vector<std::string>, 3>& infos);
    void UpdateDailyMission(const std::array<std::int32_t, ParameterCount>& counts);
    void WriteDailyMissionEventLog();
    void UpdateCoin(bool animate);
    void StartProgressAnimation();
    void StartCoinAnimation(engine::Vector3 startPosition);
    void OnCoinArrived(int index, engine::GameObject* coin);
    void RestoreBottomButtons();
    void CloseWith(CLOSE_TYPE result);

    engine::RoutineHandle progressRoutine_;
    engine::RoutineHandle coinRoutine_;
};

}  // namespace Screens
