// The named caches over list assets: exact names, atlas hits remembered and forgotten with
// their atlas, the build and add rules, the console lines of misses and of a missing list,
// the font cache's first use, the start-up fill, and the list asset loader itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ListAsset.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "engine/gui/GUIStyle.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/effects/EffectsModule.h"
#include "puzzle/block/BlockSprites.h"
#include "puzzle/view/BoardTileSprites.h"
#include "screens/kit/KitSprites.h"
#include "screens/main/MainSprites.h"
#include "screens/missions/MissionSprites.h"
#include "screens/play/PlaySprites.h"
#include "screens/popups/result/ResultSprites.h"
#include "screens/popups/small/SmallPopupSprites.h"
#include "screens/settings/SettingsSprites.h"
#include "screens/store/StoreSprites.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::LogType;
using TivraModule::CacheNotInitializedMessage;
using TivraModule::FontAssetCacheHelper;
using TivraModule::FontAssetCacheScriptable;
using TivraModule::GUIStyleCacheHelper;
using TivraModule::GUIStyleCacheScriptable;
using TivraModule::MaterialCacheHelper;
using TivraModule::MaterialCacheScriptable;
using TivraModule::MaterialType;
using TivraModule::ResourcesCacheHelper;
using TivraModule::SpriteCacheHelper;
using TivraModule::SpriteCacheScriptable;
using TivraModule::TivraConstants;

// The texture content does not matter; tests compare names and object identity. Each call makes a
// new object even for a name used before, which the duplicate tests rely on.
std::shared_ptr<engine::Sprite> MakeSprite(const std::string& name) {
    auto texture = std::make_shared<engine::Texture2D>(4, 4);
    auto sprite = engine::Sprite::Create(texture);
    sprite->SetName(name);
    return sprite;
}

// The atlas gets sprites of its own, so two atlases with the same sprite name hold different
// objects and a test can tell which one answered.
std::shared_ptr<engine::SpriteAtlas> MakeAtlas(const std::string& name,
                                               const std::vector<std::string>& sprites) {
    auto atlas = std::make_shared<engine::SpriteAtlas>(name);
    for (const auto& s : sprites) atlas->Add(MakeSprite(s));
    return atlas;
}

// Only the name is set, since that is the key the cache files it under.
std::shared_ptr<engine::Material> MakeMaterial(const std::string& name) {
    auto material = std::make_shared<engine::Material>();
    material->SetName(name);
    return material;
}

// Entries are passed on unchecked, null ones included, so that tests can hand the cache a broken
// list.
std::shared_ptr<SpriteCacheScriptable> SpriteList(
    std::vector<std::shared_ptr<engine::Sprite>> sprites,
    std::vector<std::shared_ptr<engine::SpriteAtlas>> atlases = {}) {
    auto list = std::make_shared<SpriteCacheScriptable>();
    list->sprites = std::move(sprites);
    list->atlases = std::move(atlases);
    return list;
}

std::shared_ptr<MaterialCacheScriptable> MaterialList(
    std::vector<std::shared_ptr<engine::Material>> materials) {
    auto list = std::make_shared<MaterialCacheScriptable>();
    list->materials = std::move(materials);
    return list;
}

// Runs each test with empty caches, an empty sprite library and a temporary folder as the asset
// root, so only lists that a test writes or builds can be found.
class CacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A missed sprite is written as a plain log line and not as an error, so a stricter level
        // could hide what the tests look for.
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        Reset();
        // Some caches load lists from the root by themselves, so it must point at the test's
        // folder before the first lookup.
        engine::Resources::SetRoot(folder_.root());
    }
    void TearDown() override {
        Reset();
        engine::Resources::SetRoot({});
    }
    static void Reset() {
        SpriteCacheHelper::ResetForTests();
        MaterialCacheHelper::ResetForTests();
        GUIStyleCacheHelper::ResetForTests();
        FontAssetCacheHelper::ResetForTests();
        // List assets find their sprites in this library by name, so one left registered could
        // turn an intended miss into a hit.
        engine::SpriteLibrary::Clear();
    }
    // Names such as "Lists/sprites.list" include a folder, which has to exist before the file can
    // be written.
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((folder_.root() / name).parent_path());
        folder_.Write(name, text);
    }
    // Counts since the last Clear, so a test that wants the warnings of a single step clears the
    // console just before it.
    std::size_t Warnings() const { return console_.Count(LogType::Warning); }

    testing_support::FramePump pump_;
    testing_support::TempFolder folder_{"cache"};
    testing_support::CapturingConsole console_;
};

