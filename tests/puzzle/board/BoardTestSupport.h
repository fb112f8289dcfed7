#pragma once
// A play page in miniature for the board tests: a canvas with the board (its container), the
// block area and a controller whose sounds are recorded with the game time they started at.
// Cells, blocks and pop-ups are the packaged pooled templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/tasks/RoutineGenerator.h"
#include "flow/facades/AchievementHandler.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "puzzle/board/BaseGameManager.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/rules/RuleTypes.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace board_test {

using Puzzle::GAME_MODE;
using Puzzle::View::BaseGameManager;
using Puzzle::View::Block;
using Puzzle::View::BlockManager;
using Puzzle::View::Board;
using Puzzle::View::BoardTile;
using TYPE = Puzzle::Tile::TYPE;
constexpr std::int32_t kSuccess = TivraModule::TivraConstants::Success;

struct PlayedSound {
    std::string name;
    double at = 0;  // scaled game time
};

class RecordingManager : public BaseGameManager {
  public:
    std::vector<PlayedSound> sounds;
    int resumeSaves = 0;

    void OnResumeExplosionSave() override {
        ++resumeSaves;
        BaseGameManager::OnResumeExplosionSave();
    }
    std::vector<std::string> SoundNames() const;

  protected:
    void PlaySfx(const std::string& clipName) override;
};

class BoardFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Board, block supply and controller in `mode`, the board generated at its size.
    void StartMode(GAME_MODE mode);
    // Puts numbers on cells (x, y) in the model and shows them.
    void Put(int x, int y, TYPE type);
    int CellAt(int x, int y) const { return board->Model().GetTile(x, y); }
    // Starts `routine` on the controller; `*endedAt` gets the game time it ended at.
    void Run(engine::RoutineGenerator routine, double* endedAt);

    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    std::shared_ptr<Flow::AchievementRecorder> achievements;
    engine::GameObject* canvas = nullptr;
    Board* board = nullptr;
    BlockManager* blockManager = nullptr;
    RecordingManager* manager = nullptr;
};

}  // namespace board_test
