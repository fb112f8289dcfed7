/*
 * Ties a text, an image or a sprite renderer to localization keys. Awake finds the engine
 * component on the same object and can fill empty keys from what it shows; the reload methods then
 * look the keys up through LocalizationHelper and write the results to it. OnEnable and
 * OnChangeLanguage start a reload, and OnDisable ends the listening. A lookup that finds nothing
 * leaves the shown content alone. The component pointer set in Awake is shared by the later steps,
 * which throw through Require when it is null, inside a guarded body that reports a status.
 */
#include "presentation/localization/LocalizationComponents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/localization/LocalizationHelper.h"

namespace TivraModule {

namespace {

// Removes every occurrence, not only one at the end. The search resumes where the last one was cut
// out, so "Bold (Instance) (Instance)" becomes "Bold".
std::string WithoutInstanceSuffix(std::string name) {
    const std::string suffix = LocalizationText::InstanceSuffix;
    for (std::size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at))
        name.erase(at, suffix.size());
    return name;
}

// Turns each line break into the literal marker, so a text of several lines becomes a one-line
// key: "a", a line break and "b" give "a[newline]b".
std::string NewlinesAsMarkers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += "[newline]";
        } else {
            out += c;
        }
    }
    return out;
}

// Turns a missing component into an exception whose message names it. Call it inside a guarded
// body, as the methods below do.
template <typename T>
T& Require(T* component, const char* what) {
    if (component == nullptr) throw NullReferenceException(std::string("no ") + what + " on the object");
    return *component;
}

}  // namespace

// --- LocalizationText ---

void LocalizationText::Awake() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        text = GetComponent<engine::Text>();
        // With the setting off, the keys stay as they were configured, even when empty, and a
        // missing text component is not reported until a later step needs it.
        if (LocalizationHelper::GlobalSetting()->AutoInitializeComponent()) return CheckDefaultValue();
        return TivraConstants::Success;
    };
}

void LocalizationText::OnEnable() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // The reload comes first because a language change made while the component was disabled
        // was never announced to it. Its status is dropped on purpose of order: registration
        // follows even when a key could not be applied.
        ReloadAll();
        return LocalizationHelper::AddListener(this);
    };
}

void LocalizationText::OnDisable() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // The listener was registered as a bare pointer, so it has to be removed before this
        // object goes away.
        return LocalizationHelper::RemoveListener(this);
    };
}

// Neither language is needed, since the reload looks every key up again through the helper.
void LocalizationText::OnChangeLanguage(DeviceLanguage, DeviceLanguage) {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return ReloadAll();
    };
}

// Each step runs even when an earlier one failed, and one failure is enough to make the result
// Fail. Font and material are touched only when the global setting allows it; the text has no such
// switch. The steps are virtual, so a derived class can replace one and keep this sequence.
std::int32_t LocalizationText::ReloadAll() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        std::int32_t status = ChangeText();
        if (LocalizationHelper::GlobalSetting()->EnableChangeFontByComponent() &&
            ChangeFont() != TivraConstants::Success)
            status = TivraConstants::Fail;
        if (LocalizationHelper::GlobalSetting()->EnableChangeMaterialByComponent() &&
            ChangeFontMaterial() != TivraConstants::Success)
            status = TivraConstants::Fail;
        return status;
    };
}

std::int32_t LocalizationText::ChangeText() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Checked before Require, so a component that is told not to change its text succeeds here
        // even without a text component.
        if (textKey == NoneKey || skipChangeText) return TivraConstants::Success;
        engine::Text& target = Require(text, "text component");
        std::string s = LocalizationHelper::GetString(textKey);
        // An empty answer keeps the text already shown, which means a table can't blank a text
        // through an empty entry.
        if (!s.empty()) target.SetText(std::move(s));
        return TivraConstants::Success;
    };
}

std::int32_t LocalizationText::ChangeFont() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Text& target = Require(text, "text component");
        auto font = LocalizationHelper::GetFont(fontKey);
        // Sets the font only when one was found and it is a different object from the current one,
        // so repeated reloads don't assign the same font again.
        if (font && font != target.font()) target.SetFont(std::move(font));
        return TivraConstants::Success;
    };
}

std::int32_t LocalizationText::ChangeFontMaterial() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Text& target = Require(text, "text component");
        auto material = LocalizationHelper::GetMaterial(fontMaterialKey);
        // The comparison is with the shared material, the same property that is written, so an
        // unchanged material is not assigned again.
        if (material && material != target.fontSharedMaterial())
            target.SetFontSharedMaterial(std::move(material));
        return TivraConstants::Success;
    };
}

