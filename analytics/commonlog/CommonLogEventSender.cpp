/*
 * Keeps a process-wide list of loggers and forwards application pauses to them. Register and
 * Unregister first pass through CheckManager, which creates the listener on demand and refuses
 * once quit is flagged. The platform then calls that listener, which calls back into the static
 * send methods. The list holds plain pointers, so a logger must unregister before it is destroyed.
 */
#include "analytics/commonlog/CommonLogEventSender.h"

#include <algorithm>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/events/ApplicationEventHelper.h"

namespace Analytics {

using TivraModule::TivraConstants;

namespace {

class CommonLoggerManager final : public engine::Object, public TivraPlatform::IApplicationEventListener {
  public:
    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool) override { return TivraConstants::Success; }
    std::int32_t OnApplicationPause(bool pause) override {
        TivraModule::Debugger::Verbose(std::string("CommonLoggerManager.OnApplicationPause: ") +
                                       (pause ? "True" : "False"));
        CommonLogEventSender::SendOnPause(pause);
        return TivraConstants::Success;
    }
    std::int32_t OnApplicationQuit() override {
        // This call destroys the manager itself, so nothing after it may touch a member.
        CommonLogEventSender::SendOnQuit();
        return TivraConstants::Success;
    }
};

struct State {
    std::vector<ICommonLogger*> chanceLoggers;
    std::unique_ptr<CommonLoggerManager> commonLoggerManager;
    bool isQuit = false;
};
State& S() {
    // The static initialiser adds the reset hook once, on the first use of the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::CommonLogEventSender", &CommonLogEventSender::ResetForTests);
    static State state;
    return state;
}

bool CheckManager() {
    State& s = S();
    // Checked first, so no new manager is created after quit.
    if (s.isQuit) return false;
    if (!s.commonLoggerManager) {
        s.commonLoggerManager = std::make_unique<CommonLoggerManager>();
        TivraPlatform::ApplicationEventHelper::AddListener(s.commonLoggerManager.get());
    }
    return true;
}

}  // namespace

bool CommonLogEventSender::Register(ICommonLogger* logger) {
    if (!CheckManager()) return false;
    S().chanceLoggers.push_back(logger);
    return true;
}

bool CommonLogEventSender::Unregister(ICommonLogger* logger) {
    if (!CheckManager()) return false;
    auto& loggers = S().chanceLoggers;
    auto it = std::find(loggers.begin(), loggers.end(), logger);
    if (it != loggers.end()) loggers.erase(it);
    return true;
}

void CommonLogEventSender::SendOnPause(bool isPaused) {
    // A copy: a logger's reaction may not change the list, but a destroyed one must not be called.
    const std::vector<ICommonLogger*> loggers = S().chanceLoggers;
    // If one logger's reaction destroys another that unregisters in its destructor, the lookup in
    // the live list skips it.
    for (ICommonLogger* logger : loggers)
        if (std::find(S().chanceLoggers.begin(), S().chanceLoggers.end(), logger) != S().chanceLoggers.end())
            logger->OnPause(isPaused);
}

void CommonLogEventSender::SendOnQuit() {
    State& s = S();
    if (s.isQuit) return;
    s.isQuit = true;
    // The helper was given a raw pointer, so the listener is removed before the object is freed.
    if (s.commonLoggerManager) TivraPlatform::ApplicationEventHelper::RemoveListener(s.commonLoggerManager.get());
    s.commonLoggerManager.reset();
    s.chanceLoggers.clear();
}

std::size_t CommonLogEventSender::RegisteredCount() {
    return S().chanceLoggers.size();
}

bool CommonLogEventSender::HasManager() {
    return S().commonLoggerManager != nullptr;
}

void CommonLogEventSender::ResetForTests() {
    State& s = S();
    if (s.commonLoggerManager) TivraPlatform::ApplicationEventHelper::RemoveListener(s.commonLoggerManager.get());
    // Also clears the quit flag, so registration works again.
    s = State{};
}

}  // namespace Analytics
