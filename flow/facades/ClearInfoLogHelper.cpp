#include "flow/facades/ClearInfoLogHelper.h"

#include <fmt/format.h>

#include <utility>

namespace Flow {

namespace {
std::shared_ptr<IClearInfoLogPort>& Port() {
    static std::shared_ptr<IClearInfoLogPort> port;
    return port;
}
}  // namespace

void ClearInfoLogHelper::OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                                     bool isFirstPlay) {
    if (std::shared_ptr<IClearInfoLogPort> port = Port())
        port->OnStartGame(level, easyStep, totalMove, isFirstPlay);
}

void ClearInfoLogHelper::OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) {
    if (std::shared_ptr<IClearInfoLogPort> port = Port()) port->OnPause(moveCount, totalMove, score);
}

void ClearInfoLogHelper::OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                                   std::int64_t score) {
    if (std::shared_ptr<IClearInfoLogPort> port = Port())
        port->OnEndGame(isSuccess, moveCount, totalMove, score);
}

void ClearInfoLogHelper::SetPort(std::shared_ptr<IClearInfoLogPort> port) {
    Port() = std::move(port);
}

void ClearInfoLogRecorder::OnStartGame(const std::string& level, std::int32_t easyStep,
                                       std::int32_t totalMove, bool isFirstPlay) {
    calls.push_back(fmt::format("OnStartGame({}, {}, {}, {})", level, easyStep, totalMove, isFirstPlay));
}

void ClearInfoLogRecorder::OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) {
    calls.push_back(fmt::format("OnPause({}, {}, {})", moveCount, totalMove, score));
}

void ClearInfoLogRecorder::OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                                     std::int64_t score) {
    calls.push_back(fmt::format("OnEndGame({}, {}, {}, {})", isSuccess, moveCount, totalMove, score));
}

}  // namespace Flow
