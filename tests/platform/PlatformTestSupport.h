#pragma once
// A clean platform for each test: fresh loggers (local logging on, a recording crash
// reporter), an in-memory preference store, a frame pump with its fake clock, a capturing
// console, and every platform registry back at its start state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/core/DebuggerInitializer.h"
#include "platform/core/Module.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace platform_testing {

// An assets folder of the test's own (removed with the fixture).
class TempAssets : public testing_support::TempFolder {
  public:
    TempAssets() : TempFolder("platform-assets") {}
};

inline void ResetPlatform() {
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
}

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = InstallLoggersAndPrefs(sandbox_);
        engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
        engine::Resources::SetRoot(assets_.root());
        ResetPlatform();
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }

    void TearDown() override {
        console_.reset();
        ResetPlatform();
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        engine::PlayerPrefs::Install(nullptr);
    }

    // Lines written to the console that contain the text, in order.
    std::vector<std::string> LinesWith(const std::string& text) const {
        return platform_testing::LinesWith(*console_, text);
    }
    // Lines forwarded to the crash reporter (warnings and errors).
    std::vector<std::string> Forwarded() const { return sandbox_.reporter->Texts(); }
    bool ForwardedContains(const std::string& text) const {
        auto lines = Forwarded();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::FramePump pump_;
    TempAssets assets_;
    engine::MemoryPrefsStore* store_ = nullptr;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

// A platform whose device layer is a scripted double.
class ScriptedNativeTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        native_ = std::make_shared<ScriptedNative>();
        TivraPlatform::NativeInterface::SetImplementation(native_);
    }
    std::shared_ptr<ScriptedNative> native_;
};

// Runs frames until the task is done (tasks resume from the frame loop's queue).
template <typename TaskT>
bool FinishTask(testing_support::FramePump& pump, const TaskT& task, int maxFrames = 600) {
    return pump.Until([&] { return task.IsCompleted(); }, maxFrames);
}

}  // namespace platform_testing
