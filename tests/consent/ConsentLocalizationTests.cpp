// The consent windows' own texts, fonts and links: the device's language from the consent
// table, the English and authored fallbacks, the company name, the fonts per language, the
// shipped texts' glyphs, and taps on links.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "consent/ConsentLocalization.h"
#include "consent/ConsentWindows.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/core/Transform.h"
#include "engine/input/ExecuteEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "presentation/localization/LocalizationComponents.h"
#include "tests/consent/ConsentFlowWorld.h"

namespace {

using Consent::FindAndLocalizeAllText;
using Consent::KVConsentFontLoader;
using Consent::RichTextLinker;
using engine::SystemLanguage;

// Builds on the flow world with the window modules installed and opened URLs caught in opened_
// instead of leaving the process. Expected texts are made from company_, read from the live
// setting, so they follow the configured name.
class ConsentTextsTest : public consent_test::ConsentFlowWorld {
  protected:
    void SetUp() override {
        ConsentFlowWorld::SetUp();
        InstallWindowModules();
        company_ = Consent::KVConsentBehaviour::Instance()->Setting().companyDisplayName;
        // The launcher captures this, so TearDown has to take it out before the fixture is
        // destroyed.
        engine::ApplicationInfo::SetUrlLauncher([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        engine::ApplicationInfo::SetUrlLauncher({});
        ConsentFlowWorld::TearDown();
    }
    engine::GameObject* Window(const std::string& name) { return engine::Instantiate(name); }
    static engine::Text* TextNamed(engine::GameObject* root, const std::string& name) {
        for (engine::Text* text : root->GetComponentsInChildren<engine::Text>(true))
            if (text->gameObject()->GetName() == name) return text;
        return nullptr;
    }
    static engine::Text* AddText(engine::GameObject* parent, const std::string& name, const std::string& text) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        go->transform()->SetParent(parent->transform(), false);
        auto* label = go->AddComponent<engine::Text>();
        label->SetText(text);
        return label;
    }
    // The screen point in the middle of a link's first character.
    static engine::Vector2 LinkPoint(engine::Text* text, int link) {
        // Goes from the link to its first character, and from there to its line: x is the middle
        // of the character and y the middle of the line. With origin 10, xAdvance 18, ascender 20
        // and descender -4 the local point is (14, 8), which the transform then takes to world
        // space. A link index out of range throws from at().
        const engine::TextInfo& info = text->textInfo();
        const auto& ci = info.characterInfo.at(
            static_cast<std::size_t>(info.linkInfo.at(static_cast<std::size_t>(link)).linkTextfirstCharacterIndex));
        const auto& line = info.lineInfo.at(static_cast<std::size_t>(ci.lineNumber));
        engine::Vector3 world = text->transform()->TransformPoint(
            {(ci.origin + ci.xAdvance) * 0.5f, (line.ascender + line.descender) * 0.5f, 0});
        return {world.x, world.y};
    }
    // Calls the handler directly, without a raycast, so it tests only how the linker maps a point
    // to a link; how a click finds the linker is checked apart.
    static void Tap(RichTextLinker* linker, engine::Vector2 point) {
        engine::PointerEventData data;
        data.position = point;
        linker->OnPointerClick(data);
    }
    std::string company_;
    std::vector<std::string> opened_;
};

TEST_F(ConsentTextsTest, AWindowShowsTheDeviceLanguageAndStoresIt) {
    // Korean in the store and German on the device differ, so a German title can only have come
    // from the device.
    engine::PlayerPrefs::SetInt(TivraModule::BaseLocalizationManager::currentLanguageKey,
                                static_cast<int>(SystemLanguage::Korean));
    engine::DeviceLocale::SetSystemLanguageOverride(SystemLanguage::German);
    engine::GameObject* eu = Window("ConsentEU_Portrait");
    EXPECT_EQ(TextNamed(eu, "ConsentEU_Title")->text(), "Willkommen");
    EXPECT_EQ(TextNamed(eu, "ConsentEU_AdsLabel")->GetParsedText(),
              "Ich erlaube " + company_ + " und seinen Partnern, meine Daten für personalisierte Werbung zu nutzen.");
    EXPECT_EQ(engine::PlayerPrefs::GetInt(TivraModule::BaseLocalizationManager::currentLanguageKey),
              static_cast<int>(SystemLanguage::German));
    EXPECT_EQ(eu->GetComponent<FindAndLocalizeAllText>()->customLocalizationManager()->GetLanguage(),
              SystemLanguage::German);

    // The stored language already the device's: shown without a change.
    engine::GameObject* again = Window("ConsentWorld");
    EXPECT_EQ(TextNamed(again, "ConsentWorld_StartLabel")->text(), "Starten");
}

// The kit parts' game localizer is off in a window: the game's tables and fonts never touch it.
TEST_F(ConsentTextsTest, TheGameLocalizerOfTheKitPartsIsOff) {
    // Registered before the window is built, so that its kit parts can get the localizer; the
    // assert on an empty list keeps the loop from passing with nothing to check.
    TivraModule::RegisterLocalizationComponents();
    engine::GameObject* world = Window("ConsentWorld");
    const auto game = world->GetComponentsInChildren<TivraModule::LocalizationText>(true);
    ASSERT_FALSE(game.empty());
    for (auto* component : game) EXPECT_FALSE(component->enabled()) << component->gameObject()->GetName();
    EXPECT_FALSE(console_->Contains(engine::LogType::Error, "CANNOT FIND FONT ASSET"));
}

TEST_F(ConsentTextsTest, FallbacksBlankTextsAndTheCompanyName) {
    // No Italian column: English, with the English fonts.
    engine::DeviceLocale::SetSystemLanguageOverride(SystemLanguage::Italian);
    engine::GameObject* world = Window("ConsentWorld");
    auto* localize = world->GetComponent<FindAndLocalizeAllText>();
    engine::Text* intro = TextNamed(world, "ConsentWorld_Intro");
    EXPECT_EQ(intro->text(), "Please read and accept our terms to start playing.");
    EXPECT_EQ(intro->font(), localize->englishFontLoader()->DefaultAsset);
    EXPECT_EQ(TextNamed(world, "ConsentWorld_TermsLabel")->GetParsedText(),
              "I agree to the Terms of Service and the Privacy Policy of " + company_ + ".");

    // Not in the table: the authored text stays, its placeholder filled; a blank keyed text
    // is never replaced.
    engine::Text* authored = AddText(world, "MadeBy", "Made by {0}");
    // The intro has a row in the table, so without the blank rule this reload would bring its
    // English sentence back.
    intro->SetText("   ");
    EXPECT_EQ(localize->ReloadAll(SystemLanguage::Italian), TivraModule::TivraConstants::Success);
    EXPECT_EQ(authored->text(), "Made by " + company_);
    EXPECT_EQ(intro->text(), "   ");
}

TEST_F(ConsentTextsTest, AMalformedFormatEndsTheReloadWithTheWarning) {
    engine::GameObject* world = Window("ConsentWorld");
    auto* localize = world->GetComponent<FindAndLocalizeAllText>();
    engine::Text* start = TextNamed(world, "ConsentWorld_StartLabel");
    // The company name is the only argument, for {0}; {1} has none, which makes the formatting
    // throw.
    AddText(world, "Broken", "Bad {0} {1}");
    // The start label comes before the broken text, which comes last.
    start->SetText("Old");
    EXPECT_EQ(localize->ReloadAll(SystemLanguage::English), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "FindAndLocalizeAllText.ReloadAll Exception "));
    EXPECT_EQ(start->text(), "Start");
}

TEST_F(ConsentTextsTest, ApplyingATextPicksTheFontAndMaterialAndBreaksLines) {
    engine::GameObject* world = Window("ConsentWorld");
    auto* localize = world->GetComponent<FindAndLocalizeAllText>();
    KVConsentFontLoader english(SystemLanguage::English);
    KVConsentFontLoader korean(SystemLanguage::Korean);
    engine::Text* text = AddText(world, "Plain", "x");
    auto outline = std::make_shared<engine::Material>("GUI/Text Shader");
    outline->SetName("Label Outline");
    struct Case {
        const char* material;
        KVConsentFontLoader* loader;
        std::shared_ptr<engine::FontAsset> font;
        std::shared_ptr<engine::Material> expectedMaterial;  // null: unchanged
    };
    auto bold = std::make_shared<engine::Material>("GUI/Text Shader");
    bold->SetName("Title Bold");
    auto regular = std::make_shared<engine::Material>("GUI/Text Shader");
    regular->SetName("Body");
    const Case cases[] = {
        {"Body", &english, english.DefaultAsset, nullptr},
        {"Title Bold", &english, english.BoldAsset, nullptr},
        // Outlined without "Bold": still the bold font, and the outline material.
        {"Label Outline", &english, english.BoldAsset, english.OutlineMaterial},
        // Korean: the regular font for bold texts too.
        {"Title Bold", &korean, korean.DefaultAsset, nullptr},
        {"Label Outline", &korean, korean.DefaultAsset, korean.OutlineMaterial},
    };
    for (const Case& c : cases) {
        auto material = std::string(c.material) == "Body" ? regular
                        : std::string(c.material) == "Title Bold" ? bold
                                                                 : outline;
        // Set again on each pass, because an outlined case leaves the loader's own outline
        // material on the text: without this, the Korean bold case would start from the English
        // outline material.
        text->SetFontSharedMaterial(material);
        // The source holds a backslash followed by the letter n, two characters; applying it has
        // to turn them into one line break.
        EXPECT_EQ(localize->ApplyLocalizedText(text, c.loader, "one\\ntwo"), TivraModule::TivraConstants::Success);
        EXPECT_EQ(text->font(), c.font) << c.material;
        EXPECT_EQ(text->fontSharedMaterial(), c.expectedMaterial ? c.expectedMaterial : material) << c.material;
        EXPECT_EQ(text->text(), "one\ntwo");
    }
    // Korean has one font for both weights and English two, so the English rows above can tell the
    // fonts apart while the Korean rows cannot.
    EXPECT_EQ(korean.BoldAsset, korean.DefaultAsset);
    EXPECT_NE(english.BoldAsset, english.DefaultAsset);

    // The material's name is what the font choice reads, so an empty one is an error, as is no
    // text at all. Both give Fail, with a message of their own.
    auto unnamed = std::make_shared<engine::Material>("GUI/Text Shader");
    unnamed->SetName("");
    text->SetFontSharedMaterial(unnamed);
    EXPECT_EQ(localize->ApplyLocalizedText(text, &english, "z"), TivraModule::TivraConstants::Fail);
    EXPECT_EQ(localize->ApplyLocalizedText(nullptr, &english, "z"), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error,
                                   "FindAndLocalizeAllText.ApplyLocalizedText uiText.fontSharedMaterial.name is "
                                   "null or empty"));
    EXPECT_TRUE(console_->Contains(engine::LogType::Error,
                                   "FindAndLocalizeAllText.ApplyLocalizedText MConsentBehaviour.uiText or "
                                   "uiText.fontSharedMaterial is null"));
}

