#pragma once
// The engine's main thread: the one that started the engine (or first asked).
#include <thread>

namespace engine {

class MainThread {
  public:
    // Records the calling thread as the main thread; the runtime calls it at start-up.
    static void Capture() { Slot() = std::this_thread::get_id(); }
    static std::thread::id Id() {
        if (Slot() == std::thread::id()) Capture();
        return Slot();
    }
    static bool IsCurrent() { return std::this_thread::get_id() == Id(); }

  private:
    static std::thread::id& Slot() {
        static std::thread::id id;
        return id;
    }
};

}  // namespace engine
