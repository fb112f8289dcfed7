#include "consent/KVConsentHelper.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"

namespace Consent {

namespace {
struct Script {
    int frames = 1;
    std::string failure;
};
struct State {
    std::map<KVConsentHelper::Step, Script> scripts;
    std::vector<std::string> journal;
    std::string optOutFailure;
    int optOutCalls = 0;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::KVConsentHelper", &KVConsentHelper::ResetForTests);
    static State state;
    return state;
}

engine::Task<void> RunStep(KVConsentHelper::Step step) {
    Script script = S().scripts[step];
    const std::string name = StepName(step);
    S().journal.push_back(name + " begin");
    for (int i = 0; i < std::max(1, script.frames); ++i) co_await engine::NextFrame();
    S().journal.push_back(name + " end");
    if (!script.failure.empty()) throw std::runtime_error(script.failure);
}
}  // namespace

const char* StepName(KVConsentHelper::Step step) {
    switch (step) {
        case KVConsentHelper::Step::SystemAlert:
            return "SystemAlert";
        case KVConsentHelper::Step::Cmp:
            return "Cmp";
        case KVConsentHelper::Step::ATT:
            return "ATT";
    }
    return "Unknown";
}

engine::Task<void> KVConsentHelper::BeginAsyncWithSystemAlert() {
    return RunStep(Step::SystemAlert);
}

engine::Task<void> KVConsentHelper::BeginCmpAsync() {
    return RunStep(Step::Cmp);
}

engine::Task<void> KVConsentHelper::BeginATTAsync() {
    return RunStep(Step::ATT);
}

namespace {
engine::Task<void> CallBackNextFrame(std::function<void()> callback) {
    co_await engine::NextFrame();
    if (callback) callback();
}
}  // namespace

void KVConsentHelper::ShowOptOutAdsSetting(std::function<void()> callback) {
    ++S().optOutCalls;
    if (!S().optOutFailure.empty()) throw std::runtime_error(S().optOutFailure);
    engine::Task<void> shown = CallBackNextFrame(std::move(callback));
    std::move(shown).Forget();
}

void KVConsentHelper::ScriptOptOutStartFailure(std::string failure) {
    S().optOutFailure = std::move(failure);
}

int KVConsentHelper::OptOutAdsSettingCalls() {
    return S().optOutCalls;
}

void KVConsentHelper::ScriptStep(Step step, int frames, std::string failure) {
    S().scripts[step] = Script{frames, std::move(failure)};
}

std::vector<std::string> KVConsentHelper::Journal() {
    return S().journal;
}

void KVConsentHelper::ResetForTests() {
    S() = State{};
}

}  // namespace Consent
