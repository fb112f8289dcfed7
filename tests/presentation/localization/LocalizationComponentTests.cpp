// The localized components: what a text, an image and a sprite renderer show across
// language changes, their defaulted keys, the global switches, and their registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/Template.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::GameObject;
using engine::LogType;
using TivraModule::DeviceLanguage;
using TivraModule::LocalizationGlobalSetting;
using TivraModule::LocalizationHelper;
using TivraModule::LocalizationImage;
using TivraModule::LocalizationSpriteRenderer;
using TivraModule::LocalizationText;
using TivraModule::TivraConstants;

// Counts its reloads, to see when the manager reaches it.
class CountingText : public LocalizationText {
  public:
    // Raised before the base class does its work, so a reload that fails is counted as well.
    int reloads = 0;
    std::int32_t ReloadAll() override {
        ++reloads;
        return LocalizationText::ReloadAll();
    }
};

// Gives a test a running localization with two languages, starting in Korean: a text table, a
// sprite table, two fonts and two sprites, all from a temporary folder. A test then builds
// objects, mostly through MakeText(), changes the language through LocalizationHelper and looks at
// what the engine components show. The helpers behind this keep static state, so it is reset both
// before and after a test.
class LocalizationComponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        // Preferences are kept in memory, so nothing a test stores outlives it.
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        // The first language comes from the device, which is why components show Korean until a
        // test changes it.
        engine::DeviceLocale::SetSystemLanguageOverride(DeviceLanguage::Korean);
        engine::Resources::SetRoot(folder_.root());
        // The unloading of unused assets is replaced by a function that does nothing; TearDown
        // takes it out again with nullptr.
        TivraModule::BaseLocalizationManager::SetUnloadUnusedAssetsForTests([] {});
        // Clears what an earlier test may have left, before new sprites are registered and the
        // tables are loaded.
        ResetAll();
        // Both sprites share one texture. The tests compare the sprite objects, so the pixels do
        // not matter.
        auto texture = std::make_shared<engine::Texture2D>(4, 4);
        for (const char* name : {"flag", "flag_ko"}) {
            auto sprite = engine::Sprite::Create(texture);
            sprite->SetName(name);
            engine::SpriteLibrary::Register(sprite);
        }
        // The Language entry fixes the order of the values: the first is English and the second
        // Korean, so HELLO gives Hello or 안녕하세요. TITLE_FONT works the same way with font names:
        // DejaVuSans in English, DejaVuSans-Bold in Korean.
        Write("Localization/texts.json",
              R"([{"key": "Language", "values": ["English", "Korean"]},
                  {"key": "HELLO", "values": ["Hello", "안녕하세요"]},
                  {"key": "Title", "values": ["Settings", "설정"]},
                  {"key": "TITLE_FONT", "values": ["DejaVuSans", "DejaVuSans-Bold"]}])");
        // Only Korean names another flag.
        Write("Localization/flags.json",
              R"([{"key": "Language", "values": ["Korean"]}, {"key": "flag", "values": ["flag_ko"]}])");
        Write("Localization/fonts.list",
              R"({"type": "FontCacheInfo", "fonts": ["DejaVuSans", "DejaVuSans-Bold"]})");
        Write("Localization/sprites.list", R"({"type": "SpriteCacheInfo", "sprites": ["flag", "flag_ko"]})");
        // Comes after the files and the sprites, since the tables and lists refer to them by name.
        LocalizationHelper::Initialize(setting_);
        // Fetched once, so tests can compare a component's font by pointer.
        regular_ = LocalizationHelper::GetFont("DejaVuSans");
        bold_ = LocalizationHelper::GetFont("DejaVuSans-Bold");
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_NE(regular_, nullptr);
        ASSERT_NE(bold_, nullptr);
        // Messages from setting up are dropped, so the counts in a test cover its own steps only.
        console_.Clear();
    }
    void TearDown() override {
        // The helpers let go of their assets first, before the resource root and the preferences
        // they work with are taken away.
        ResetAll();
        TivraModule::BaseLocalizationManager::SetUnloadUnusedAssetsForTests(nullptr);
        engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
        engine::Resources::SetRoot({});
        engine::PlayerPrefs::Install(nullptr);
    }
    static void ResetAll() {
        LocalizationHelper::ResetForTests();
        TivraModule::SpriteCacheHelper::ResetForTests();
        TivraModule::MaterialCacheHelper::ResetForTests();
        TivraModule::FontAssetCacheHelper::ResetForTests();
        engine::SpriteLibrary::Clear();
    }
    void Write(const std::string& name, const std::string& text) const {
        // The names contain a folder, Localization, which has to exist before the file is written;
        // it is no error if it is there already.
        std::filesystem::create_directories((folder_.root() / name).parent_path());
        folder_.Write(name, text);
    }

    // An inactive object with a text showing `shown`; the component is set up by `setup`
    // before the object becomes active (as a template's properties are read before Awake).
    template <typename T = LocalizationText>
    T* MakeText(const std::string& name, const std::string& shown,
                const std::function<void(T&)>& setup = {}) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        // The Text goes on before the localization component, which looks for it on the same
        // object when it wakes.
        go->AddComponent<engine::Text>()->SetText(shown);
        T* component = go->AddComponent<T>();
        // An empty std::function tests as false, so the setup may be left out.
        if (setup) setup(*component);
        go->SetActive(true);
        return component;
    }

    testing_support::FramePump pump_;
    testing_support::TempFolder folder_{"localization_components"};
    testing_support::CapturingConsole console_;
    // Shared with the helper after Initialize(), so a switch changed by a test takes effect at
    // once.
    std::shared_ptr<LocalizationGlobalSetting> setting_ = LocalizationGlobalSetting::CreateDefault();
    std::shared_ptr<engine::FontAsset> regular_, bold_;
};

