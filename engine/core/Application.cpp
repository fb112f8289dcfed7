/*
 * Holds the application's play, focus, pause and quit state in one lazily created object and
 * raises events when it changes. Quitting takes two steps: Quit only records the request, and
 * ProcessQuitRequest later asks the registered handlers and either drops the request or marks the
 * application as quit. The state has no lock, so callers must not use it from several threads at
 * once.
 */
#include "engine/core/Application.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace engine {
namespace {

struct AppState {
    bool playing = false;
    bool editor = false;
    bool focused = true;
    bool paused = false;
    bool quitRequested = false;
    bool hasQuit = false;
    int exitCode = 0;
    int targetFrameRate = -1;
    Event<bool> focusChanged;
    Event<bool> pauseChanged;
    Event<> quitting;
    std::vector<std::pair<EventToken, std::function<bool()>>> wantsToQuit;
    EventToken lastToken = 0;
};

AppState& A() {
    // The static initialiser registers the reset once, on the first use of the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::Application", &Application::ResetForTests);
    static AppState state;
    return state;
}

}  // namespace

bool Application::isPlaying() {
    return A().playing;
}
void Application::SetPlaying(bool playing) {
    A().playing = playing;
}
bool Application::isEditor() {
    return A().editor;
}
void Application::SetEditorForTests(bool editor) {
    A().editor = editor;
}
bool Application::isFocused() {
    return A().focused;
}
bool Application::isPaused() {
    return A().paused;
}

void Application::SetPaused(bool paused) {
    if (A().paused == paused) return;
    // Stored before the event is raised, so a handler that asks isPaused sees the new value.
    A().paused = paused;
    A().pauseChanged.Raise(paused);
}

void Application::SetFocused(bool focused) {
    if (A().focused == focused) return;
    A().focused = focused;
    A().focusChanged.Raise(focused);
}

// Leaves the exit code alone: after a vetoed Quit(3), a plain Quit still ends with 3.
void Application::Quit() {
    A().quitRequested = true;
}
void Application::Quit(int exitCode) {
    A().exitCode = exitCode;
    A().quitRequested = true;
}
int Application::exitCode() {
    return A().exitCode;
}
bool Application::QuitRequested() {
    return A().quitRequested;
}
bool Application::HasQuit() {
    return A().hasQuit;
}

void Application::ProcessQuitRequest() {
    auto& a = A();
    if (!a.quitRequested || a.hasQuit) return;
    // Cleared before the handlers run, so a veto drops the request, while a handler that calls
    // Quit again has it kept for the next call.
    a.quitRequested = false;
    // A copy, because a handler may add or remove handlers while the loop runs; one removed that
    // way is still asked this time.
    auto handlers = a.wantsToQuit;
    for (auto& h : handlers) {
        bool allow = true;
        try {
            allow = h.second();
        } catch (const std::exception& e) {
            // A handler that throws has not assigned allow, so it counts as a yes.
            Console::LogException(std::string("wantsToQuit handler failed: ") + e.what());
        }
        if (!allow) return;  // vetoed: the application keeps running
    }
    // Set before the event, so quitting handlers see HasQuit as true and a nested call returns at
    // once.
    a.hasQuit = true;
    a.quitting.Raise();
}

Event<bool>& Application::focusChanged() {
    return A().focusChanged;
}
Event<bool>& Application::pauseChanged() {
    return A().pauseChanged;
}
Event<>& Application::quitting() {
    return A().quitting;
}

EventToken Application::AddWantsToQuit(std::function<bool()> handler) {
    // Counting starts at 1, so 0 is not handed out as a token.
    EventToken token = ++A().lastToken;
    A().wantsToQuit.push_back({token, std::move(handler)});
    return token;
}

void Application::RemoveWantsToQuit(EventToken token) {
    auto& list = A().wantsToQuit;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == token) {
            list.erase(it);
            return;
        }
    }
}

int Application::targetFrameRate() {
    return A().targetFrameRate;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    // 30 stays 30, while 0 and -5 both become -1.
    A().targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}

void Application::ResetForTests() {
    A() = AppState();
}

}  // namespace engine
