// The engine's quality facts: quality levels and the fixed-DPI factor, the device facts with
// the graphics memory from the engine settings, the target frame rate and the full-screen flag.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/core/SystemInfo.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::LogType;
using engine::QualitySettings;
using engine::SystemInfo;

// These tests change process-wide static state through setters and then read it back, so the
// fixture wipes that state before and after each case. The facts overlap: the render scale uses
// the screen's DPI, and device facts fall back to ApplicationInfo until a value is set. Graphics
// memory can also come from EngineSettings.json, which ApplicationInfo::Initialize reads, so a
// change to one class may show up in another's test.
class QualityFactsTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        QualitySettings::ResetForTests();
        SystemInfo::ResetForTests();
        engine::ApplicationInfo::ResetForTests();
        engine::Application::ResetForTests();
        engine::Screen::ResetForTests();
    }
};

TEST_F(QualityFactsTest, QualityLevelsAreMediumThenLowAndBadValuesAreRefused) {
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Medium", "Low"}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    QualitySettings::SetQualityLevel(1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);

    // Capturing starts after the valid SetQualityLevel(1), so the later count covers the refused
    // calls.
    testing_support::CapturingConsole console;
    QualitySettings::SetQualityLevel(2);
    QualitySettings::SetQualityLevel(-1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);

    EXPECT_FLOAT_EQ(QualitySettings::resolutionScalingFixedDPIFactor(), 1.0f);
    QualitySettings::SetResolutionScalingFixedDPIFactor(0.24f);
    // Infinity passes a plain "greater than zero" test and NaN fails every comparison, so each
    // needs its own refusal. The 0.24 set beforehand would be lost if one got through.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
        QualitySettings::SetResolutionScalingFixedDPIFactor(bad);
    EXPECT_FLOAT_EQ(QualitySettings::resolutionScalingFixedDPIFactor(), 0.24f);

    // The hint: full resolution by default, 0.75 for a factor of dpi x 0.75 / 1000.
    engine::Screen::SetDpi(320.0f);
    // At 320 dpi, 0.24 x 1000 / 320 = 0.75.
    EXPECT_FLOAT_EQ(QualitySettings::RenderScale(), 0.75f);
    QualitySettings::ResetForTests();
    // With the factor back at 1 the same sum would give 3.125 at 320 dpi, but the expected scale
    // stays at full resolution.
    EXPECT_FLOAT_EQ(QualitySettings::RenderScale(), 1.0f);
    // Two refused levels plus four refused factors, one warning each.
    EXPECT_EQ(console.Count(LogType::Warning), 6u);
}

TEST_F(QualityFactsTest, DeviceFactsComeFromTheApplicationUnlessSet) {
    EXPECT_EQ(SystemInfo::deviceModel(), engine::ApplicationInfo::deviceModel());
    EXPECT_EQ(SystemInfo::systemMemorySize(), engine::ApplicationInfo::systemMemorySize());
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 2048);
    SystemInfo::SetDeviceModel("LGE LM-X210");
    SystemInfo::SetSystemMemorySize(3072);
    SystemInfo::SetGraphicsMemorySize(512);
    EXPECT_EQ(SystemInfo::deviceModel(), "LGE LM-X210");
    EXPECT_EQ(SystemInfo::systemMemorySize(), 3072);
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 512);
    // A refused size keeps the earlier 512 and does not fall back to 2048.
    SystemInfo::SetGraphicsMemorySize(-1);
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 512);
    // nullopt removes the override, so the application's own value shows again.
    SystemInfo::SetDeviceModel(std::nullopt);
    EXPECT_EQ(SystemInfo::deviceModel(), engine::ApplicationInfo::deviceModel());
}

TEST_F(QualityFactsTest, GraphicsMemoryIsReadFromTheEngineSettings) {
    struct Case {
        const char* settings;
        int expected;
        bool error;
    };
    // The bad rows are a wrong type, a negative and a number beyond a 32-bit int. Each must fall
    // back to 2048 with one error.
    const Case cases[] = {
        {R"({"graphicsMemorySize": 1024})", 1024, false},
        {R"({"graphicsMemorySize": "lots"})", 2048, true},
        {R"({"graphicsMemorySize": -5})", 2048, true},
        {R"({"graphicsMemorySize": 99999999999})", 2048, true},
    };
    testing_support::TempFolder assets("engine-settings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Without this, the 1024 from the first row could leak into the next ones.
        Reset();
        std::string text = std::string(c.settings);
        // Position 1 is just after the opening brace, and the inserted text ends in a comma, so
        // the row's own key follows as valid JSON.
        text.insert(
            1,
            R"("identifier": "com.example.tiles", "version": "1.0.0", "productName": "T", "companyName": "E", )");
        assets.Write("EngineSettings.json", text);
        testing_support::CapturingConsole console;
        engine::ApplicationInfo::Initialize(assets.root(), {"game"});
        EXPECT_EQ(SystemInfo::graphicsMemorySize(), c.expected);
        EXPECT_EQ(console.Count(LogType::Error), c.error ? 1u : 0u);
    }

    Reset();
    const std::filesystem::path packaged = TIVRA_ASSETS_DIR;
    // 2048 is also the default, so a 1 is planted first: the check passes only if Initialize
    // replaces it.
    SystemInfo::SetGraphicsMemorySize(1);
    engine::ApplicationInfo::Initialize(packaged, {"game"});
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 2048);
}

TEST_F(QualityFactsTest, TargetFrameRateAndFullScreenAreSettings) {
    EXPECT_EQ(engine::Application::targetFrameRate(), -1);
    engine::Application::SetTargetFrameRate(45);
    EXPECT_EQ(engine::Application::targetFrameRate(), 45);
    // Zero is not stored: after 45 it brings back -1, the value read before any rate was set.
    engine::Application::SetTargetFrameRate(0);
    EXPECT_EQ(engine::Application::targetFrameRate(), -1);

    EXPECT_FALSE(engine::Screen::fullScreen());
    engine::Screen::SetFullScreen(true);
    EXPECT_TRUE(engine::Screen::fullScreen());
    engine::Screen::ResetForTests();
    EXPECT_FALSE(engine::Screen::fullScreen());
}

}  // namespace
