#pragma once
// The one list of process-wide state that tests put back: each module adds its reset once,
// when it installs or first builds its state, and the test main runs the whole list after
// every case (FrameLoop::ResetForTests runs it too).
//
// Order: the scenes' objects go first, torn down without their hooks (a case's hooks may point
// into its fixture, already gone), then every other reset, newest first, so a module's reset
// still finds whole what it was built on. A reset added while the list runs runs in the same
// pass.
//
// Adding one, in a module's source file:
//     State& S() {
//         static State state;
//         [[maybe_unused]] static const bool reset = engine::TestResets::Add("Flow::MessageManager",
//         &MessageManager::ResetForTests); return state;
//     }
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class TestResets {
  public:
    // Adds a reset under a name; a name already in the list is left as it is. Returns true,
    // for a one-time static initialiser.
    static bool Add(const std::string& name, std::function<void()> reset);
    // The scene teardown's place: runs before the others, in the order added.
    static bool AddFirst(const std::string& name, std::function<void()> reset);

    // Runs every reset (a call from inside a reset does nothing).
    static void RunAll();
    static bool Running();
    static bool Has(const std::string& name);
    static std::size_t Count();
};

}  // namespace engine
