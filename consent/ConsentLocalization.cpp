/*
 * Shows the consent window's texts in the device's language with matching fonts, and opens the
 * links inside them. When enabled, FindAndLocalizeAllText registers with its string table and
 * either reloads directly or changes the table's language and reloads from the listener call. A
 * reload looks up each text by its object's name, falls back to English, and applies fonts held by
 * two loaders that last until the next reload or destruction. RichTextLinker works separately,
 * turning the link under a click into a URL from the consent setting.
 */
#include "consent/ConsentLocalization.h"

#include <exception>
#include <stdexcept>

#include "consent/ConsentWindows.h"
#include "consent/KVConsentBehaviour.h"
#include "consent/KVConsentSetting.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextUtilities.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "presentation/localization/LocalizationComponents.h"

namespace Consent {

namespace {

using engine::SystemLanguage;
using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// An empty string counts as blank too, because the search then also finds nothing.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// Turns a backslash followed by the letter n, as typed in the table, into one real newline, so
// four characters such as a\nb become three. A backslash at the very end is copied as it is.
std::string WithLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// --- the string table ----------------------------------------------------------------------

CustomLocalizationManager::CustomLocalizationManager() {
    // The table is loaded before the base starts up. The base version is named outright because
    // this class's own Initialize would load the table a second time.
    LoadResources();
    BaseLocalizationManager::Initialize();
}

// Reloads the table on each call. The returned status is the base's alone and does not include the
// result of the load.
std::int32_t CustomLocalizationManager::Initialize() {
    LoadResources();
    return BaseLocalizationManager::Initialize();
}

// With no asset, this returns before localizationString is touched.
std::int32_t CustomLocalizationManager::LoadResources() {
    auto asset = engine::Resources::Load<engine::TextAsset>(TableName);
    if (Assertion::Check(asset != nullptr, "CustomLocalizationManager.LoadResources textAsset is null") !=
        TivraConstants::Success)
        return TivraConstants::Fail;
    return localizationString.LoadStringInfosFromJson(asset->text());
}

// Ignores the current language; ReloadAll uses it when the current language has no usable text.
bool CustomLocalizationManager::TryGetEnglishString(const std::string& key,
                                                    std::optional<std::string>& message) const {
    return localizationString.TryGetString(SystemLanguage::English, key, message);
}

// --- fonts ---------------------------------------------------------------------------------

KVConsentFontLoader::Names KVConsentFontLoader::NamesFor(SystemLanguage language) {
    // The order is default font, bold font, outline material. Korean, Japanese and Chinese use
    // their regular font in the bold place as well; only the default case has a separate bold one.
    // The outline material must belong to the font in the bold place, because ApplyLocalizedText
    // uses the two together.
    switch (language) {
        case SystemLanguage::Korean:
            return {"FontAssets/KVConsent_NotoSansKR-Regular SDF", "FontAssets/KVConsent_NotoSansKR-Regular SDF",
                    "FontAssets/KVConsent_NotoSansKR-Regular SDF Outline"};
        case SystemLanguage::Japanese:
            return {"FontAssets/NotoSansJP-Regular SDF", "FontAssets/NotoSansJP-Regular SDF",
                    "FontAssets/NotoSansJP-Regular SDF Outline"};
        case SystemLanguage::Chinese:
            return {"FontAssets/NotoSansSC-Regular SDF", "FontAssets/NotoSansSC-Regular SDF",
                    "FontAssets/NotoSansSC-Regular SDF Outline"};
        default:
            return {"FontAssets/NotoSans-Regular SDF", "FontAssets/NotoSans-Bold SDF",
                    "FontAssets/NotoSans-Bold SDF Outline"};
    }
}

// The check results are not acted on, so a missing asset leaves its pointer null and users of the
// loader must expect that.
KVConsentFontLoader::KVConsentFontLoader(SystemLanguage language) {
    const Names names = NamesFor(language);
    DefaultAsset = engine::Resources::Load<engine::FontAsset>(names.defaultAsset);
    Assertion::Check(DefaultAsset != nullptr, "KVConsentFontLoader.KVConsentFontLoader DefaultAsset is null");
    BoldAsset = engine::Resources::Load<engine::FontAsset>(names.boldAsset);
    Assertion::Check(BoldAsset != nullptr, "KVConsentFontLoader.KVConsentFontLoader BoldAsset is null");
    OutlineMaterial = engine::Resources::Load<engine::Material>(names.outlineMaterial);
    Assertion::Check(OutlineMaterial != nullptr,
                     "KVConsentFontLoader.KVConsentFontLoader OutlineMaterial is null");
}

// The references are dropped first; otherwise this loader would still hold its assets while the
// unload runs.
void KVConsentFontLoader::Dispose() {
    DefaultAsset.reset();
    BoldAsset.reset();
    OutlineMaterial.reset();
    engine::Resources::UnloadUnusedAssets();
}

// --- texts ---------------------------------------------------------------------------------

void FindAndLocalizeAllText::Awake() {
    customLocalizationManager_ = std::make_unique<CustomLocalizationManager>();
    // The kit's parts bring the game's text localizer; this window's texts and fonts are its own.
    for (auto* game : gameObject()->GetComponentsInChildren<TivraModule::LocalizationText>(true))
        game->SetEnabled(false);
}

void FindAndLocalizeAllText::OnEnable() {
    if (!customLocalizationManager_) return;
    // Registration must come before ChangeLanguage: that branch does not call ReloadAll itself and
    // relies on OnChangeLanguage reaching this listener.
    customLocalizationManager_->AddListener(this);
    const SystemLanguage device = engine::DeviceLocale::systemLanguage();
    // Either way the window shows the device's language; a change is also stored.
    if (customLocalizationManager_->GetLanguage() == device)
        ReloadAll(device);
    else
        customLocalizationManager_->ChangeLanguage(device);
}

// Takes back the registration that OnEnable makes each time, so a disabled window does not reload
// on a language change.
void FindAndLocalizeAllText::OnDisable() {
    if (customLocalizationManager_) customLocalizationManager_->RemoveListener(this);
}

void FindAndLocalizeAllText::OnDestroy() {
    Dispose();
}

void FindAndLocalizeAllText::OnChangeLanguage(SystemLanguage oldLanguage, SystemLanguage newLanguage) {
    if (oldLanguage == newLanguage) return;
    ReloadAll(newLanguage);
}

// Can run before the first reload and repeatedly, since each loader is tested and then reset. The
// dummy font is not released here and carries over between reloads.
void FindAndLocalizeAllText::Dispose() {
    if (fontLoader_) fontLoader_->Dispose();
    if (englishFontLoader_) englishFontLoader_->Dispose();
    fontLoader_.reset();
    englishFontLoader_.reset();
}

// Loaded on first use. If the load gives null, the next call tries again.
std::shared_ptr<engine::FontAsset> FindAndLocalizeAllText::Dummy() {
    if (!dummy_) dummy_ = engine::Resources::Load<engine::FontAsset>(KVConsentFontLoader::DummyName);
    return dummy_;
}

// An exception ends the whole pass: texts already handled keep their new language, and the rest
// stay as they were.
std::int32_t FindAndLocalizeAllText::ReloadAll(SystemLanguage language) {
    try {
        Dispose();
        fontLoader_ = std::make_unique<KVConsentFontLoader>(language);
        // Loaded for every language, because a text that falls back to English needs a font with
        // Latin letters whatever the main font holds.
        englishFontLoader_ = std::make_unique<KVConsentFontLoader>(SystemLanguage::English);
        const auto resource = gameObject()->GetComponentsInChildren<engine::Text>(true);
        Assertion::Check(!resource.empty(), "FindAndLocalizeAllText.ReloadAll resource.Any() is false");
        for (engine::Text* text : resource) {
            // A text that is blank in the scene is never looked up, so it needs some placeholder
            // content to be localized.
            if (IsBlank(text->text())) continue;
            // The object's name is the table key, so renaming the object also means renaming the
            // entry.
            const std::string key = text->gameObject()->GetName();
            std::optional<std::string> message;
            // An empty translation counts as missing and leads to the English lookup. If that
            // yields nothing either, the text keeps its present wording and font.
            if (customLocalizationManager_ && customLocalizationManager_->TryGetString(key, message) &&
                message && !message->empty()) {
                ApplyLocalizedText(text, fontLoader_.get(), *message);
            } else if (customLocalizationManager_ && customLocalizationManager_->TryGetEnglishString(key, message) &&
                       message && !message->empty()) {
                ApplyLocalizedText(text, englishFontLoader_.get(), *message);
            }
            // Looks at the text as it now stands, so wording without a table entry gets the
            // company name too. With no consent instance, the name passed is empty.
            if (text->text().find("{0}") != std::string::npos) {
                KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
                const std::string company = consent != nullptr ? consent->Setting().companyDisplayName : "";
                text->SetText(FormatWithCompany(text->text(), company));
            }
            text->ForceMeshUpdate();
        }
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("FindAndLocalizeAllText.ReloadAll Exception ") + failure.what());
        return TivraConstants::Fail;
    }
}

std::int32_t FindAndLocalizeAllText::ApplyLocalizedText(engine::Text* uiText, KVConsentFontLoader* languageFontLoader,
                                                        const std::string& message) {
    // Tested for null here because this line runs before the check below.
    std::shared_ptr<engine::Material> shared = uiText != nullptr ? uiText->fontSharedMaterial() : nullptr;
    if (Assertion::Check(uiText != nullptr && shared != nullptr,
                         "FindAndLocalizeAllText.ApplyLocalizedText MConsentBehaviour.uiText or "
                         "uiText.fontSharedMaterial is null") != TivraConstants::Success)
        return TivraConstants::Fail;
    if (Assertion::Check(!shared->GetName().empty(),
                         "FindAndLocalizeAllText.ApplyLocalizedText uiText.fontSharedMaterial.name is null or "
                         "empty") != TivraConstants::Success)
        return TivraConstants::Fail;
    // The style is read before any font is set, since a font change can replace the material;
    // shared keeps the old one alive meanwhile. "NotoSans-Bold SDF Outline" sets both flags,
    // "NotoSans-Regular SDF" neither.
    const std::string& materialName = shared->GetName();
    const bool bold = materialName.find("Bold") != std::string::npos;
    const bool outline = materialName.find("Outline") != std::string::npos;
    // If no loader is given, the text stays on this dummy font.
    uiText->SetFont(Dummy());
    if (languageFontLoader != nullptr) {
        // Outline alone also selects the bold font, to match the outline material. That material
        // is set after the font so that the font's own does not replace it.
        uiText->SetFont(bold || outline ? languageFontLoader->BoldAsset : languageFontLoader->DefaultAsset);
        if (outline) uiText->SetFontSharedMaterial(languageFontLoader->OutlineMaterial);
    }
    uiText->SetText(WithLineBreaks(message));
    return TivraConstants::Success;
}

// --- links ---------------------------------------------------------------------------------

void RichTextLinker::Awake() {
    // Collects only texts active at this moment; one activated later is not searched for links.
    for (engine::Text* text : gameObject()->GetComponentsInChildren<engine::Text>(false)) texts.emplace_back(text);
    Assertion::Check(!texts.empty(), "RichTextLinker.Awake texts is empty");
}

// Ids must match exactly, including case. An unknown id throws, which OnPointerClick catches and
// logs, so no page opens. The result refers into the setting and is valid only as long as that is.
const std::string& RichTextLinker::UrlFor(const KVConsentSetting& setting, const std::string& linkId) {
    if (linkId == "TOS") return setting.termsOfServiceURL;
    if (linkId == "PrivacyPolicy") return setting.privacyPolicyURL;
    if (linkId == "Ads") return setting.advertisingPartnersURL;
    if (linkId == "TOS_KR") return setting.termsOfServiceKRURL;
    if (linkId == "PrivacyPolicy_KR") return setting.privacyPolicyKRURL;
    throw std::out_of_range("RichTextLinker.OnPointerClick linkId: " + linkId);
}

void RichTextLinker::OnPointerClick(engine::PointerEventData& eventData) {
    try {
        engine::Text* hit = nullptr;
        int linkIndex = -1;
        for (const auto& ref : texts) {
            engine::Text* text = ref.Get();
            // A text may have been destroyed since Awake, so an empty reference is skipped.
            if (text == nullptr) continue;
            const int index = engine::TextUtilities::FindIntersectingLink(text, eventData.position, nullptr);
            // The first text with a link under the pointer wins; later hits do not replace it.
            if (index != -1 && hit == nullptr) {
                hit = text;
                linkIndex = index;
            }
        }
        if (hit == nullptr) return;
        // linkIndex cannot be -1 here because it is set together with hit. An index beyond the
        // list makes at() throw, which ends in the log below.
        const std::string linkId = hit->textInfo().linkInfo.at(static_cast<std::size_t>(linkIndex)).GetLinkID();
        KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
        if (Assertion::Check(consent != nullptr, "RichTextLinker.OnPointerClick setting is null") !=
            TivraConstants::Success)
            return;
        engine::ApplicationInfo::OpenURL(UrlFor(consent->Setting(), linkId));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

}  // namespace Consent
