#pragma once
// Shared fixture of the callback request, encrypted GET and reachability tests: frames,
// a loopback server, captured log lines and the test request key.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/core/Console.h"
#include "engine/net/WebRequests.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/Encryptor.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/NetworkFrames.h"

namespace network_tests {

class NetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Log);
        ASSERT_TRUE(Korvane::Encryptor::InstallRequestKey("testkey123456789"));
        console.Clear();
    }
    void TearDown() override {
        server.Stop();
        testing_support::NetworkFramesUntil(pump, [] { return engine::WebRequests::InFlightCount() == 0; });
        EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
        Korvane::Encryptor::ClearRequestKey();
    }

    bool FramesUntil(const std::function<bool()>& done, double delta = 0.0,
                     std::chrono::milliseconds budget = std::chrono::seconds(10)) {
        return testing_support::NetworkFramesUntil(pump, done, delta, budget);
    }
    bool Logged(engine::LogType type, const std::string& text) const { return console.Contains(type, text); }
    std::size_t Count(engine::LogType type) const { return console.Count(type); }

    foundation_doubles::LoggerSandbox sandbox;
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    testing_support::LoopbackServer server;
};

// A port nothing listens on: connections to it are refused at once.
int ClosedPort();

}  // namespace network_tests