TEST_F(ConsentTextsTest, TheFontTablePerLanguage) {
    struct Case {
        SystemLanguage language;
        const char *regular, *bold, *outline;
    };
    // Korean, Japanese and Chinese use one font for regular and bold; English and French share a
    // pair, with the outline material named after the bold font. The French row also loads the
    // same assets that the English loader has just disposed of, so it shows that Dispose does not
    // spoil them for the next loader.
    const Case cases[] = {
        {SystemLanguage::Korean, "KVConsent_NotoSansKR-Regular SDF", "KVConsent_NotoSansKR-Regular SDF",
         "KVConsent_NotoSansKR-Regular SDF Outline"},
        {SystemLanguage::Japanese, "NotoSansJP-Regular SDF", "NotoSansJP-Regular SDF",
         "NotoSansJP-Regular SDF Outline"},
        {SystemLanguage::Chinese, "NotoSansSC-Regular SDF", "NotoSansSC-Regular SDF",
         "NotoSansSC-Regular SDF Outline"},
        {SystemLanguage::English, "NotoSans-Regular SDF", "NotoSans-Bold SDF", "NotoSans-Bold SDF Outline"},
        {SystemLanguage::French, "NotoSans-Regular SDF", "NotoSans-Bold SDF", "NotoSans-Bold SDF Outline"},
    };
    for (const Case& c : cases) {
        KVConsentFontLoader loader(c.language);
        ASSERT_TRUE(loader.DefaultAsset && loader.BoldAsset && loader.OutlineMaterial) << c.regular;
        EXPECT_EQ(loader.DefaultAsset->GetName(), c.regular);
        EXPECT_EQ(loader.BoldAsset->GetName(), c.bold);
        EXPECT_EQ(loader.OutlineMaterial->GetName(), c.outline);
        loader.Dispose();
        EXPECT_EQ(loader.DefaultAsset, nullptr);
    }
    EXPECT_FALSE(console_->Contains(engine::LogType::Error, "KVConsentFontLoader"));
}

