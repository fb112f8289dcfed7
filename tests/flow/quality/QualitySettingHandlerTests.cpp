// The device-quality handler: memory classes, the low setting applied once, the packaged
// model lists and the vendor-id step, and the free-memory test.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "analytics/AnalyticsHelper.h"
#include "engine/core/Application.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/SystemInfo.h"
#include "flow/quality/QualitySettingHandler.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/profile/Profile.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/TempFolder.h"

namespace {

using Flow::LowMemoryState;
using Flow::QualitySettingHandler;

// Answers for the native layer from its public fields, so a test can change them after the device
// is handed over. Free memory starts well above the 100 megabytes asked for, and fails makes the
// query throw.
class ScriptedDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::string vendorId;
    float freeMemory = 2048.0f;
    bool fails = false;
    std::string VendorIdentifier() override { return vendorId; }
    float GetAvailableMemoryByMegabytes() override {
        if (fails) throw std::runtime_error("no memory service");
        return freeMemory;
    }
};

// The packaged crashuserList is empty, so UseListedVendorIds puts these in; the cases pick them by
// index.
const std::vector<std::string> kCrashUsers = {
    "0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210",
    "00000000000000000000000000000001", "a1b2c3d4e5f60718293a4b5c6d7e8f90"};

// The handler and the engine settings it changes are global. Each test starts from the reset state
// with a PC that has memory enough for the Normal class, and sees the effects through the engine
// settings, the analytics recorder and the captured console.
class QualitySettingHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_testing::InstallLoggersAndPrefs(sandbox_);
        Reset();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        device_ = std::make_shared<ScriptedDevice>();
        TivraPlatform::NativeInterface::SetImplementation(device_);
        analytics_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(analytics_);
        Device("PC", 8192, 4096);
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        console_.reset();
        Reset();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        engine::PlayerPrefs::Install(nullptr);
    }
    // The handler keeps its memory class and applies the low setting once, so a loop has to call
    // this before a case that needs a new decision. It also resets the device values, so Device
    // must come after it.
    static void Reset() {
        QualitySettingHandler::ResetForTests();
        engine::QualitySettings::ResetForTests();
        engine::SystemInfo::ResetForTests();
        engine::Screen::ResetForTests();
        engine::Application::ResetForTests();
        Ads::AdManager::ResetForTests();
        TivraPlatform::Profile::ResetForTests();
        TivraPlatform::NativeInterface::ResetForTests();
    }
    static void Device(const std::string& model, int systemMemory, int graphicsMemory) {
        engine::SystemInfo::SetDeviceModel(model);
        engine::SystemInfo::SetSystemMemorySize(systemMemory);
        engine::SystemInfo::SetGraphicsMemorySize(graphicsMemory);
    }
    // The packaged lists with four vendor ids, from an assets folder of the test's own.
    void UseListedVendorIds() {
        std::ifstream in(std::string(TIVRA_ASSETS_DIR) + "/DeviceQuality.json");
        nlohmann::json root = nlohmann::json::parse(in);
        // Only crashuserList is replaced, so the model rows stay the packaged ones.
        root["crashuserList"] = kCrashUsers;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the root is moved to it.
        std::ofstream(assets_.root() / "DeviceQuality.json") << root.dump();
        engine::Resources::SetRoot(assets_.root());
    }
    std::vector<std::string> Lines(const std::string& text) const {
        return platform_testing::LinesWith(*console_, text);
    }

    foundation_doubles::LoggerSandbox sandbox_;
    // Holds no lists until UseListedVendorIds writes them, so it also serves as the root for the
    // missing-lists test.
    testing_support::TempFolder assets_{"quality-assets"};
    std::shared_ptr<ScriptedDevice> device_;
    std::shared_ptr<Analytics::AnalyticsRecorder> analytics_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

// System memory is looked at first: 3072 gives Prohibit even with 4096 of graphics memory. Above
// that, graphics memory of 1024 gives Low, while 3073 with 1025 is Normal. Both weak classes get
// 45 frames and quality level 1 in place of 60 and 0.
TEST_F(QualitySettingHandlerTest, MemorySortsTheDeviceAndWeakOnesGetTheLowSetting) {
    struct Case {
        int systemMemory, graphicsMemory;
        LowMemoryState state;
        int frameRate, qualityLevel;
    };
    const Case cases[] = {
        {3072, 4096, LowMemoryState::Prohibit, 45, 1},
        {3073, 1024, LowMemoryState::Low, 45, 1},
        {3073, 1025, LowMemoryState::Normal, 60, 0},
        {16384, 0, LowMemoryState::Low, 45, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.systemMemory << " / " << c.graphicsMemory);
        Reset();
        Device("PC", c.systemMemory, c.graphicsMemory);
        QualitySettingHandler::Initialize();
        EXPECT_EQ(QualitySettingHandler::State(), c.state);
        EXPECT_EQ(QualitySettingHandler::IsProhibit(), c.state == LowMemoryState::Prohibit);
        EXPECT_EQ(engine::Application::targetFrameRate(), c.frameRate);
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.qualityLevel);
        EXPECT_FALSE(QualitySettingHandler::isMyDeviceLimitInterstitial);
    }
}

