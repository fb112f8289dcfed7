/*
 * Passes the events of a game from static calls to one shared port and drops them while none is
 * set. The recorder is a port that formats its arguments into text, so tests can compare whole
 * sequences. CalcNarrowness stands apart: it is pure arithmetic on its two arguments and never
 * touches the port.
 */
#include "flow/facades/ClearInfoLogHelper.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Debugger.h"

namespace Flow {

namespace {
// Function-local statics are built on the first call, so the port is ready even when another
// file's static initialiser uses it. The same first call registers the reset, once.
std::shared_ptr<IClearInfoLogPort>& Port() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::ClearInfoLogHelper", &ClearInfoLogHelper::ResetForTests);
    static std::shared_ptr<IClearInfoLogPort> port;
    return port;
}
}  // namespace

void ClearInfoLogHelper::OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                                     bool isFirstPlay) {
    // The local shared pointer keeps the port alive until the call returns, even if the port
    // replaces itself through SetPort.
    if (std::shared_ptr<IClearInfoLogPort> port = Port())
        port->OnStartGame(level, easyStep, totalMove, isFirstPlay);
}

void ClearInfoLogHelper::OnContinueGame(std::int32_t addMove) {
    if (std::shared_ptr<IClearInfoLogPort> port = Port()) port->OnContinueGame(addMove);
}

float ClearInfoLogHelper::CalcNarrowness(std::int32_t moveCount, std::int32_t totalMove) {
    // Guards the division below: a zero total would otherwise give infinity or NaN.
    if (totalMove <= 0) {
        TivraModule::Debugger::Warning(
            fmt::format("ClearInfoLogHelper.CalcNarrowness totalMove {} is not positive: 0", totalMove));
        return 0.0f;
    }
    // The difference in 64 bits: moves far outside the game's range must not overflow.
    const float left = static_cast<float>(static_cast<std::int64_t>(totalMove) - moveCount);
    // With 10 moves of 30, left is 20 and percent about 66.67, which rounds to 67 and returns
    // about 0.33. Using more moves than the total makes left negative and the result exceeds 1: 35
    // of 30 gives about 1.17.
    const float percent = left / static_cast<float>(totalMove) * 100.0f;
    // For 3 moves of 8 the percentage is exactly 62.5, which goes to 62 and returns about 0.38;
    // std::round would give 63.
    const float rounded = std::nearbyint(percent);  // the default mode: to nearest, halves to even
    return 1.0f - rounded / 100.0f;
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
    // fmt writes the bool as true or false, not 1 or 0, and expected strings in tests must match
    // that.
    calls.push_back(fmt::format("OnStartGame({}, {}, {}, {})", level, easyStep, totalMove, isFirstPlay));
}

void ClearInfoLogRecorder::OnContinueGame(std::int32_t addMove) {
    calls.push_back(fmt::format("OnContinueGame({})", addMove));
}

void ClearInfoLogRecorder::OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) {
    calls.push_back(fmt::format("OnPause({}, {}, {})", moveCount, totalMove, score));
}

void ClearInfoLogRecorder::OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                                     std::int64_t score) {
    calls.push_back(fmt::format("OnEndGame({}, {}, {}, {})", isSuccess, moveCount, totalMove, score));
}

}  // namespace Flow