TEST_F(CacheTest, NamesAreExactAndCaseSensitive) {
    auto upper = MakeSprite("Coin");
    auto lower = MakeSprite("coin");
    // Both spellings go into one list. If names were folded to one case, this would be a duplicate
    // and the build would fail.
    ASSERT_EQ(SpriteCacheHelper::InitializeManually({SpriteList({upper, lower})}), TivraConstants::Success);
    EXPECT_EQ(SpriteCacheHelper::Get("Coin"), upper);
    EXPECT_EQ(SpriteCacheHelper::Get("coin"), lower);
    EXPECT_EQ(SpriteCacheHelper::Get("COIN"), nullptr);

    auto material = MakeMaterial("Coin");
    MaterialCacheHelper::InitializeManually({MaterialList({material})});
    EXPECT_EQ(MaterialCacheHelper::Get("Coin"), material);
    // Of the MaterialType only the name takes part in the lookup.
    EXPECT_EQ(MaterialCacheHelper::Get(MaterialType(3, "Coin")), material);
    EXPECT_EQ(MaterialCacheHelper::Get("coin"), nullptr);
}

TEST_F(CacheTest, AtlasHitsAreRememberedUntilTheirAtlasGoes) {
    auto direct = MakeSprite("direct");
    auto first = MakeAtlas("first", {"shared", "onlyFirst"});
    auto second = MakeAtlas("second", {"shared", "onlySecond"});
    ASSERT_EQ(SpriteCacheHelper::InitializeManually({SpriteList({direct}, {first, second})}),
              TivraConstants::Success);
    auto* manager = SpriteCacheHelper::Manager();
    ASSERT_NE(manager, nullptr);

    // IsCached looks only at the map and does not search the atlases, so it can show that a sprite
    // has not been asked for yet.
    EXPECT_FALSE(manager->IsCached("onlySecond"));
    // Not in the map, so the atlases are searched and the hit is added to the map under its name.
    auto found = SpriteCacheHelper::Get("onlySecond");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, second->GetSprite("onlySecond"));
    EXPECT_TRUE(manager->IsCached("onlySecond"));
    EXPECT_EQ(SpriteCacheHelper::Get("onlySecond"), found);  // same object, from the map

    // Both hold "shared": the atlas registered first answers.
    EXPECT_EQ(SpriteCacheHelper::Get("shared"), first->GetSprite("shared"));

    // Removing an atlas also drops the map entries that came from it; otherwise Get would go on
    // returning a sprite of an atlas no longer registered.
    EXPECT_EQ(SpriteCacheHelper::RemoveSpriteAtlasDynamically(second), TivraConstants::Success);
    EXPECT_FALSE(manager->IsCached("onlySecond"));
    EXPECT_TRUE(manager->IsCached("shared"));  // it came from the first atlas
    EXPECT_TRUE(manager->IsCached("direct"));
    // With the entry forgotten, the search falls back to the remaining atlas, which has no such
    // name.
    EXPECT_EQ(SpriteCacheHelper::Get("onlySecond"), nullptr);

    // Removing a list forgets its own sprites and what its atlases gave.
    EXPECT_EQ(SpriteCacheHelper::RemoveSpriteCacheScriptable(SpriteList({direct}, {first})),
              TivraConstants::Success);
    // The list passed to the removal is a new object with the same content, so entries are matched
    // by what a list holds and not by the list itself.
    EXPECT_FALSE(manager->IsCached("direct"));
    EXPECT_FALSE(manager->IsCached("shared"));
    EXPECT_EQ(manager->atlasCount(), 0u);
    // None of these removals was of something unknown, and the missed lookup above is a plain log
    // line, so no warning is expected.
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(CacheTest, InitializeManuallyReplacesOnlyOnAGoodBuild) {
    auto a = MakeSprite("a");
    SpriteCacheHelper::InitializeManually({SpriteList({a})});
    // Kept as a bare address, to show below that a failed or empty build leaves the very same
    // manager in place.
    auto* before = SpriteCacheHelper::Manager();

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<SpriteCacheScriptable>> lists;
        std::int32_t status;
        bool replaced;
        std::size_t warnings;
    };
    // The first two rows have nothing to build and count as success. The other three are rejected
    // with one warning each, because a repeated name, an empty list among real ones or an empty
    // item spoils the whole build.
    std::vector<Case> cases = {
        {"absent", {}, TivraConstants::Success, false, 0},
        {"only an empty entry", {nullptr}, TivraConstants::Success, false, 0},
        {"a name twice",
         {SpriteList({MakeSprite("x")}), SpriteList({MakeSprite("x")})},
         TivraConstants::Fail,
         false,
         1},
        {"an empty entry among lists",
         {SpriteList({MakeSprite("y")}), nullptr},
         TivraConstants::Fail,
         false,
         1},
        {"an empty item", {SpriteList({nullptr})}, TivraConstants::Fail, false, 1},
    };
    for (const auto& c : cases) {
        // Keeps the warning count of each row apart from the rows before it.
        console_.Clear();
        EXPECT_EQ(SpriteCacheHelper::InitializeManually(c.lists), c.status) << c.name;
        EXPECT_EQ(SpriteCacheHelper::Manager(), before) << c.name;
        // The same manager could still have lost its content, so the sprite from the good build is
        // looked up as well.
        EXPECT_EQ(SpriteCacheHelper::Get("a"), a) << c.name;
        EXPECT_EQ(Warnings(), c.warnings) << c.name;
    }

    // Lists added since are dropped by the next build.
    SpriteCacheHelper::AddSpriteCacheScriptable(SpriteList({MakeSprite("added")}));
    EXPECT_NE(SpriteCacheHelper::Get("added"), nullptr);
    EXPECT_EQ(SpriteCacheHelper::InitializeManually({SpriteList({MakeSprite("b")})}),
              TivraConstants::Success);
    // A successful build starts from nothing but its own lists, so both the later addition and the
    // original sprite are gone.
    EXPECT_EQ(SpriteCacheHelper::Get("added"), nullptr);
    EXPECT_EQ(SpriteCacheHelper::Get("a"), nullptr);
    EXPECT_NE(SpriteCacheHelper::Get("b"), nullptr);
}

