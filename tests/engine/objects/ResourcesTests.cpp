/*
 * Checks loading text assets by path below a root folder: naming, refusal of paths that leave the
 * root, the second root for built assets, the cache and async loads. The root and cache are static
 * state of Resources, so the fixture sets the root again before each test, which also empties the
 * lookup of loaded assets. Tests that need files outside the packaged ones write them to a scratch
 * folder and point a root there. A miss shows as a null result, and where a console is captured
 * its warnings are counted too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using engine::Resources;
using engine::TextAsset;

namespace {

class ResourcesTest : public ::testing::Test {
  protected:
    // Some tests move the root elsewhere, so each one starts by setting it back to the packaged
    // assets.
    ResourcesTest() { Resources::SetRoot(OBJECTS_TEST_ASSETS); }
    testing_support::FramePump pump;
};

TEST_F(ResourcesTest, TextAssetsLoadByNameWithoutExtension) {
    struct Case {
        const char* path;
        const char* name;
        // A std::string with an explicit length, since the blob holds a zero byte that would cut a
        // C string short after "A".
        std::string data;
    };
    const Case cases[] = {
        {"Texts/hello", "hello", "Hello, assets.\n"},
        {"Data/level", "level", "{\"level\": 1, \"goal\": 2048}\n"},
        {"Data/table", "table", "id,value\n1,2\n"},
        {"Data/blob", "blob", std::string("A\0B\xff", 4)},
        {"Data/raw.dat", "raw", "raw data"},  // exact name
        {"Data/Nested/deep", "deep", "deep"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto asset = Resources::Load<TextAsset>(c.path);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->GetName(), c.name);
        EXPECT_EQ(std::string(asset->bytes().begin(), asset->bytes().end()), c.data);
    }
    // The text drops the mark while the bytes keep it: 9 characters of "with mark" plus the 3
    // bytes of a UTF-8 mark make 12.
    auto marked = Resources::Load<TextAsset>("Texts/marked");
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->text(), "with mark");
    EXPECT_EQ(marked->size(), 12u) << "bytes keep the byte-order mark";
}

TEST_F(ResourcesTest, MissesAndPathsLeavingTheRootAreWarnedAndNull) {
    testing_support::CapturingConsole console;
    // A path with ".." is refused even where it would lead back inside, as "Texts/../Texts/hello"
    // does, and a folder name such as "Texts" is no asset.
    const char* paths[] = {
        "Texts/nope", "../objects/assets/Texts/hello", "Texts/../Texts/hello", "/etc/hostname", "", "Texts"};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        // Cleared for every path, so that exactly one warning is required from each and not a
        // total over all.
        console.Clear();
        EXPECT_EQ(Resources::Load<TextAsset>(p), nullptr);
        EXPECT_EQ(console.Count(engine::LogType::Warning), 1u);
    }

    // A link inside the root that points out of it is refused too.
    namespace fs = std::filesystem;
    const char* home = std::getenv("XDG_DATA_HOME");
    fs::path base =
        fs::path(home != nullptr ? home : fs::temp_directory_path().string()) / "resources-escape";
    fs::create_directories(base / "root");
    std::ofstream(base / "secret.txt") << "secret";
    std::error_code ec;
    // A link left by an earlier run would make create_symlink fail. The result of this removal is
    // not checked, because the next call overwrites ec and a missing link is no error.
    fs::remove(base / "root" / "link.txt", ec);
    fs::create_symlink(base / "secret.txt", base / "root" / "link.txt", ec);
    ASSERT_FALSE(ec) << ec.message();
    Resources::SetRoot(base / "root");
    EXPECT_EQ(Resources::Load<TextAsset>("link"), nullptr);
    // The link is the only entry the test puts under this root, so listing the folder must skip it
    // as a direct load does.
    EXPECT_TRUE(Resources::LoadAll<TextAsset>("").empty());
}

TEST_F(ResourcesTest, BuiltAssetsAreFoundAfterThePackagedOnesAndStayInsideTheirRoot) {
    namespace fs = std::filesystem;
    const char* home = std::getenv("XDG_DATA_HOME");
    fs::path base = fs::path(home != nullptr ? home : fs::temp_directory_path().string()) / "resources-built";
    fs::create_directories(base / "Texts");
    std::ofstream(base / "made.txt") << "made at build time";
    std::ofstream(base / "Texts" / "hello.txt") << "shadowed";
    // Lies beside the built root, one level up, so "../outside" would find it if the path were
    // followed.
    std::ofstream(base.parent_path() / "outside.txt") << "outside";
    Resources::SetBuiltRoot(base);

    auto made = Resources::Load<TextAsset>("made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text(), "made at build time");
    auto hello = Resources::Load<TextAsset>("Texts/hello");  // the packaged one wins
    ASSERT_NE(hello, nullptr);
    EXPECT_NE(hello->text(), "shadowed");
    EXPECT_EQ(Resources::Load<TextAsset>("../outside"), nullptr);
    // Taking the built root away must hide its assets even though "made" still holds one of them.
    Resources::SetBuiltRoot({});
    EXPECT_EQ(Resources::Load<TextAsset>("made"), nullptr);
}

TEST_F(ResourcesTest, AssetsAreCachedUntilUnusedAndListedByFolder) {
    auto a = Resources::Load<TextAsset>("Data/level");
    auto b = Resources::Load<TextAsset>("Data/level.json");
    // With and without the extension, both paths must give the same object and not two copies.
    EXPECT_EQ(a, b);

    auto all = Resources::LoadAll<TextAsset>("Data");
    std::vector<std::string> names;
    for (auto& asset : all) names.push_back(asset->GetName());
    // Order follows the full path, not the name: "Nested/deep" comes first because upper case
    // sorts before lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"deep", "blob", "level", "table"}))
        << "by path; .dat is no text type";
    // Leaves "a" as the only holder outside the cache, so the unload must drop every entry but
    // that one.
    all.clear();
    b.reset();

    std::size_t cached = Resources::cachedCount();
    EXPECT_EQ(Resources::UnloadUnusedAssets(), static_cast<int>(cached) - 1);
    EXPECT_EQ(Resources::cachedCount(), 1u);
    EXPECT_EQ(Resources::Load<TextAsset>("Data/level"), a) << "still held, so still cached";
}

TEST_F(ResourcesTest, FindLoadedGivesOnlyWhatALoadBroughtInWhileTheCacheHoldsIt) {
    testing_support::CapturingConsole console;
    EXPECT_EQ(Resources::FindLoaded<TextAsset>("Texts/hello"), nullptr) << "never loaded";
    auto hello = Resources::Load<TextAsset>("Texts/hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(Resources::FindLoaded<TextAsset>("Texts/hello"), hello);
    EXPECT_EQ(Resources::FindLoaded<TextAsset>("Texts/nope"), nullptr);
    EXPECT_EQ(Resources::FindLoaded<TextAsset>("../objects/assets/Texts/hello"), nullptr);
    EXPECT_EQ(console.Count(engine::LogType::Warning), 0u) << "finding never warns";

    // The handle has to go first, since an asset still held counts as used and would survive the
    // unload.
    hello.reset();
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(Resources::FindLoaded<TextAsset>("Texts/hello"), nullptr) << "unloaded";

    hello = Resources::Load<TextAsset>("Texts/hello");
    // Here "hello" is still held, yet the lookup must fail: holding an asset does not keep its
    // path known across a change of root.
    Resources::SetRoot(OBJECTS_TEST_ASSETS);
    EXPECT_EQ(Resources::FindLoaded<TextAsset>("Texts/hello"), nullptr)
        << "a new root forgets what paths named";
}

TEST_F(ResourcesTest, AnAsyncLoadCompletesOnALaterFrame) {
    auto request = Resources::LoadAsync<TextAsset>("Texts/hello");
    // A missing asset does not leave its request pending: it completes like the other, with a null
    // asset.
    auto miss = Resources::LoadAsync<TextAsset>("Texts/none");
    EXPECT_FALSE(request->isDone());
    pump.Frame();
    ASSERT_TRUE(request->isDone());
    ASSERT_NE(request->Get<TextAsset>(), nullptr);
    EXPECT_EQ(request->Get<TextAsset>()->text(), "Hello, assets.\n");
    EXPECT_TRUE(miss->isDone());
    EXPECT_EQ(miss->asset(), nullptr);
}

}  // namespace
