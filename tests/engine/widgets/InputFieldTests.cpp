// The one-line text field: a tap focuses it, typed text and Backspace edit it only while
// focused, the letters-and-digits content type and the limit filter what typing adds, and a
// value-changed handler may rewrite the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "tests/engine/input/PointerTestSupport.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

using namespace engine;

namespace {

// Drives an InputField through queued text, key presses and taps, then checks its text, its label
// and the change events it raised. The constructor builds a field 300 by 80 around (360, 640) and
// adds a recorder that appends each reported value to changes. Input is only queued by the
// helpers, so a frame must be pumped before a result can be read. A field must have focus, by tap
// or by ActivateInputField, before typing reaches it.
class InputFieldTest : public ::testing::Test {
  protected:
    InputFieldTest() {
        WidgetsModule::Install();
        GameObject* canvas = pointer_test::MakeCanvas("Canvas");
        Image* box = pointer_test::MakeImage("Field", canvas, {360, 640}, {300, 80}, Color::white());
        field = box->gameObject()->AddComponent<InputField>();
        GameObject* labelGo = GameObject::Create("Text", box->transform());
        labelGo->AddComponent<RectTransform>();
        label = labelGo->AddComponent<Text>();
        field->SetTextComponent(label);
        field->onValueChanged.Add([this](const std::string& value) { changes.push_back(value); });
    }
    void Type(const std::string& text) {
        Input::QueueText(text);
        pump.Frame();
    }
    void Backspace() {
        // Press and release get a frame each, so a further call starts from a released key and
        // counts as a new press.
        Input::QueueKey(KeyCode::Backspace, true);
        pump.Frame();
        Input::QueueKey(KeyCode::Backspace, false);
        pump.Frame();
    }

    // The driver keeps to this pump, so the pump has to be declared, and thus constructed, first.
    testing_support::FramePump pump;
    testing_support::InputDriver input{pump};
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes;
};

TEST_F(InputFieldTest, TypingCountsOnlyWhileFocusedAndShowsInTheLabel) {
    Type("abc");
    EXPECT_EQ(field->text(), "") << "not focused yet";
    input.TapAt({360, 640});
    pump.Frame();
    EXPECT_TRUE(field->isFocused());
    Type("ab c");
    EXPECT_EQ(field->text(), "ab c");
    EXPECT_EQ(label->text(), "ab c");
    Backspace();
    EXPECT_EQ(field->text(), "ab ");
    // Two entries only: the "abc" typed before the tap raised no event.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab c", "ab "}));
    EventSystem::SetSelectedGameObject(nullptr);
    Type("zz");
    EXPECT_EQ(field->text(), "ab ");
}

TEST_F(InputFieldTest, TheContentTypeAndLimitFilterTypingButNotTheCode) {
    field->SetContentType(InputField::ContentType::Alphanumeric);
    field->SetCharacterLimit(6);
    field->ActivateInputField();
    pump.Frame();
    // Seven characters pass the filter, a b 9 z Q R S, and the limit of six drops the S. The
    // escape \xA9 ends at z because z is no hex digit; a letter from a to f there would be read
    // into it.
    Type("ab! 9\xC3\xA9z\tQRS");  // a blank, "!", an accented letter and a tab are dropped
    EXPECT_EQ(field->text(), "ab9zQR") << "six characters at most";
    field->SetText("any text!");  // the code sets what it likes
    EXPECT_EQ(field->text(), "any text!");
}

TEST_F(InputFieldTest, AHandlerMayRewriteTheTextAndHearsTheRewriteOnce) {
    field->onValueChanged.Add([this](const std::string& value) {
        std::string letters;
        for (char c : value)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
        // The comparison ends the recursion: SetText("go") calls this handler again, and then
        // letters equals value.
        if (letters != value) field->SetText(letters);
    });
    field->ActivateInputField();
    pump.Frame();
    Type("go7");
    EXPECT_EQ(field->text(), "go");
    // The fixture's recorder was added first, so it notes "go7" before the second handler rewrites
    // it to "go".
    EXPECT_EQ(changes, (std::vector<std::string>{"go7", "go"}));
}

}  // namespace
