// The shipped texts: every string table under "Localization", the fonts that draw them, the
// older CSV tables, and one caption rendered in English and in Korean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/Utf.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/FontAsset.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/storage/CsvFile.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/cache/CacheLists.h"
#include "presentation/locale/Locale.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

namespace {

namespace fs = std::filesystem;
using engine::LogType;
using TivraModule::DeviceLanguage;
using TivraModule::LocalizationHelper;

// Position c in a row's "values" holds the text for kColumns[c]. The header rows are compared with
// this list as a whole, order included, so adding or moving a language in the tables means
// changing it here too.
const std::vector<std::string> kColumns = {"English", "Korean", "German", "Swedish", "Danish", "Norwegian"};

// Opens in binary so the bytes arrive without newline translation. The stream is not checked: a
// file that cannot be opened gives an empty string, which the JSON parser then rejects by
// throwing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Goes through UTF-16 and joins surrogate pairs, so a character beyond U+FFFF comes out as one
// element. Example: U+1F600 arrives as D83D DE00, and 0x10000 + (0x3D << 10) + 0x200 gives 0x1F600
// again.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::u16string units = engine::ToUtf16(utf8);
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The bound on i + 1 keeps a high surrogate in last place from reading past the end; it is
        // then passed on unchanged. The ++i below consumes the second half, so it is not pushed a
        // second time.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        out.push_back(c);
    }
    return out;
}

// Key → the six texts, from every shipped table.
std::map<std::string, std::vector<std::string>> ShippedTexts() {
    // An ordered map, so failures are reported in key order. A key found in two tables would keep
    // only the values read last; the test of the tables checks separately that no key repeats.
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto& entry : fs::directory_iterator(fs::path(TIVRA_ASSETS_DIR) / "Localization")) {
        if (entry.path().extension() != ".json") continue;
        auto rows = nlohmann::json::parse(ReadFile(entry.path()));
        // Starts at 1 because row 0 is the header, whose key is "Language" and whose values are
        // the column names.
        for (std::size_t i = 1; i < rows.size(); ++i)
            texts[rows[i]["key"].get<std::string>()] = rows[i]["values"].get<std::vector<std::string>>();
    }
    return texts;
}

// Points the process-wide services (prefs, device language, resource roots, caches) at known
// values for each test and puts them back afterwards. A new service that keeps static state needs
// a reset in ResetAll, or one test's state shows up in the next.
class ShippedLocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        // Fixes the language so the results do not depend on the machine. The first test relies on
        // it: it expects Korean right after Initialize, without a ChangeLanguage call.
        engine::DeviceLocale::SetSystemLanguageOverride(DeviceLanguage::Korean);
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        // The second root holds the generated assets, among them the font files that the glyph
        // test looks for.
        engine::Resources::SetBuiltRoot(TIVRA_GENERATED_ASSETS_DIR);
        ResetAll();
    }
    void TearDown() override {
        // The caches are emptied while the roots are still set; only then are the roots cleared
        // and the prefs store taken away.
        ResetAll();
        engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
        engine::Resources::SetBuiltRoot({});
        engine::Resources::SetRoot({});
        engine::PlayerPrefs::Install(nullptr);
    }
    static void ResetAll() {
        LocalizationHelper::ResetForTests();
        TivraModule::SpriteCacheHelper::ResetForTests();
        TivraModule::MaterialCacheHelper::ResetForTests();
        TivraModule::FontAssetCacheHelper::ResetForTests();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it exists for the
    // whole of both.
    testing_support::CapturingConsole console_;
};