TEST_F(LocalizationComponentTest, NoTextKeyOrSkipChangeTextSwapFontsNeverTexts) {
    // NoneKey leaves the text alone, while the font key still applies. The lambda is wrapped in
    // std::function because T cannot be deduced from a bare lambda.
    auto* none = MakeText("Label", "Keep", std::function<void(LocalizationText&)>([](LocalizationText& c) {
                              c.textKey = LocalizationText::NoneKey;
                              c.fontKey = "TITLE_FONT";
                          }));
    // This one has a key with a text in both languages, so only the skip flag keeps Mine on the
    // screen.
    auto* skip = MakeText("Other", "Mine", std::function<void(LocalizationText&)>([](LocalizationText& c) {
                              c.textKey = "HELLO";
                              c.skipChangeText = true;
                              c.fontKey = "TITLE_FONT";
                          }));
    for (LocalizationText* c : {none, skip}) EXPECT_EQ(c->text->font(), bold_);  // Korean
    // TITLE_FONT names the bold font in Korean and the regular one in English, so the swap shows
    // even though the texts stay.
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);
    EXPECT_EQ(none->text->text(), "Keep");
    EXPECT_EQ(skip->text->text(), "Mine");
    for (LocalizationText* c : {none, skip}) EXPECT_EQ(c->text->font(), regular_);
}

TEST_F(LocalizationComponentTest, EmptyKeysDefaultFromTheObjectOnlyWhenTheSettingSaysSo) {
    auto* title = MakeText("Title", "Old");
    // The key comes from the object's name, not from the shown text Old, and the table has an
    // entry for it. The font and material keys come from the Text itself.
    EXPECT_EQ(title->Key(), "Title");
    EXPECT_EQ(title->fontKey, "DejaVuSans");
    EXPECT_EQ(title->fontMaterialKey, "DejaVuSans Material");
    EXPECT_EQ(title->text->text(), "설정");
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);
    EXPECT_EQ(title->text->text(), "Settings");

    // The setting is read when a component wakes, so it is switched before the second object is
    // made.
    setting_->SetAutoInitializeComponent(false);
    auto* plain = MakeText("Title", "Old");
    EXPECT_EQ(plain->Key(), "");
    EXPECT_EQ(plain->fontKey, "");
    LocalizationHelper::ChangeLanguage(DeviceLanguage::Korean);
    EXPECT_EQ(plain->text->text(), "Old");  // the empty key finds no text
    EXPECT_EQ(plain->Key(), "");
}

TEST_F(LocalizationComponentTest, FontSwitchOffChangesTextsButNeverFonts) {
    // Switched off before the component is made, so that its first reload is covered as well.
    setting_->SetEnableChangeFontByComponent(false);
    auto* c = MakeText("Label", "", std::function<void(LocalizationText&)>([](LocalizationText& t) {
                           t.textKey = "HELLO";
                           t.fontKey = "TITLE_FONT";
                       }));
    EXPECT_EQ(c->text->text(), "안녕하세요");
    // This is the check that tells: in Korean TITLE_FONT would give the bold font. In English it
    // names the regular one anyway.
    EXPECT_EQ(c->text->font(), regular_);
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);
    EXPECT_EQ(c->text->text(), "Hello");
    EXPECT_EQ(c->text->font(), regular_);
}

