#pragma once
// The level-clear log the puzzle drives (start, pause, end of a game), over a replaceable
// port; silent until the flow subsystem installs its logger.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Flow {

class IClearInfoLogPort {
  public:
    virtual ~IClearInfoLogPort() = default;
    virtual void OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                             bool isFirstPlay) = 0;
    virtual void OnContinueGame(std::int32_t addMove) = 0;
    virtual void OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) = 0;
    virtual void OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                           std::int64_t score) = 0;
};

class ClearInfoLogHelper {
  public:
    static void OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                            bool isFirstPlay);
    static void OnContinueGame(std::int32_t addMove);
    static void OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score);
    static void OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove, std::int64_t score);
    // 1 - round((totalMove - moveCount) / totalMove * 100) / 100 in 32-bit float, halves to
    // even; 0 with a warning when totalMove is 0 or less.
    static float CalcNarrowness(std::int32_t moveCount, std::int32_t totalMove);

    // Null restores the silent default.
    static void SetPort(std::shared_ptr<IClearInfoLogPort> port);
    static void ResetForTests() { SetPort(nullptr); }
};

// Keeps each call as "OnStartGame(level, 1, 999, true)" and the like, in call order.
class ClearInfoLogRecorder : public IClearInfoLogPort {
  public:
    std::vector<std::string> calls;

    void OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                     bool isFirstPlay) override;
    void OnContinueGame(std::int32_t addMove) override;
    void OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) override;
    void OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                   std::int64_t score) override;
};

}  // namespace Flow
