#pragma once
// The game's screen for screen tests: the engine offscreen at a chosen size on the fake
// clock, the in-memory preference store, the packaged assets and string tables, fresh
// navigation state, the game scene's main camera, page and popup parents and its back-key
// handler. Pages
// change without the fade (a screen test looks at the page, not at the way there). Controls are found by
// name under the current page or, while one is open, the top popup.
//
// Test pages and popups come from templates: RegisterTestPage wraps the given children in
// a page root (a canvas scaled from 1080 x 1920 reference units, a raycaster, a page
// handler); RegisterTestPopup does the same for a popup (sorting order 10, TestPopup, the
// popup-open animation on its "Panel"), with a default look when no children are given.
//
// The boot mode runs the game's own way in (the empty first scene, "Loading" with its
// consent stand-ins, "Play" behind the loading lock) and then shows the first page.
#include <gtest/gtest.h>

#include <any>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SystemLanguage.h"
#include "navigation/core/PopupHandler.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScreenDriver.h"

namespace testing_support {

// The shared test popup: a template of a given name that closes itself with the answer
// scripted for its name (one frame after it opened), or when its "OK" control is tapped
// (with the scripted answer, else "OK"). With no answer it stays open until closed.
class TestPopup : public Navlor::CanvasPopupHandler {
  public:
    struct Opening {
        std::string name;
        std::any param;
    };
    static std::vector<Opening>& Openings();
    static std::vector<std::string> OpenedNames();
    static void Script(const std::string& name, std::any answer);
    // The answer used when none is scripted (none set: the popup stays open).
    static void SetDefault(const std::string& name, std::any answer);
    static void Reset();
    // Popups that have their answer and are about to close.
    static int PendingCloses();

    void OnDidEnter(const std::any& param) override;

  protected:
    void Awake() override;
    void Update() override;

  private:
    bool closing_ = false;
    std::any answer_;
};

// Frames until the named popup is open and its opening has ended (its slide included, the
// popup stack no longer changing): where a test taps or checks a popup, it sees it as the
// player does once it has arrived. The failure names the popup and how far it got.
::testing::AssertionResult WaitPopupOpen(FramePump& pump, const std::string& name, int maxFrames = 300,
                                         double delta = 1.0 / 30.0);

// Reference units of every test page and popup.
constexpr float kReferenceWidth = 1080;
constexpr float kReferenceHeight = 1920;

// `children` is a JSON array of child objects.
void RegisterTestPage(const std::string& name, const std::string& children);
// With empty `children`: a dimmed curtain, a rounded "Panel" with "Title" and an "OK" button.
void RegisterTestPopup(const std::string& name, const std::string& children = "", bool animated = true);
// The default popup look, for callers that change one part of it.
std::string DefaultPopupChildren(const std::string& title);

class ScreenFixture {
  public:
    explicit ScreenFixture(int width = 1080, int height = 1920);
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    ScreenDriver& screen() { return screen_; }
    InputDriver& input() { return input_; }
    FramePump& pump() { return screen_.pump(); }
    CapturingConsole& console() { return console_; }

    void Resize(int width, int height);
    // The string tables' language (the localized texts follow it).
    void SetLanguage(engine::SystemLanguage language);

    engine::GameObject* pageParent() const;
    engine::GameObject* popupParent() const;

    // Each returns once the change or opening has finished (false when it did not).
    bool ShowPage(const std::string& name, std::any param = {});
    bool OpenPopup(const std::string& name, std::any param = {});
    // testing_support::WaitPopupOpen on this fixture's frames.
    ::testing::AssertionResult WaitPopupOpen(const std::string& name, int maxFrames = 300,
                                             double delta = 1.0 / 30.0) {
        return testing_support::WaitPopupOpen(pump(), name, maxFrames, delta);
    }
    // Frames until no page or popup change runs and no test popup is about to close.
    // Frames of a tenth of a second (animations end in their final state sooner).
    bool Settle(int maxFrames = 600);

    std::string CurrentPage() const;
    // Open popups by name, bottom first.
    std::vector<std::string> OpenPopups() const;
    // The top popup's object, else the current page's; null when neither.
    engine::GameObject* Scope() const;

    // By control name under Scope(), finger unless UseMouse; each settles after.
    bool Tap(std::string_view control);
    bool Drag(std::string_view from, std::string_view to);
    void Back();
    void UseMouse(bool mouse) { input_.UseMouse(mouse); }

    std::optional<std::string> Text(std::string_view control) const { return screen_.TextOf(control); }
    bool Visible(std::string_view control) const { return screen_.IsVisible(control); }
    std::optional<engine::Color> ColorOf(std::string_view control) const { return screen_.ColorOf(control); }
    std::optional<engine::Rect> Place(std::string_view control) const { return screen_.ScreenRect(control); }
    std::string Screenshot(const std::string& name) { return screen_.Screenshot(name); }

    // The boot mode: the game's boot scenes as registered at start-up, until "Play" is up
    // behind the loading lock; then the lock is released and `firstPage` shown, as the
    // start-up director does, with `param` as the page's entry parameter. False when a step
    // did not finish in its frames.
    bool Boot(const std::string& firstPage, int maxFrames = 600, std::any param = {});

  private:
    ScreenDriver screen_;
    InputDriver input_{screen_.pump()};
    CapturingConsole console_;
    engine::Ref<engine::GameObject> pageParent_;
    engine::Ref<engine::GameObject> popupParent_;
    engine::Ref<engine::GameObject> escape_;
    engine::Ref<engine::GameObject> camera_;
};

}  // namespace testing_support
