// The cheat pad: the gate, the gestures, the tabs, the cheat registry and its view, the field
// elements, the facade before the pad exists, and both tools through the page and popup managers.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Startup.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Slider.h"
#include "engine/ui/widgets/Toggle.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageHandler.h"
#include "tests/tools/DevToolsTestSupport.h"
#include "tools/devtools/CheatManager.h"
#include "tools/devtools/CheatPad.h"
#include "tools/devtools/HotKeyHelper.h"

namespace {

using engine::KeyCode;
using TivraPlatform::Profile;
using Tools::CheatManager;
using Tools::CheatPadManager;
using Tools::CheatPadObject;
using Tools::DeveloperTools;
using Tools::HotKeyHelper;

// Shared by all tests in the process and cleared by the fixture's constructor. Handlers append
// their names here, so a test can check which ones ran and in what order.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// A page and a popup that declare one hot key and one cheat each.
class DeclaringPage : public Navlor::PageHandler {
  public:
    static const std::vector<Tools::HotKeyEntry<DeclaringPage>>& HotKeys() {
        // No test here presses F1; this entry is looked for by its comment in the overlay's list.
        static const std::vector<Tools::HotKeyEntry<DeclaringPage>> keys{
            {{Tools::HotKeyKind::OncePerPress, "page key", KeyCode::F1, {}}, &DeclaringPage::PageKey}};
        return keys;
    }
    static const std::vector<Tools::CheatEntry<DeclaringPage>>& Cheats() {
        static const std::vector<Tools::CheatEntry<DeclaringPage>> cheats{
            {"Page cheat", &DeclaringPage::PageKey}};
        return cheats;
    }
    void PageKey() { Calls().push_back("page"); }

  private:
    // The page is passed twice: as its interface pointer, and as the concrete object on which the
    // member pointers can be called. With several bases the interface's address can differ from
    // that of the object, so dropping the cast could pass a different address.
    Tools::DeclarationBinding<DeclaringPage> declarations_{static_cast<Navlor::IPageHandler*>(this), *this};
};

class DeclaringPopup : public Navlor::CanvasPopupHandler {
  public:
    static const std::vector<Tools::HotKeyEntry<DeclaringPopup>>& HotKeys() {
        // F2 and the first cheat share AddCoins, so a key press shows up in Calls as "coins".
        static const std::vector<Tools::HotKeyEntry<DeclaringPopup>> keys{
            {{Tools::HotKeyKind::OncePerPress, "popup key", KeyCode::F2, {}}, &DeclaringPopup::AddCoins}};
        return keys;
    }
    static const std::vector<Tools::CheatEntry<DeclaringPopup>>& Cheats() {
        // Two cheats in a fixed order, which the Cheat tab test relies on when it picks buttons 1
        // and 2 after the page's own button 0.
        static const std::vector<Tools::CheatEntry<DeclaringPopup>> cheats{
            {"Add coins", &DeclaringPopup::AddCoins}, {"Clear board", &DeclaringPopup::ClearBoard}};
        return cheats;
    }
    void AddCoins() { Calls().push_back("coins"); }
    void ClearBoard() { Calls().push_back("clear"); }

