#pragma once
// One day's slot of the attendance popup: the twelve parts the popup draws and animates.
// References the template leaves unset are found by child name when the slot is made
// ("Bg", "Gift", "Gift_Opened", "Text", "New", "Dust", "Coin", "Check"; inside "Coin":
// "Icon", "Count", "Bg", "Text"), the nearest match first.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Screens {

class DailyReward : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> Bg;
    engine::Ref<engine::GameObject> Gift;
    engine::Ref<engine::GameObject> GiftOpened;
    engine::Ref<engine::GameObject> Text;
    engine::Ref<engine::GameObject> New;
    engine::Ref<engine::GameObject> Dust;
    engine::Ref<engine::GameObject> Coin;
    engine::Ref<engine::GameObject> Icon;
    engine::Ref<engine::GameObject> Count;
    engine::Ref<engine::GameObject> CoinBg;
    engine::Ref<engine::GameObject> CoinText;
    engine::Ref<engine::GameObject> Check;

    // Fills the unset references; safe to call again.
    void FindParts();

    // Any of the twelve references by its field name ("Bg" ... "CoinText").
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    bool found_ = false;
};

// A puff that plays each time its object is shown: it grows from `fromScale` to `toScale`,
// drifts by `drift` and fades out over `duration` (the slot's dust and the confetti).
class AttendanceBurst : public engine::Behaviour {
  public:
    float duration = 0.8f;
    float fromScale = 0.6f;
    float toScale = 1.3f;
    float driftY = 0;

    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnEnable() override;

  private:
    bool placed_ = false;
    float homeY_ = 0;
};

}  // namespace Screens
