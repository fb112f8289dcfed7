// The older log facade, the coloured console writer and the log wrapper texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/ColoredDebug.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/GlobalLogWrapper.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::LogType;
using Legacy = Korvane::Diagnostics::Debugger;
using TivraModule::LogLevel;

// Calls the older facade, the coloured writer and the wrapper texts, then reads back two sinks:
// lines captured from the engine console and lines recorded by the sandbox's reporter. Console
// text shows what a developer would see locally, and the reporter shows what was forwarded, so a
// call can appear in either, both or neither. Preferences, the local-log switch and the current
// level are static state, so the fixture wipes preferences before and after each of its tests and
// installs fresh doubles first. The wrapper test needs no fixture because it reads back the same
// static texts it sets.
class LegacyLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        engine::PlayerPrefs::DeleteAll();
        // Clearing comes last so that a line written while the doubles go in cannot upset the
        // exact comparisons in the tests.
        console.Clear();
    }
    void TearDown() override { engine::PlayerPrefs::DeleteAll(); }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
};

TEST_F(LegacyLogTest, FacadeRoutesToTheModuleLogger) {
    struct Row {
        const char* name;
        // One signature lets a single loop call each entry; if a name is overloaded, it also
        // selects the text form.
        std::int32_t (*call)(std::string_view);
        LogType kind;  // where the line is written with local logging on
        bool written;  // Info is shown nowhere
        // Differs from the console kind: Warning and LogWarning both write a warning line, yet
        // just LogWarning reaches the reporter.
        bool forwarded;
    };
    const Row rows[] = {
        {"Log", &Legacy::Log, LogType::Log, true, false},
        {"Verbose", &Legacy::Verbose, LogType::Log, true, false},
        {"Debug", &Legacy::Debug, LogType::Log, true, false},
        {"Info", &Legacy::Info, LogType::Log, false, false},
        {"Warning", &Legacy::Warning, LogType::Warning, true, false},
        {"Error", &Legacy::Error, LogType::Error, true, false},
        {"LogWarning", &Legacy::LogWarning, LogType::Warning, true, true},
        {"LogError", &Legacy::LogError, LogType::Error, true, true},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        console.Clear();
        sandbox.reporter->Clear();
        // The previous row left the switch off, so it has to be turned on again before the console
        // check.
        Legacy::SetEnableLocalLog(true);
        EXPECT_EQ(row.call("text"), TivraModule::TivraConstants::Success);
        // "M|0|" stands in front because the call runs on the recorded main thread and no frame
        // has been pumped yet.
        EXPECT_EQ(console.Messages(row.kind),
                  row.written ? std::vector<std::string>{"M|0|text"} : std::vector<std::string>{});
        EXPECT_EQ(sandbox.reporter->Texts(),
                  row.forwarded ? std::vector<std::string>{"text"} : std::vector<std::string>{});
        // With local logging off only the forwarding stays.
        console.Clear();
        sandbox.reporter->Clear();
        Legacy::SetEnableLocalLog(false);
        row.call("text");
        EXPECT_TRUE(console.Lines().empty());
        EXPECT_EQ(sandbox.reporter->Texts().size(), row.forwarded ? 1u : 0u);
    }
    EXPECT_FALSE(Legacy::EnableLocalLog());
    // The level is set through the facade and read from the module logger, which shows that the
    // two share one level.
    Legacy::SetCurrentLogLevel(LogLevel::Warning);
    EXPECT_EQ(TivraModule::Debugger::CurrentLogLevel(), LogLevel::Warning);
}

TEST_F(LegacyLogTest, ColoredDebugWritesTheDefaultPrefixLineFirstWhenEnabled) {
    // With preferences wiped the prefix counts as disabled, so the value is the single line
    // expected.
    TivraModule::ColoredDebug::Log("value", TivraModule::DebugColor::Lime);
    EXPECT_EQ(console.Messages(LogType::Log), (std::vector<std::string>{"value"}));
    console.Clear();
    TivraModule::ColoredDebug::SetEnablePrefix(true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ColoredDebug_EnablePrefix"), 1);
    TivraModule::ColoredDebug::Log(42, TivraModule::DebugColor::Lime);
    auto lines = console.Messages(LogType::Log);
    ASSERT_EQ(lines.size(), 2u);
    // No prefix text is stored yet, so the default of 21 hash signs is used; storing "--" below
    // replaces it on the next call, without toggling the switch again.
    EXPECT_EQ(lines[0], std::string(21, '#'));
    EXPECT_EQ(lines[1], "42");
    engine::PlayerPrefs::SetString("ColoredDebug_Prefix", "--");
    console.Clear();
    TivraModule::ColoredDebug::Log("v", std::optional<std::string>("ABCDEF"));
    EXPECT_EQ(console.Messages(LogType::Log), (std::vector<std::string>{"--", "v"}));
}

TEST_F(LegacyLogTest, ColoredDebugWarnsAboutAColourOutsideTheTableAndStillWrites) {
    const std::pair<TivraModule::DebugColor, const char*> codes[] = {
        {TivraModule::DebugColor::Cyan, "00FFFF"},   {TivraModule::DebugColor::Lime, "00FF22"},
        {TivraModule::DebugColor::Yellow, "FFFF00"}, {TivraModule::DebugColor::White, "FFFFFF"},
        {TivraModule::DebugColor::Orange, "FAD656"}, {TivraModule::DebugColor::Purple, "C99BFF"},
        {TivraModule::DebugColor::Red, "D77265"},
    };
    for (auto& [color, code] : codes) EXPECT_EQ(TivraModule::ColoredDebug::GetHtmlColorCode(color), code);
    // Valid colours must report nothing, otherwise the count of one below could not be pinned on
    // the bad colour.
    EXPECT_TRUE(sandbox.reporter->Lines().empty());

    // The cast makes a value with no entry in the table. The lookup failure is forwarded as a
    // warning instead of being thrown at the caller, and the text is still written.
    TivraModule::ColoredDebug::Log("value", static_cast<TivraModule::DebugColor>(7));
    auto forwarded = sandbox.reporter->Lines();
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].level, LogLevel::Warning);
    EXPECT_NE(forwarded[0].text.find("ArgumentOutOfRangeException"), std::string::npos);
    EXPECT_NE(forwarded[0].text.find("(Parameter 'color')"), std::string::npos);
    EXPECT_EQ(console.Messages(LogType::Log), (std::vector<std::string>{"value"}));
}

TEST(GlobalLogWrapperTest, ResetLeavesBothTextsAbsent) {
    TivraModule::GlobalLogWrapper::SetPrefix("<");
    // One text is set to characters and the other to an empty string, so Reset has to clear both
    // sorts of present value to nullopt.
    TivraModule::GlobalLogWrapper::SetPostfix(std::string());
    EXPECT_EQ(TivraModule::GlobalLogWrapper::Postfix(), std::string());  // empty, not absent
    EXPECT_EQ(TivraModule::GlobalLogWrapper::Reset(), TivraModule::TivraConstants::Success);
    EXPECT_EQ(TivraModule::GlobalLogWrapper::Prefix(), std::nullopt);
    EXPECT_EQ(TivraModule::GlobalLogWrapper::Postfix(), std::nullopt);
}

}  // namespace