  private:
    Tools::DeclarationBinding<DeclaringPopup> declarations_{static_cast<Navlor::IPopupHandler*>(this), *this};
};

// Each test starts with an empty call log and the templates of two pages and a popup registered.
// No pad exists until a test has run the gate and then set a user level.
class CheatPadTest : public devtools_test::DevToolsTest {
  protected:
    CheatPadTest() {
        Calls().clear();
        engine::TemplateRegistry::RegisterComponent<DeclaringPage>("DeclaringPage");
        engine::TemplateRegistry::RegisterComponent<DeclaringPopup>("DeclaringPopup");
        // A printf format with a single %d for the sorting order: the page gets 0 and the popup
        // 10. A literal percent sign added to this JSON would have to be doubled.
        const char* root = R"({"type": "Canvas", "properties": {"sortingOrder": %d}},
            {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
              "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}}, {"type": "GraphicRaycaster"})";
        // snprintf cuts off what does not fit, so a root that grows past 511 characters would
        // silently become broken JSON.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, root, 0);
        engine::TemplateRegistry::RegisterTemplate(
            "DeclaringPage", std::string(R"({"name": "DeclaringPage", "transform": {"type": "RectTransform"},
                "components": [)") +
                                 buffer + R"(, {"type": "DeclaringPage"}]})");
        // Shown after the declaring page to check that leaving that page takes its keys and cheats
        // away.
        testing_support::RegisterTestPage("PlainPage", "[]");
        // The buffer is free again, since the page's template text was built as a separate string.
        std::snprintf(buffer, sizeof buffer, root, 10);
        engine::TemplateRegistry::RegisterTemplate(
            "DeclaringPopup",
            std::string(R"({"name": "DeclaringPopup", "transform": {"type": "RectTransform"},
                "components": [)") +
                buffer + R"(, {"type": "DeclaringPopup"}]})");
    }
    // Start-up hooks outlive the fixture, so they are removed here and cannot run in the next
    // test.
    ~CheatPadTest() override { engine::Startup::ClearForTests(); }

    CheatPadObject* Pad() { return CheatPadManager::Instance().GetCheatPadObject(); }
    // Creates the pad (and the overlay) as a QA account's user level does.
    CheatPadObject* CreatePad() {
        // The order matters: the hooks have to be registered and their phase run before the level
        // with the flag is set, since setting it is what creates the pad. The result is null when
        // that fails, so callers assert on it.
        GateOnTheProfile(false);
        SetUserLv(true);
        return Pad();
    }
    void GateOnTheProfile(bool forceEnabled) {
        // Clearing first lets a test run the gate twice and still have a single set of hooks.
        engine::Startup::ClearForTests();
        DeveloperTools::RegisterStartupHooks(forceEnabled);
        engine::Startup::RunPhase(engine::LoadPhase::SubsystemRegistration);
    }
    std::vector<std::string> TabTitles() {
        std::vector<std::string> titles;
        // An entry without a tab gives "?", so a comparison fails with a readable list instead of
        // a null access.
        for (const Tools::CheatViewInfo& info : Pad()->cheatViewInfos())
            titles.push_back(info.tab ? info.tab->titleText()->text() : "?");
        return titles;
    }
    // Queues one event per finger, 50 apart (x = 100, 150, 200 for three), and then runs one
    // frame. That frame already counts towards the length of the hold.
    void Touches(int count, bool down, double delta) {
        for (int finger = 0; finger < count; ++finger)
            engine::Input::QueueTouch(finger, down ? engine::TouchPhase::Began : engine::TouchPhase::Ended,
                                      {100.0f + 50.0f * static_cast<float>(finger), 100.0f});
        fixture.pump().Frame(delta);
    }
};

TEST_F(CheatPadTest, ANormalStartHasNeitherToolAndDevToolsGivesBothWithoutStoringTheBit) {
    GateOnTheProfile(false);
    SetUserLv(false);
    EXPECT_EQ(Pad(), nullptr);
    EXPECT_EQ(HotKeyHelper::GetHotKeyView(), nullptr);
    EXPECT_FALSE(DeveloperTools::IsCreated());

    // From here on the test plays a second program start: the profile and the tools are reset and
    // the template types registered again before the gate runs with force on.
    Profile::ResetForTests();
    DeveloperTools::ResetForTests();
    DeveloperTools::RegisterTemplateTypes();
    GateOnTheProfile(true);
    // The level again lacks the flag, so just the forced gate can have created the tools checked
    // below.
    SetUserLv(false);
    ASSERT_NE(Pad(), nullptr);
    ASSERT_NE(HotKeyHelper::GetHotKeyView(), nullptr);
    EXPECT_TRUE(Profile::IsEnableCheat());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Profile.userLv"), kLevel) << "the bit is never stored";
    // The new level must be stored exactly as given, while the cheat flag still reads as set.
    Profile::SetUserLv(2048 | Profile::LOG_LOCAL);
    EXPECT_TRUE(Profile::IsEnableCheat()) << "kept on every later level of the run";
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Profile.userLv"), 2048 | Profile::LOG_LOCAL);
}

TEST_F(CheatPadTest, TheFlagCreatesOnePadAndOneOverlayTheFirstTimeItIsSet) {
    GateOnTheProfile(false);
    bool before = false;
    // Registered before any pad exists, so the callback has to be kept until creation. The checks
    // below show that a level without the flag does not fire it.
    CheatPadManager::Instance().RegisterOnCreateCheatPadObject([&](CheatPadObject&) { before = true; });
    SetUserLv(false);
    EXPECT_EQ(Pad(), nullptr);
    EXPECT_FALSE(before);
    SetUserLv(true);
    ASSERT_NE(Pad(), nullptr);
    EXPECT_TRUE(before);
    // Setting the flag a second time must change nothing, which the counts of pads, overlays, key
    // entries and log lines below confirm.
    SetUserLv(true);
    EXPECT_EQ(engine::FindObjectsOfType<CheatPadObject>(true).size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<Tools::HotKeyView>(true).size(), 1u);
    EXPECT_EQ(HotKeyHelper::GetHotKeyView()->KeyRegistries().size(), 2u) << "initialised once";
    auto lines = fixture.console().Messages();
    // std::count compares whole lines, so the message must match exactly and appear once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<color=cyan>CreateCheatPadManager</color>"), 1);
    EXPECT_FALSE(Pad()->canvas()->activeSelf()) << "the pad starts closed";
    EXPECT_FALSE(CheatPadManager::Instance().IsActive());

    CheatPadObject* after = nullptr;
    // No frame runs before the check, so the callback has to be called inside the registration
    // itself.
    CheatPadManager::Instance().RegisterOnCreateCheatPadObject([&](CheatPadObject& pad) { after = &pad; });
    EXPECT_EQ(after, Pad()) << "an existing pad is handed over at once";
}

TEST_F(CheatPadTest, GesturesOpenThePadOnceAHoldOutlastsHalfASecond) {
    ASSERT_NE(CreatePad(), nullptr);
    auto& manager = CheatPadManager::Instance();
    // Three fingers, four frames of 0.125 s: exactly 0.5 s does not open; a fifth does.
    Touches(3, true, 0.125);
    // Touches has already run one frame, so these three bring the hold to 4 * 0.125 = 0.5 s. A
    // delta of 0.125 is exact in binary; with 0.1 the sum could land on either side of the limit.
    fixture.pump().Frames(3, 0.125);
    EXPECT_FALSE(manager.IsActive());
    // The fifth frame brings the hold to 0.625 s, past the limit.
    fixture.pump().Frame(0.125);
    EXPECT_TRUE(manager.IsActive());
    manager.CloseCheatPad();
    // A further second with the fingers still down: a pad closed by hand must not come back until
    // the hold has ended.
    fixture.pump().Frames(8, 0.125);
    EXPECT_FALSE(manager.IsActive()) << "once per hold";
    Touches(3, false, 0.125);

    Touches(2, true, 0.125);
    // Thirteen frames in all, or 1.625 s, far past the limit, so the number of fingers is what
    // keeps the pad closed.
    fixture.pump().Frames(12, 0.125);
    EXPECT_FALSE(manager.IsActive()) << "two fingers never";
    Touches(2, false, 0.125);

    // Unscaled time: a stopped game clock still opens it.
    engine::Time::SetTimeScale(0.0);
    engine::Input::QueueMouseButton(1, true, {300, 300});
    // Five frames give 0.625 s of real delta while the time scale is 0, so a detector that used
    // scaled time would see no progress at all.
    fixture.pump().Frames(5, 0.125);
    EXPECT_TRUE(manager.IsActive()) << "a right-button hold";
    engine::Input::QueueMouseButton(1, false, {300, 300});
    // Runs the queued release, so that the button does not stay held in the input state.
    fixture.pump().Frame();
}

TEST_F(CheatPadTest, OpeningBuildsTheStandardTabsOnceAndOnlyWhileTheFlagHolds) {
    ASSERT_NE(CreatePad(), nullptr);
    auto& manager = CheatPadManager::Instance();
    // No frame runs between this call and the checks, so the tabs must be complete when it
    // returns.
    manager.OpenCheatPad();
    ASSERT_TRUE(manager.IsActive());
    EXPECT_TRUE(Pad()->isInitialized());
    EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Cheat", "Solver", "PlayRecord"}));
    EXPECT_EQ(Pad()->canvasScaler()->referenceResolution().x, 720);
    EXPECT_EQ(Pad()->canvasScaler()->referenceResolution().y, 720);
    // The order matches the titles above: entry 0 is Cheat, the tab selected at the start, and the
    // views of the other two stay hidden.
    const auto& infos = Pad()->cheatViewInfos();
    EXPECT_TRUE(infos[0].tab->toggle()->isOn());
    EXPECT_TRUE(infos[0].view->activeSelf());
    EXPECT_FALSE(infos[1].view->activeSelf());
    EXPECT_FALSE(infos[2].view->activeSelf());

    // Opening an open pad changes nothing; a closed one opens again without new tabs.
    manager.OpenCheatPad();
    EXPECT_EQ(Pad()->cheatViewInfos().size(), 3u);
    manager.CloseCheatPad();
    EXPECT_FALSE(manager.IsActive());
    manager.OpenCheatPad();
    EXPECT_EQ(Pad()->cheatViewInfos().size(), 3u);
    // Closed before the flag is cleared, so the last check can hold only if OpenCheatPad itself
    // refuses.
    manager.CloseCheatPad();

    SetUserLv(false);
    manager.OpenCheatPad();
    EXPECT_FALSE(manager.IsActive()) << "the flag was cleared";
}

TEST_F(CheatPadTest, ViewsComeFromThePoolStretchedAndTheirTogglesShowThem) {
    ASSERT_NE(CreatePad(), nullptr);
    auto& manager = CheatPadManager::Instance();
    manager.OpenCheatPad();
    manager.AddCheatPadView(std::make_shared<Tools::NamedCheatPadViewCreator>("Extra", "SolverView"), "extra",
                            false);
    ASSERT_EQ(Pad()->cheatViewInfos().size(), 4u);
    // A copy, not a reference: the calls below change the list, which could move or remove its
    // elements.
    const Tools::CheatViewInfo extra = Pad()->cheatViewInfos()[3];
    auto* rect = dynamic_cast<engine::RectTransform*>(extra.view->transform());
    ASSERT_NE(rect, nullptr);
    // Anchors from 0 to 1 with no size delta make the view fill its parent, whatever the parent's
    // size.
    EXPECT_EQ(rect->anchorMin().x, 0);
    EXPECT_EQ(rect->anchorMax().y, 1);
    EXPECT_EQ(rect->sizeDelta().x, 0);
    EXPECT_EQ(rect->parent(), Pad()->viewParent());
    EXPECT_FALSE(extra.view->activeSelf());

    // The toggle alone is switched; showing this view and hiding the Cheat view must follow from
    // it without a frame.
    extra.tab->toggle()->SetIsOn(true);
    EXPECT_TRUE(extra.view->activeSelf());
    EXPECT_FALSE(Pad()->cheatViewInfos()[0].view->activeSelf()) << "the tabs are exclusive";

    // A view template nobody has gives no tab; the pad works on.
    manager.AddCheatPadView(std::make_shared<Tools::NamedCheatPadViewCreator>("Lost", "NoSuchView"), "lost",
                            true);
    EXPECT_EQ(Pad()->cheatViewInfos().size(), 4u);
    EXPECT_TRUE(fixture.console().Contains("NoSuchView"));

    // The activator never holds two subscriptions.
    Tools::ToggleActivator* activator = extra.tab->toggleActivator();
    // Taken before the repeated calls, because the test does not care how many handlers there are,
    // only that the number stays the same.
    std::size_t handlers = activator->SubscriptionCount();
    activator->Subscribe();
    activator->Subscribe();
    EXPECT_EQ(activator->SubscriptionCount(), handlers);

    manager.RemoveCheatPadView("extra");
    EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Cheat", "Solver", "PlayRecord"}));
    manager.RemoveCheatPadView("");
    EXPECT_TRUE(Pad()->cheatViewInfos().empty()) << "an empty key removes the standard tabs too";
}

TEST_F(CheatPadTest, TheRegistryKeepsAFirstListAndGivesCallersInOrderOfAddition) {
    auto& registry = CheatManager::Instance();
    // These serve just as two distinct caller addresses; their values are not read.
    const int a = 0, b = 0;
    // Declares one cheat per name for a caller. Each action captures its name by value, because
    // the loop variable and the list are gone by the time it could run.
    auto bind = [](const void* caller, std::vector<std::string> names) {
        Tools::BoundDeclarations bound;
        for (const std::string& name : names)
            bound.cheats.push_back({name, [name] { Calls().push_back(name); }});
        Tools::DeveloperDeclarations::Bind(caller, bound);
    };
    // b goes first, so a registry that sorted by name would give a1 before b1 and fail the check
    // below.
    bind(&b, {"b1"});
    bind(&a, {"a1", "a2"});
    registry.AddCheatButtons(&b);
    registry.AddCheatButtons(&a);
    // a is bound to another list after it was added. Adding it again must keep a1 and a2, and
    // "other" must not even reach the log.
    bind(&a, {"other"});
    registry.AddCheatButtons(&a);
    // An address that was not added as a caller, so the removal must leave the list as it is.
    registry.RemoveCheatButtons(&Calls());
    std::vector<std::string> names;
    for (const Tools::CheatInfo& info : registry.GetCheatInfos()) names.push_back(info.attribute.ButtonName);
    EXPECT_EQ(names, (std::vector<std::string>{"b1", "a1", "a2"}));
    EXPECT_TRUE(fixture.console().Contains("attribute: a1"));
    EXPECT_FALSE(fixture.console().Contains("attribute: other"));
    // Takes away just b's single cheat, which leaves the two of a.
    registry.RemoveCheatButtons(&b);
    EXPECT_EQ(registry.GetCheatInfos().size(), 2u);
    // The declarations are keyed by the addresses of locals, so they are removed before those
    // addresses can belong to something else.
    Tools::DeveloperDeclarations::Unbind(&a);
    Tools::DeveloperDeclarations::Unbind(&b);
}

TEST_F(CheatPadTest, PagesAndPopupsGetTheirKeysAndCheatsWhileShownAndTheCheatTabShowsThem) {
    ASSERT_NE(CreatePad(), nullptr);
    // Lists the comments of the entries that have a caller. Entries with a null caller belong to
    // no page or popup and would disturb the comparison.
    auto comments = [] {
        std::vector<std::string> out;
        for (const Tools::HotKeyRegistry& e : HotKeyHelper::GetHotKeyView()->KeyRegistries())
            if (e.caller != nullptr) out.push_back(e.binding.comment);
        return out;
    };
    ASSERT_TRUE(fixture.ShowPage("DeclaringPage"));
    EXPECT_EQ(comments(), (std::vector<std::string>{"page key"}));
    ASSERT_TRUE(fixture.OpenPopup("DeclaringPopup"));
    EXPECT_EQ(comments(), (std::vector<std::string>{"page key", "popup key"}));
    // One cheat from the page and two from the popup: the page keeps its own while the popup lies
    // over it.
    EXPECT_EQ(CheatManager::Instance().GetCheatInfos().size(), 3u);

    // Press and release go in separate calls, and the key is declared once per press, so exactly
    // one "coins" is expected.
    Keys({{KeyCode::F2, true}});
    Keys({{KeyCode::F2, false}});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"coins"}));

