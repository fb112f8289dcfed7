/*
 * Forwards the static random box calls to one implementation kept in a function-local shared
 * pointer. Install swaps that pointer, SetPort wraps a plain callback and installs the wrapper,
 * and an empty pointer turns the forwarding calls into no-ops.
 */
#include "flow/facades/RandomBoxManager.h"

#include <utility>

#include "engine/core/TestResets.h"

namespace Flow {

namespace {

std::shared_ptr<IRandomBoxManager>& Current() {
    // The reset is registered on first use of the slot, once per process.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::RandomBoxManager", &RandomBoxManager::ResetForTests);
    static std::shared_ptr<IRandomBoxManager> manager;
    return manager;
}

// Held for the call, so a call that installs another timer cannot destroy this one under it.
std::shared_ptr<IRandomBoxManager> Held() {
    return Current();
}

class ResetRecorder final : public IRandomBoxManager {
  public:
    explicit ResetRecorder(RandomBoxManager::Port port) : port_(std::move(port)) {}
    void ResetTime() override { port_(); }

  private:
    RandomBoxManager::Port port_;
};

}  // namespace

void RandomBoxManager::Init(engine::GameObject* randomBox) {
    if (auto manager = Held()) manager->Init(randomBox);
}

bool RandomBoxManager::IsTimerActive() {
    auto manager = Held();
    return manager && manager->IsTimerActive();
}

void RandomBoxManager::ResetTime() {
    if (auto manager = Held()) manager->ResetTime();
}

void RandomBoxManager::StopTimer() {
    if (auto manager = Held()) manager->StopTimer();
}

void RandomBoxManager::ShowRandomBox() {
    if (auto manager = Held()) manager->ShowRandomBox();
}

void RandomBoxManager::ResetRandomBoxRestrictions() {
    if (auto manager = Held()) manager->ResetRandomBoxRestrictions();
}

// The raw pointer carries no ownership: a later Install can destroy the object, so use it at once
// and do not store it.
IRandomBoxManager* RandomBoxManager::Instance() {
    return Current().get();
}

void RandomBoxManager::Install(std::shared_ptr<IRandomBoxManager> manager) {
    Current() = std::move(manager);
}

void RandomBoxManager::SetPort(Port port) {
    // An empty port installs null instead of a recorder, because calling an empty std::function
    // would throw in ResetTime.
    Install(port ? std::make_shared<ResetRecorder>(std::move(port)) : nullptr);
}

}  // namespace Flow
