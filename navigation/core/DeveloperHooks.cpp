/*
 * Forwards four developer actions to installed callbacks held in one process-wide set. Each public
 * action picks its callback and passes it to Call, which guards it and turns an empty one into
 * success.
 */
#include "navigation/core/DeveloperHooks.h"

#include "engine/core/TestResets.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

namespace {
DeveloperHooks::Hooks& Installed() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::DeveloperHooks", &DeveloperHooks::ResetForTests);
    static DeveloperHooks::Hooks hooks;
    return hooks;
}
std::int32_t Call(const DeveloperHooks::Hook& hook, const void* caller) {
    return NAVLOR_GUARD_STATUS() {
        // Invoking an empty std::function would throw, hence the test.
        return hook ? hook(caller) : TivraConstants::Success;
    };
}
}  // namespace

std::int32_t DeveloperHooks::AddKeyBindings(const void* caller) {
    return Call(Installed().addKeyBindings, caller);
}
std::int32_t DeveloperHooks::RemoveKeyBindings(const void* caller) {
    return Call(Installed().removeKeyBindings, caller);
}
std::int32_t DeveloperHooks::AddCheatButtons(const void* caller) {
    return Call(Installed().addCheatButtons, caller);
}
std::int32_t DeveloperHooks::RemoveCheatButtons(const void* caller) {
    return Call(Installed().removeCheatButtons, caller);
}
void DeveloperHooks::Install(Hooks hooks) {
    // The whole set is replaced, so a hook left empty here drops the one installed before.
    Installed() = std::move(hooks);
}
void DeveloperHooks::ResetForTests() {
    Installed() = Hooks{};
}

}  // namespace Navlor
