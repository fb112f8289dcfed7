/*
 * Gives the device-layer tests a common fixture that puts the static state of the platform classes
 * back to a known start before and after each test. A derived fixture calls this SetUp first and
 * then installs its own implementation or scripts. During the test, the hooks write to
 * recoverPoints_ and read initialized_, and the console collects what is logged.
 */
#pragma once
// A clean device layer per test: recording loggers with local logging, an in-memory
// preference store, a capturing console, recorded recover points, and a fresh fake Java side.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/FakeJavaSide.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Screen.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/native/AndroidExt.h"
#include "platform/native/AndroidRuntime.h"
#include "platform/native/MemoryReporter.h"
#include "platform/native/NativeInterface.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/CapturingConsole.h"

namespace native_testing {

using TivraModule::TivraConstants;

class NativeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_testing::InstallLoggersAndPrefs(sandbox_);
        // Clears what an earlier test may have left behind, and must come before the fake and the
        // hooks are installed.
        Reset();
        fake_ = std::make_shared<engine::FakeJavaSide>();
        engine::JavaBridge::Install(fake_);
        // Both hooks capture this, so TearDown has to replace them before the fixture is gone. A
        // call without a name means the point is cleared and is stored as "<cleared>", which keeps
        // the order of setting and clearing visible in one list.
        TivraPlatform::NativeInterface::SetPlatformHooks({[this](const std::optional<std::string>& name) {
                                                              recoverPoints_.push_back(
                                                                  name.value_or("<cleared>"));
                                                              return TivraConstants::Success;
                                                          },
                                                          [this] { return initialized_; }});
        // Created last, so it cannot hold anything logged by the set-up above.
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }

    void TearDown() override {
        console_.reset();
        Reset();
        TivraPlatform::NativeInterface::SetPlatformHooks({});
        // The bridge and the preference store are global too, so the objects of this test are
        // detached from them here.
        engine::JavaBridge::Install(nullptr);
        engine::PlayerPrefs::Install(nullptr);
    }

    static void Reset() {
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        TivraPlatform::NativeInterface::SetProfileUUIDProvider(nullptr);
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::AndroidExt::ResetForTests();
        TivraPlatform::DisplayMetricsAndroid::ResetForTests();
        TivraPlatform::MemoryReporter::ResetForTests();
        // Off Android is the default; a test that needs the Java path switches it on after SetUp.
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
    }

    // Works only between SetUp and TearDown, as console_ is null outside them.
    bool Logged(const std::string& text) const { return console_->Contains(text); }
    std::size_t CountLogged(const std::string& text) const {
        return platform_testing::LinesWith(*console_, text).size();
    }

    foundation_doubles::LoggerSandbox sandbox_;
    std::shared_ptr<engine::FakeJavaSide> fake_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
    std::vector<std::string> recoverPoints_;
    // Read by the hook at the time of each call, so a test may change it after SetUp.
    bool initialized_ = false;
};

}  // namespace native_testing
