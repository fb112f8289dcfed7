/*
 * Turns a solver result into a row of text cells, and reports a result to a log endpoint as a GET
 * request. Cells are tied to their columns by position alone, so the match-3 row and its titles
 * must change together. For a report, SendLog has BuildUrl put the result into the query string,
 * starts the request and leaves the outcome to a completion callback that writes to the console. A
 * counter shared by the process rises before the send and falls in that callback, which is how a
 * caller can tell that reports are still under way.
 */
#include "tools/solver/SolverRecords.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/WebRequest.h"
#include "platform/core/PlatformContext.h"
#include "tools/ToolServices.h"
#include "tools/solver/SolverManager.h"

namespace Tools::Solver {

namespace {

// An absent list and an empty one both give an empty string. Otherwise the formatted pairs are
// joined by commas without spaces, so ("a", 1) and ("b", 2) become "a:1,b:2".
template <typename Pairs, typename Format>
std::string Join(const std::optional<Pairs>& pairs, Format format) {
    if (!pairs) return "";
    std::string text;
    for (const auto& pair : *pairs) {
        if (!text.empty()) text += ",";
        text += format(pair);
    }
    return text;
}

// A function-local static is built on first use, so the counter does not depend on the
// initialization order of other globals.
std::atomic<int>& OutstandingCount() {
    static std::atomic<int> count{0};
    return count;
}

// While this holds a value, Host returns it in place of the configured one, even if the text is
// empty; nullopt brings the setting back.
std::optional<std::string>& HostOverride() {
    static std::optional<std::string> host;
    return host;
}

std::string Escape(const std::string& text) {
    return engine::EscapeUrl(text, engine::HexCase::Upper, false);
}

}  // namespace

std::string EndReasonName(Match3GameEndReason reason) {
    switch (reason) {
        case Match3GameEndReason::WIN:
            return "WIN";
        case Match3GameEndReason::MOVE:
            return "MOVE";
        case Match3GameEndReason::TIME_BOMB:
            return "TIME_BOMB";
        case Match3GameEndReason::CANCEL:
            return "CANCEL";
        case Match3GameEndReason::SHUFFLE_FAILED:
            return "SHUFFLE_FAILED";
        case Match3GameEndReason::INVALID_SOLVER:
            return "INVALID_SOLVER";
    }
    // Reached by a value cast from outside the enumeration: 9 gives "9". The switch has no default
    // label, so a compiler can still warn when a new enumerator lacks a case.
    return std::to_string(static_cast<std::int32_t>(reason));
}

std::vector<std::string> Match3SolverResult::GetValue() const {
    auto named = [](const std::pair<std::string, std::int32_t>& pair) {
        return fmt::format("{}:{}", pair.first, pair.second);
    };
    // The order must match Match3SolverHeader::Titles cell for cell. The play count is read from
    // the manager here, so the row has to be rendered before the count moves on to the next play.
    return {RepoId.value_or(""),
            engine::ApplicationInfo::version(),
            std::to_string(levelIndex),
            std::to_string(SolverManager::Instance().CurrentPlayCount() + 1),
            EndReasonName(CustomEndResult),
            std::to_string(initialMoveCount),
            std::to_string(usedMoveCount),
            std::to_string(ShuffleCount),
            Join(LeftMissions, named),
            Join(LeftEntities, named),
            Join(MoveCoordinates,
                 [](const std::pair<std::int32_t, std::int32_t>& pair) {
                     return fmt::format("{}:{}", pair.first, pair.second);
                 }),
            std::to_string(CascadeCount),
            std::to_string(MaxCascadeCount),
            std::to_string(StarCount),
            std::to_string(DynamicDifficulty)};
}

const std::vector<std::string>& Match3SolverHeader::Titles() {
    static const std::vector<std::string> titles = {
        "RepoId",           "AppVersion",    "LevelIndex",      "TryNumber",    "EndResult",
        "InitialMoveCount", "UsedMoveCount", "ShuffleCount",    "LeftMissions", "LeftEntities",
        "MoveCoordinates",  "CascadeCount",  "MaxCascadeCount", "StarCount",    "DynamicDifficulty"};
    return titles;
}

std::vector<std::string> SolverResult::GetValue() const {
    return {std::to_string(levelIndex), endResult, std::to_string(RetryCount),
            std::to_string(initialMoveCount), std::to_string(usedMoveCount)};
}

std::string SolverWebRequest::FormatDuration(Ticks duration) {
    std::int64_t ticks = duration.count();
    const bool negative = ticks < 0;
    // Magnitude in unsigned arithmetic: the most negative count has no positive twin.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    constexpr std::uint64_t perSecond = 10000000;
    const std::uint64_t fraction = magnitude % perSecond;
    std::uint64_t seconds = magnitude / perSecond;
    // Days are split off first, so the hours below stay under 24. For 900,615,000,000 ticks the
    // fraction is 5,000,000 and the seconds are 90,061: one day and 3,661 seconds, giving
    // "1.01:01:01.5000000".
    const std::uint64_t days = seconds / 86400;
    seconds %= 86400;
    std::string text = negative ? "-" : "";
    if (days != 0) text += fmt::format("{}.", days);
    text += fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (fraction != 0) text += fmt::format(".{:07}", fraction);
    return text;
}

std::string SolverWebRequest::Host() {
    if (HostOverride()) return *HostOverride();
    return ToolServices::Text("solver_log_host");
}

void SolverWebRequest::SetHostForTests(std::optional<std::string> host) {
    HostOverride() = std::move(host);
}

std::string SolverWebRequest::BuildUrl(const ISolverWebRequestParameter& parameter) {
    std::string url = Host() + Path;
    url += "?AppId=" + Escape(TivraPlatform::PlatformContext::AppID());
    url += "&AppVersion=" + Escape(engine::ApplicationInfo::version());
    url += "&RunGroup=" + Escape(parameter.RunGroup());
    url += fmt::format("&LevelIndex={}", parameter.LevelIndex());
    url += "&ExecutionTime=" + Escape(FormatDuration(parameter.ExecutionTime()));
    url += "&EndResult=" + Escape(parameter.EndResult());
    url += fmt::format("&InitialMoveCount={}", parameter.InitialMoveCount());
    url += fmt::format("&UsedMoveCount={}", parameter.UsedMoveCount());
    // Extra values are numbered from one, as v1, v2 and so on. An absent list adds nothing to the
    // URL.
    if (auto values = parameter.Values()) {
        for (std::size_t i = 0; i < values->size(); ++i)
            url += fmt::format("&v{}=", i + 1) + Escape((*values)[i]);
    }
    return url;
}

void SolverWebRequest::SendLog(const ISolverWebRequestParameter& parameter) {
    std::string url;
    // A failure while building the URL costs the report but not the solver run. It is caught
    // before the counter is raised, so Outstanding stays right.
    try {
        url = BuildUrl(parameter);
    } catch (const std::exception& failure) {
        engine::Console::LogWarning(std::string("SolverWebRequest: no request: ") + failure.what());
        return;
    }
    engine::Console::Log("Request.Get url : " + url);
    engine::WebRequestPtr request = engine::WebRequest::Get(url);
    request->SetTimeout(TimeoutSeconds);
    // Counted before the send, so the decrement in the callback cannot come first and take the
    // count below zero.
    ++OutstandingCount();
    // The callback holds its own copy of the request pointer, because SendLog may have returned by
    // the time it runs.
    request->SendWebRequest()->OnCompleted([request](engine::AsyncOperation&) {
        // A protocol error takes the success branch, so a warning is logged just for the other
        // results that are not Success.
        if (request->result() != engine::WebRequestResult::Success &&
            request->result() != engine::WebRequestResult::ProtocolError) {
            engine::Console::LogWarning("SolverWebRequest: " + request->error().value_or("request failed"));
        } else {
            engine::Console::Log("Request::GET success!");
        }
        // Disposed after the last use of result and error, and counted as ended after that.
        request->Dispose();
        --OutstandingCount();
    });
}

int SolverWebRequest::Outstanding() {
    return OutstandingCount().load();
}

}  // namespace Tools::Solver
