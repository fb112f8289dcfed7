#pragma once
// Frames for tests that talk to a real server. Between frames it waits (briefly) for the
// sockets instead of sleeping, so the server thread gets its turn while the fake clock
// moves only by the deltas the test picks. Needs engine_net and tivra_test_support.
#include <chrono>
#include <functional>

#include "engine/net/WebRequests.h"
#include "tests/support/FramePump.h"

namespace testing_support {

// Runs frames of `delta` until the predicate holds; false when real time ran out first
// (only a broken test gets there).
inline bool NetworkFramesUntil(FramePump& pump, const std::function<bool()>& done, double delta = 0.0,
                               std::chrono::milliseconds budget = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + budget;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::WebRequests::WaitForNetwork(5);
        pump.Frame(delta);
    }
    return true;
}

// Pumps the network outside any frame until the predicate holds: a transfer can finish
// while no frame (and so no helper check) runs.
inline bool PumpNetworkUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds budget = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + budget;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::WebRequests::WaitForNetwork(5);
        engine::WebRequests::Pump();
    }
    return true;
}

}  // namespace testing_support