TEST_F(ConsentTextsTest, MissingResourcesAreAsserted) {
    const auto empty = std::filesystem::temp_directory_path() / "consent-texts-empty";
    std::filesystem::create_directories(empty);
    engine::Resources::SetRoot(empty);
    // Unloaded after the root has moved, so that assets loaded earlier cannot stand in for the
    // missing ones. The same pair of calls below puts the shipped assets back for what follows.
    engine::Resources::UnloadUnusedAssets();
    {
        // A loader without its assets still constructs, with null members and logged errors, and
        // the manager reports a failed lookup by returning false instead of throwing.
        KVConsentFontLoader loader(SystemLanguage::English);
        EXPECT_EQ(loader.DefaultAsset, nullptr);
        Consent::CustomLocalizationManager manager;
        std::optional<std::string> message;
        EXPECT_FALSE(manager.TryGetEnglishString("ConsentEU_Title", message));
    }
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::Resources::UnloadUnusedAssets();
    for (const char* message : {"KVConsentFontLoader.KVConsentFontLoader DefaultAsset is null",
                                "KVConsentFontLoader.KVConsentFontLoader BoldAsset is null",
                                "KVConsentFontLoader.KVConsentFontLoader OutlineMaterial is null",
                                "CustomLocalizationManager.LoadResources textAsset is null"})
        EXPECT_TRUE(console_->Contains(engine::LogType::Error, message)) << message;
    // Runs with the shipped assets back, so missing resources are not the cause here: the object
    // simply has no text under it.
    engine::GameObject::Create("Bare")->AddComponent<FindAndLocalizeAllText>();
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "FindAndLocalizeAllText.ReloadAll resource.Any() is false"));
}

