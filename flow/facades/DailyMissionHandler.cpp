/*
 * Mission calls pass through Forward, which picks the installed port or, when there is none, a
 * shared instance of the base class whose virtuals hold the default answers. The two setters fill
 * the same slot, so installing a scripted answer displaces a whole store and the reverse. Only the
 * log name lives outside that slot, as a plain static that the test reset clears separately.
 */
#include "flow/facades/DailyMissionHandler.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Flow {

using TivraModule::TivraConstants;

std::string DailyMissionHandler::logEventName;

namespace {

// Indexed by the enum's numeric value, so the order must follow DAILY_MISSION exactly: COMBINE7 is
// 3 and sits fourth. A new kind needs its name at the matching position.
constexpr std::array<const char*, 13> kNames = {
    "ZENTRATIME",      "MAKE2COMBO2TIME",     "MAKE3COMBO1TIME", "COMBINE7",        "ZENTRA1TIME",
    "MAKE1COMBO3TIME", "SCOREOVER77",         "ZENTRATHREETIME", "MAKE2COMBO1TIME", "SCOREOVER333",
    "SCOREOVER777",    "ZENTRAWITHOUTROTATE", "PLAYGAME3TIME"};

std::shared_ptr<IDailyMissionPort>& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::DailyMissionHandler", &DailyMissionHandler::ResetForTests);
    static std::shared_ptr<IDailyMissionPort> port;
    return port;
}

// Answers only the reward test, from a scripted function.
class AnswerPort : public IDailyMissionPort {
  public:
    explicit AnswerPort(DailyMissionHandler::Port answer) : answer_(std::move(answer)) {}
    // Calling an empty std::function would throw; SetPort wraps only a non-empty one, so no check
    // is needed here. The other operations keep the base answers.
    bool CheckTodayMissionRewardComplete() override { return answer_(); }

  private:
    DailyMissionHandler::Port answer_;
};

// The base class is concrete and has no data, so one instance can serve every call made without a
// port.
IDailyMissionPort& Defaults() {
    static IDailyMissionPort defaults;
    return defaults;
}

// The port is held for the call, so a port replacing itself while answering stays alive.
template <typename F>
auto Forward(F&& call) {
    std::shared_ptr<IDailyMissionPort> port = Current();
    // Both branches are lvalues of the same type, so the choice binds a reference and an installed
    // port keeps its overrides instead of being sliced.
    return call(port ? *port : Defaults());
}

}  // namespace

std::string ToString(DAILY_MISSION kind) {
    const auto value = static_cast<std::int32_t>(kind);
    // The sign is tested before the cast to size_t, where a negative would become a huge index. 12
    // gives "PLAYGAME3TIME", while 13 and -1 come back as "13" and "-1".
    if (value >= 0 && value < static_cast<std::int32_t>(kNames.size()))
        return kNames[static_cast<std::size_t>(value)];
    return std::to_string(value);
}

// Fail, not zero, tells the caller that nothing was counted.
std::int32_t IDailyMissionPort::AddEventCount(DAILY_MISSION /*kind*/, std::int32_t /*addCount*/) {
    return TivraConstants::Fail;
}

std::int32_t IDailyMissionPort::GainEventReward(DAILY_MISSION /*kind*/) {
    return TivraConstants::Fail;
}

// clang-format off
std::vector<std::string> DailyMissionHandler::GetSplitMissionInfo(DAILY_MISSION kind) { return Forward([&](IDailyMissionPort& p) { return p.GetSplitMissionInfo(kind); }); }
std::int32_t DailyMissionHandler::AddEventCount(DAILY_MISSION kind, std::int32_t addCount) { return Forward([&](IDailyMissionPort& p) { return p.AddEventCount(kind, addCount); }); }
std::int32_t DailyMissionHandler::GetDailyMissionCount(DAILY_MISSION kind) { return Forward([&](IDailyMissionPort& p) { return p.GetDailyMissionCount(kind); }); }
std::int32_t DailyMissionHandler::GetDailyMissionReward(DAILY_MISSION kind) { return Forward([&](IDailyMissionPort& p) { return p.GetDailyMissionReward(kind); }); }
std::optional<std::string> DailyMissionHandler::GetDailyMissionTitle(DAILY_MISSION kind) { return Forward([&](IDailyMissionPort& p) { return p.GetDailyMissionTitle(kind); }); }
std::vector<std::string> DailyMissionHandler::GetDailyMissionInfo(DAILY_MISSION kind) { return Forward([&](IDailyMissionPort& p) { return p.GetDailyMissionInfo(kind); }); }
std::int32_t DailyMissionHandler::GainEventReward(DAILY_MISSION kind) { return Forward([&](IDailyMissionPort& p) { return p.GainEventReward(kind); }); }
std::string DailyMissionHandler::GetDifficulty() { return Forward([](IDailyMissionPort& p) { return p.GetDifficulty(); }); }
std::string DailyMissionHandler::GetTodayDifficulty() { return Forward([](IDailyMissionPort& p) { return p.GetTodayDifficulty(); }); }
// Without a port the array is value-initialised, so it holds ZENTRATIME (value 0) three times
// rather than an empty set.
TodayMissions DailyMissionHandler::GetTodayMission() { return Forward([](IDailyMissionPort& p) { return p.GetTodayMission(); }); }
bool DailyMissionHandler::CheckTodayMissionComplete() { return Forward([](IDailyMissionPort& p) { return p.CheckTodayMissionComplete(); }); }
bool DailyMissionHandler::CheckTodayMissionRewardComplete() { return Forward([](IDailyMissionPort& p) { return p.CheckTodayMissionRewardComplete(); }); }
// clang-format on

void DailyMissionHandler::SetMissionPort(std::shared_ptr<IDailyMissionPort> port) {
    Current() = std::move(port);
}

void DailyMissionHandler::SetPort(Port port) {
    // An empty function must become a null port, not an AnswerPort around nothing, so that Forward
    // falls back to the defaults.
    Current() = port ? std::make_shared<AnswerPort>(std::move(port)) : nullptr;
}

void DailyMissionHandler::ResetForTests() {
    Current() = nullptr;
    // Replacing the port leaves this name untouched, so without the clear it would carry over into
    // the next test.
    logEventName.clear();
}

}  // namespace Flow
