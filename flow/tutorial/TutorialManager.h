#pragma once
// The classic tutorial: phase 1 drops a single 1 between two 1s on a row of three cells;
// phase 2 turns a {1, 2} pair by tapping it and drops it on a 2 x 2 board; solving it counts
// the tutorial, reports its achievement, pays the first-time reward and opens the clear popup.
#include <cstdint>
#include <vector>

#include "flow/tutorial/BaseTutorialManager.h"

namespace Flow {

class TutorialManager : public BaseTutorialManager {
  public:
    static constexpr const char* kPhase1Text =
        "<#00C2B1FF>Drag and drop <#FFFFFFFF>the piece\nto make a large number.";
    static constexpr const char* kPhase2Text = "<#00C2B1FF>Tap <#FFFFFFFF>the piece to rotate it.";
    static constexpr const char* kClearPopup = "TutorialClearPopup";
    static constexpr std::int32_t kReward = 300;
    static constexpr int kTargetCell = 1;

    static const std::vector<std::int32_t>& BoardPlan(std::int32_t phase);
    static const std::vector<std::int32_t>& BlockPlan(std::int32_t phase);
    static Point GridOf(std::int32_t phase);

    std::int32_t InitTutorial();
    std::int32_t NewGameForTutorial();
    std::int32_t RotateBlock();
    void ProcessTutorial() override;

    bool isFirst = false;
    std::int32_t phase = 1;
};

}  // namespace Flow