TEST_F(ShippedLocalizationTest, EveryTableHasTheSixLanguagesAndEveryKeyOnceWithRealTexts) {
    // One set for all files, so a key repeated in another table is caught as well as one repeated
    // within its own.
    std::set<std::string> keys;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TIVRA_ASSETS_DIR) / "Localization")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        const std::string file = entry.path().filename().string();
        auto rows = nlohmann::json::parse(ReadFile(entry.path()));
        // An ASSERT, because rows[0] below needs an array with at least one row.
        ASSERT_TRUE(rows.is_array() && !rows.empty()) << file;
        EXPECT_EQ(rows[0]["key"], "Language") << file;  // the header first
        EXPECT_EQ(rows[0]["values"].get<std::vector<std::string>>(), kColumns) << file;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const std::string key = rows[i]["key"].get<std::string>();
            EXPECT_TRUE(keys.insert(key).second) << key << " twice (" << file << ")";
            auto values = rows[i]["values"].get<std::vector<std::string>>();
            // Also an ASSERT: the loop below indexes kColumns with the same c, so a longer row
            // would run past its end.
            ASSERT_EQ(values.size(), kColumns.size()) << key;
            for (std::size_t c = 0; c < values.size(); ++c) {
                // Blanks and tabs alone count as no text: find_first_not_of gives npos for "" and
                // for "  " alike.
                EXPECT_NE(values[c].find_first_not_of(" \t"), std::string::npos) << key << " " << kColumns[c];
                EXPECT_EQ(values[c].find('\n'), std::string::npos) << key << ": breaks are written [newline]";
            }
        }
    }
    // Without this a folder holding no .json file would pass, since the loop above would have
    // nothing to check.
    EXPECT_GT(files, 0);
    // Captions every screen relies on (a sample across the pages and popups).
    for (const char* key : {"COMMON_OK", "GAME_TITLE", "MAIN_3BLOCK", "PLAY_TRASH_MESSAGE", "PAUSE_RESET",
                            "CLEAR_NEW_BEST", "ATTEND_DAY_7", "HELP_SEVEN_DESC", "STORE_RESTORE",
                            "BOARD_SIZE_TITLE", "SIGNOUT_WARNING", "EXIT_QUIT", "NOTICE_TITLE"})
        EXPECT_EQ(keys.count(key), 1u) << key;

    // The manager reads them all without a complaint.
    LocalizationHelper::Initialize();
    // The console is not cleared first, so these counts also cover what was logged during SetUp.
    EXPECT_EQ(console_.Count(LogType::Error), 0u);
    EXPECT_EQ(console_.Count(LogType::Warning), 0u);
    // The expected text has a real line break although the tables may not contain one, so this
    // also shows that the [newline] marker is replaced on the way out.
    EXPECT_EQ(LocalizationHelper::GetString("PLAY_TRASH_MESSAGE"), "블록을 여기에 놓으면\n버릴 수 있어요");
    LocalizationHelper::ChangeLanguage(DeviceLanguage::Norwegian);
    EXPECT_EQ(LocalizationHelper::GetString("MAIN_SETTINGS"), "Innstillinger");
}

