#pragma once
// A play table built the way the play page holds it: an overlay canvas with the board, the
// block tray, the two wastebaskets and the controller, over the packaged cell and block
// templates, an in-memory preference store and saved record, recorders on every facade the
// controller calls, and the six result popups as scripted stand-ins. Frames are driven by
// hand; `Settle` runs large frames until the turn, its merges and the popups have finished.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdManager.h"
#include "analytics/AnalyticsHelper.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/ClearInfoLogHelper.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/game/Zentra.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/puzzle/game/ScriptedPopup.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/ScreenDriver.h"

namespace game_test {

using Puzzle::GAME_MODE;
using Puzzle::View::Zentra;
using TYPE = Puzzle::Tile::TYPE;

inline const char* ModeName(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::NORMAL:
            return "classic";
        case GAME_MODE::BLOCK3:
            return "threeBlocks";
        case GAME_MODE::BOMB:
            return "bombs";
    }
    return "unknown";
}

// The controller with its sounds and steps written into one journal, each with the game
// time it happened at.
class RecordingZentra : public Zentra {
  public:
    struct Entry {
        std::string what;
        double time = 0;
        bool locked = false;
    };
    static std::vector<Entry>& Journal();
    static std::vector<std::string> Names(std::string_view prefix = "");

  protected:
    void PlaySfx(const std::string& clipName) override;
};

class GameTable : public ::testing::Test {
  public:
    static constexpr double kBigFrame = 1.0 / 3.0;

  protected:
    // `withScreen`: render frames offscreen (needed for input through the event system).
    explicit GameTable(bool withScreen = false);
    ~GameTable() override;

    // Builds the table for the mode (board size 3 classic, 4 otherwise) and binds it.
    void Build(GAME_MODE mode);
    // After Build, before the first game: the board, its cell container (which the fit
    // scales), the tray (at 0.8), the limit line and the canvas scaler as the play page's
    // template has them. Build's own table leaves the cells unscaled and the tray at 1.
    void UsePlayPageLayout();
    void Frame(double delta = 1.0 / 60.0);
    void Frames(int count, double delta = 1.0 / 60.0);
    // Large frames until no turn, merge or popup change is running (or the budget is spent).
    bool Settle(int maxFrames = 600);

    // The model of the board, the offer, the saved game of the mode.
    Puzzle::BoardModel& Model();
    const std::vector<Puzzle::OfferedBlock>& Offers();
    Puzzle::GameData::BlockData& Saved();
    // A board put straight into the model and the views: values by cell index.
    void SetBoard(const std::vector<std::pair<int, TYPE>>& cells);
    // The first cell (x, y) of the grid.
    int Cell(int x, int y);

    // A position written as the mode's saved game and continued: cell values, the blocks
    // on offer by slot (an empty slot has no numbers), bomb countdowns by cell.
    struct Position {
        std::vector<std::pair<int, TYPE>> cells = {};
        std::vector<std::vector<TYPE>> blocks = {};
        std::vector<std::pair<int, std::int32_t>> bombs = {};
        std::int32_t score = 0;
        std::int32_t rotationCount = 0;
    };
    void Continue(const Position& position);
    // The cells of grid points, in order.
    std::vector<int> Cells(const std::vector<std::pair<int, int>>& points);
    // Every playable cell not named gets `fill`, cycling through the numbers given.
    std::vector<std::pair<int, TYPE>> FillExcept(const std::vector<int>& keep, const std::vector<TYPE>& fill);

    // Drops offered block k onto the cells and settles.
    std::int32_t Drop(std::int32_t k, const std::vector<int>& cells);

    std::vector<std::string> AnalyticsCalls() const { return analytics->calls; }
    std::int64_t Coins() const;
    void SetCoins(std::int64_t coins);

    std::unique_ptr<testing_support::ScreenDriver> screen;
    std::unique_ptr<testing_support::FramePump> pump;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;

    std::shared_ptr<Flow::AchievementRecorder> achievements;
    std::shared_ptr<Analytics::AnalyticsRecorder> analytics;
    std::shared_ptr<Flow::ClearInfoLogRecorder> clearLog;
    std::shared_ptr<Ads::ScriptedAdManager> ads;
    std::vector<std::string> economy;
    std::vector<std::string> pageChanges;
    int randomBoxResets = 0;
    int levelQualityLogs = 0;
    int completeLevelLogs = 0;
    bool missionsAllRewarded = true;

    engine::GameObject* canvas = nullptr;
    engine::RectTransform* boardRect = nullptr;
    engine::RectTransform* trayRect = nullptr;
    RecordingZentra* zentra = nullptr;
    Puzzle::View::Board* board = nullptr;
    Puzzle::View::BlockManager* blocks = nullptr;
    Puzzle::View::Wastebasket* normalBasket = nullptr;
    Puzzle::View::Wastebasket* block3Basket = nullptr;
};

}  // namespace game_test