TEST_F(CacheTest, AddingAListWithACachedNameKeepsWhatCameBefore) {
    // Material: a fresh manager made by the add; sprite: the same through a list; fonts alike.
    MaterialCacheHelper::AddMaterialCacheScriptable(MaterialList({MakeMaterial("dup")}));
    console_.Clear();
    EXPECT_EQ(MaterialCacheHelper::AddMaterialCacheScriptable(
                  MaterialList({MakeMaterial("m1"), MakeMaterial("dup"), MakeMaterial("m2")})),
              TivraConstants::Success);
    // The add stops at the repeated name and keeps what it had done: m1 is in, dup draws the
    // warning and m2 is never reached. The status is still success.
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_NE(MaterialCacheHelper::Get("m1"), nullptr);
    EXPECT_EQ(MaterialCacheHelper::Get("m2"), nullptr);

    SpriteCacheHelper::AddSpriteCacheScriptable(SpriteList({MakeSprite("dup")}));
    console_.Clear();
    // Sits in the list whose sprites contain a duplicate, to show whether the atlases are still
    // reached after the stop.
    auto atlas = MakeAtlas("late", {"z"});
    EXPECT_EQ(SpriteCacheHelper::AddSpriteCacheScriptable(
                  SpriteList({MakeSprite("s1"), MakeSprite("dup")}, {atlas})),
              TivraConstants::Success);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_NE(SpriteCacheHelper::Get("s1"), nullptr);
    EXPECT_EQ(SpriteCacheHelper::Manager()->atlasCount(), 0u);  // the atlases come after the sprites

    // An atlas registered twice, or removed while unknown: a warning, the facade still succeeds.
    console_.Clear();
    // The earlier add never got as far as this atlas, so this call really registers it; the repeat
    // on the next line is what warns.
    EXPECT_EQ(SpriteCacheHelper::AddSpriteAtlasDynamically(atlas), TivraConstants::Success);
    EXPECT_EQ(SpriteCacheHelper::AddSpriteAtlasDynamically(atlas), TivraConstants::Success);
    EXPECT_EQ(SpriteCacheHelper::RemoveSpriteCacheScriptable(SpriteList({}, {MakeAtlas("other", {})})),
              TivraConstants::Success);
    // One warning for the repeated atlas and one for removing an unknown atlas.
    EXPECT_EQ(Warnings(), 2u);
    EXPECT_EQ(SpriteCacheHelper::Manager()->atlasCount(), 1u);
}

