#pragma once
// The real level-clear log behind ClearInfoLogHelper: the clear-info logger of the classic
// game in progress, started with the game, snapshotted on a pause, finished once.
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/ClearInfoLogger.h"
#include "flow/facades/ClearInfoLogHelper.h"

namespace Flow {

class ClearInfoLogService : public IClearInfoLogPort {
  public:
    static constexpr const char* AssetBundleVersion = "MASTER";
    static constexpr const char* RemainMoves = "remainMoves";

    // Replaces any earlier logger, unfinished.
    void OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                     bool isFirstPlay) override;
    void OnContinueGame(std::int32_t addMove) override;
    // Saves a snapshot; the logger keeps running.
    void OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) override;
    // Sends the record and ends the game; a failure leaves the logger running.
    void OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                   std::int64_t score) override;

    bool IsRunning() const { return clearInfoLogger_ != nullptr; }
    const std::string& level() const { return level_; }

  private:
    std::unique_ptr<Analytics::ClearInfoLogger> clearInfoLogger_;
    std::string level_;
};

}  // namespace Flow
