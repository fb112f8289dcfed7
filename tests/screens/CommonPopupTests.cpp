// The common, escape-alert and shared-notice popups through the screen and input
// drivers, the kit's number formats, and screenshots of the kit's screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Utf.h"
#include "engine/render/FontAsset.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Toggle.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/KitSprites.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "tests/screens/KitTestSupport.h"

namespace {

using kit_test::KitTest;
using Navlor::PopupManager;
using Screens::CommonPopupHandler;
using Screens::Kit::NumberFormat;

// The popups' roots are named after them under the popup parent; find them by name.
std::string PathOf(const std::string& popup, const std::string& inside) {
    engine::GameObject* root = nullptr;
    // The loop does not stop at the first match, so with several open popups of one name the last
    // in the list is used.
    for (auto* handler : PopupManager::GetOpenedPopups()) {
        // Handlers are listed through a type that does not give the game object, hence the cast
        // across to Component.
        if (handler->GetName() == popup) root = dynamic_cast<engine::Component*>(handler)->gameObject();
    }
    // With no such popup open, the plain name is used instead of walking up from a null root.
    if (root == nullptr) return popup + "/" + inside;
    std::string path = root->GetName();
    // Climbs to the top and puts each parent's name in front: a root "P" under "B" under "A"
    // becomes "A/B/P".
    for (auto* t = root->transform()->parent(); t != nullptr; t = t->parent())
        path = t->gameObject()->GetName() + "/" + path;
    return inside.empty() ? path : path + "/" + inside;
}

std::string ValueOf(const std::any& value) {
    // An answer without a value is a result of its own, "null", and must be told apart from false.
    if (!value.has_value()) return "null";
    // The pointer form of any_cast returns null on another type instead of throwing, so an
    // unexpected answer turns into "?" and shows up in the comparison.
    if (const bool* b = std::any_cast<bool>(&value)) return *b ? "true" : "false";
    return "?";
}

// KitTest supplies the screen driver, the input driver, the console, and the helpers Open, Settle
// and PressBack. It also keeps what the opener saw: the last answer, how many answers came, and
// whether the button sound was heard first.
class CommonPopupsTest : public KitTest {};

// Each way out of each popup, with the answer its opener reads.
TEST_F(CommonPopupsTest, EachWayOutGivesItsAnswer) {
    struct Case {
        const char* popup;
        const char* control;  // a button by name, or "back"
        const char* answer;   // "open": the popup stays
    };
    const Case cases[] = {
        {"CommonPopup", "OKButton", "true"},
        {"CommonPopup", "CloseButton", "false"},
        {"CommonPopup", "back", "false"},
        {"EscapeAlertPopup", "StayButton", "true"},
        {"EscapeAlertPopup", "CloseButton", "true"},
        {"EscapeAlertPopup", "back", "true"},
        {"EscapeAlertPopup", "QuitButton", "false"},
        {"SharedNoticePopup", "OKButton", "null"},
        {"SharedNoticePopup", "back", "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.popup) + " " + c.control);
        // All cases share one fixture, so the counters are cleared by hand; otherwise the second
        // case would already start with one answer.
        answered = 0;
        soundBeforeAnswer = false;
        // Silences whatever the previous case played, so that its sound cannot be taken for this
        // one's.
        TivraModule::KVSoundHelper::StopAll();
        // Only CommonPopup takes texts; the other two popups are opened with an empty parameter.
        std::any param;
        if (std::string(c.popup) == "CommonPopup")
            param = Screens::CommonPopupTexts{"Try Again", "Text", "OK"};
        ASSERT_TRUE(Open(c.popup, param));
        ASSERT_NE(PopupManager::CurrentPopup(), nullptr);
        ASSERT_EQ(PopupManager::CurrentPopup()->GetName(), c.popup);
        if (std::string(c.control) == "back") {
            PressBack();
        } else {
            // The close button sits directly on the panel and the other buttons inside its body,
            // so "OKButton" becomes "Frame/Panel/Body/OKButton" and "CloseButton" becomes
            // "Frame/Panel/CloseButton".
            ASSERT_TRUE(input.Tap(
                PathOf(c.popup, "Frame/Panel/" + std::string(c.control == std::string("CloseButton")
                                                                 ? "CloseButton"
                                                                 : "Body/" + std::string(c.control)))));
        }
        ASSERT_TRUE(Settle());
        // The shared notice ignores the back key: no answer may arrive and the popup has to stay
        // on top. It is then closed by code, so the next case would start with no popup open.
        if (std::string(c.answer) == "open") {
            EXPECT_EQ(answered, 0);
            ASSERT_NE(PopupManager::CurrentPopup(), nullptr);
            EXPECT_EQ(PopupManager::CurrentPopup()->GetName(), c.popup);
            PopupManager::CloseAllImmediate();
            Settle();
            continue;
        }
        // Exactly one answer is expected, so a popup that calls its opener twice on the way out
        // fails too.
        EXPECT_EQ(answered, 1);
        EXPECT_EQ(ValueOf(answer), c.answer);
        EXPECT_TRUE(soundBeforeAnswer) << "\"button\" plays before the popup closes";
        EXPECT_EQ(PopupManager::CurrentPopup(), nullptr);
    }
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

TEST_F(CommonPopupsTest, TheTextsAreShownAsGivenAndALineBreakMakesTwoLines) {
    ASSERT_TRUE(Open("CommonPopup", Screens::CommonPopupTexts{
                                        "Try Again", "We have lost connection.\nPlease try again.", "OK"}));
    EXPECT_EQ(driver.TextOf(PathOf("CommonPopup", "Frame/Panel/Ribbon/Title")), "Try Again");
    EXPECT_EQ(driver.TextOf(PathOf("CommonPopup", "Frame/Panel/Body/OKButton/Label")), "OK");
    // The node is fetched rather than just its caption, because the layout height is needed as
    // well as the text.
    auto* description = driver.Node(PathOf("CommonPopup", "Frame/Panel/Body/Description"));
    ASSERT_NE(description, nullptr);
    auto* text = description->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "We have lost connection.\nPlease try again.");
    // The threshold is 1.6 times the font size. At size 40 the text must need more than 64 units
    // of height, which one line of ordinary spacing does not reach.
    EXPECT_EQ(text->preferredHeight() > 1.6f * text->fontSize() * 1.0f, true) << "laid out on two lines";
    // A language change keeps the code's texts.
    TivraModule::LocalizationHelper::ChangeLanguage(TivraModule::DeviceLanguage::German);
    driver.Frame();
    EXPECT_EQ(driver.TextOf(PathOf("CommonPopup", "Frame/Panel/Ribbon/Title")), "Try Again");
}

TEST_F(CommonPopupsTest, AWrongParameterFailsUnderTheGuardAndThePopupStaysClosable) {
    // The opening itself succeeds although the parameter has the wrong type. The failure is
    // reported on the console and the label keeps the caption from the template.
    ASSERT_TRUE(Open("CommonPopup", std::string("not texts")));
    EXPECT_TRUE(console.Contains("the parameter is not a CommonPopupTexts"));
    EXPECT_EQ(driver.TextOf(PathOf("CommonPopup", "Frame/Panel/Body/OKButton/Label")), "OK")
        << "the template's text";
    // The popup must still be usable after the failed setup, and its close button gives the same
    // answer as in the table above.
    ASSERT_TRUE(input.Tap(PathOf("CommonPopup", "Frame/Panel/CloseButton")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ValueOf(answer), "false");
    EXPECT_EQ(PopupManager::CurrentPopup(), nullptr);
}

TEST_F(CommonPopupsTest, TwoQueuedCommonPopupsOpenOneAfterTheOther) {
    // Each callback adds its own prefix, so the list records both the answers and the order in
    // which they came.
    std::vector<std::string> answers;
    PopupManager::Queue("CommonPopup", Screens::CommonPopupTexts{"First", "One", "OK"},
                        [&](const std::any& r) { answers.push_back("first " + ValueOf(r)); });
    PopupManager::Queue("CommonPopup", Screens::CommonPopupTexts{"Second", "Two", "OK"},
                        [&](const std::any& r) { answers.push_back("second " + ValueOf(r)); });
    ASSERT_TRUE(Settle());
    // Both requests were queued before any frame ran, yet only one popup may be open at a time.
    EXPECT_EQ(PopupManager::GetOpenedPopups().size(), 1u);
    EXPECT_EQ(driver.TextOf(PathOf("CommonPopup", "Frame/Panel/Ribbon/Title")), "First");
    ASSERT_TRUE(input.Tap(PathOf("CommonPopup", "Frame/Panel/Body/OKButton")));
    ASSERT_TRUE(Settle());
    // The second wait gives the queued popup its turn to open after the first has closed.
    ASSERT_TRUE(Settle());
    ASSERT_NE(PopupManager::CurrentPopup(), nullptr);
    EXPECT_EQ(driver.TextOf(PathOf("CommonPopup", "Frame/Panel/Ribbon/Title")), "Second");
    // The second popup is left by another way than the first, so the two answers differ and cannot
    // be mistaken for each other.
    PressBack();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(answers, (std::vector<std::string>{"first true", "second false"}));
}

TEST_F(CommonPopupsTest, TheMouseTapsAButtonAndEscapeReachesTheBackKeyStack) {
    ASSERT_TRUE(Open("EscapeAlertPopup"));
    // Taps go through the mouse from here on, which covers the other pointer path to the same
    // button.
    input.UseMouse(true);
    ASSERT_TRUE(input.Tap(PathOf("EscapeAlertPopup", "Frame/Panel/Body/StayButton")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ValueOf(answer), "true");
    ASSERT_TRUE(Open("EscapeAlertPopup"));
    PressBack();
    ASSERT_TRUE(Settle());
    // The count is not cleared between the two openings, so two means that each of them answered
    // once.
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(PopupManager::CurrentPopup(), nullptr);
}

// The popups laid out inside the screen at 9:16, 9:20 and 3:4, with every caption of the
// six languages drawn by the face or its fallbacks.
TEST_F(CommonPopupsTest, ThePopupsFitEachSizeAndEveryLanguageHasItsGlyphs) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{540, 960}, {540, 1200}, {768, 1024}};
    const TivraModule::DeviceLanguage languages[] = {
        TivraModule::DeviceLanguage::English, TivraModule::DeviceLanguage::Korean,
        TivraModule::DeviceLanguage::German,  TivraModule::DeviceLanguage::Swedish,
        TivraModule::DeviceLanguage::Danish,  TivraModule::DeviceLanguage::Norwegian};
    // Every language at 9:16; the longest captions (German, Korean) at the other sizes.
    std::vector<std::pair<Size, TivraModule::DeviceLanguage>> runs;
    for (auto language : languages) runs.emplace_back(sizes[0], language);
    // Starts at 1 because the first size has already been paired with every language. That makes 6
    // + 2 x 2 = 10 runs, each opening two popups.
    for (int i = 1; i < 3; ++i) {
        runs.emplace_back(sizes[i], TivraModule::DeviceLanguage::German);
        runs.emplace_back(sizes[i], TivraModule::DeviceLanguage::Korean);
    }
    for (const auto& [size, language] : runs) {
        // Size and language are both changed while no popup is open, so each popup is laid out
        // from scratch for its run.
        driver.Resize(size.w, size.h);
        {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " language " +
                         std::to_string(static_cast<int>(language)));
            TivraModule::LocalizationHelper::ChangeLanguage(language);
            for (const char* popup : {"EscapeAlertPopup", "SharedNoticePopup"}) {
                ASSERT_TRUE(Open(popup));
                // The close button and the ribbon are measured separately because a panel that
                // fits does not prove that its children do.
                for (const char* part : {"Frame/Panel", "Frame/Panel/CloseButton", "Frame/Panel/Ribbon"}) {
                    auto rect = driver.ScreenRect(PathOf(popup, part));
                    ASSERT_TRUE(rect.has_value()) << part;
                    // Half a pixel of slack on each side absorbs rounding in the layout.
                    EXPECT_GE(rect->x, -0.5f) << popup << " " << part;
                    EXPECT_GE(rect->y, -0.5f) << popup << " " << part;
                    EXPECT_LE(rect->x + rect->width, size.w + 0.5f) << popup << " " << part;
                    EXPECT_LE(rect->y + rect->height, size.h + 0.5f) << popup << " " << part;
                }
                for (const char* label : {"Frame/Panel/Ribbon/Title", "Frame/Panel/Body/Description"}) {
                    auto* node = driver.Node(PathOf(popup, label));
                    ASSERT_NE(node, nullptr);
                    auto* text = node->GetComponent<engine::Text>();
                    ASSERT_NE(text, nullptr);
                    // Checked before the loop below, which asks this font about each character.
                    ASSERT_NE(text->font(), nullptr);
                    EXPECT_FALSE(text->text().empty()) << label;
                    // The text is walked in UTF-16 units. Line breaks and spaces draw nothing and
                    // are skipped, as are surrogate halves (D800 to DFFF), which are not
                    // characters by themselves. An "ä" is checked as U+00E4, while a character
                    // beyond U+FFFF is passed over.
                    for (char16_t unit : engine::ToUtf16(text->text())) {
                        char32_t c = unit;
                        if (c == U'\n' || c == U' ' || (c >= 0xD800 && c <= 0xDFFF)) continue;
                        EXPECT_TRUE(text->font()->HasCharacter(c)) << label << " U+" << std::hex << int(c);
                    }
                }
                // Closed by code because the shared notice does not react to the back key.
                PopupManager::CloseAllImmediate();
                Settle();
            }
        }
    }
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

// ---- Number formats -------------------------------------------------------------------------

class ScopedLocale {
  public:
    // Sets the locale for one scope. All three variables are saved and cleared first, so only the
    // given value can decide the result; a null value leaves them all unset. The destructor puts
    // back exactly what was there.
    explicit ScopedLocale(const char* value) {
        for (const char* v : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* old = std::getenv(v);
            // Copied into a string before unsetenv runs, since the pointer from getenv must not be
            // relied on afterwards.
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        if (value != nullptr) setenv("LC_ALL", value, 1);
    }
    ~ScopedLocale() {
        for (auto& [name, value] : saved_) {
            // A variable that did not exist before is removed again rather than left with an empty
            // value.
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    // An empty optional marks a variable that was not set when the scope began.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Zero is "0" in every pattern: an empty text reads as a missing value.
TEST(NumberFormatTest, GroupedPatternsFollowTheCultureAndPlainOnesDoNot) {
    struct Case {
        const char* pattern;
        std::int64_t value;
        const char* locale;  // null: unset
        const char* expected;
    };
    // The grouping sign comes from the locale: a comma for en_US, a point for de_DE and a no-break
    // space for fr_FR and sv_SE. C, POSIX and an unset locale group with a comma too. "F0" and
    // "{0}" never group, whatever the locale. A minus sign stays in front of the first group.
    const Case cases[] = {
        {"N0", 0, "en_US.UTF-8", "0"},
        {"N0", 7, "en_US.UTF-8", "7"},
        {"N0", 1234, "en_US.UTF-8", "1,234"},
        {"N0", 1234567, "en_US.UTF-8", "1,234,567"},
        {"N0", 0, "de_DE.UTF-8", "0"},
        {"N0", 1234, "de_DE.UTF-8", "1.234"},
        {"N0", 1234567, "de_DE.UTF-8", "1.234.567"},
        {"N0", 1234567, nullptr, "1,234,567"},
        {"N0", 1234, "C", "1,234"},
        {"N0", 1234, "POSIX", "1,234"},
        {"N0", -1234567, "en_US", "-1,234,567"},
        {"{0:#,###}", 0, "en_US.UTF-8", "0"},
        {"{0:#,###}", 7, "en_US.UTF-8", "7"},
        {"{0:#,###}", 1234, "en_US.UTF-8", "1,234"},
        {"{0:#,###}", 1234567, "de_DE.UTF-8", "1.234.567"},
        {"{0:#,###}", 0, "de_DE.UTF-8", "0"},
        {"{0:#,###}", 0, nullptr, "0"},
        {"{0:#,###}", -1234, "de_DE.UTF-8", "-1.234"},
        {"N0", 2147483647, "en_US.UTF-8", "2,147,483,647"},
        {"N0", 1234567, "fr_FR.UTF-8", "1\u00A0234\u00A0567"},
        {"{0:#,###}", 1234, nullptr, "1,234"},
        {"F0", 1234567, "de_DE.UTF-8", "1234567"},
        {"F0", 0, nullptr, "0"},
        {"{0}", 1234567, "de_DE.UTF-8", "1234567"},
        {"{0}", 7, "en_US.UTF-8", "7"},
        {"N0", 1234, "sv_SE.UTF-8", "1\u00A0234"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the environment is restored before the next row saves
        // it again.
        ScopedLocale locale(c.locale);
        EXPECT_EQ(NumberFormat::Format(c.pattern, c.value), c.expected)
            << c.pattern << " " << c.value << " " << (c.locale ? c.locale : "unset");
    }
    ScopedLocale de("de_DE.UTF-8");
    // Exactly one half rounds away from zero; rounding to the nearest even number would give "2".
    EXPECT_EQ(NumberFormat::F0(2.5), "3");
    // The fraction is rounded off first, so the point in "1.234" is the German thousands sign and
    // not a decimal one.
    EXPECT_EQ(NumberFormat::N0(1234.4), "1.234");
    // The smallest 64-bit value has no positive counterpart, so a formatter that simply negated it
    // would overflow. All 19 digits have to appear.
    EXPECT_EQ(NumberFormat::N0(static_cast<std::int64_t>(INT64_MIN)), "-9.223.372.036.854.775.808");
}

// ---- The kit's art and screenshots ---------------------------------------------------------

class KitScreensTest : public KitTest {
  protected:
    // Popups are shot over the loading screen, as a page would lie under them.
    void PageUnder() { ASSERT_NE(engine::Instantiate("LoadingScreen"), nullptr); }
};

TEST_F(KitScreensTest, EveryDrawnSpriteIsRegisteredAndListed) {
    // The list of names is the source here, so a name that was listed without a sprite being
    // registered for it fails, as does one whose sprite has no width.
    for (const auto& name : Screens::Kit::KitSprites::Names()) {
        auto sprite = engine::SpriteLibrary::Find(name);
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_GT(sprite->rect().width, 0) << name;
    }
}

TEST_F(KitScreensTest, TheLoadingScreen) {
    PageUnder();
    driver.Frames(2);
    // An instantiated template carries "(Clone)" in its name, which is why this path differs from
    // that of the loading scene's own screen.
    EXPECT_EQ(driver.TextOf("LoadingScreen(Clone)/Title"), "Zentra");
    EXPECT_TRUE(driver.IsVisible("LoadingScreen(Clone)/Logo"));
    EXPECT_FALSE(Png("loading_screen.png").empty());
}

TEST_F(KitScreensTest, TheKitSheetShowsEveryWidgetInEachState) {
    // The argument picks the variant: false gives the sheet with the widgets, and true, used
    // further down, gives the popup frame with the icons.
    ASSERT_NE(kit_test::ShowKitSheet(false), nullptr);
    driver.Frames(12);
    EXPECT_EQ(driver.TextOf("KitSheet(Clone)/Coins2/Count"), "1,234,567");
    EXPECT_EQ(driver.TextOf("KitSheet(Clone)/Progress0/Label"), "0%");
    EXPECT_EQ(driver.TextOf("KitSheet(Clone)/Progress1/Label"), "58%");
    EXPECT_EQ(driver.TextOf("KitSheet(Clone)/Progress2/Label"), "100%");
    // At 0% the fill is switched off entirely, not merely drawn with no width.
    EXPECT_FALSE(driver.IsVisible("KitSheet(Clone)/Progress0/Track/Fill"));
    EXPECT_FALSE(driver.IsVisible("KitSheet(Clone)/MusicRow/Toggle/On"));
    EXPECT_TRUE(driver.IsVisible("KitSheet(Clone)/SoundRow/Toggle/On"));
    EXPECT_EQ(driver.TextOf("KitSheet(Clone)/NewBadge/Label"), "NEW");
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
    EXPECT_FALSE(Png("kit_sheet.png").empty());
}

// A state set without notifying (as popups restore the stored settings) is drawn by the next
// frame: the knob never sits on the "on" side of an "off" track.
TEST_F(KitScreensTest, AToggleSetWithoutNotifyingDrawsItsKnobOnTheSideOfItsState) {
    engine::GameObject* toggle = engine::Instantiate("KitToggle");
    ASSERT_NE(toggle, nullptr);
    // The toggle draws its initial state once before it is changed, so the checks are about
    // updates and not about the first layout.
    driver.Frames(1);
    auto* widget = toggle->GetComponent<engine::Toggle>();
    ASSERT_NE(widget, nullptr);
    // Ends on false after true, so the way back is covered as well as the way on.
    for (bool isOn : {false, true, false}) {
        widget->SetIsOnWithoutNotify(isOn);
        driver.Frames(1);
        // Exactly one of the two knobs may be visible, so both sides are checked for each state.
        EXPECT_EQ(driver.IsVisible("KitToggle(Clone)/On/Knob"), isOn) << isOn;
        EXPECT_EQ(driver.IsVisible("KitToggle(Clone)/Off/Knob"), !isOn) << isOn;
    }
}

TEST_F(KitScreensTest, ThePopupFrameHoldsTheIcons) {
    ASSERT_NE(kit_test::ShowKitSheet(true), nullptr);
    driver.Frames(12);
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
    EXPECT_FALSE(Png("kit_popup_frame.png").empty());
}

TEST_F(KitScreensTest, CommonPopupWithEachTextSet) {
    PageUnder();
    for (const auto& set : kit_test::CommonTextSets()) {
        ASSERT_TRUE(Open("CommonPopup", set.texts));
        // The id of each text set goes into the file name, which keeps one picture from
        // overwriting another.
        EXPECT_FALSE(Png(std::string("common_popup_") + set.id + ".png").empty());
        // Each popup has to be gone before the next set is opened, and the back key is a way out
        // that CommonPopup accepts.
        PressBack();
        ASSERT_TRUE(Settle());
    }
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

TEST_F(KitScreensTest, EscapeAlertAndSharedNotice) {
    PageUnder();
    ASSERT_TRUE(Open("EscapeAlertPopup"));
    EXPECT_EQ(driver.TextOf(PathOf("EscapeAlertPopup", "Frame/Panel/Ribbon/Title")), "Quit game?");
    EXPECT_FALSE(Png("escape_alert_popup.png").empty());
    PressBack();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open("SharedNoticePopup"));
    EXPECT_FALSE(Png("shared_notice_popup.png").empty());
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

TEST_F(KitScreensTest, TheBusyIndicatorClearWithAMessageAndWithASpinner) {
    PageUnder();
    // With no arguments the screen is locked without a spinner.
    Navlor::ScreenLock::Lock();
    driver.Frames(2);
    EXPECT_FALSE(driver.IsVisible("IndicatorWithMessage(Clone)/Spinner"));
    EXPECT_FALSE(Png("busy_indicator_clear.png").empty());
    // Locks again without unlocking in between: the indicator already on screen has to switch to
    // the default message and show its ring.
    Navlor::ScreenLock::Lock(true);
    driver.Frames(2);
    EXPECT_EQ(driver.TextOf("IndicatorWithMessage(Clone)/Message"), "Loading...");
    EXPECT_TRUE(driver.IsVisible("IndicatorWithMessage(Clone)/Spinner/Ring"));
    EXPECT_FALSE(Png("busy_indicator_loading.png").empty());
    // The third argument asks for the spinner while the first one turns the loading message off.
    Navlor::ScreenLock::Lock(false, "", true);
    driver.Frames(20);
    EXPECT_TRUE(driver.IsVisible("IndicatorWithMessage(Clone)/Spinner/Plate"));
    EXPECT_FALSE(Png("busy_indicator_spinner.png").empty());
    Navlor::ScreenLock::Unlock();
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

TEST_F(KitScreensTest, CommonPopupOpeningStrip) {
    PageUnder();
    // Queued directly, so that the pictures can be taken while the popup is still opening instead
    // of after it has come to rest.
    PopupManager::Queue("CommonPopup", kit_test::CommonTextSets()[0].texts, {});
    for (int i = 0; i < 4; ++i) {
        // The four pictures are taken after 4, 8, 12 and 16 frames.
        driver.Frames(4);
        EXPECT_FALSE(Png("common_popup_opening_" + std::to_string(i) + ".png").empty());
    }
    // Lets the opening run to its end before the fixture is torn down.
    ASSERT_TRUE(Settle());
}

}  // namespace
