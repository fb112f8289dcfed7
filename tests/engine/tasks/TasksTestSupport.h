#pragma once
// Shared fixture of the tasks tests: a frame pump and a console that records lines.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/Time.h"
#include "engine/tasks/Scheduler.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace tasks_tests {

class TasksTest : public ::testing::Test {
  protected:
    // Frames until the predicate holds, for work finishing on another thread; the bound
    // only keeps a broken test from hanging.
    bool FramesUntil(const std::function<bool()>& predicate) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
};

}  // namespace tasks_tests