// Fills only the empty keys, so configured ones survive. An object named "Title" gets the text key
// "Title". The keys are filled in order and a missing font or material throws midway: the keys set
// before that point stay set.
std::int32_t LocalizationText::CheckDefaultValue() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (textKey.empty()) textKey = gameObject()->GetName();
        engine::Text& target = Require(text, "text component");
        if (fontKey.empty()) {
            auto font = target.font();
            if (!font) throw NullReferenceException("the text has no font asset");
            fontKey = font->GetName();
        }
        if (fontMaterialKey.empty()) {
            auto material = target.fontSharedMaterial();
            if (!material) throw NullReferenceException("the text has no font material");
            fontMaterialKey = WithoutInstanceSuffix(material->GetName());
        }
        return TivraConstants::Success;
    };
}

// Unlike CheckDefaultValue, this overwrites keys that are already filled. A missing text component
// counts as success with nothing changed, and a missing font or material leaves its key as it was.
// The text pointer must be set beforehand, by Awake or by the caller.
std::int32_t LocalizationText::Initialize() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (text == nullptr) return TivraConstants::Success;
        textKey = NewlinesAsMarkers(text->text());
        if (auto font = text->font()) fontKey = font->GetName();
        if (auto material = text->fontSharedMaterial())
            fontMaterialKey = WithoutInstanceSuffix(material->GetName());
        return TivraConstants::Success;
    };
}

// Each present value is passed as the default, so a property the template leaves out keeps what
// the field already holds.
void LocalizationText::ReadProperties(const engine::TemplateProperties& properties) {
    skipChangeText = properties.Get<bool>("skipChangeText", skipChangeText);
    textKey = properties.GetString("textKey", textKey);
    fontKey = properties.GetString("fontKey", fontKey);
    fontMaterialKey = properties.GetString("fontMaterialKey", fontMaterialKey);
}

// --- LocalizationImage ---

void LocalizationImage::Awake() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        image = GetComponent<engine::Image>();
        engine::Image& target = Require(image, "image component");
        // Done whatever the global setting says, unlike the text component. With neither a key nor
        // a sprite, the key stays empty.
        if (spriteKey.empty() && target.sprite()) spriteKey = target.sprite()->GetName();
        return TivraConstants::Success;
    };
}

void LocalizationImage::OnEnable() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // As with the text, a failed reload does not prevent the registration that follows.
        ReloadSprite();
        return LocalizationHelper::AddListener(this);
    };
}

void LocalizationImage::OnDisable() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return LocalizationHelper::RemoveListener(this);
    };
}

void LocalizationImage::OnChangeLanguage(DeviceLanguage, DeviceLanguage) {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return ReloadSprite();
    };
}

// A key without a sprite in the new language leaves the old sprite in place, so the image may go
// on showing the one from the previous language.
std::int32_t LocalizationImage::ReloadSprite() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Image& target = Require(image, "image component");
        auto sprite = LocalizationHelper::GetSprite(spriteKey);
        if (sprite && sprite != target.sprite()) target.SetSprite(std::move(sprite));
        return TivraConstants::Success;
    };
}

void LocalizationImage::ReadProperties(const engine::TemplateProperties& properties) {
    spriteKey = properties.GetString("spriteKey", spriteKey);
}

// --- LocalizationSpriteRenderer ---

void LocalizationSpriteRenderer::Awake() {
    // Follows the same steps as LocalizationImage on another engine type; a change to the key or
    // reload rules of one usually belongs in both.
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        spriteRenderer = GetComponent<engine::SpriteRenderer>();
        engine::SpriteRenderer& target = Require(spriteRenderer, "sprite renderer");
        if (spriteKey.empty() && target.sprite()) spriteKey = target.sprite()->GetName();
        return TivraConstants::Success;
    };
}

void LocalizationSpriteRenderer::OnEnable() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Catches up with the current language before listening for the next change.
        ReloadSprite();
        return LocalizationHelper::AddListener(this);
    };
}

void LocalizationSpriteRenderer::OnDisable() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return LocalizationHelper::RemoveListener(this);
    };
}

void LocalizationSpriteRenderer::OnChangeLanguage(DeviceLanguage, DeviceLanguage) {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return ReloadSprite();
    };
}

// Throws inside the guarded body when Awake found no renderer; otherwise it writes only a sprite
// that was found and differs from the current one.
std::int32_t LocalizationSpriteRenderer::ReloadSprite() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::SpriteRenderer& target = Require(spriteRenderer, "sprite renderer");
        auto sprite = LocalizationHelper::GetSprite(spriteKey);
        if (sprite && sprite != target.sprite()) target.SetSprite(std::move(sprite));
        return TivraConstants::Success;
    };
}

void LocalizationSpriteRenderer::ReadProperties(const engine::TemplateProperties& properties) {
    spriteKey = properties.GetString("spriteKey", spriteKey);
}

// Templates refer to the components by these strings, so they must stay the same even if a class
// is renamed.
void RegisterLocalizationComponents() {
    engine::TemplateRegistry::RegisterComponent<LocalizationText>("LocalizationText");
    engine::TemplateRegistry::RegisterComponent<LocalizationImage>("LocalizationImage");
    engine::TemplateRegistry::RegisterComponent<LocalizationSpriteRenderer>("LocalizationSpriteRenderer");
}

}  // namespace TivraModule
