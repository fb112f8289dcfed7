#include "analytics/ClearInfoLogger.h"

#include <fmt/format.h>

#include "engine/core/TestResets.h"

namespace Analytics {

namespace {
struct State {
    std::vector<std::string> journal;
    std::int32_t created = 0;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::ClearInfoLogger", &ClearInfoLogger::ResetForTests);
    static State state;
    return state;
}

std::string Missions(const std::vector<ClearMissionInfo>& infos) {
    std::string text = "[";
    for (std::size_t i = 0; i < infos.size(); ++i) {
        if (i > 0) text += ", ";
        text += fmt::format("{}={}", infos[i].Name, infos[i].Count);
    }
    return text + "]";
}
}  // namespace

const char* ToString(WinInfo info) {
    switch (info) {
        case WinInfo::WIN:
            return "WIN";
        case WinInfo::FAIL:
            return "FAIL";
        case WinInfo::CANCEL:
            return "CANCEL";
    }
    return "UNKNOWN";
}

ClearInfoLogger::ClearInfoLogger() : number_(++S().created) {
    Record("ClearInfoLogger()");
}

void ClearInfoLogger::SetDynamicDifficulty(const std::string& text) {
    Record("SetDynamicDifficulty(" + text + ")");
}

void ClearInfoLogger::SetAssetBundleVersion(const std::string& text) {
    Record("SetAssetBundleVersion(" + text + ")");
}

void ClearInfoLogger::StartProcessWith(std::int32_t previousStar, bool isFirstTryLevel,
                                       std::int32_t givenMove,
                                       const std::vector<ClearMissionInfo>& startMissionInfos) {
    phase_ = Phase::PLAYING;
    Record(fmt::format("StartProcessWith({}, {}, {}, {})", previousStar, isFirstTryLevel, givenMove,
                       Missions(startMissionInfos)));
}

void ClearInfoLogger::SetNarrowness(float value) {
    narrowness_ = fmt::format("{:.2f}", value);  // fmt ignores the locale unless asked
    Record("SetNarrowness(" + narrowness_ + ")");
}

void ClearInfoLogger::PauseProcessWith(std::int32_t currentStar, std::int32_t leftMove,
                                       const std::vector<ClearMissionInfo>& currentMissionInfos,
                                       std::int64_t endScore) {
    Record(fmt::format("PauseProcessWith({}, {}, {}, {})", currentStar, leftMove,
                       Missions(currentMissionInfos), endScore));
}

void ClearInfoLogger::FinishProcessWith(WinInfo winInfo, std::int32_t currentStar, std::int32_t leftMove,
                                        const std::vector<ClearMissionInfo>& finishMissionInfos,
                                        std::int64_t endScore) {
    phase_ = Phase::DONE;
    Record(fmt::format("FinishProcessWith({}, {}, {}, {}, {})", ToString(winInfo), currentStar, leftMove,
                       Missions(finishMissionInfos), endScore));
}

void ClearInfoLogger::OnEarnMoveCount(std::int32_t moveCount) {
    Record(fmt::format("OnEarnMoveCount({})", moveCount));
}

void ClearInfoLogger::OnContinue() {
    Record("OnContinue()");
}

void ClearInfoLogger::Record(const std::string& call) {
    S().journal.push_back(fmt::format("#{} {}", number_, call));
}

std::vector<std::string> ClearInfoLogger::Journal() {
    return S().journal;
}

void ClearInfoLogger::ResetForTests() {
    S() = State{};
}

}  // namespace Analytics
