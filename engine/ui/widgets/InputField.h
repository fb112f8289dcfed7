#pragma once
// A one-line text field: a tap focuses it (the event system's selection), typed text and
// Backspace edit it while focused, a caret blinks after the last character. The content
// type filters what typing may add; onValueChanged reports each change and its handlers
// may rewrite the text (SetText again), which reports once more only when it changed.
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/widgets/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable, public IPointerClickHandler {
  public:
    enum class ContentType { Standard = 0, Alphanumeric = 1 };

    Event<const std::string&> onValueChanged;

    const std::string& text() const { return text_; }
    // Sets the text as given (no content-type filter) and reports a change.
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);

    ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType type) { contentType_ = type; }
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit) { characterLimit_ = limit; }
    Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* text);
    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    // What typing `typed` adds under the content type and the limit.
    std::string Filter(const std::string& typed) const;

    void OnPointerClick(PointerEventData& data) override;

    // Selectable's properties and "text", "contentType" ("Standard", "Alphanumeric"),
    // "characterLimit" (0: none), "textComponent", "placeholder", "caret" (references).
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnDisable() override;
    void Update() override;

  private:
    void Refresh();
    void PlaceCaret();

    std::string text_;
    ContentType contentType_ = ContentType::Standard;
    int characterLimit_ = 0;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    Ref<Graphic> caret_;
    double focusedAt_ = 0;
    bool wasFocused_ = false;
};

}  // namespace engine