TEST_F(CacheTest, MissesAreWrittenToTheConsoleExactly) {
    // Adding an empty list is enough to create a manager. Without one, a lookup would report the
    // missing list instead of the missing name.
    SpriteCacheHelper::AddSpriteCacheScriptable(SpriteList({}));
    MaterialCacheHelper::AddMaterialCacheScriptable(MaterialList({}));
    GUIStyleCacheHelper::InitializeManually({std::make_shared<GUIStyleCacheScriptable>()});
    // The closure returns true when the lookup found nothing, so rows for caches with different
    // result types fit in one table.
    struct Case {
        std::function<bool()> lookUp;
        std::string line;
        LogType type;
    };
    // Sprites differ from the rest: their line is a plain log with a space after the tag, while
    // the other caches write an error without it.
    std::vector<Case> cases = {
        {[] { return SpriteCacheHelper::Get("Nope") == nullptr; },
         "<color=red> CANNOT FIND SPRITE: Nope</color>", LogType::Log},
        {[] { return MaterialCacheHelper::Get("Nope") == nullptr; },
         "<color=red>CANNOT FIND MATERIAL: Nope</color>", LogType::Error},
        {[] { return GUIStyleCacheHelper::Get("Nope") == nullptr; },
         "<color=red>CANNOT FIND GUISTYLE: Nope</color>", LogType::Error},
        {[] { return FontAssetCacheHelper::Get("Nope") == nullptr; },
         "<color=red>CANNOT FIND FONT ASSET: Nope</color>", LogType::Error},
    };
    for (const auto& c : cases) {
        FontAssetCacheHelper::Manager();  // its first use may warn about the missing default list
        console_.Clear();
        EXPECT_TRUE(c.lookUp()) << c.line;
        auto lines = console_.Lines();
        // Exactly one line per miss; ending the test here also guards the access to the first
        // element.
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].message, c.line);
        EXPECT_EQ(lines[0].type, c.type) << c.line;
    }
}

TEST_F(CacheTest, ACacheWithoutManagerSaysHowToMakeItsList) {
    // Holds a call and the list type that the error has to name.
    struct Case {
        std::function<void()> call;
        const char* type;
    };
    // Adding or removing a single atlas needs an existing manager, unlike adding a whole list,
    // which creates one. The font cache has no row because it makes its manager on first use.
    std::vector<Case> cases = {
        {[] { EXPECT_EQ(SpriteCacheHelper::Get("a"), nullptr); }, "SpriteCacheScriptable"},
        {[] { SpriteCacheHelper::AddSpriteAtlasDynamically(MakeAtlas("a", {})); }, "SpriteCacheScriptable"},
        {[] { SpriteCacheHelper::RemoveSpriteAtlasDynamically(MakeAtlas("a", {})); },
         "SpriteCacheScriptable"},
        {[] { EXPECT_EQ(MaterialCacheHelper::Get("a"), nullptr); }, "MaterialCacheScriptable"},
        {[] { EXPECT_EQ(GUIStyleCacheHelper::Get("a"), nullptr); }, "GUIStyleCacheScriptable"},
    };
    for (const auto& c : cases) {
        console_.Clear();
        c.call();
        auto errors = console_.Messages(LogType::Error);
        // One error for each call, and the single-line check below keeps the instructions from
        // being split over several lines.
        ASSERT_EQ(errors.size(), 1u) << c.type;
        EXPECT_EQ(errors[0], CacheNotInitializedMessage(c.type));
        EXPECT_NE(errors[0].find(std::string("Create > TivraModule > ResourceCacheSystem > Create") + c.type),
                  std::string::npos);
        EXPECT_EQ(errors[0].find('\n'), std::string::npos);
    }
    // Shows that none of the calls above created a manager as a side effect.
    EXPECT_EQ(SpriteCacheHelper::Manager(), nullptr);
    // Removing from a cache that does not exist is the facade's own failure.
    EXPECT_EQ(SpriteCacheHelper::RemoveSpriteCacheScriptable(SpriteList({})), TivraConstants::Fail);
    EXPECT_EQ(MaterialCacheHelper::RemoveMaterialCacheScriptable(MaterialList({})), TivraConstants::Fail);
}

