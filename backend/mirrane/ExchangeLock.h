#pragma once
// One exchange with the cloud-save server at a time: a sync, a replace, an upload or a
// duplicate-login step waits for the one in flight, in the order they asked, so the stored
// stamp only moves forward in the order the server issued it. Main thread.
#include <memory>

#include "engine/tasks/Task.h"

namespace TivraPlatform::Mirrane {

class ExchangeLock {
  public:
    // Made right after Acquire completes; releases the lock when it goes away.
    class Held {
      public:
        Held() = default;
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };

    // Completes once the lock is this caller's (then make a Held).
    static engine::Task<void> Acquire();
    static bool IsHeld();
    static void ResetForTests();

  private:
    static void Release();
};

}  // namespace TivraPlatform::Mirrane
