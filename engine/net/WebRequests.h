#pragma once
// The engine's network pump: one libcurl multi handle advanced on the main thread in the
// frame loop's network phase (perform, then read what finished, then deliver). libcurl's
// global set-up runs before main, ahead of any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/net/WebRequest.h"

namespace engine {

class WebRequests {
  public:
    // Installs the pump (also done by the first send). Idempotent.
    static void Initialize();
    // One pump step; the frame hook calls it. Safe to call outside a frame (tools).
    static void Pump();
    // Blocks up to the given time until a running transfer has something to do; returns
    // at once when none is running. For tests and tools that drive frames themselves.
    static void WaitForNetwork(int maxMilliseconds);
    // Requests sent and not yet finished.
    static std::size_t InFlightCount();
    // WebRequest objects alive (leak checks).
    static std::size_t LiveCount();
    // Aborts every running request (also run when the frame loop is reset for tests).
    static void AbortAll();
    // Finished transfer handles kept for the next plain-http sends of the same shape (main
    // thread only), and their release (also run when the frame loop is reset for tests).
    static std::size_t IdleHandleCount();
    static void DropIdleHandles();

  private:
    friend class WebRequest;
    static void Start(const WebRequestPtr& request);
    static void Stop(WebRequest& request);
    // A kept handle whose options were set for a request of this shape, or null.
    static void* TakeIdleHandle(std::string_view shape);
    // Keeps a handle that finished its transfer cleanly (dropping the oldest kept one when
    // full), or cleans it up off the main thread.
    static void GiveBackHandle(void* easy, std::string shape);
    static void OnCreated();
    static void OnDestroyed();
};

}  // namespace engine