    // The Cheat tab builds its buttons as it is shown, and gives them back when hidden.
    auto& manager = CheatPadManager::Instance();
    manager.OpenCheatPad();
    auto* view = Pad()->cheatViewInfos()[0].view->GetComponent<Tools::CheatView>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->buttons().size(), 3u);
    // The buttons follow the order of addition: 0 is the page's cheat, 1 and 2 are the popup's.
    EXPECT_EQ(view->buttons()[1]->buttonName()->text(), "Add coins");
    EXPECT_EQ(view->buttons()[2]->buttonName()->text(), "Clear board");
    // Raises the click event directly, so the test needs no pointer position or layout.
    view->buttons()[2]->button()->onClick.Raise();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"coins", "clear"}));
    manager.CloseCheatPad();
    // The view itself outlives the closing of the pad, so the same pointer serves again below;
    // just its buttons are gone.
    EXPECT_TRUE(view->buttons().empty());

    Navlor::PopupManager::Close();
    // The popup has to finish closing before its key and cheats can be expected to be gone.
    ASSERT_TRUE(fixture.Settle());
    EXPECT_EQ(comments(), (std::vector<std::string>{"page key"}));
    EXPECT_EQ(CheatManager::Instance().GetCheatInfos().size(), 1u);
    manager.OpenCheatPad();
    EXPECT_EQ(view->buttons().size(), 1u) << "rebuilt each time it is shown";
    manager.CloseCheatPad();

    ASSERT_TRUE(fixture.ShowPage("PlainPage"));
    EXPECT_TRUE(comments().empty());
    EXPECT_TRUE(CheatManager::Instance().GetCheatInfos().empty());
}

