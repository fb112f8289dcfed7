/*
 * Keeps a string and mirrors it into a label, a placeholder and a caret. Each Update compares
 * focus with wasFocused_, switches text input when it changed, builds an edited string from
 * Backspace and typed characters, and hands a changed result to SetText. The paths that change the
 * text end in Refresh, which brings the visuals in line with it and then places the caret. Focus
 * itself is the event system's selection; wasFocused_ is just the value last acted on.
 */
#include "engine/ui/widgets/InputField.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextInfo.h"

namespace engine {

namespace {
constexpr double kBlinkSeconds = 0.53;

bool IsAsciiLetterOrDigit(const std::string& c) {
    if (c.size() != 1) return false;
    const char x = c[0];
    return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9');
}

bool IsControl(const std::string& c) {
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
    // pass the < 0x20 test.
    return c.size() == 1 && (static_cast<unsigned char>(c[0]) < 0x20 || c[0] == 0x7F);
}

// The UTF-8 characters of a text, each as its bytes.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 || out.empty())
            out.emplace_back(1, c);
        else
            out.back() += c;
    }
    return out;
}

// Drops the last UTF-8 character.
void PopCharacter(std::string& text) {
    // Removes bytes from the end up to and including a lead byte: for "é" (C3 A9) it pops A9, goes
    // on, pops C3 and stops. Empty text stays empty.
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80) return;  // not a continuation byte
    }
}

std::size_t CountCharacters(const std::string& text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void InputField::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    // The text and its visuals are up to date before handlers run, so a handler reads the new
    // value. A nested SetText with an equal value returns at the first test, which ends the
    // recursion.
    Refresh();
    // A copy: a handler may set the text again.
    const std::string reported = text_;
    onValueChanged.Raise(reported);
}

void InputField::SetTextWithoutNotify(std::string value) {
    text_ = std::move(value);
    Refresh();
}

void InputField::SetTextComponent(Text* text) {
    textComponent_ = text;
    Refresh();
}

bool InputField::isFocused() const {
    // Without the null test, a field with no object would count as focused while nothing is
    // selected.
    return gameObject() != nullptr && EventSystem::currentSelectedGameObject() == gameObject();
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    EventSystem::SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (isFocused()) EventSystem::SetSelectedGameObject(nullptr);
}

std::string InputField::Filter(const std::string& typed) const {
    std::string out;
    std::size_t count = CountCharacters(text_);
    for (const std::string& c : Characters(typed)) {
        if (IsControl(c)) continue;  // control characters never enter a one-line field
        // Skipped characters don't use up the limit, which counts characters, not bytes. With
        // limit 5 and text "abcd", typing "x-y" as Alphanumeric adds "x", skips "-" and stops at
        // "y", as the count is then 5.
        if (contentType_ == ContentType::Alphanumeric && !IsAsciiLetterOrDigit(c)) continue;
        if (characterLimit_ > 0 && count >= static_cast<std::size_t>(characterLimit_)) break;
        out += c;
        ++count;
    }
    return out;
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    ActivateInputField();
}

void InputField::ReadProperties(const TemplateProperties& p) {
    Selectable::ReadProperties(p);
    // Assigned directly, so loading raises no onValueChanged and applies neither filter nor limit.
    text_ = p.GetString("text", text_);
    if (p.Has("contentType")) {
        const std::string type = p.GetString("contentType");
        if (type == "Alphanumeric")
            contentType_ = ContentType::Alphanumeric;
        else if (type == "Standard")
            contentType_ = ContentType::Standard;
        else
            p.ReportError("contentType", "is not Standard or Alphanumeric");
    }
    characterLimit_ = p.Get<int>("characterLimit", characterLimit_);
    if (p.Has("textComponent")) textComponent_ = p.GetReference<Text>("textComponent");
    if (p.Has("placeholder")) placeholder_ = p.GetReference<Graphic>("placeholder");
    if (p.Has("caret")) caret_ = p.GetReference<Graphic>("caret");
    Refresh();
}

void InputField::OnDisable() {
    DeactivateInputField();
    // wasFocused_ tells whether this field had switched text input on, so it is read before it is
    // cleared. Clearing it before Refresh makes PlaceCaret hide the caret.
    if (wasFocused_) Input::SetTextInputActive(false);
    wasFocused_ = false;
    Selectable::OnDisable();
    Refresh();
}

void InputField::Update() {
    Selectable::Update();
    const bool focused = isFocused() && IsInteractable();
    if (focused != wasFocused_) {
        wasFocused_ = focused;
        focusedAt_ = Time::unscaledTime();
        Input::SetTextInputActive(focused);
    }
    if (focused) {
        std::string edited = text_;
        if (Input::GetKeyDown(KeyCode::Backspace)) PopCharacter(edited);
        const std::string& typed = Input::inputString();
        if (!typed.empty()) {
            // Filter against the text as edited so far (the limit counts it).
            std::swap(text_, edited);
            const std::string added = Filter(typed);
            // Swapped back so that text_ holds the old value again: SetText compares against it to
            // detect the change.
            std::swap(text_, edited);
            edited += added;
        }
        if (edited != text_) {
            focusedAt_ = Time::unscaledTime();  // the caret shows at once after an edit
            SetText(std::move(edited));
        }
    }
    Refresh();
}

void InputField::Refresh() {
    if (Text* label = textComponent_.Get(); label != nullptr && label->text() != text_) label->SetText(text_);
    if (Graphic* placeholder = placeholder_.Get(); placeholder != nullptr && placeholder->gameObject() != nullptr) {
        const bool show = text_.empty();
        if (placeholder->gameObject()->activeSelf() != show) placeholder->gameObject()->SetActive(show);
    }
    PlaceCaret();
}

void InputField::PlaceCaret() {
    Graphic* caret = caret_.Get();
    if (caret == nullptr || caret->gameObject() == nullptr) return;
    const bool focused = wasFocused_ && isActiveAndEnabled();
    // Time since the last focus change or edit: 0.3 s shows the caret, 0.8 s hides it, and 1.2 s
    // leaves 0.14 after the modulo and shows it again.
    const double phase = Time::unscaledTime() - focusedAt_;
    const bool visible = focused && std::fmod(phase, 2 * kBlinkSeconds) < kBlinkSeconds;
    if (caret->gameObject()->activeSelf() != visible) caret->gameObject()->SetActive(visible);
    Text* label = textComponent_.Get();
    auto* caretRect = dynamic_cast<RectTransform*>(caret->transform());
    auto* labelRect = label != nullptr ? dynamic_cast<RectTransform*>(label->transform()) : nullptr;
    if (!visible || caretRect == nullptr || labelRect == nullptr) return;
    const float width = text_.empty() ? 0.0f : label->preferredWidth();
    const float box = labelRect->rect().width;
    float x = labelRect->anchoredPosition().x;
    // Takes the label's anchored position as the middle of its box. At position 0 with box 200 and
    // text width 60, the text ends at -40 for Left, 30 for Center and 100 for Right; the caret
    // goes 4 units further.
    switch (HorizontalOf(label->alignment())) {
        case HorizontalAlignment::Left:
            x += -box / 2 + width;
            break;
        case HorizontalAlignment::Center:
            x += width / 2;
            break;
        case HorizontalAlignment::Right:
            x += box / 2;
            break;
    }
    caretRect->SetAnchoredPosition({x + 4, caretRect->anchoredPosition().y});
}

}  // namespace engine