TEST_F(ShippedLocalizationTest, EveryCharacterHasAGlyphInEveryFontAssetOrItsFallbacks) {
    // Checked first so that absent generated fonts fail here by name and not as a long list of
    // lacking glyphs.
    ASSERT_TRUE(fs::is_regular_file(fs::path(TIVRA_GENERATED_ASSETS_DIR) / "Fonts/NanumGothic.ttf"));
    ASSERT_TRUE(fs::is_regular_file(fs::path(TIVRA_GENERATED_ASSETS_DIR) / "Fonts/DroidSansFallbackFull.ttf"));
    auto list = TivraModule::FontAssetCacheScriptable::Load("FontAssetCacheScriptable");
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->fontAssets.empty());
    const auto texts = ShippedTexts();
    for (const auto& font : list->fontAssets) {
        ASSERT_NE(font, nullptr);
        std::vector<std::string> names;
        for (const auto& fallback : font->fallbackFontAssets()) names.push_back(fallback->GetName());
        // The vectors are compared element by element, so the order of the fallbacks counts as
        // well as their names.
        EXPECT_EQ(names, (std::vector<std::string>{"NanumGothic", "NanumGothicBold", "DroidSansFallbackFull"}))
            << font->GetName();
        for (const auto& [key, values] : texts) {
            for (std::size_t c = 0; c < values.size(); ++c) {
                // The markers are replaced before the check; otherwise the letters of "[newline]"
                // would be tested as if they were drawn. The break itself needs no glyph and is
                // skipped.
                for (char32_t cp : CodePoints(TivraModule::ReplaceLineBreakMarkers(values[c]))) {
                    if (cp == U'\n') continue;
                    EXPECT_TRUE(font->HasCharacter(cp))
                        << font->GetName() << " lacks U+" << std::hex << static_cast<std::uint32_t>(cp)
                        << " of " << key << " (" << kColumns[c] << ")";
                }
            }
        }
    }
    // DejaVu alone has no Hangul: the fallback draws it.
    auto dejavu = engine::FontAsset::Find("DejaVuSans");
    ASSERT_NE(dejavu, nullptr);
    {
        engine::FontFace* face = dejavu->Face(24);
        ASSERT_NE(face, nullptr);
        // Different fonts for the two letters show that the Hangul one is served by a fallback.
        // The lines after it check that the glyph is really provided and has a width.
        EXPECT_NE(face->FontFor(U'설'), face->FontFor(U'S'));
        EXPECT_TRUE(face->GetGlyph(U'설').provided);
        EXPECT_GT(face->GetGlyph(U'설').width, 0);
    }
}

TEST_F(ShippedLocalizationTest, TheCsvTablesCarryAllFiveRowsAndEveryKey) {
    // Shared by both CSV files, so a key may appear in only one of them. These tables lie the
    // other way round from the JSON ones: keys run across the first row and each later row is one
    // language.
    std::set<std::string> keys;
    for (const char* name : {"platformCommonText", "StringTable"}) {
        std::ifstream in(fs::path(TIVRA_ASSETS_DIR) / (std::string(name) + ".csv"));
        ASSERT_TRUE(in) << name;
        TivraModule::Core::CsvFileReader reader(in);
        TivraModule::Core::CsvRow row;
        ASSERT_TRUE(reader.ReadRow(row)) << name;
        // A copy, because the same row object is filled again by the ReadRow calls below.
        std::vector<std::string> header(row.begin(), row.end());
        ASSERT_GE(header.size(), 2u) << name;
        for (std::size_t i = 1; i < header.size(); ++i)
            EXPECT_TRUE(keys.insert(header[i]).second) << header[i] << " twice";
        std::vector<std::string> languages;
        while (reader.ReadRow(row)) {
            languages.push_back(row[0]);
            // Equal widths are required before the cells are read, since header[i] names the
            // column in the failure message.
            ASSERT_EQ(row.size(), header.size()) << name << " " << row[0];
            for (std::size_t i = 1; i < row.size(); ++i)
                EXPECT_FALSE(row[i].empty()) << name << " " << header[i];
        }
        EXPECT_EQ(languages, (std::vector<std::string>{"EN", "SE", "DK", "NO", "DE"})) << name;
    }
    for (const char* key : {"restore_message", "game_name", "loading"}) EXPECT_EQ(keys.count(key), 1u) << key;

    struct Case {
        DeviceLanguage device;
        const char* restore;
    };
    // Korean expects the English text because these tables have no Korean row. The empty console
    // checked below means that this fallback must also be silent.
    const Case cases[] = {
        {DeviceLanguage::English, "Do you want to restore your previous purchases?"},
        {DeviceLanguage::Korean, "Do you want to restore your previous purchases?"},
        {DeviceLanguage::German, "Möchtest du deine früheren Käufe wiederherstellen?"},
        {DeviceLanguage::Swedish, "Vill du återställa dina tidigare köp?"},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that the language is chosen again from the override set next and
        // not kept from the case before.
        TivraModule::Locale::ResetForTests();
        engine::DeviceLocale::SetSystemLanguageOverride(c.device);
        console_.Clear();
        EXPECT_EQ(TivraModule::Locale::GetString("restore_message"), c.restore);
        EXPECT_EQ(TivraModule::Locale::GetString("game_name"), "Zentra");
        EXPECT_TRUE(console_.Lines().empty());
    }
}

