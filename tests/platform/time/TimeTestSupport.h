#pragma once
// A clean world for the time module's tests: loggers with local logging on, an in-memory
// preference store, a frame pump with its fake clock, a capturing console, an assets folder
// of the test's own (for the platform-services asset), no network unless a test says so,
// and a fresh server clock and timer manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/net/WebRequests.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/time/ServerTime.h"
#include "platform/time/TimerManager.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace time_testing {

// An assets folder of the test's own (removed with the fixture).
class TempAssets : public testing_support::TempFolder {
  public:
    TempAssets() : TempFolder("time-assets") {}
};

class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_testing::InstallLoggersAndPrefs(sandbox_);
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
        engine::Resources::SetRoot(assets_.root());
        services_ = std::make_shared<TivraModule::DefaultPlatformServices>();
        TivraModule::PlatformServices::Install(services_);
        Reset();
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }

    void TearDown() override {
        console_.reset();
        Reset();
        TivraModule::PlatformServices::Install(nullptr);
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        engine::PlayerPrefs::Install(nullptr);
    }

    static void Reset() {
        TivraModule::TimeUtility::TimerManager::ResetForTests();
        TivraModule::TimeUtility::ServerTime::ResetForTests();
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
    }

    // Local logging stays on: the user level also switches it.
    void SetCheats(bool on) {
        std::int32_t lv = 1024 | TivraModule::UserLevelFlags::LOG_LOCAL;
        services_->SetUserLv(on ? (lv | TivraModule::UserLevelFlags::ENABLE_CHEAT) : lv);
    }
    void SetReachable(bool reachable) {
        engine::ApplicationInfo::SetReachabilityOverride(
            reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                      : engine::NetworkReachability::NotReachable);
    }
    // The platform-services asset with the time-service host and the NTP end point.
    void WriteServices(const std::string& timeHost, const std::string& ntpHost = "127.0.0.1",
                       int ntpPort = 123) {
        assets_.Write("tivraplatform.services.json",
                      "{\"time_service_host\": \"" + timeHost + "\", \"ntp_host\": \"" + ntpHost +
                          "\", \"ntp_port\": \"" + std::to_string(ntpPort) +
                          "\", \"cloud_function_host\": \"functions.example\"}");
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
    }

    // Frames of `delta` until done, waiting briefly for sockets and worker threads between
    // them; false when ten real seconds ran out.
    bool RunUntil(const std::function<bool()>& done, double delta = 1.0 / 60.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::WebRequests::WaitForNetwork(2);
            pump_.Frame(delta);
        }
        return true;
    }

    std::size_t CountLines(const std::string& text) const {
        return platform_testing::LinesWith(*console_, text).size();
    }

    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::FramePump pump_;
    TempAssets assets_;
    std::shared_ptr<TivraModule::DefaultPlatformServices> services_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

}  // namespace time_testing
