#pragma once
// The bomb tutorial: two 1s carrying bombs sit on cells 30 and 31 of a size-4 board, and a
// single 1 may go on cell 29 only; the merge removes both bombs. No reward is paid.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "flow/tutorial/BaseTutorialManager.h"

namespace Flow {

class BombTutorialManager : public BaseTutorialManager {
  public:
    static constexpr std::int32_t kBoardSize = 4;
    static constexpr int kTargetCell = 29;
    static constexpr int kBombCells[2] = {30, 31};
    static constexpr std::int32_t kBombCountdown = 7;

    std::int32_t InitTutorial();
    std::int32_t NewGameForTutorial();
    void ProcessTutorial() override;

    // Template references: those of the base plus "boardMask", "blockMask" and "boardCurtain".
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Event<engine::Vector3> OnCompleteTutorial;
    engine::Ref<engine::RectTransform> boardMask;
    engine::Ref<engine::RectTransform> blockMask;
    engine::Ref<engine::RectTransform> boardCurtain;
};

}  // namespace Flow