TEST_F(LocalizationComponentTest, RegisteredExactlyWhileEnabledAndCurrentOnceEnabled) {
    // Follows the count step by step: 1 when enabled, 2 after the change to English, 3 when
    // enabled again and 4 when the object is active again. The two language changes made while it
    // was off add nothing.
    auto* c = MakeText<CountingText>(
        "Label", "", std::function<void(CountingText&)>([](CountingText& t) { t.textKey = "HELLO"; }));
    EXPECT_EQ(c->reloads, 1);  // the enable step
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);
    EXPECT_EQ(c->reloads, 2);
    c->SetEnabled(false);
    LocalizationHelper::ChangeLanguage(DeviceLanguage::Korean);
    EXPECT_EQ(c->reloads, 2);
    EXPECT_EQ(c->text->text(), "Hello");  // still the old language while disabled
    // Enabling reloads once, so the component catches up with the change it missed.
    c->SetEnabled(true);
    EXPECT_EQ(c->reloads, 3);
    EXPECT_EQ(c->text->text(), "안녕하세요");
    c->gameObject()->SetActive(false);  // an inactive object is disabled too
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);
    EXPECT_EQ(c->reloads, 3);
    c->gameObject()->SetActive(true);
    EXPECT_EQ(c->reloads, 4);
    EXPECT_EQ(c->text->text(), "Hello");

    // Destroyed: the manager's entry is gone or skipped, never called.
    engine::DestroyImmediate(c->gameObject());
    // The component is gone now, so only the result of the change can be checked; c must not be
    // used any more.
    EXPECT_EQ(LocalizationHelper::ChangeLanguage(DeviceLanguage::Korean), TivraConstants::Success);
    EXPECT_EQ(console_.Count(LogType::Warning), 0u);
}

TEST_F(LocalizationComponentTest, MaterialKeysDropTheInstanceSuffixAndTheEditorToolReadsTheText) {
    // Built by hand, because the material's name is checked before the localization component is
    // added.
    GameObject* go = GameObject::Create("Label");
    go->SetActive(false);
    auto* text = go->AddComponent<engine::Text>();
    text->SetText("Line 1\nLine 2");
    // The Text shows its own instance of the material, and the name says so. The key has to be the
    // name without the suffix, so that it names the shared material.
    ASSERT_EQ(text->fontMaterial()->GetName(), "DejaVuSans Material (Instance)");
    auto* c = go->AddComponent<LocalizationText>();
    // A key that is already set is left alone, so the object's name Label is not taken.
    c->textKey = LocalizationText::NoneKey;
    go->SetActive(true);
    EXPECT_EQ(c->fontMaterialKey, "DejaVuSans Material");

    // Emptied, because Initialize() is to fill in all three keys again.
    c->textKey.clear();
    c->fontKey.clear();
    c->fontMaterialKey.clear();
    EXPECT_EQ(c->Initialize(), TivraConstants::Success);
    // Here the key comes from the shown text, where waking takes the object's name. The line break
    // is written as [newline], so the key stays on one line.
    EXPECT_EQ(c->textKey, "Line 1[newline]Line 2");
    EXPECT_EQ(c->fontKey, "DejaVuSans");
    EXPECT_EQ(c->fontMaterialKey, "DejaVuSans Material");
}

TEST_F(LocalizationComponentTest, AMissingTargetFailsEachStepUnderTheGuardAndChangesNothing) {
    // There is no Text, and the object is active from the start, so the component wakes as soon as
    // it is added.
    GameObject* go = GameObject::Create("Title");
    auto* c = go->AddComponent<LocalizationText>();
    EXPECT_EQ(c->text, nullptr);
    EXPECT_EQ(c->textKey, "Title");  // defaulting stops at the font key
    EXPECT_EQ(c->fontKey, "");
    // Given by hand, since defaulting left it empty; the font steps then have a key but still no
    // target.
    c->fontKey = "TITLE_FONT";
    // Waking without a target may have logged something, so only the three calls below are
    // counted.
    console_.Clear();
    EXPECT_EQ(c->ChangeText(), TivraConstants::Fail);
    EXPECT_EQ(c->ChangeFont(), TivraConstants::Fail);
    EXPECT_EQ(c->ChangeFontMaterial(), TivraConstants::Fail);
    // One warning for each step and no error: the missing target is noticed before it is used.
    EXPECT_EQ(console_.Count(LogType::Warning), 3u);
    EXPECT_EQ(console_.Count(LogType::Error), 0u);
    // The component is still registered, but its failing reload does not make the language change
    // fail.
    EXPECT_EQ(LocalizationHelper::ChangeLanguage(DeviceLanguage::English), TivraConstants::Success);

    auto* image = GameObject::Create("Flag")->AddComponent<LocalizationImage>();
    // Neither object has the component it should change, an Image for the first and a
    // SpriteRenderer for the second.
    auto* renderer = GameObject::Create("Flag")->AddComponent<LocalizationSpriteRenderer>();
    console_.Clear();
    EXPECT_EQ(image->ReloadSprite(), TivraConstants::Fail);
    EXPECT_EQ(renderer->ReloadSprite(), TivraConstants::Fail);
    EXPECT_EQ(console_.Count(LogType::Warning), 2u);
}