TEST_F(QualitySettingHandlerTest, SetLowAppliesOnceAndLogsItsValues) {
    Device("PC", 4096, 512);
    engine::Screen::SetDpi(320.0f);
    QualitySettingHandler::SetLow();

    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(engine::QualitySettings::names().at(1), "Low");
    // 320 dpi gives 320 * 0.75 / 1000 = 0.24.
    EXPECT_FLOAT_EQ(engine::QualitySettings::resolutionScalingFixedDPIFactor(), 320.0f * 0.75f / 1000.0f);
    EXPECT_EQ(engine::Application::targetFrameRate(), 45);
    EXPECT_FALSE(engine::Screen::fullScreen());  // a windowed game stays windowed
    EXPECT_EQ(Lines("QualitySettingHandler.SetLowSetting"),
              std::vector<std::string>{"QualitySettingHandler.SetLowSetting: "
                                       "IsTargetModel:False/GraphicRamSize:512/LowMemoryState:Low"});

    // These differ from what SetLow applies, so a second run of it would show as 45 and 1.
    engine::Application::SetTargetFrameRate(30);
    engine::QualitySettings::SetQualityLevel(0);
    QualitySettingHandler::SetLow();
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(Lines("QualitySettingHandler.SetLowSetting").size(), 1u);
}

TEST_F(QualitySettingHandlerTest, TheFullScreenPairKeepsAFullScreenGameFullScreen) {
    engine::Screen::SetFullScreen(true);
    QualitySettingHandler::SetLow();
    EXPECT_TRUE(engine::Screen::fullScreen());
}

// Order, size and repeats are pinned: galaxy,a32 stands at 18 and again at 23, so the rows are
// kept without removing duplicates.
TEST_F(QualitySettingHandlerTest, ThePackagedListsHoldTheRowsInOrder) {
    const auto& models = QualitySettingHandler::CheckDeviceModels();
    ASSERT_EQ(models.size(), 38u);
    EXPECT_EQ(models.front(), "moto,e7");
    EXPECT_EQ(models[11], "vivo");
    EXPECT_EQ(models[18], "galaxy,a32");
    EXPECT_EQ(models[23], "galaxy,a32");
    EXPECT_EQ(models.back(), "a54,5g");
    const auto& limited = QualitySettingHandler::CheckLimitInterstitialModels();
    ASSERT_EQ(limited.size(), 10u);
    EXPECT_EQ(limited.front(), "Moto,XT2052DL");
    EXPECT_EQ(limited.back(), "LGE,LM-X210");
    EXPECT_TRUE(QualitySettingHandler::crashuserList().empty());
}

// A row's comma-separated words are looked for in the model, ignoring case: moto,e7 matches
// Motorola Moto E7 Power, and vivo alone matches vivo X80. By memory alone these devices would be
// Normal.
TEST_F(QualitySettingHandlerTest, AModelOnTheFirstListIsProhibitWhateverItsMemoryAndNotReported) {
    for (const char* model : {"samsung Galaxy A32 5G", "vivo X80", "Motorola Moto E7 Power"}) {
        SCOPED_TRACE(model);
        Reset();
        analytics_->events.clear();
        Device(model, 12288, 8192);
        QualitySettingHandler::Initialize();
        EXPECT_EQ(QualitySettingHandler::State(), LowMemoryState::Prohibit);
        EXPECT_TRUE(QualitySettingHandler::IsANRDevice());
        EXPECT_EQ(engine::Application::targetFrameRate(), 45);
        EXPECT_TRUE(analytics_->events.empty());
    }
    // The console isn't cleared between models, so this looks for the last one's line; the model
    // is logged in lower case.
    EXPECT_FALSE(Lines("OnSuspendedDeviceFound:motorola moto e7 power targetArray").empty());
}

