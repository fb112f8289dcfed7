#pragma once
// Shared fixture of the helper's tests: a frame pump, a loopback server (routes added
// before Start) and recorders for the callback forms.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/net/WebRequests.h"
#include "foundation/network/WebRequestHelper.h"
#include "tests/support/FramePump.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/NetworkFrames.h"

namespace helper_tests {

using TivraModule::Network::Bytes;
using TivraModule::Network::WebHeaders;
using TivraModule::Network::WebRequestError;
using TivraModule::Network::WebRequestHelper;

// What one callback form delivered.
template <typename TResponse>
struct Delivery {
    int calls = 0;
    WebRequestError error;
    std::optional<TResponse> response;

    auto Callback() {
        return [this](WebRequestError e, std::optional<TResponse> r) {
            ++calls;
            error = std::move(e);
            response = std::move(r);
        };
    }
};

class HelperTest : public ::testing::Test {
  protected:
    void TearDown() override {
        server.Stop();
        // Whatever ended, no transfer is left behind.
        testing_support::NetworkFramesUntil(pump, [] { return engine::WebRequests::InFlightCount() == 0; });
        EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
        EXPECT_EQ(engine::WebRequests::LiveCount(), liveAtStart);
        EXPECT_TRUE(WebRequestHelper::RunningRequests().empty());
    }

    bool FramesUntil(const std::function<bool()>& done, double delta = 0.0) {
        return testing_support::NetworkFramesUntil(pump, done, delta);
    }

    const WebRequestError kTimeout{true, false, std::string("timeout")};
    const WebRequestError kCanceled{true, false, std::string("canceled")};

    testing_support::FramePump pump;
    testing_support::LoopbackServer server;
    std::size_t liveAtStart = engine::WebRequests::LiveCount();
};

}  // namespace helper_tests
