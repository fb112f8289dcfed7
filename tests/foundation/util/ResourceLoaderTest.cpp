/*
 * Verifies loading packaged resources from disk in two ways: JSON parsed into a plain struct with
 * a fallback value, and a singleton asset created on first request. The fixture points the engine
 * at its own folder, registers a loader for the asset type and clears the singleton. Tests then
 * write files and set the root again, so that an earlier miss is not served from the cache. The
 * folder and the instance are dropped afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/util/JsonResourceLoader.h"
#include "foundation/util/SingletonScriptableBase.h"
#include "tests/foundation/collections/LogCapture.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace fs = std::filesystem;
using TivraModule::TivraConstants;
using TivraModule::Utility::JsonResourceLoader;
using TivraModule::Utility::SingletonScriptableBase;

namespace {

struct Settings {
    int volume = 0;
    std::string name;
};

// Found by the JSON library through argument-dependent lookup, so it must sit in the same
// namespace as Settings. A missing key makes at() throw.
void from_json(const nlohmann::ordered_json& j, Settings& s) {
    s.volume = j.at("volume").get<int>();
    s.name = j.at("name").get<std::string>();
}

class GameSettingsAsset : public SingletonScriptableBase<GameSettingsAsset> {
  public:
    // The path has no extension; the file on disk is matched through the ".asset" registered in
    // the fixture.
    std::string GetPathUnderResourcesFolder() const override { return "Config/GameSettings"; }
    void OnInitialize() override { ++initialized; }
    int initialized = 0;
};

// Packaged resources in a folder of the test's own.
class ResourceLoaderTest : public LogCaptureTest {
  protected:
    ResourceLoaderTest() {
        root = fs::path(std::getenv("XDG_DATA_HOME")) / "resources";
        fs::create_directories(root / "Config");
        engine::Resources::SetRoot(root);
        // The loader ignores the file's contents, so for this asset only the existence of the file
        // counts.
        engine::Resources::RegisterLoader<GameSettingsAsset>(
            {".asset"},
            [](const fs::path&, const std::string&) { return std::make_shared<GameSettingsAsset>(); });
        // The instance is static and would otherwise carry over from an earlier test, hiding the
        // missing-file case.
        GameSettingsAsset::ResetInstance();
    }
    ~ResourceLoaderTest() override {
        GameSettingsAsset::ResetInstance();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before any load.
        std::ofstream(root / relative) << text;
    }

    testing_support::FramePump pump;
    fs::path root;
};

}  // namespace

TEST_F(ResourceLoaderTest, LoadsJsonOrKeepsTheDefault) {
    JsonResourceLoader<Settings> loader("Config/sound", Settings{3, "default"});
    // The slot starts with values that differ from the default, which shows that a failed load
    // overwrites it with the default instead of leaving it alone.
    Settings slot{99, "caller's"};
    EXPECT_FALSE(loader.TryLoad(slot)) << "missing resource";
    EXPECT_EQ(slot.volume, 3);
    EXPECT_EQ(slot.name, "default");

    Write("Config/sound.json", R"({"volume": 7, "name": "loud"})");
    engine::Resources::SetRoot(root);  // drops the cache
    EXPECT_TRUE(loader.TryLoad(slot));
    EXPECT_EQ(slot.volume, 7);
    EXPECT_EQ(slot.name, "loud");
}

TEST_F(ResourceLoaderTest, MalformedJsonWritesOneRedLineAndKeepsTheDefault) {
    Write("Config/broken.json", "{ not json");
    JsonResourceLoader<Settings> loader("Config/broken", Settings{3, "default"});
    // The console must exist before the load in order to catch its message.
    testing_support::CapturingConsole console;
    Settings slot{99, "x"};
    EXPECT_FALSE(loader.TryLoad(slot));
    EXPECT_EQ(slot.name, "default");
    EXPECT_TRUE(console.Contains("Json 전환에 실패했습니다. { not json"));
    // Each comparison adds 0 or 1, so the total is the number of messages with that text.
    std::size_t lines = 0;
    for (const auto& m : console.Messages())
        lines += m.find("Json 전환에 실패했습니다.") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(loader.Save(slot), TivraConstants::Success);
}

TEST_F(ResourceLoaderTest, TheSingletonAssetLoadsOnceAndRetriesWhileMissing) {
    testing_support::CapturingConsole console;
    // With no file yet the answer is null, and this miss must not be remembered as final.
    EXPECT_EQ(GameSettingsAsset::Instance(), nullptr);
    Write("Config/GameSettings.asset", "any");
    engine::Resources::SetRoot(root);
    auto first = GameSettingsAsset::Instance();
    ASSERT_NE(first, nullptr) << "tried again";
    auto second = GameSettingsAsset::Instance();
    EXPECT_EQ(first, second);
    // Two successful requests ran OnInitialize only once, so the second returned the stored
    // instance.
    EXPECT_EQ(first->initialized, 1);
}
