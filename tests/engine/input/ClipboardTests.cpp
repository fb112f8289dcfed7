// The clipboard headless: what was put on it is what is read back, exactly.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/Clipboard.h"

namespace {

TEST(ClipboardTest, HeadlessKeepsTheLastTextExactly) {
    engine::Clipboard::ResetForTests();
    ASSERT_FALSE(engine::Clipboard::UsesSystemClipboard()) << "tests run without a window";
    EXPECT_EQ(engine::Clipboard::GetText(), "");
    const std::string texts[] = {"f3a9-77", "two\nlines", "", "한국어 ✓"};
    for (const std::string& text : texts) {
        engine::Clipboard::SetText(text);
        EXPECT_EQ(engine::Clipboard::GetText(), text);
    }
    engine::Clipboard::SetText("kept");
    engine::Clipboard::ResetForTests();
    EXPECT_EQ(engine::Clipboard::GetText(), "");
}

}  // namespace