// Every shipped text, in every language of the table, has each of its characters in the
// fonts its language's loader gives.
TEST_F(ConsentTextsTest, EveryShippedTextHasItsGlyphs) {
    auto asset = engine::Resources::Load<engine::TextAsset>(Consent::CustomLocalizationManager::TableName);
    ASSERT_NE(asset, nullptr);
    auto rows = nlohmann::json::parse(asset->text());
    // Row 0 is the header: its values are language names, and value number n of each later row is
    // the text in language n.
    const auto languages = rows.at(0).at("values");
    ASSERT_EQ(languages.size(), 8u);
    int checked = 0;
    for (std::size_t column = 0; column < languages.size(); ++column) {
        auto language = engine::SystemLanguageFromName(languages[column].get<std::string>());
        ASSERT_TRUE(language.has_value()) << languages[column];
        KVConsentFontLoader loader(*language);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            // The company name goes in first, so its characters are checked in each language's
            // fonts too; the tags come out after, so link ids and other markup need no glyphs.
            const std::string text = engine::RichText::StripTags(
                Consent::FormatWithCompany(rows[r].at("values").at(column).get<std::string>(), company_));
            for (const auto& rc : engine::RichText::Parse(text, false)) {
                if (rc.codePoint == U' ') continue;
                for (const auto& font : {loader.DefaultAsset, loader.BoldAsset})
                    EXPECT_TRUE(font->HasCharacter(rc.codePoint))
                        << rows[r].at("key") << " " << languages[column] << " U+" << std::hex
                        << static_cast<std::uint32_t>(rc.codePoint);
                ++checked;
            }
        }
    }
    // Keeps an almost empty table from passing, since the loops would then have little or nothing
    // to check.
    EXPECT_GT(checked, 1000);
}