TEST_F(LocalizationComponentTest, ImagesAndSpriteRenderersShowTheLanguagesSprite) {
    // Held as pointers, since the checks below ask for these very sprites.
    auto flag = engine::SpriteLibrary::Find("flag");
    auto flagKo = engine::SpriteLibrary::Find("flag_ko");
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(flagKo, nullptr);

    GameObject* imageObject = GameObject::Create("Flag");
    imageObject->SetActive(false);
    // Shown before the localization component wakes, because its empty key is defaulted from this
    // sprite.
    imageObject->AddComponent<engine::Image>()->SetSprite(flag);
    auto* image = imageObject->AddComponent<LocalizationImage>();
    imageObject->SetActive(true);

    // The name differs from the sprite's, so a key of flag can only have come from the sprite.
    GameObject* worldObject = GameObject::Create("WorldFlag");
    worldObject->SetActive(false);
    worldObject->AddComponent<engine::SpriteRenderer>()->SetSprite(flag);
    auto* renderer = worldObject->AddComponent<LocalizationSpriteRenderer>();
    worldObject->SetActive(true);

    EXPECT_EQ(image->spriteKey, "flag");  // the sprite shown when created
    EXPECT_EQ(renderer->spriteKey, "flag");
    // The key stays flag, but the Korean entry for it names flag_ko, so the shown sprite is
    // already another one.
    EXPECT_EQ(image->image->sprite(), flagKo);
    EXPECT_EQ(renderer->spriteRenderer->sprite(), flagKo);
    LocalizationHelper::ChangeLanguage(DeviceLanguage::English);  // no entry: the key's own sprite
    EXPECT_EQ(image->image->sprite(), flag);
    EXPECT_EQ(renderer->spriteRenderer->sprite(), flag);
    LocalizationHelper::ChangeLanguage(DeviceLanguage::Korean);
    // The way back works because the key was kept and not read again from the sprite on show.
    EXPECT_EQ(image->image->sprite(), flagKo);
}

TEST_F(LocalizationComponentTest, ScreenTemplatesSetTheKeys) {
    // Both calls come before Instantiate, which finds the components by the type names in the
    // templates.
    engine::UiModule::Install();
    TivraModule::RegisterLocalizationComponents();
    // The properties are set before the components wake, so the given keys are kept and only the
    // empty material key is defaulted.
    engine::TemplateRegistry::RegisterTemplate("Caption", R"({"name": "Caption", "components": [
        {"type": "Text", "properties": {"text": "?"}},
        {"type": "LocalizationText", "properties": {"textKey": "HELLO", "fontKey": "TITLE_FONT",
                                                    "skipChangeText": false}}]})");
    engine::TemplateRegistry::RegisterTemplate("Flag", R"({"name": "Flag", "components": [
        {"type": "Image", "properties": {"sprite": "flag"}},
        {"type": "LocalizationImage", "properties": {"spriteKey": "flag"}}]})");
    GameObject* caption = engine::Instantiate("Caption");
    ASSERT_NE(caption, nullptr);
    auto* c = caption->GetComponent<LocalizationText>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Key(), "HELLO");
    EXPECT_EQ(c->fontMaterialKey, "DejaVuSans Material");  // defaulted from the text
    EXPECT_EQ(c->text->text(), "안녕하세요");
    EXPECT_EQ(c->text->font(), bold_);
    GameObject* flag = engine::Instantiate("Flag");
    ASSERT_NE(flag, nullptr);
    // The template asks for flag, but the device is Korean, so the component has replaced it by
    // the time Instantiate returns.
    EXPECT_EQ(flag->GetComponent<engine::Image>()->sprite(), engine::SpriteLibrary::Find("flag_ko"));
}

}  // namespace
