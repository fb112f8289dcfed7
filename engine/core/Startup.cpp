/*
 * Stores named hooks in one list per load phase and runs a phase's list in the order it was
 * registered. Hooks stay registered after running, so running a phase twice calls them twice.
 */
#include "engine/core/Startup.h"

#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Console.h"

namespace engine {
namespace {

struct Entry {
    std::string name;
    std::function<void()> hook;
};

// A function-local static is built on first use, so registrars in other files' static initializers
// can add hooks whatever the initialization order.
std::array<std::vector<Entry>, static_cast<int>(LoadPhase::Count)>& Hooks() {
    static std::array<std::vector<Entry>, static_cast<int>(LoadPhase::Count)> hooks;
    return hooks;
}

}  // namespace

const char* LoadPhaseName(LoadPhase phase) {
    switch (phase) {
        case LoadPhase::SubsystemRegistration:
            return "SubsystemRegistration";
        case LoadPhase::AfterAssembliesLoaded:
            return "AfterAssembliesLoaded";
        case LoadPhase::BeforeSplashScreen:
            return "BeforeSplashScreen";
        case LoadPhase::BeforeSceneLoad:
            return "BeforeSceneLoad";
        case LoadPhase::AfterSceneLoad:
            return "AfterSceneLoad";
        case LoadPhase::Count:
            break;
    }
    return "Unknown";
}

void Startup::Register(LoadPhase phase, std::string name, std::function<void()> hook) {
    // Count is the array's size and so not a valid index; an empty hook would throw when called.
    if (phase == LoadPhase::Count || !hook) return;
    Hooks()[static_cast<int>(phase)].push_back({std::move(name), std::move(hook)});
}

void Startup::RunPhase(LoadPhase phase) {
    if (phase == LoadPhase::Count) return;
    // Works on a copy, so a hook may register another for this phase without disturbing the loop;
    // the new one waits for the next run of the phase.
    auto hooks = Hooks()[static_cast<int>(phase)];
    for (auto& e : hooks) {
        try {
            e.hook();
        } catch (const std::exception& ex) {
            Console::LogException("Start-up hook " + e.name + " (" + LoadPhaseName(phase) +
                                  ") failed: " + ex.what());
        } catch (...) {
            Console::LogException("Start-up hook " + e.name + " (" + LoadPhaseName(phase) + ") failed");
        }
    }
}

void Startup::ClearForTests() {
    for (auto& list : Hooks()) list.clear();
}

}  // namespace engine
