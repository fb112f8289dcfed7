#pragma once
// "DailyRewardPopup": the seven-day attendance reward. Opening it pays the day's coins
// (50 on day 0 up to 350 on day 6), marks the days without a visit as missed, draws the
// seven slots and opens today's gift in twelve timed steps before the confirm button comes
// back. The payment and the marks happen on opening, so closing early keeps both.
#include <any>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "navigation/core/PopupHandler.h"
#include "screens/RewardWindow.h"
#include "screens/attendance/DailyReward.h"

namespace Screens {

class DailyRewardPopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "DailyRewardPopup";

    enum class STATUS : std::int32_t { PAST = 0, TODAY = 1, FUTURE = 2 };

    // The window's coin table (RewardWindow::RewardCoin).
    static constexpr std::int32_t GetRewardCoin(std::int32_t day) { return RewardWindow::RewardCoin(day); }

    std::vector<engine::Ref<DailyReward>> daily;
    engine::Ref<engine::GameObject> coloredPapaer;
    engine::Ref<engine::GameObject> confirmButton;
    engine::Ref<engine::GameObject> desc1;
    engine::Ref<engine::GameObject> desc2;

    // The parameter is ignored: the collection.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;

    // Draws a slot; TODAY starts the gift opening on it. A day without a slot is logged.
    void SetDailyRewardUI(std::int32_t index, STATUS status);
    // The gift opening as a step routine; the callback, when given, runs at its end.
    engine::RoutineGenerator CoDailyReward(std::int32_t index, std::function<void()> callback);
    // The confirm button: "button", then the popup closes by name with no result.
    void OnClosePopup();

    // The step the gift opening has reached (0 before it starts, 12 once done).
    std::int32_t AnimationStep() const { return step_; }

    // "daily" (array of DailyReward), "coloredPapaer", "confirmButton", "desc1", "desc2".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    void Collect();
    void Pay(std::int32_t day);
    // One step's actions; answers the wait in seconds after it.
    double RunStep(std::int32_t step, DailyReward& slot);
    double ShowDuration();
    void ShowConfirm();

    engine::RoutineHandle routine_;
    std::int32_t step_ = 0;
};

}  // namespace Screens
