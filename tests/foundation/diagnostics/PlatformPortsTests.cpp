// The platform's services the foundation reads: user-level flags, vendor id, install time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

namespace {

using TivraModule::DefaultPlatformServices;
using TivraModule::LogLevel;
using TivraModule::UserLevelFlags;

// Checks DefaultPlatformServices both directly and through the static PlatformServices it is
// installed in. A user level set on the service must show up in the flags and in both loggers'
// levels, the vendor id must be fetched once even when several threads ask together, and the
// install time is read from preferences. The loggers and the preference store are shared state, so
// the tests use a sandbox or wipe the store around their work.
TEST(PlatformPortsTest, UserLevelDrivesLocalLoggingAndCheats) {
    foundation_doubles::LoggerSandbox sandbox;
    struct Row {
        std::int32_t userLv;
        bool logLocal, cheat;
    };
    // The last row sets both flags along with a further value, so the flags have to be tested as
    // bits; comparing for equality would fail it.
    const Row rows[] = {
        {0, false, false},
        {UserLevelFlags::LOG_LOCAL, true, false},
        {UserLevelFlags::ENABLE_CHEAT, false, true},
        {UserLevelFlags::LOG_LOCAL | UserLevelFlags::ENABLE_CHEAT | 1, true, true},
    };
    auto services = std::make_shared<DefaultPlatformServices>();
    TivraModule::PlatformServices::Install(services);
    for (auto& row : rows) {
        // Nothing in the loop touches the loggers, so this call alone has to bring their levels
        // into line, including back from Silent.
        services->SetUserLv(row.userLv);
        EXPECT_EQ(TivraModule::PlatformServices::IsLogLocal(), row.logLocal);
        EXPECT_EQ(TivraModule::PlatformServices::IsEnableCheat(), row.cheat);
        EXPECT_EQ(TivraModule::TivraLogger::EnableLocalLog(), row.logLocal);
        EXPECT_EQ(TivraModule::Debugger::EnableLocalLog(), row.logLocal);
        EXPECT_EQ(TivraModule::TivraLogger::CurrentLogLevel(),
                  row.logLocal ? LogLevel::Log : LogLevel::Silent);
        EXPECT_EQ(TivraModule::Debugger::CurrentLogLevel(),
                  row.logLocal ? LogLevel::Verbose : LogLevel::Silent);
    }
}

TEST(PlatformPortsTest, VendorIdIsReadOnceAndAMissingOneWarnsOnce) {
    struct Row {
        std::optional<std::string> fromDevice;
        std::string expected;
        bool warns;
    };
    // An empty id and an absent one are treated alike: both read as empty text and cause one
    // warning.
    const Row rows[] = {{"abc-123", "abc-123", false}, {std::string(), "", true}, {std::nullopt, "", true}};
    for (auto& row : rows) {
        // A new sandbox and service for each row keep warnings and the cached id from carrying
        // over.
        foundation_doubles::LoggerSandbox sandbox;
        sandbox.InstallDoubles();
        std::atomic<int> asked{0};
        auto services = std::make_shared<DefaultPlatformServices>([&]() -> std::optional<std::string> {
            ++asked;
            return row.fromDevice;
        });
        std::vector<std::thread> readers;
        // Four threads ask at once and the main thread asks once more; a count of one shows that
        // even a missing id is remembered.
        for (int i = 0; i < 4; ++i) readers.emplace_back([&] { EXPECT_EQ(services->VID(), row.expected); });
        for (auto& t : readers) t.join();
        EXPECT_EQ(services->VID(), row.expected);
        EXPECT_EQ(asked.load(), 1);
        auto texts = sandbox.reporter->Texts();
        ASSERT_EQ(texts.size(), row.warns ? 1u : 0u);
        if (row.warns) {
            // The text is searched, not compared whole, because its thread prefix depends on which
            // reader came first.
            EXPECT_NE(texts[0].find("[WARNING]_Profile.VID not found\n"), std::string::npos);
        }
    }
}

TEST(PlatformPortsTest, InstallTimeComesFromTheInstalledKey) {
    engine::PlayerPrefs::DeleteAll();
    DefaultPlatformServices services;
    // Without the key the result is absent; once stored, the text comes back unchanged.
    EXPECT_EQ(services.InstallTime(), std::nullopt);
    engine::PlayerPrefs::SetString("installed", "2026-01-01 00:00:00");
    EXPECT_EQ(services.InstallTime(), "2026-01-01 00:00:00");
    engine::PlayerPrefs::DeleteAll();
}

}  // namespace
