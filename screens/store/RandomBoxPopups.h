#pragma once
// The random gift box's two popups, opened one after the other from the play page:
// "RandomBoxSelectionPopup", where the player picks one of three rocking boxes, and
// "RandomBoxPopup", where the picked box opens on a coin prize that a rewarded video pays.
// Every fifth prize of a series is a bonus; the bar with five milestone boxes shows the
// series. The second popup answers whether a prize was paid.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Slider.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class RandomBoxSelectionPopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "RandomBoxSelectionPopup";
    static constexpr std::int32_t BoxCount = 3;

    // Kept from the template; nothing reads them.
    engine::Ref<engine::GameObject> selectedBox;
    std::int32_t rewardCoins = 0;

    // Bound to the box buttons "Box0" to "Box2": closes with the index (a boxed int32).
    void OnClickSelectBox(std::int32_t index);

    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

class RandomBoxPopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "RandomBoxPopup";
    static constexpr const char* OpenedKey = "RANDOM_BOXES_OPENED";
    static constexpr std::int32_t SeriesLength = 5;
    static constexpr float FirstBarValue = 0.058f;
    static constexpr float BarSpeed = 0.174f;  // of the bar per second of game time
    static constexpr const char* VideoZone = "rvzone";
    static constexpr const char* RecoverPoint = "freegiftrewardvideo";
    static constexpr const char* BonusSuffix = " more ads 'til the bonus!";

    engine::Ref<engine::GameObject> okButton;
    std::vector<engine::Ref<engine::GameObject>> boxes;
    std::vector<engine::Ref<engine::GameObject>> progressBoxes;
    engine::Ref<engine::Slider> progressBar;
    engine::Ref<engine::Text> popupDescription;
    engine::Ref<engine::Text> progressDescription;
    engine::Ref<engine::Text> okButtonText;
    engine::Ref<engine::GameObject> selectedBox;
    std::int32_t selectedBoxIndex = -1;
    std::int32_t rewardCoins = 0;
    std::int32_t currentRewardsClaimed = 0;
    std::int32_t progressLeft = 0;
    bool haveSeenAd = false;

    // The prize for a draw r (1 to 10) and the prize's place in its series (1 to 5).
    static std::int32_t PrizeFor(std::int32_t r, std::int32_t rewardNumber);

    // The parameter: the picked index, a boxed int32 within `boxes`; anything else fails
    // the entry (logged) and leaves the popup closable.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;

    void InitiateSettings();
    void RandomizeRewardCoins();
    engine::RoutineGenerator CoOpenSelectedBox(bool flag);
    engine::RoutineGenerator CoProgressBar();
    void OnClickOK();
    void OnClickClose();

    // "okButton", "boxes", "progressBoxes" (arrays), "progressBar", "popupDescription",
    // "progressDescription", "okButtonText".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    engine::GameObject* Part(const char* name) const;
    void OnVideoClosed(std::int32_t show, Ads::Video::Result result);
    void Close();

    engine::RoutineHandle opening_;
    engine::RoutineHandle progress_;
    std::int32_t videoShow_ = 0;
    std::int32_t videoShowAnswered_ = 0;
};

}  // namespace Screens
