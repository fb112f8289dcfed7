#pragma once
// A clean world for the flow tests: fresh loggers, an in-memory preference store, a frame
// pump with its fake clock (2026-01-01 00:00 UTC, local offset 0), a capturing console, the
// profile, the flow facades, the analytics and store stand-ins and the SDK stand-ins back
// at their start state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/ClearInfoLogger.h"
#include "analytics/CofferoLogger.h"
#include "analytics/FirebaseInitializer.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/FlowFacades.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "platform/profile/Profile.h"
#include "sdk/appsflyer/AppsFlyer.h"
#include "sdk/firebase/FirebaseAnalytics.h"
#include "store/CofferoScriptable.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace flow_testing {

inline void ResetFlowWorld() {
    Flow::ResetFacadesForTests();
}

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        sandbox_.RecordMainThread();
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        store_ = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        ResetFlowWorld();
        Analytics::FirebaseInitializer::ResetForTests();  // its start-up check has finished
        analytics_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(analytics_);
        console_.Clear();
    }
    void TearDown() override {
        ResetFlowWorld();
        engine::PlayerPrefs::Install(nullptr);
    }

    // Console lines that contain the text.
    std::vector<std::string> LinesWith(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& line : console_.Messages())
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }
    bool ForwardedContains(const std::string& text) const {
        auto lines = sandbox_.reporter->Texts();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    testing_support::FramePump pump_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
    engine::MemoryPrefsStore* store_ = nullptr;
    std::shared_ptr<Analytics::AnalyticsRecorder> analytics_;
};

}  // namespace flow_testing
