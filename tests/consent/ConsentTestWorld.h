#pragma once
// The consent subsystem's world: the loggers captured, frames with a fake clock, the task
// runner that drains answers handed to the main thread, the UMP and TCF stand-ins on a fresh
// data folder, and the assets the game ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "consent/AdMobUmpConsent.h"
#include "consent/NativeDataStore.h"
#include "consent/UmpHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskRunner.h"
#include "platform/native/AndroidRuntime.h"
#include "sdk/tcf/DefaultPreferences.h"
#include "sdk/ump/UserMessagingPlatform.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace consent_test {

class ConsentWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.RecordMainThread();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        RemoveStandInFiles();
        ResetWorld();
        TivraModule::TaskRunner::Instance();
        // No delays unless a test sets them.
        Ump::StandIn::Configure([](Ump::StandInSettings& s) {
            s.updateDelayMs = 0;
            s.loadDelayMs = 0;
            s.dismissDelayMs = 0;
            s.geography = "EEA";
        });
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        Ump::StandIn::WaitForCallbacks();
        pump_.Frames(2);
        console_.reset();
        ResetWorld();
        RemoveStandInFiles();
    }
    static void ResetWorld() {
        Ump::StandIn::ResetForTests();
        Tcf::DefaultPreferences::UseMemoryForTests(false);
        Tcf::DefaultPreferences::ResetForTests();
        Consent::AdMobUmpConsent::ResetForTests();
        Consent::UmpHelper::ResetForTests();
        Consent::NativeDataStore::SetImpl(std::make_shared<Consent::DesktopNativeDataStore>());
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
    }
    static void RemoveStandInFiles() {
        std::error_code ec;
        const auto data = engine::ApplicationInfo::persistentDataPath();
        for (const char* name : {Tcf::DefaultPreferences::FileName, Ump::StandIn::StateFileName})
            std::filesystem::remove(data / name, ec);
    }

    // Frames until done, letting the stand-in's thread answer between them.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Ump::StandIn::WaitForCallbacks(200);
            pump_.Frame();
        }
        return done();
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            Ump::StandIn::WaitForCallbacks(200);
            pump_.Frame();
        }
    }

    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::FramePump pump_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

}  // namespace consent_test