TEST_F(CacheTest, TheFontCacheLoadsItsDefaultListOnFirstUse) {
    // One of the two names has no font. The default list is used all the same, unlike a manual
    // sprite build, which an empty item makes fail.
    Write("FontAssetCacheScriptable.list", R"({"type": "FontAssetCacheScriptable",
        "fontAssets": ["DejaVuSans", "NoSuchFont"]})");
    // This lookup is the first use: it creates the manager, which loads the list of this name from
    // the root and then answers.
    auto font = FontAssetCacheHelper::Get("DejaVuSans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), "DejaVuSans");
    EXPECT_TRUE(console_.Contains(LogType::Warning, "NoSuchFont"));  // the list's miss
    // The missing font must not be mistaken for a missing list, whose error explains how to create
    // one.
    EXPECT_FALSE(console_.Contains(LogType::Error, "ResourceCacheSystem"));
    // InitializeManually adds to the same manager, never replaces it.
    auto* manager = &FontAssetCacheHelper::Manager();
    // The list holds a font that is already cached. The call succeeds, and the font found
    // afterwards is still the original object.
    EXPECT_EQ(FontAssetCacheHelper::InitializeManually(
                  {FontAssetCacheScriptable::Load("FontAssetCacheScriptable")}),
              TivraConstants::Success);
    EXPECT_EQ(&FontAssetCacheHelper::Manager(), manager);
    EXPECT_EQ(FontAssetCacheHelper::Get("DejaVuSans"), font);
    // Removal works with a freshly loaded copy of the list, since the fonts are matched and not
    // the list object.
    EXPECT_EQ(FontAssetCacheHelper::RemoveFontAssetCacheScriptable(
                  FontAssetCacheScriptable::Load("FontAssetCacheScriptable")),
              TivraConstants::Success);
    console_.Clear();
    // The default list is loaded only on first use, so a removed font stays gone and is not
    // fetched again by a later lookup.
    EXPECT_EQ(FontAssetCacheHelper::Get("DejaVuSans"), nullptr);
}