TEST_F(CheatPadTest, BeforeThePadExistsTheFacadeOnlyWarns) {
    auto& manager = CheatPadManager::Instance();
    manager.AddCheatPadView(std::make_shared<Tools::CheatViewCreator>(), "", true);
    manager.RemoveCheatPadView("");
    manager.OpenCheatPad();
    manager.CloseCheatPad();
    manager.ActivateGestureDetector(false);
    EXPECT_FALSE(manager.HasCheatPad());
    // Five of the calls above act on the pad and HasCheatPad asks for it, which makes six
    // warnings. The count comes before the calls to Pad below.
    EXPECT_EQ(fixture.console().Count(engine::LogType::Warning), 6u);
    for (const std::string& line : fixture.console().Messages(engine::LogType::Warning))
        EXPECT_EQ(line, "CheatPadObject is null");
    EXPECT_EQ(Pad(), nullptr);
    EXPECT_TRUE(engine::FindObjectsOfType<CheatPadObject>(true).empty());

    // The initializer waits for the pad.
    auto initializer = std::make_shared<Tools::DefaultCheatPadInitializer>();
    // Set while there is no pad, so the manager has to keep it and hand the same object to the pad
    // created later.
    manager.SetInitializer(initializer);
    EXPECT_EQ(manager.Initializer(), initializer);
    ASSERT_NE(CreatePad(), nullptr);
    EXPECT_EQ(Pad()->Initializer(), initializer);
}

