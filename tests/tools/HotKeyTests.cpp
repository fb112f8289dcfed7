// Hot keys: matching over frames, the invoke lines, the global time-scale keys, the registry,
// the binding text and the overlay's list and fade.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "tests/tools/DevToolsTestSupport.h"
#include "tools/devtools/HotKeyHelper.h"

namespace {

using engine::KeyCode;
using Tools::HotKeyHelper;
using Tools::HotKeyRegistry;
using Tools::HotKeyView;

// Each test starts with an overlay that already holds the two global time-scale entries. Entries
// put into it write their names to ran, and Keys, from the base fixture, applies a set of key
// changes and passes the frame in which they are matched.
class HotKeyTest : public devtools_test::DevToolsTest {
  protected:
    // Initialize comes first because GetHotKeyView returns null while there is no overlay.
    HotKeyTest() {
        HotKeyHelper::Initialize();
        view = HotKeyHelper::GetHotKeyView();
    }
    // An entry that records its name when it runs.
    HotKeyRegistry Entry(const std::string& name, KeyCode key, std::vector<KeyCode> modifiers = {},
                         bool continuous = false, const void* caller = nullptr) {
        // The lambda copies the name but keeps a pointer to the fixture, so the entry can run only
        // while the fixture lives. A null caller is the default; a test passes an address when it
        // needs an owner for the entry.
        return {caller, {key, std::move(modifiers), name, [this, name] { ran.push_back(name); }}, continuous};
    }
    // Borrowed from the helper. After HotKeyHelper::ResetForTests the helper returns null, so the
    // test that calls it makes no further use of this pointer.
    HotKeyView* view = nullptr;
    // Names in the order in which they ran. It grows over frames until a test clears it, so
    // expected lists repeat what ran earlier.
    std::vector<std::string> ran;
};

using Step = std::vector<std::pair<KeyCode, bool>>;
// One row of the sequence table. The once-per-press entries are registered before the continuous
// ones, and that sets the registry order.
struct MatchCase {
    const char* name;
    // The name of an entry, then its trigger key with the modifiers that must be held.
    std::vector<std::pair<std::string, std::pair<KeyCode, std::vector<KeyCode>>>> onceEntries;
    std::vector<std::pair<std::string, KeyCode>> continuousEntries;
    // Key changes of each frame and what has run after it.
    std::vector<std::pair<Step, std::vector<std::string>>> frames;
};

// The rows share one view, so each row sets up its own input and entries. In the Alt row, frame 0
// only presses Alt and runs nothing, frame 1 presses the bracket and runs "alt+]" but not "]", and
// the release in frame 2 adds nothing.
TEST_F(HotKeyTest, KeySequencesOverFramesRunTheMatchingEntries) {
    const KeyCode alt = KeyCode::LeftAlt, bracket = KeyCode::RightBracket, k = KeyCode::K;
    const std::vector<MatchCase> cases{
        {"bracket alone runs the bracket entry",
         {{"alt+]", {bracket, {alt}}}, {"]", {bracket, {}}}},
         {},
         {{{{bracket, true}}, {"]"}}, {{{bracket, false}}, {"]"}}}},
        {"Alt then bracket runs only the Alt entry",
         {{"alt+]", {bracket, {alt}}}, {"]", {bracket, {}}}},
         {},
         {{{{alt, true}}, {}},
          {{{bracket, true}}, {"alt+]"}},
          {{{bracket, false}, {alt, false}}, {"alt+]"}}}},
        {"two entries of one combination both run, in registry order",
         {{"first", {k, {}}}, {"second", {k, {}}}},
         {},
         {{{{k, true}}, {"first", "second"}}, {{{k, false}}, {"first", "second"}}}},
        {"a continuous entry runs from the frame after its press until released",
         {},
         {{"hold", k}},
         {{{{k, true}}, {}},
          {{}, {"hold"}},
          {{}, {"hold", "hold"}},
          {{{k, false}}, {"hold", "hold"}},
          {{}, {"hold", "hold"}}}},
        {"another key going down stops a continuous entry",
         {},
         {{"hold", k}},
         {{{{k, true}}, {}}, {{}, {"hold"}}, {{{KeyCode::J, true}}, {"hold"}}, {{}, {"hold"}}}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may end with keys still down, as the last one does with K and J. Without the reset
        // they would count as held in the row that follows.
        engine::Input::ResetForTests();
        fixture.pump().Frame();
        // This also drops the two global entries, which would otherwise match Alt with a bracket
        // and change the time scale.
        view->RemoveAllKeyRegistries();
        // Cleared after the frame above, so a name recorded by an entry of the previous row does
        // not count in this one.
        ran.clear();
        for (const auto& [name, keys] : c.onceEntries)
            view->AddKeyRegistry(Entry(name, keys.first, keys.second));
        for (const auto& [name, key] : c.continuousEntries) view->AddKeyRegistry(Entry(name, key, {}, true));
        int frame = 0;
        for (const auto& [step, expected] : c.frames) {
            // An empty step still passes a frame. That is how "hold" comes to run twice without
            // any key change.
            Keys(step);
            // The whole history is compared, so an extra run shows as well as a missing one. For
            // the held key the lists after frames 0, 1 and 2 have zero, one and two names.
            EXPECT_EQ(ran, expected) << "after frame " << frame;
            ++frame;
        }
    }
}

// The global entries serve as the probe here and the time scale shows whether one ran: from 1.0,
// Alt+] leads to 10 and Alt+[ to 0.1.
TEST_F(HotKeyTest, AltAndBracketInOneFrameWaitForTheReleaseWhileAHeldAltRunsAtOnce) {
    // The test relies on the two global entries being the whole registry, so it stops here if that
    // does not hold.
    ASSERT_EQ(view->KeyRegistries().size(), 2u);
    engine::Time::SetTimeScale(1.0);
    Keys({{KeyCode::LeftAlt, true}, {KeyCode::RightBracket, true}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 1.0) << "Alt+[ may still be starting: queued";
    // While the run is queued, the view keeps the bracket as the pressed trigger. The queued run
    // happens in the frame that releases it.
    EXPECT_EQ(view->pressedTriggerKey(), KeyCode::RightBracket);
    // Alt stays down on purpose, so that the next press meets a modifier held since an earlier
    // frame.
    Keys({{KeyCode::RightBracket, false}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 10.0);

    // Alt held since the earlier frame: ] runs at once; releasing everything runs nothing more.
    Keys({{KeyCode::RightBracket, true}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 10.0);
    // 0.5 lies between the steps 0.1 and 1.0, and slowing down from it lands on 0.1.
    engine::Time::SetTimeScale(0.5);
    Keys({{KeyCode::RightBracket, false}});
    Keys({{KeyCode::LeftBracket, true}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 0.1);
    Keys({{KeyCode::LeftBracket, false}, {KeyCode::LeftAlt, false}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 0.1);

    // Both in one frame, then both released together: no key held runs the queue.
    engine::Time::SetTimeScale(1.0);
    // Starting again from 1.0 makes the queued run visible: the scale stays at 1.0 during the
    // press and drops to 0.1 in the frame of the release.
    Keys({{KeyCode::LeftAlt, true}, {KeyCode::LeftBracket, true}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 1.0);
    Keys({{KeyCode::LeftAlt, false}, {KeyCode::LeftBracket, false}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 0.1);
}

// Goes through three states in turn: an overlay with a duplicate entry, the same overlay disabled,
// and no overlay at all. Order matters, since the last state takes the view away.
TEST_F(HotKeyTest, TwiceRegisteredRunsTwiceDisabledAndAbsentOverlayRunNothing) {
    view->RemoveAllKeyRegistries();
    // Only the address of this variable matters. It stands for the object that owns the entries.
    const int caller = 0;
    view->AddKeyRegistry(Entry("x", KeyCode::X, {}, false, &caller));
    // The registry does not merge equal entries. Same caller, key and comment twice gives two runs
    // for one press.
    view->AddKeyRegistry(Entry("x", KeyCode::X, {}, false, &caller));
    Keys({{KeyCode::X, true}});
    Keys({{KeyCode::X, false}});
    EXPECT_EQ(ran, (std::vector<std::string>{"x", "x"}));
    EXPECT_TRUE(fixture.console().Contains("Invoke: x"));

    // Cleared so that the empty list below speaks for the disabled state alone.
    ran.clear();
    HotKeyHelper::DisableHotKey();
    EXPECT_TRUE(view->Disabled());
    Keys({{KeyCode::X, true}});
    Keys({{KeyCode::X, false}});
    EXPECT_TRUE(ran.empty());
    HotKeyHelper::EnableHotKey();

    // Without the overlay every facade call is a no-op.
    HotKeyHelper::ResetForTests();
    Tools::BoundDeclarations bound;
    bound.hotKeys.push_back(
        {{Tools::HotKeyKind::OncePerPress, "y", KeyCode::Y, {}}, [this] { ran.push_back("y"); }});
    // The declaration itself is valid and bound, so what keeps Y from running below is the missing
    // overlay and not a missing declaration.
    Tools::DeveloperDeclarations::Bind(&caller, bound);
    HotKeyHelper::AddKeyBindings(&caller);
    // The address of ran is a caller that never registered anything, so this also covers removing
    // an unknown one.
    HotKeyHelper::RemoveKeyBindings(&ran);
    HotKeyHelper::DisableHotKey();
    Keys({{KeyCode::Y, true}});
    Keys({{KeyCode::Y, false}});
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(HotKeyHelper::GetHotKeyView(), nullptr);
    // Declarations are found by address and caller is a local variable, so the binding is taken
    // out before that address can belong to something else.
    Tools::DeveloperDeclarations::Unbind(&caller);
}

// A declaring object with one hot key, bound for its lifetime.
struct Declarer {
    // The table is built once and shared by all objects of the type. It holds a pointer to the
    // member function, and the binding of each object supplies the object to call it on.
    static const std::vector<Tools::HotKeyEntry<Declarer>>& HotKeys() {
        static const std::vector<Tools::HotKeyEntry<Declarer>> keys{
            {{Tools::HotKeyKind::OncePerPress, "declared", KeyCode::D, {}}, &Declarer::Run}};
        return keys;
    }
    void Run() { ++runs; }
    // Static, so the count can still be read after the object is gone. The test sets it to 0
    // before use.
    static inline int runs = 0;
    // Binds the declarations under the object's address and drops them when the object is
    // destroyed, so Find returns null afterwards without an explicit Unbind.
    Tools::DeclarationBinding<Declarer> binding{this, *this};
};

// The registry entry outlives its object here. The first press takes the count to 1, and the press
// after the destruction must leave it at 1.
TEST_F(HotKeyTest, AnEntryLeftBehindByADestroyedObjectCallsNothing) {
    Declarer::runs = 0;
    auto declarer = std::make_unique<Declarer>();
    // Kept as a plain address for look-ups. The test does not read through it once the object is
    // gone.
    const void* caller = declarer.get();
    HotKeyHelper::AddKeyBindings(caller);
    Keys({{KeyCode::D, true}});
    Keys({{KeyCode::D, false}});
    EXPECT_EQ(Declarer::runs, 1);
    declarer.reset();  // gone without RemoveKeyBindings
    EXPECT_EQ(Tools::DeveloperDeclarations::Find(caller), nullptr);
    Keys({{KeyCode::D, true}});
    Keys({{KeyCode::D, false}});
    EXPECT_EQ(Declarer::runs, 1);
    // Removal takes just the address, so it can be called after the object has been destroyed.
    HotKeyHelper::RemoveKeyBindings(caller);
}

// The two kinds of entry log different prefixes before the comment, so each needs its own key and
// its own lookup.
TEST_F(HotKeyTest, InvokeLinesNameTheComment) {
    view->RemoveAllKeyRegistries();
    view->AddKeyRegistry(Entry("once comment", KeyCode::Q));
    view->AddKeyRegistry(Entry("held comment", KeyCode::W, {}, true));
    Keys({{KeyCode::Q, true}});
    Keys({{KeyCode::Q, false}, {KeyCode::W, true}});
    // A continuous entry does not run in the frame of its press. Without this empty frame W would
    // be released before it had run once.
    Keys({});
    Keys({{KeyCode::W, false}});
    EXPECT_TRUE(fixture.console().Contains("Invoke: once comment"));
    EXPECT_TRUE(fixture.console().Contains("Continuous Invoke: held comment"));
}

// The steps are 0.1, 1 and 10. A value between steps moves to the next step, as 0.5 does to 1.0,
// and the end steps stay where they are.
TEST_F(HotKeyTest, TheGlobalKeysStepTheTimeScale) {
    struct Case {
        void (*operation)();
        double before, after;
    };
    for (Case c :
         {Case{&HotKeyHelper::FastenTimeScale, 0.5, 1.0}, Case{&HotKeyHelper::FastenTimeScale, 1.0, 10.0},
          Case{&HotKeyHelper::FastenTimeScale, 10.0, 10.0}, Case{&HotKeyHelper::SlowDownTimeScale, 10.0, 1.0},
          Case{&HotKeyHelper::SlowDownTimeScale, 1.0, 0.1},
          Case{&HotKeyHelper::SlowDownTimeScale, 0.1, 0.1}}) {
        // The operations are called directly, so no key state is involved and each row depends
        // only on the scale set here.
        engine::Time::SetTimeScale(c.before);
        c.operation();
        EXPECT_DOUBLE_EQ(engine::Time::timeScale(), c.after) << c.before;
    }
}

TEST_F(HotKeyTest, RemovingACallerDropsExactlyItsEntriesAndRemoveAllDropsTheGlobalOnes) {
    // Two variables give two distinct addresses. Their equal values play no part.
    const int a = 0, b = 0;
    // The entries share one key and do nothing, because this test reads the registry and never
    // presses F1.
    auto bind = [](const void* caller, std::vector<std::string> comments) {
        Tools::BoundDeclarations bound;
        for (const std::string& comment : comments)
            bound.hotKeys.push_back({{Tools::HotKeyKind::OncePerPress, comment, KeyCode::F1, {}}, [] {}});
        Tools::DeveloperDeclarations::Bind(caller, bound);
    };
    bind(&a, {"a1", "a2"});
    bind(&b, {"b1"});
    HotKeyHelper::AddKeyBindings(&a);
    HotKeyHelper::AddKeyBindings(&b);
    // Adding the same caller again appends its entries a second time instead of replacing the
    // first ones.
    HotKeyHelper::AddKeyBindings(&a);
    // Reads the registry anew at each call, so the same helper serves before and after a removal.
    auto comments = [this] {
        std::vector<std::string> out;
        for (const HotKeyRegistry& e : view->KeyRegistries()) out.push_back(e.binding.comment);
        return out;
    };
    EXPECT_EQ(comments(),
              (std::vector<std::string>{HotKeyHelper::kFastenComment, HotKeyHelper::kSlowDownComment, "a1",
                                        "a2", "b1", "a1", "a2"}));
    // Both rounds of a's entries go at once: seven entries less four leaves the two global ones
    // and b1.
    HotKeyHelper::RemoveKeyBindings(&a);
    EXPECT_EQ(comments(),
              (std::vector<std::string>{HotKeyHelper::kFastenComment, HotKeyHelper::kSlowDownComment, "b1"}));
    HotKeyHelper::RemoveAllKeyRegistries();
    EXPECT_TRUE(view->KeyRegistries().empty());
    Keys({{KeyCode::LeftAlt, true}, {KeyCode::RightBracket, true}});
    // The release is part of the check, since Alt and a bracket pressed in one frame would
    // otherwise still be waiting in the queue.
    Keys({{KeyCode::LeftAlt, false}, {KeyCode::RightBracket, false}});
    EXPECT_DOUBLE_EQ(engine::Time::timeScale(), 1.0);
    // Only another Initialize brings them back; a further one adds them again.
    HotKeyHelper::Initialize();
    EXPECT_EQ(comments(),
              (std::vector<std::string>{HotKeyHelper::kFastenComment, HotKeyHelper::kSlowDownComment}));
    HotKeyHelper::Initialize();
    // Two global entries from each of the two calls since the registry was emptied make four,
    // while the view stays the same object.
    EXPECT_EQ(view->KeyRegistries().size(), 4u);
    EXPECT_EQ(HotKeyHelper::GetHotKeyView(), view) << "one overlay";
    Tools::DeveloperDeclarations::Unbind(&a);
    Tools::DeveloperDeclarations::Unbind(&b);
}

// The modifiers come in the order in which they were given and the trigger key comes last, joined
// by " + ". The colour tag covers the keys but not the comment.
TEST_F(HotKeyTest, BindingTextNamesTheKeys) {
    // Ends the test when the registry is empty, because the next line reads element 0.
    ASSERT_FALSE(view->KeyRegistries().empty());
    EXPECT_EQ(view->KeyRegistries()[0].binding.ToString(),
              "<color=#FAD656>LeftAlt + RightBracket</color>: 게임속도 증가");
    // The last member, the operation, is left empty, as only the text is read.
    Tools::HotKeyBinding plain{KeyCode::F5, {}, "reload", {}};
    EXPECT_EQ(plain.ToString(), "<color=#FAD656>F5</color>: reload");
    Tools::HotKeyBinding two{KeyCode::A, {KeyCode::LeftShift, KeyCode::LeftControl}, "all", {}};
    EXPECT_EQ(two.ToString(), "<color=#FAD656>LeftShift + LeftControl + A</color>: all");
}

// The fade is followed by counting frames, so the expected values depend on the 1/60 second step
// of the pump.
TEST_F(HotKeyTest, ShowAsyncListsBothKindsAndFadesInScaledTime) {
    const int page = 0;
    // Registered with a caller, which puts the entry in the list of the page and not among the
    // global keys.
    view->AddKeyRegistry(Entry("page key", KeyCode::F2, {}, false, &page));
    ASSERT_NE(view->curtain(), nullptr);
    ASSERT_NE(view->canvasGroup(), nullptr);
    EXPECT_FALSE(view->curtain()->activeSelf()) << "hidden from the start";
    EXPECT_FLOAT_EQ(view->canvasGroup()->alpha(), 0.0f);

    fixture.pump().Frame();
    view->ShowAsync();
    EXPECT_TRUE(view->curtain()->activeSelf());
    EXPECT_EQ(view->globalHotkeyText()->text(),
              "<b>### Global Hotkeys</b>\n<color=#FAD656>LeftAlt + RightBracket</color>: 게임속도 증가\n"
              "<color=#FAD656>LeftAlt + LeftBracket</color>: 게임속도 감소\n");
    EXPECT_EQ(view->localHotkeyText()->text(),
              "<b>### Hotkeys used by this Page or Popups</b>\n<color=#FAD656>F2</color>: page key\n");
    // 0.15 s in steps of 1/60: the first inside the call.
    EXPECT_NEAR(view->canvasGroup()->alpha(), 1.0f / 9.0f, 0.01f);
    // 0.15 seconds are nine steps of 1/60. One was taken inside the call, so three more make 4/9.
    fixture.pump().Frames(3);
    EXPECT_NEAR(view->canvasGroup()->alpha(), 4.0f / 9.0f, 0.01f);
    // Eleven steps in all, two more than the fade needs, so this also shows that alpha stops at
    // exactly 1.
    fixture.pump().Frames(7);
    EXPECT_FLOAT_EQ(view->canvasGroup()->alpha(), 1.0f);
    EXPECT_FALSE(view->IsFading());
    EXPECT_TRUE(view->curtain()->activeSelf());

    // 0.075 seconds are 4.5 steps. The first again happens inside the call and leaves about 0.78.
    view->OnClickAnywhere();  // 0.075 s out
    EXPECT_NEAR(view->canvasGroup()->alpha(), 1.0f - 1.0f / 4.5f, 0.01f);
    // With the step inside the call this makes seven, past the 4.5 needed, and alpha stops at 0.
    fixture.pump().Frames(6);
    EXPECT_FLOAT_EQ(view->canvasGroup()->alpha(), 0.0f);
    EXPECT_FALSE(view->curtain()->activeSelf()) << "the curtain goes with a fade to 0";

    // Time scale 0: the fade stands still.
    engine::Time::SetTimeScale(0.0);
    // ShowAsync takes its first fade step inside the call, so a frame under the new time scale
    // runs before it.
    fixture.pump().Frame();
    view->ShowAsync();
    // Twenty frames are more than twice what the fade takes at normal scale, yet it has not moved
    // and still counts as running.
    fixture.pump().Frames(20);
    EXPECT_FLOAT_EQ(view->canvasGroup()->alpha(), 0.0f);
    EXPECT_TRUE(view->IsFading());
    // An ordinary fade could not end at time scale 0. This one hides the curtain and ends the fade
    // without any time passing.
    view->HideImmediately();
    EXPECT_FALSE(view->curtain()->activeSelf());
    EXPECT_FALSE(view->IsFading());
}

}  // namespace