TEST_F(CacheTest, ListAssetsResolveNamesAndKeepMissesAsEmptyEntries) {
    // Sprite names in a list are resolved against the library while loading, so the sprite has to
    // be registered beforehand.
    engine::SpriteLibrary::Register(MakeSprite("cell"));
    Write("Materials/Glow.mat", R"({"shader": "UI/Default"})");
    // One good name, one unknown name and one entry that is not a string: the last two should each
    // give a warning and an empty entry.
    Write("Lists/sprites.list", R"({"type": "SpriteCacheScriptable", "sprites": ["cell", "ghost", 7]})");
    Write("Lists/materials.list", R"({"type": "MaterialCacheScriptable", "materials": ["Materials/Glow"]})");
    Write("Lists/styles.list", R"({"type": "GUIStyleCacheScriptable", "guiStyles": ["label", "nope"]})");
    Write("Lists/odd.list", R"({"type": "NoSuchList"})");

    auto sprites = SpriteCacheScriptable::Load("Lists/sprites");
    ASSERT_NE(sprites, nullptr);
    // A miss keeps its place in the list, so the size matches the file and an index still points
    // at the same entry.
    ASSERT_EQ(sprites->sprites.size(), 3u);
    EXPECT_NE(sprites->sprites[0], nullptr);
    EXPECT_EQ(sprites->sprites[1], nullptr);
    EXPECT_EQ(sprites->sprites[2], nullptr);
    EXPECT_EQ(console_.Count(LogType::Warning), 2u);
    EXPECT_TRUE(console_.Contains(LogType::Warning, "ghost"));

    // Items are cached under their own asset name ("Glow", not the path).
    auto materials = MaterialCacheScriptable::Load("Lists/materials");
    ASSERT_NE(materials, nullptr);
    MaterialCacheHelper::InitializeManually({materials});
    EXPECT_NE(MaterialCacheHelper::Get("Glow"), nullptr);

    auto styles = GUIStyleCacheScriptable::Load("Lists/styles");
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->guiStyles.size(), 2u);
    EXPECT_EQ(styles->guiStyles[1], nullptr);
    // A second copy is loaded with the same unresolved style, so the one held above can be
    // repaired and tried next.
    GUIStyleCacheHelper::InitializeManually({GUIStyleCacheScriptable::Load("Lists/styles")});
    EXPECT_EQ(GUIStyleCacheHelper::Manager(), nullptr);  // the empty item fails the build
    // Dropping the empty last entry is the only change, and it is enough for the build to pass.
    styles->guiStyles.pop_back();
    GUIStyleCacheHelper::InitializeManually({styles});
    ASSERT_NE(GUIStyleCacheHelper::Get("label"), nullptr);
    EXPECT_EQ(GUIStyleCacheHelper::Get("label")->name(), "label");

    console_.Clear();
    // The type named in the file is unknown, so nothing is loaded and an error is written.
    EXPECT_EQ(SpriteCacheScriptable::Load("Lists/odd"), nullptr);
    EXPECT_EQ(SpriteCacheScriptable::Load("Lists/materials"), nullptr);  // another kind of list
    EXPECT_EQ(console_.Count(LogType::Error), 2u);
    // Lists are their own asset type: loading a folder's text assets skips them.
    EXPECT_TRUE(engine::Resources::LoadAll<engine::TextAsset>("Lists").empty());
    // Four list files lie in the folder, but the one of unknown type does not load, which leaves
    // three.
    EXPECT_EQ(engine::Resources::LoadAll<engine::ListAsset>("Lists").size(), 3u);
}

TEST_F(CacheTest, StartUpFillReportsOneStepAFrame) {
    engine::SpriteLibrary::Register(MakeSprite("cell"));
    // The fill looks at the root for lists named after their types, so the file names here are
    // fixed.
    Write("SpriteCacheScriptable.list", R"({"type": "SpriteCacheScriptable", "sprites": ["cell"]})");
    Write("MaterialCacheScriptable.list", R"({"type": "MaterialCacheScriptable", "materials": []})");
    Write("GUIStyleCacheScriptable.list", R"({"type": "GUIStyleCacheScriptable", "guiStyles": ["box"]})");

    std::vector<float> reports;
    // The sink writes into a local vector by reference, so the vector has to live as long as the
    // task may report.
    auto sink = std::make_shared<engine::Progress<float>>([&](float value) { reports.push_back(value); });
    auto task = ResourcesCacheHelper::InitializeAsync(sink);
    // The sprite step runs inside the call itself, before a frame is pumped, so the first report
    // is already there and the sprite can be found.
    EXPECT_EQ(reports, std::vector<float>({0.33f}));
    EXPECT_NE(SpriteCacheHelper::Get("cell"), nullptr);
    // The material step has to wait for the next frame; filling it early would break the promise
    // of one step a frame.
    EXPECT_EQ(MaterialCacheHelper::Manager(), nullptr);
    pump_.Frame();
    EXPECT_EQ(reports, std::vector<float>({0.33f, 0.66f}));
    EXPECT_NE(MaterialCacheHelper::Manager(), nullptr);
    // Two of three steps are done, so the task is still open until the style step has reported 1.
    EXPECT_FALSE(task.IsCompleted());
    pump_.Frame();
    EXPECT_EQ(reports, std::vector<float>({0.33f, 0.66f, 1.0f}));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), TivraConstants::Success);
    EXPECT_NE(GUIStyleCacheHelper::Get("box"), nullptr);

    // This also empties the sprite library, so "cell" no longer resolves on the second run, and
    // only the styles are checked there.
    Reset();
    auto quick = ResourcesCacheHelper::InitializeAsync();
    // Without a progress sink the steps are not spread over frames: the task is finished when the
    // call returns.
    ASSERT_TRUE(quick.IsCompletedSuccessfully());
    EXPECT_NE(GUIStyleCacheHelper::Get("box"), nullptr);
}

