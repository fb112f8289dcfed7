/*
 * Breaks a text into separate letter objects. Split reads the source's string, cuts it into
 * characters, builds a layout row under the source's parent, and fills it with one text per
 * character in the source's font, size and color. The source is switched off at the end, once the
 * row stands in its place. A missing source is logged and answered with Fail before anything is
 * created.
 */
#include "presentation/texteffects/TextSplitter.h"

#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Utf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {
namespace {

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// One entry per character: a 16-bit unit, or a surrogate pair kept together (half of one
// is no character any text can hold).
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    const std::u16string units = engine::ToUtf16(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::size_t length = 1;
        // A surrogate without its partner falls through with length 1 and becomes an entry by
        // itself.
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) length = 2;
        out.push_back(engine::ToUtf8(std::u16string_view(units).substr(i, length)));
        // Skips the second half of a pair. "A" followed by U+1F600 is three units: i = 0 gives
        // "A", i = 1 takes two units and moves on to 2, and the loop's own step ends it, leaving
        // two entries.
        i += length - 1;
    }
    return out;
}

// A UI object under parent keeping its local values.
engine::RectTransform* Child(const std::string& name, engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetParent(parent, false);
    return rect;
}

}  // namespace

std::int32_t TextSplitter::Split() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Text* source = originalText.Get();
        if (source == nullptr) {
            engine::Console::LogError("OriginalText reference not set.");
            return TivraConstants::Fail;
        }
        const std::string text = source->text();
        engine::Transform* place = source->transform();

        engine::RectTransform* root = Child("SplitRoot", place->parent());
        root->SetPosition(place->position());
        auto* row = root->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
        row->childAlignment = engine::TextAnchor::MiddleCenter;
        // The new root was just added to the source's parent; giving it the source's index keeps
        // its place among the siblings.
        root->SetSiblingIndex(place->GetSiblingIndex());

        for (const std::string& c : Characters(text)) {
            // Repeated characters give equal names: "ABA" makes Char_A, Char_B, Char_A, so tell
            // them apart by child order, not by name.
            engine::RectTransform* rect = Child("Char_" + c, root);
            auto* letter = rect->gameObject()->AddComponent<engine::Text>();
            letter->SetText(c);
            letter->SetFont(source->font());
            letter->SetFontSize(source->fontSize());
            letter->SetColor(source->color());
            letter->SetAlignment(engine::TextAlignmentOptions::Center);
            auto* fitter = rect->gameObject()->AddComponent<engine::ContentSizeFitter>();
            // Each letter's width follows its own glyph, so the row spaces narrow and wide
            // characters differently.
            fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
        }

        source->gameObject()->SetActive(false);
        return TivraConstants::Success;
    };
}

void TextSplitter::ReadProperties(const engine::TemplateProperties& p) {
    Behaviour::ReadProperties(p);
    if (auto* text = p.GetReference<engine::Text>("originalText")) originalText = text;
}

}  // namespace TivraModule