struct FieldCase {
    const char* name;
    const char* component;  // the element's template components
    const char* key;
};

TEST_F(CheatPadTest, FieldElementsLoadAndSaveUnderTheirKeys) {
    // Stored before any element exists, because the fields read their values while they are being
    // instantiated.
    engine::PlayerPrefs::SetString("cheat.text", "stored text");
    engine::PlayerPrefs::SetFloat("cheat.slider", 2.5f);
    engine::PlayerPrefs::SetInt("cheat.toggle", 1);
    // Registers a one-object template and instantiates it at once. The name and the key are pasted
    // into the JSON without escaping, so they must hold no quotes or backslashes.
    auto make = [](const std::string& name, const std::string& components) {
        engine::TemplateRegistry::RegisterTemplate(
            name, R"({"name": ")" + name + R"(", "transform": {"type": "RectTransform"}, "components": [)" +
                      components + "]}");
        return engine::Instantiate(name);
    };
    auto input = [&](const std::string& key) {
        return make("TestInput" + key, R"({"type": "Text", "properties": {"text": ""}},
            {"type": "CheatPadInputField", "properties": {"key": ")" +
                                           key + R"(", "text": {"$ref": "", "component": "Text"}}})")
            ->GetComponent<Tools::CheatPadInputField>();
    };
    // The suffix "i" keeps the whole-number template apart from the fractional one under the same
    // key. The template's own value of 1 differs from the stored ones, so a field that did not
    // load would be noticed.
    auto slider = [&](const std::string& key, bool integer) {
        return make(
                   "TestSlider" + key + (integer ? "i" : ""),
                   R"({"type": "Slider", "properties": {"minValue": -10, "maxValue": 10, "value": 1}},
            {"type": "Text", "properties": {"text": ""}},
            {"type": "CheatPadSliderField", "properties": {"key": ")" +
                       key + R"(", "isInteger": )" + (integer ? "true" : "false") +
                       R"(, "slider": {"$ref": "", "component": "Slider"}, "sliderText": {"$ref": "", "component": "Text"}}})")
            ->GetComponent<Tools::CheatPadSliderField>();
    };
    auto toggle = [&](const std::string& key) {
        return make("TestToggle" + key, R"({"type": "Toggle", "properties": {"isOn": false}},
            {"type": "CheatPadToggle", "properties": {"key": ")" +
                                            key + R"(", "toggle": {"$ref": "", "component": "Toggle"}}})")
            ->GetComponent<Tools::CheatPadToggle>();
    };

    Tools::CheatPadInputField* text = input("cheat.text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "stored text");
    text->SetText("typed");
    // The text field is stored by an explicit Save, unlike the slider below, which stores as it
    // moves.
    text->Save();
    EXPECT_EQ(engine::PlayerPrefs::GetString("cheat.text"), "typed");

    Tools::CheatPadSliderField* field = slider("cheat.slider", false);
    ASSERT_NE(field, nullptr);
    EXPECT_FLOAT_EQ(field->Value(), 2.5f);
    EXPECT_EQ(field->sliderText()->text(), "x2.5");
    struct Settle {
        float moved, settled;
        const char* label;
    };
    // Values settle on one decimal, with ties going to the even digit: 1.26 is 12.6 tenths and
    // becomes 1.3, 0.25 is 2.5 tenths and becomes 0.2, and 0.75 is 7.5 tenths and becomes 0.8.
    // Both ties are exact in binary, so they do test the tie rule.
    for (Settle s : {Settle{1.26f, 1.3f, "x1.3"}, Settle{0.25f, 0.2f, "x0.2"}, Settle{0.75f, 0.8f, "x0.8"},
                     Settle{-1.26f, -1.3f, "x-1.3"}}) {
        field->slider()->SetValue(s.moved);
        EXPECT_FLOAT_EQ(field->Value(), s.settled) << s.moved;
        EXPECT_EQ(field->sliderText()->text(), s.label) << s.moved;
    }
    // No Save was called: the last move of the loop, settled at -1.3, has been stored by the
    // slider itself.
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("cheat.slider"), -1.3f);

    // Stored as a float although the field holds whole numbers, so both kinds of slider read the
    // same type of preference.
    engine::PlayerPrefs::SetFloat("cheat.int", 3.0f);
    Tools::CheatPadSliderField* whole = slider("cheat.int", true);
    ASSERT_NE(whole, nullptr);
    // The template does not set this on the slider, so it must come from the field's isInteger.
    EXPECT_TRUE(whole->slider()->wholeNumbers());
    EXPECT_EQ(whole->LabelText(), "x3");
    whole->slider()->SetValue(-2.0f);
    EXPECT_EQ(whole->LabelText(), "x-2");

    Tools::CheatPadToggle* flag = toggle("cheat.toggle");
    ASSERT_NE(flag, nullptr);
    // The template starts with the toggle off, so being on proves that the stored 1 was loaded.
    EXPECT_TRUE(flag->IsOn());
    flag->SetIsOn(false);
    flag->Save();
    // The default of 7 tells a stored 0 from a missing key.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("cheat.toggle", 7), 0);

    // An empty key is never stored.
    Tools::CheatPadInputField* loose = input("");
    loose->SetText("nothing");
    loose->Save();
    Tools::CheatPadToggle* looseToggle = toggle("");
    looseToggle->Save();
    // Covers both saves above, as the text field and the toggle would share this one key.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(""));

    // A label is never interactable.
    engine::GameObject* labelObject = engine::GameObject::Create("Label");
    auto* label = labelObject->AddComponent<Tools::CheatPadLabel>();
    // Asks for the opposite of what is expected, so a label that obeyed the call would fail.
    label->SetInteractable(true);
    EXPECT_FALSE(label->Interactable());
    // The contrast to the label: an input field does follow the call.
    text->SetInteractable(false);
    EXPECT_FALSE(text->Interactable());
}

}  // namespace