TEST_F(CacheTest, StartUpFillWithoutListsChangesNothing) {
    auto kept = MakeSprite("kept");
    // Puts something in one cache, so the test can tell "left alone" from "replaced by an empty
    // one".
    SpriteCacheHelper::InitializeManually({SpriteList({kept})});
    auto task = ResourcesCacheHelper::InitializeAsync();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    // Missing list files count as nothing to do and not as a failure, and no empty manager is made
    // for them.
    EXPECT_EQ(task.Result(), TivraConstants::Success);
    EXPECT_EQ(SpriteCacheHelper::Get("kept"), kept);
    EXPECT_EQ(MaterialCacheHelper::Manager(), nullptr);
    EXPECT_EQ(GUIStyleCacheHelper::Manager(), nullptr);
}

// Checks the lists shipped with the game against the sprites its modules register. It does not use
// the fixture, which would point the root at a temporary folder, so it resets the caches itself.
TEST(ShippedCacheLists, FillEveryCacheWithoutMisses) {
    testing_support::FramePump pump;
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    SpriteCacheHelper::ResetForTests();
    MaterialCacheHelper::ResetForTests();
    GUIStyleCacheHelper::ResetForTests();
    FontAssetCacheHelper::ResetForTests();
    // The game draws and registers these when its modules install.
    Puzzle::View::BoardTileSprites::Register();
    // Registration has to come before the fill: a listed sprite that is not yet in the library
    // becomes an empty entry, and that makes the whole sprite build fail.
    Puzzle::View::BlockSprites::Register();
    Screens::Kit::KitSprites::Register();
    Screens::EffectsModule::Install();
    Screens::SmallPopupSprites::Register();
    Screens::Missions::MissionSprites::Register();
    Screens::PlaySprites::Register();
    Screens::SettingsSprites::Register();
    Screens::StorePopups::StoreSprites::Register();
    Screens::MainSprites::Register();
    Screens::ResultSprites::Register();
    // Capturing begins after the registrations, so the counts at the end cover only the fill and
    // the lookups.
    testing_support::CapturingConsole console;
    auto task = ResourcesCacheHelper::InitializeAsync();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_NE(SpriteCacheHelper::Get("BoardTile/Hex"), nullptr);
    EXPECT_NE(SpriteCacheHelper::Get("Block/Seven"), nullptr);
    EXPECT_NE(MaterialCacheHelper::Manager(), nullptr);
    EXPECT_NE(GUIStyleCacheHelper::Get("label"), nullptr);
    // The font list is loaded by this first lookup, still inside the captured span, so a missing
    // font would be counted as well.
    EXPECT_NE(FontAssetCacheHelper::Get("DejaVuSans"), nullptr);
    EXPECT_NE(SpriteCacheHelper::Get("Kit/Coin"), nullptr);
    EXPECT_NE(SpriteCacheHelper::Get("band_marvelous"), nullptr);
    EXPECT_NE(SpriteCacheHelper::Get("10c"), nullptr);
    EXPECT_NE(FontAssetCacheHelper::Get("Comfortaa-Bold"), nullptr);
    EXPECT_EQ(console.Count(LogType::Error), 0u);
    // The task alone is not enough to go by; a list entry that fails to resolve shows up here as a
    // warning.
    EXPECT_EQ(console.Count(LogType::Warning), 0u);
    // The caches are static, so without this the shipped entries would still be there for whatever
    // test runs next.
    SpriteCacheHelper::ResetForTests();
    MaterialCacheHelper::ResetForTests();
    GUIStyleCacheHelper::ResetForTests();
    FontAssetCacheHelper::ResetForTests();
    engine::Resources::SetRoot({});
}

}  // namespace
