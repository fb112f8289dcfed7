#pragma once
// Firebase's world: the stand-in SDK (no delays unless a test sets them; its completions on
// its worker thread), a frame pump with its fake clock, the loggers captured, an in-memory
// preference store, a configuration table whose store each test picks, and a scripted device.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "analytics/firebase/CrashlyticsInitializer.h"
#include "analytics/firebase/FirebaseInitializer.h"
#include "consent/UmpHelper.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/core/UnhandledFailure.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/core/Platform.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/profile/Profile.h"
#include "sdk/firebase/FirebaseApp.h"
#include "sdk/firebase/FirebaseStandIn.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace firebase_test {

using Analytics::FirebaseInitializer;
using FirebaseSdk::FirebaseStandIn;
using Call = FirebaseSdk::FirebaseStandIn::Call;

// Answers from plain fields, which a test can change through device_ at any moment, even between
// two frames of a running start-up.
class ScriptedDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::string country = "US";
    std::int32_t apiLevel = 33;
    std::int32_t permission = 0;  // 2: granted
    int permissionRequests = 0;
    std::string GetCurrentLocaleID() override { return country; }
    std::string VendorIdentifier() override { return "vendor-1"; }
    std::int32_t GetAndroidAPILevel() override { return apiLevel; }
    // The name of the permission is ignored, so one field answers for every permission.
    std::int32_t HasPermission(const std::string&) override { return permission; }
    // Only counts the request and never calls the callback, so a flow that waits for the user's
    // answer stays waiting.
    std::int32_t GrantPermission(const std::string&, PermissionCallback) override {
        ++permissionRequests;
        return 0;
    }
};

class FirebaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.RecordMainThread();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        TivraModule::Debugger::SetEnableLocalLog(true);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        engine::ApplicationInfo::ResetForTests();
        engine::Resources::SetRoot(assets_.root());
        // The default store. A test that needs another one calls UseStore again before its own
        // StartUp.
        UseStore("GoogleStore");
        ResetWorld();
        // Set after ResetWorld, which also resets NativeInterface and could drop the device.
        TivraPlatform::NativeInterface::SetImplementation(device_);
        // Created last, so that lines written during the set-up are not among the captured
        // messages.
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        // The worker finishes first, then two frames run what it handed to the main thread, all
        // while the device and the preferences still exist. A completion left over could otherwise
        // run into the next test.
        FirebaseStandIn::WaitForWorker();
        pump_.Frames(2);
        console_.reset();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        engine::Application::SetEditorForTests(false);
        engine::PlayerPrefs::Install(nullptr);
    }
    // These classes keep static state that lasts for the whole process, so a new static holder
    // used by the Firebase code needs its reset added here.
    static void ResetWorld() {
        FirebaseStandIn::ResetForTests();
        FirebaseInitializer::ResetUncheckedForTests();
        Analytics::CrashlyticsInitializer::ResetForTests();
        Analytics::AnalyticsHelper::ResetForTests();
        Consent::UmpHelper::ResetForTests();
        TivraPlatform::Platform::ResetForTests();
        TivraPlatform::Profile::ResetForTests();
        TivraPlatform::NativeInterface::ResetForTests();
        engine::UnhandledFailure::ResetForTests();
    }

    // Three steps that belong together: write the file, drop the cached text, and reset the table
    // built from it. Without the last two the earlier store could stay in force.
    void UseStore(const std::string& store) {
        assets_.Write("tivraplatform.configuration.json",
                      R"({"bundle":"com.korvane.hexmerge","storeType":")" + store + R"("})");
        engine::Resources::UnloadUnusedAssets();  // the table's text is cached with the assets
        TivraPlatform::ConfigurationTableStore::ResetForTests();
    }
    void Script(const std::function<void(FirebaseSdk::StandInSettings&)>& change) {
        FirebaseStandIn::Configure(change);
    }

    // Frames until done, letting the stand-in's worker finish between them.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        // The condition is asked before each frame, so one that already holds costs no frame, and
        // once more after the last. The frame limit turns a condition that never comes true into a
        // false result instead of a hang.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            FirebaseStandIn::WaitForWorker(200);
            pump_.Frame();
        }
        return done();
    }
    // The start-up as the game runs it: the hooks, then the platform's back-end step.
    void StartUp() {
        // Only sets the start-up going. The check is still open when this returns, so a test goes
        // on with Checked or RunUntil.
        FirebaseInitializer::AfterAssembliesLoaded();
        FirebaseInitializer::BeforeSceneLoad();
        TivraPlatform::Platform::InitBAAS().Raise();
    }
    // True means that the check has finished, whether or not Firebase can be used; false means
    // that the frames ran out.
    bool Checked() {
        return RunUntil([] { return FirebaseInitializer::FinishedCheckFirebase(); });
    }
    // Frames until the worker and the main-thread hand-offs are quiet.
    void Settle() {
        // Meant for a test that expects nothing more to happen and so has no condition to wait
        // for. The worker goes first in each round, so that the frame after it can pick up what
        // was handed over.
        for (int i = 0; i < 5; ++i) {
            FirebaseStandIn::WaitForWorker(500);
            pump_.Frame();
        }
    }
    std::vector<Call> CallsTo(const std::string& api, const std::string& method = "") const {
        return FirebaseStandIn::CallsTo(api, method);
    }
    // Counts lines, not matches: a line that holds the text twice counts once.
    std::size_t LinesWith(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& line : console_->Messages())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> LinesContaining(const std::string& text) const {
        std::vector<std::string> out;
        for (const auto& line : console_->Messages())
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testing_support::FramePump pump_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::TempFolder assets_{"firebase-assets"};
    // Shared with NativeInterface, so changes made here are seen by the code under test.
    std::shared_ptr<ScriptedDevice> device_ = std::make_shared<ScriptedDevice>();
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

}  // namespace firebase_test