TEST_F(ConsentTextsTest, ATapOnALinkOpensItsPage) {
    engine::GameObject* kr = Window("ConsentKR_Portrait");
    auto* linker = kr->GetComponent<RichTextLinker>();
    ASSERT_NE(linker, nullptr);
    engine::Text* privacy = TextNamed(kr, "ConsentKR_PrivacyLabel");
    // A tap on the label reaches the window's linker.
    EXPECT_EQ(engine::ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(privacy->gameObject()), kr);
    ASSERT_EQ(privacy->textInfo().linkInfo.size(), 1u);
    EXPECT_EQ(privacy->textInfo().linkInfo[0].GetLinkID(), "PrivacyPolicy_KR");
    Tap(linker, LinkPoint(privacy, 0));
    const auto& setting = Consent::KVConsentBehaviour::Instance()->Setting();
    // The whole list is compared, so a tap that opened the page twice would fail too.
    EXPECT_EQ(opened_, std::vector<std::string>{setting.privacyPolicyKRURL});

    // Outside any link: nothing.
    opened_.clear();
    Tap(linker, {-5000, -5000});
    // The first character after the link, on the label's last line.
    engine::Vector3 plainStart = privacy->transform()->TransformPoint(
        {privacy->textInfo().characterInfo.back().origin, privacy->textInfo().lineInfo.back().baseline, 0});
    // The point is the left edge of the label's last character, 2 above its baseline, so it hits
    // the label's text but not the link.
    Tap(linker, {plainStart.x, plainStart.y + 2});
    EXPECT_TRUE(opened_.empty());

    // A text added after the linker was made is not clickable.
    engine::Text* late = AddText(kr, "Late", "<link=\"TOS_KR\">terms</link>");
    late->rectTransform()->SetSizeDelta({400, 100});
    // Away from the window's own texts.
    late->rectTransform()->SetAnchoredPosition({3000, 3000});
    Tap(linker, LinkPoint(late, 0));
    EXPECT_TRUE(opened_.empty());

    // An unknown id is an out-of-range error: logged, nothing opens.
    engine::Text* terms = TextNamed(kr, "ConsentKR_TermsLabel");
    // The terms label was there when the linker was made, so its new markup is still clickable and
    // the tap gets as far as looking up the id. The exception from UrlFor does not leave
    // OnPointerClick; it ends up in the log with the id in it.
    terms->SetText("<link=\"Nowhere\">somewhere</link>");
    Tap(linker, LinkPoint(terms, 0));
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Nowhere"));
}

TEST_F(ConsentTextsTest, EveryLinkIdOpensItsSettingField) {
    // Each field has a value of its own, so a mixed-up pair of fields shows. The values follow the
    // order of the struct's fields; crm@k belongs to none of the ids tested.
    const Consent::KVConsentSetting s{"Korvane", "tos", "pp", "ads", "crm@k", "tos-kr", "pp-kr"};
    EXPECT_EQ(RichTextLinker::UrlFor(s, "TOS"), "tos");
    EXPECT_EQ(RichTextLinker::UrlFor(s, "PrivacyPolicy"), "pp");
    EXPECT_EQ(RichTextLinker::UrlFor(s, "Ads"), "ads");
    EXPECT_EQ(RichTextLinker::UrlFor(s, "TOS_KR"), "tos-kr");
    EXPECT_EQ(RichTextLinker::UrlFor(s, "PrivacyPolicy_KR"), "pp-kr");
    // Ids are matched exactly, case included: TOS is known and tos is not, even though it is the
    // value of a field here. This is the exception that the tap on Nowhere above runs into.
    EXPECT_THROW(RichTextLinker::UrlFor(s, "tos"), std::out_of_range);
}

}  // namespace
