#pragma once
// Shared fixture of the engine's HTTP tests: a frame pump and a loopback server whose
// routes the test adds before Start().
#include <gtest/gtest.h>

#include "engine/net/WebRequests.h"
#include "tests/support/FramePump.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/NetworkFrames.h"

namespace net_tests {

class NetTest : public ::testing::Test {
  protected:
    void TearDown() override {
        server.Stop();
        EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
    }

    bool Finish(const engine::WebRequestPtr& request) {
        return testing_support::NetworkFramesUntil(pump, [&] { return request->isDone(); });
    }

    engine::WebRequestPtr SendAndFinish(const engine::WebRequestPtr& request) {
        request->SendWebRequest();
        EXPECT_TRUE(Finish(request));
        return request;
    }

    testing_support::FramePump pump;
    testing_support::LoopbackServer server;
};

}  // namespace net_tests
