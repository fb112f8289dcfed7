/*
 * Gives support tests a scripted platform on which nothing leaves the process: analytics events go
 * to a recorder, and opened URLs are collected in a list. Set-up resets the support state before
 * installing these and writing the settings files; tear-down undoes it before the base fixture
 * goes. A test may replace the configuration table midway.
 */
#pragma once
// A platform for the support module's tests: loggers and preferences, a scripted device, the
// test's own configuration table and tools asset, recorded analytics and URL openings.
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tools/Help.h"
#include "tools/ToolServices.h"

namespace help_testing {

class HelpTest : public platform_testing::ScriptedNativeTest {
  protected:
    void SetUp() override {
        ScriptedNativeTest::SetUp();
        Tools::Help::ResetForTests();
        Tools::ToolServices::ResetForTests();
        analytics = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(analytics);
        // The launcher captures this fixture, so TearDown must reset ApplicationInfo while the
        // fixture is still alive. Returning true reports the URL as opened.
        engine::ApplicationInfo::SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        native_->vendorId = "vid-42";
        WriteTable("GoogleStore");
        assets_.Write("tivratools.services.json", R"({"support_email": "help@127.0.0.1"})");
    }
    void TearDown() override {
        Tools::Help::ResetForTests();
        Tools::ToolServices::ResetForTests();
        Analytics::AnalyticsHelper::SetPort(nullptr);
        engine::ApplicationInfo::ResetForTests();
        ScriptedNativeTest::TearDown();
    }
    void WriteTable(const std::string& storeType) {
        // The blank in the bundle name is deliberate: the mail title test expects it removed, as
        // "hexmerge".
        assets_.Write("tivraplatform.configuration.json",
                      R"({"bundle": "com.korvane.hex merge", "storeType": ")" + storeType +
                          R"(", "helpshift_appid": "app_17", "helpshift_domain": "desk.localhost"})");
        // The context and the table store are reset so that the next read sees the new file, not
        // values from the previous table.
        TivraPlatform::PlatformContext::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        engine::Resources::UnloadUnusedAssets();
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& event : analytics->events) names.push_back(event.name);
        return names;
    }

    std::shared_ptr<Analytics::AnalyticsRecorder> analytics;
    std::vector<std::string> opened;
};

}  // namespace help_testing