// There are two steps: a model on the limit list is reported, and the vendor id then decides
// whether interstitials are limited. A listed id on a model off the list does nothing.
TEST_F(QualitySettingHandlerTest, ALimitListModelIsReportedAndLimitedOnlyWithAListedVendorId) {
    UseListedVendorIds();
    struct Case {
        const char* model;
        std::string vendorId;
        bool reported, limited;
    };
    // The last row turns the id's first f into F: ids are compared by exact case, though models
    // aren't.
    const Case cases[] = {
        {"LGE LM-X210(G)", "ffffffffffffffffffffffffffffffff", true, false},
        {"LGE LM-X210(G)", kCrashUsers[2], true, true},
        {"lge lm-x210", kCrashUsers[0], true, true},  // rows match ignoring case
        {"Xiaomi Redmi 8A Dual", kCrashUsers[3], true, true},
        {"Pixel 7", kCrashUsers[1], false, false},
        {"LGE LM-X210", std::string(kCrashUsers[1]).replace(0, 1, "F"), true, false},  // exact text only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.vendorId);
        Reset();
        engine::Resources::SetRoot(assets_.root());
        analytics_->events.clear();
        console_->Clear();
        device_->vendorId = c.vendorId;
        Device(c.model, 8192, 4096);

        QualitySettingHandler::Initialize();

        std::string lower = c.model;
        // The cast keeps tolower defined for characters that a signed char holds as negative.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (c.reported) {
            ASSERT_EQ(analytics_->events.size(), 1u);
            EXPECT_EQ(analytics_->events[0].name, "limitdevice");
            EXPECT_EQ(analytics_->events[0].values, std::vector<std::string>{lower});
            EXPECT_EQ(Lines("OnSuspendedDeviceFound:"),
                      std::vector<std::string>{"OnSuspendedDeviceFound:" + lower + " targetArray"});
        } else {
            EXPECT_TRUE(analytics_->events.empty());
        }
        EXPECT_EQ(QualitySettingHandler::isMyDeviceLimitInterstitial, c.limited);
        // A limited device ends up with no video instances; the others have three.
        EXPECT_EQ(Ads::AdManager::VideoInstanceCount(), c.limited ? 0 : 3);
        EXPECT_EQ(QualitySettingHandler::State(), LowMemoryState::Normal);  // not a weak device
    }
}

// The first read of State settles the class from memory, here 8192 and 4096, and Initialize
// doesn't revise it. The model is still found on the list, but the class stays Normal and the low
// setting isn't applied. Code that needs the list to count must not read State before Initialize.
TEST_F(QualitySettingHandlerTest, ReadingStateBeforeInitializeFixesTheClassForTheRun) {
    Device("samsung Galaxy A32", 8192, 4096);
    EXPECT_EQ(QualitySettingHandler::State(), LowMemoryState::Normal);
    QualitySettingHandler::Initialize();
    EXPECT_TRUE(QualitySettingHandler::IsANRDevice());
    EXPECT_EQ(QualitySettingHandler::State(), LowMemoryState::Normal);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
}

// The limit is strict: 100.0 isn't enough and 100.5 is. An exception from the device counts as too
// little memory instead of reaching the caller, even with 4096 scripted.
TEST_F(QualitySettingHandlerTest, FreeMemoryMustExceed100MegabytesAndFailuresAreNotEnough) {
    struct Case {
        float free;
        bool fails, available;
    };
    const Case cases[] = {
        {100.0f, false, false}, {100.5f, false, true}, {-1.0e9f, false, false}, {4096.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        device_->freeMemory = c.free;
        device_->fails = c.fails;
        EXPECT_EQ(QualitySettingHandler::IsAvailableMemory(), c.available);
    }
}

// Both conditions must hold. 24.0620.99 is older than 24.0621.00 despite its larger last part, and
// 25.0101.00 is newer despite its smaller middle part, so earlier parts outrank later ones. A
// version that can't be read doesn't prohibit.
TEST_F(QualitySettingHandlerTest, SocialTabsAreProhibitedOnWeakDevicesInstalledFromTheCutOffVersion) {
    struct Case {
        int systemMemory;
        const char* installVersion;
        bool expected;
    };
    const Case cases[] = {
        {2048, "24.0621.00", true},  {2048, "24.0621.1", true},   {2048, "25.0101.00", true},
        {2048, "24.0620.99", false}, {8192, "24.0621.00", false}, {2048, "not a version", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installVersion);
        Reset();
        Device("PC", c.systemMemory, 4096);
        TivraPlatform::Profile::SetInstallVersion(c.installVersion);
        EXPECT_EQ(QualitySettingHandler::IsProhibitSocialTabs(), c.expected);
    }
}

// With the packaged lists this model would be Prohibit at the same memory. Without them Initialize
// carries on, logs an error and goes by memory alone.
TEST_F(QualitySettingHandlerTest, MissingListsAreLoggedAndSingleOutNoModel) {
    engine::Resources::SetRoot(assets_.root());  // no DeviceQuality here
    Device("samsung Galaxy A32", 8192, 4096);
    QualitySettingHandler::Initialize();
    EXPECT_FALSE(QualitySettingHandler::IsANRDevice());
    EXPECT_EQ(QualitySettingHandler::State(), LowMemoryState::Normal);
    EXPECT_FALSE(console_->Messages(engine::LogType::Error).empty());
}

}  // namespace
