/*
 * Checks how Configuration answers typed reads from a JSON table kept as a resource asset. A test
 * writes the asset and then reads through Get, which loads the table on demand and keeps it, so
 * the asset must be in place before the first read. Two fallbacks are kept apart: the caller's
 * default for a missing key, a structured value or an unsupported type, and the type's zero value
 * for a failed conversion or a table that could not be loaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/tasks/Task.h"
#include "platform/configuration/Configuration.h"
#include "tests/platform/PlatformTestSupport.h"

namespace {

using TivraModule::TivraConstants;
using TivraModule::ConfigurationSystem::Configuration;

class ConfigurationTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
    }
    void TearDown() override { PlatformTest::TearDown(); }
    // Resources keep what they loaded until unused assets are dropped.
    void WriteAsset(const std::string& text) {
        assets_.Write("tivramodule.configuration.json", text);
        engine::Resources::UnloadUnusedAssets();
    }
};

TEST_F(ConfigurationTest, MissingKeyReturnsTheDefaultAndKeepsIt) {
    WriteAsset(R"({"other": 1})");
    EXPECT_TRUE(Configuration::Get<bool>("KVPoolRecordModeToDevice", true));
    // The opposite default shows where the answer comes from: the first read stored true under the
    // missing key, and this read finds it.
    EXPECT_TRUE(Configuration::Get<bool>("KVPoolRecordModeToDevice", false));
    // The kept default has the requested type: a later read of another type converts it.
    EXPECT_EQ(Configuration::Get<std::string>("KVPoolRecordModeToDevice", "x"), "True");
}

TEST_F(ConfigurationTest, StoredValuesConvertToTheRequestedType) {
    // Blanks around a number in text are ignored, so neg gives -7. The value of big lies above
    // 2147483647, the largest 32-bit signed integer.
    WriteAsset(R"({"i": 3, "f": 2.5, "t": "12", "b": true, "s": "text", "neg": " -7 ", "big": 5000000000})");
    EXPECT_EQ(Configuration::Get<std::int32_t>("i", 0), 3);
    EXPECT_FLOAT_EQ(Configuration::Get<float>("i", 0.0f), 3.0f);
    EXPECT_EQ(Configuration::Get<std::string>("i", ""), "3");
    EXPECT_EQ(Configuration::Get<std::string>("f", ""), "2.5");
    EXPECT_EQ(Configuration::Get<std::int32_t>("t", 0), 12);
    EXPECT_EQ(Configuration::Get<std::int32_t>("neg", 0), -7);
    EXPECT_EQ(Configuration::Get<std::string>("b", ""), "True");
    EXPECT_EQ(Configuration::Get<std::string>("s", ""), "text");
    // Without a type argument, a literal default selects the string read.
    EXPECT_EQ(Configuration::Get("s", "literal"), "text");
    // Out of 32-bit range is a conversion failure, not a cast failure: the type's default.
    EXPECT_EQ(Configuration::Get<std::int32_t>("big", 9), 0);
}

TEST_F(ConfigurationTest, NonNumberTextGivesTheTypesDefaultNotTheCallers) {
    WriteAsset(R"({"t": "abc"})");
    // The defaults passed here differ from 0 and false, so the result shows which of the two
    // defaults came back.
    EXPECT_EQ(Configuration::Get<std::int32_t>("t", 5), 0);
    EXPECT_FLOAT_EQ(Configuration::Get<float>("t", 5.0f), 0.0f);
    EXPECT_FALSE(Configuration::Get<bool>("t", true));
    EXPECT_TRUE(ForwardedContains("Input string was not in a correct format"));
}

TEST_F(ConfigurationTest, StructuredValueLogsTheCastFailureAndGivesTheCallersDefault) {
    WriteAsset(R"({"obj": {"a": 1}})");
    EXPECT_TRUE(Configuration::Get<bool>("obj", true));
    // The cast-failure path, not the guard's: nothing was forwarded as a warning. (The line
    // itself is at information level, which the engine console does not show.)
    EXPECT_TRUE(Forwarded().empty());
    EXPECT_EQ(Configuration::CastFailureText("bool", "obj", nlohmann::ordered_json::parse(R"({"a":1})")),
              "bool로 캐스팅에 실패했습니다 >> key : obj, value : {\"a\":1}");
}

TEST_F(ConfigurationTest, InvalidTypeIsLoggedAndAnswersTheDefaultWithoutLoading) {
    WriteAsset(R"({"n": 1})");
    // The answer is 42 although 1 is stored, because the type is refused before the table is
    // touched.
    EXPECT_EQ(Configuration::Get<std::int64_t>("n", 42), 42);
    EXPECT_FALSE(Configuration::IsLoaded());
    EXPECT_EQ(LinesWith("long는 지원되지 않습니다! Dictionary의 기본 타입만 쓸 수 있습니다").size(), 1u);
    Configuration::Set<double>("n", 2.0);
    EXPECT_FALSE(Configuration::IsLoaded());
}

TEST_F(ConfigurationTest, MissingAssetGivesAnEmptyTable) {
    // A missing asset counts as the text {}, so loading succeeds with an empty table and Get falls
    // back to the caller's default.
    EXPECT_EQ(Configuration::LoadJson(), "{}");
    EXPECT_EQ(Configuration::Get<std::int32_t>("x", 7), 7);
    EXPECT_TRUE(Configuration::IsLoaded());
    EXPECT_EQ(Configuration::GetTextOrDefault(nullptr), "{}");
}

TEST_F(ConfigurationTest, UnreadableAssetLeavesTheTableAbsentAndRetries) {
    struct Case {
        const char* text;
        bool notATableLine;
    };
    // The first text is valid JSON but not an object; the second does not parse, and the
    // not-a-table line belongs to the first alone. State and console are reset inside the loop
    // because SetUp runs once for the whole test.
    for (const Case& c : {Case{"[1, 2]", true}, Case{"{not json", false}}) {
        SCOPED_TRACE(c.text);
        Configuration::ResetForTests();
        console_->Clear();
        WriteAsset(c.text);
        EXPECT_EQ(Configuration::LoadOrCreate(), TivraConstants::Fail);
        EXPECT_FALSE(Configuration::IsLoaded());
        EXPECT_EQ(LinesWith("을 json 역직렬화할 수 없습니다.").size(), c.notATableLine ? 1u : 0u);
        // The lookup in the absent table fails: the type's default, not the caller's.
        EXPECT_EQ(Configuration::Get<std::int32_t>("k", 5), 0);
        // No reset is needed before the next read: a failed load is not kept, so Get loads again
        // and finds the new text.
        WriteAsset(R"({"k": 8})");
        EXPECT_EQ(Configuration::Get<std::int32_t>("k", 5), 8);
    }
}

TEST_F(ConfigurationTest, ADamagedTableIsLoggedByPositionAndReasonNeverByItsText) {
    for (const char* text : {R"({"apiKey": "k3y-s3cret", tru)", R"({"apiKey": "k3y-s3cret" "x": 1})",
                             R"(["k3y-s3cret"])", R"({"apiKey": "k3y-s3cret)"}) {
        SCOPED_TRACE(text);
        Configuration::ResetForTests();
        console_->Clear();
        WriteAsset(text);
        EXPECT_EQ(Configuration::LoadOrCreate(), TivraConstants::Fail);
        // The empty search text matches whatever was logged. Without this check the next one would
        // also pass on an empty log.
        EXPECT_FALSE(LinesWith("").empty()) << "the failure is logged";
        EXPECT_TRUE(LinesWith("k3y").empty()) << "a log line quotes the table";
        // The array is well-formed JSON, so there is no fault position to report for it.
        if (std::string(text).front() == '{') {
            EXPECT_FALSE(LinesWith("at byte").empty()) << "the position of the fault";
        }
    }
}

TEST_F(ConfigurationTest, GetAsyncLoadsAndLogsTheLoadTimeEveryCall) {
    WriteAsset(R"({"StoreupdateTimeoutSeconds": 4.5})");
    auto first = Configuration::GetAsync<float>("StoreupdateTimeoutSeconds", -1.0f);
    ASSERT_TRUE(platform_testing::FinishTask(pump_, first));
    EXPECT_FLOAT_EQ(first.Result(), 4.5f);
    auto second = Configuration::GetAsync<bool>("UseStoreUpdateTestServer", false);
    ASSERT_TRUE(platform_testing::FinishTask(pump_, second));
    EXPECT_FALSE(second.Result());
    // The second call logs a load time too, although the table is already loaded by then.
    EXPECT_EQ(LinesWith("Configuration LoadTime : ").size(), 2u);
}

TEST_F(ConfigurationTest, ShippedAssetParses) {
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    EXPECT_EQ(Configuration::LoadOrCreate(), TivraConstants::Success);
    // The default 0 differs from the expected -1, so the answer must come from the shipped asset.
    EXPECT_FLOAT_EQ(Configuration::Get<float>("StoreupdateTimeoutSeconds", 0.0f), -1.0f);
}

}  // namespace