// One caption in both languages, side by side, drawn with the game's one font asset.
TEST_F(ShippedLocalizationTest, ACaptionRendersInEnglishAndInKorean) {
    testing_support::ScreenDriver screen(720, 320);
    LocalizationHelper::Initialize();
    engine::GameObject* root = engine::GameObject::Create("Captions");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    // Centre and size are in screen pixels, which the pixel count at the end relies on. A panel
    // 330 wide centred on 185 spans 20 to 350; the one on 535 spans 370 to 700.
    auto make = [&](const char* name, engine::Vector2 centre, engine::Vector2 size) {
        engine::GameObject* go = engine::GameObject::Create(name, root->transform());
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta(size);
        rect->SetPosition({centre.x, centre.y, 0});
        return go;
    };
    make("Background", {360, 160}, {720, 320})
        ->AddComponent<engine::Image>()
        ->SetColor({0.13f, 0.16f, 0.27f, 1});
    std::vector<engine::Text*> texts;
    for (int i = 0; i < 2; ++i) {
        float x = i == 0 ? 185.0f : 535.0f;
        make(i == 0 ? "PanelEn" : "PanelKo", {x, 160}, {330, 240})
            ->AddComponent<engine::Image>()
            ->SetColor({0.98f, 0.95f, 0.88f, 1});
        engine::GameObject* go = make(i == 0 ? "En" : "Ko", {x, 160}, {310, 220});
        // Kept inactive until its key is set and the wanted language chosen; activating it below
        // then fills in the caption.
        go->SetActive(false);
        auto* text = go->AddComponent<engine::Text>();
        text->SetFontSize(32);
        text->SetColor({0.2f, 0.16f, 0.35f, 1});
        text->SetAlignment(engine::TextAlignmentOptions::Center);
        auto* localized = go->AddComponent<TivraModule::LocalizationText>();
        localized->textKey = "PLAY_TRASH_MESSAGE";
        texts.push_back(text);
    }
    // The English one follows English; then it stops listening and Korean is chosen.
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);
    texts[0]->gameObject()->SetActive(true);
    texts[0]->gameObject()->GetComponent<TivraModule::LocalizationText>()->SetEnabled(false);
    LocalizationHelper::ChangeLanguage(DeviceLanguage::Korean);
    texts[1]->gameObject()->SetActive(true);
    screen.Frame();
    ASSERT_EQ(texts[0]->text(), "Drop a block here\nto throw it away");
    ASSERT_EQ(texts[1]->text(), "블록을 여기에 놓으면\n버릴 수 있어요");
    EXPECT_FALSE(screen.CapturePng("localization_caption_en_ko.png").empty());

    // Both drew ink in their panel, and every glyph came from a font that has it.
    for (int i = 0; i < 2; ++i) {
        // Ink is counted by its low red value: the text has about 51, the panel about 250. The
        // dark background, at about 33, would count too, so the sampled box must stay inside the
        // panel: x 30 to 339 within 20 to 350, y 60 to 259 within 40 to 280.
        int ink = 0;
        for (int y = 60; y < 260; ++y)
            for (int x = i * 350 + 30; x < i * 350 + 340; ++x)
                if (screen.Pixel(x, y).r < 120) ++ink;
        EXPECT_GT(ink, 400) << i;
        auto font = texts[i]->font();
        for (char32_t cp : CodePoints(texts[i]->text())) {
            if (cp != U'\n' && cp != U' ') {
                EXPECT_TRUE(font->HasCharacter(cp)) << std::hex << static_cast<std::uint32_t>(cp);
            }
        }
        // Holds for the Korean caption too: the text keeps its own font asset and only the glyphs
        // come from a fallback.
        EXPECT_EQ(font->GetName(), "DejaVuSans");
    }
}

}  // namespace
