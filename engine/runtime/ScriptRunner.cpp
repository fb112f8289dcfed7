/*
 * Reads a text script into a list of commands and plays them as pointer, key and text input, a
 * frame at a time. ParseScript checks the form of each line, and LoadScript feeds it from a file.
 * A ScriptRunner then takes one BeforeFrame call ahead of each frame and keeps its place in at_,
 * step_ and waited_, so a command can stretch over several frames. The run ends at quit, at the
 * end of the list or at the first failure. The runner does not look at Script::error, so that must
 * be checked before a script is played.
 */
#include "engine/runtime/ScriptRunner.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

// Moves between press and release. A drag takes seven frames: the press, five moves at 1/5 to 5/5
// of the way, then the release. From x = 100 to x = 200 the moves go to 120, 140, 160, 180 and
// 200.
constexpr int kDragSteps = 5;

// One finder shared by all runners, created on first use so that it can be set at any point of
// start-up. While it is empty, names go to GameObject::Find.
ScriptRunner::ControlFinder& Finder() {
    static ScriptRunner::ControlFinder finder;
    return finder;
}

// Splits at any run of blanks, so a control or file name in a script cannot contain one.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

Script ParseScript(std::istream& in, const std::string& fileName) {
    Script script;
    script.file = fileName;
    std::string text;
    int number = 0;
    // Reports the first bad line only; number is captured by reference and so names the line being
    // read.
    auto fail = [&](const std::string& what) {
        if (script.error.empty()) script.error = fmt::format("{}:{}: {}", fileName, number, what);
    };
    while (std::getline(in, text)) {
        ++number;
        // Lines ending in CR LF keep the CR after getline, and it would become part of a typed
        // text.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        auto words = Words(text);
        // The '#' may be indented, but it only counts at the start of the first word; later in a
        // line it belongs to the command.
        if (words.empty() || words[0][0] == '#') continue;
        ScriptCommand c;
        c.line = number;
        const std::string& verb = words[0];
        if (verb == "tap" && words.size() == 2) {
            c.kind = ScriptCommand::Kind::Tap;
            c.first = words[1];
        } else if (verb == "drag" && words.size() == 4 && words[2] == "TO") {
            c.kind = ScriptCommand::Kind::Drag;
            c.first = words[1];
            c.second = words[3];
        } else if (verb == "type" && words.size() >= 3) {
            c.kind = ScriptCommand::Kind::Type;
            c.first = words[1];
            // The text is the rest of the line after one blank, kept as written.
            const std::size_t name = text.find(words[1], text.find(verb) + verb.size());
            // Cut from the raw line, since words has lost the spacing: "type box  a b" types " a
            // b". The third word required above guarantees a character after the name, so the
            // offset stays inside the line.
            c.second = text.substr(name + words[1].size() + 1);
        } else if (verb == "back" && words.size() == 1) {
            c.kind = ScriptCommand::Kind::Back;
        } else if ((verb == "wait" && words.size() == 2) || (verb == "await" && words.size() == 3)) {
            c.kind = verb == "wait" ? ScriptCommand::Kind::Wait : ScriptCommand::Kind::Await;
            if (verb == "await") c.first = words[1];
            const std::string& seconds = words.back();
            char* end = nullptr;
            c.seconds = std::strtod(seconds.c_str(), &end);
            // strtod stops at the first character it cannot use and also accepts "inf" and "nan",
            // so "5s", an infinite and a negative time are all refused here.
            if (end == seconds.c_str() || *end != '\0' || !std::isfinite(c.seconds) || c.seconds < 0 ||
                c.seconds > 3600) {
                fail(verb + " takes seconds from 0 to 3600, not \"" + seconds + "\"");
                continue;
            }
        } else if (verb == "shot" && words.size() == 2) {
            c.kind = ScriptCommand::Kind::Shot;
            c.first = words[1];
        } else if (verb == "quit" && words.size() == 1) {
            c.kind = ScriptCommand::Kind::Quit;
        } else {
            fail("not a command: \"" + text +
                 "\" (tap NAME, drag NAME TO NAME, type NAME TEXT, back, wait SECONDS, await NAME SECONDS, "
                 "shot FILE or quit)");
            continue;
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

Script LoadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Script script;
        script.file = path;
        script.error = path + ": the script cannot be read";
        return script;
    }
    return ParseScript(in, path);
}

void ScriptRunner::SetControlFinder(ControlFinder finder) {
    Finder() = std::move(finder);
}

// Finds where to press. A RectTransform gives the middle of two opposite corners, (0, 0) and (200,
// 100) giving (100, 50), and the camera stays null when there is no canvas above it. Other objects
// need a main camera. Whether the point lies inside the window is not checked.
bool ScriptRunner::ScreenPointOf(const GameObject* go, Vector2& point) {
    if (go == nullptr) return false;
    if (auto* rt = dynamic_cast<const RectTransform*>(go->transform())) {
        auto corners = rt->GetWorldCorners();
        Vector3 centre = (corners[0] + corners[2]) * 0.5f;
        const Camera* camera = nullptr;
        if (auto* canvas = go->GetComponentInParent<Canvas>(true))
            camera = canvas->rootCanvas()->eventCamera();
        point = RectTransformUtility::WorldToScreenPoint(camera, centre);
        return true;
    }
    Camera* camera = Camera::main();
    if (camera == nullptr) return false;
    Vector3 s = camera->WorldToScreenPoint(go->transform()->position());
    point = {s.x, s.y};
    return true;
}

ScriptRunner::ScriptRunner(Script script) : script_(std::move(script)) {}

// Stops the runner without calling Application::Quit, unlike the normal end, so the caller has to
// react to the false result and failed().
void ScriptRunner::Fail(const ScriptCommand& command, const std::string& what) {
    error_ = fmt::format("{}:{}: {}", script_.file, command.line, what);
    done_ = true;
}

// Every finished command goes through here, so the next one starts with its frame and time
// counters at zero.
void ScriptRunner::Next() {
    ++at_;
    step_ = 0;
    waited_ = 0;
}

// Returning true lets the frame run with what was queued; continue moves to the next command
// within the same frame. A command that needs several frames leaves at_ alone and is entered again
// on the next call.
bool ScriptRunner::BeforeFrame(double delta) {
    if (done_) return false;
    // Zero-frame commands (a shot, a wait already over) run back to back.
    while (at_ < script_.commands.size()) {
        const ScriptCommand& c = script_.commands[at_];
        // Looks the name up afresh on each use, since controls may come and go between frames. An
        // inactive one counts as missing.
        auto shown = [&](const std::string& name, Vector2& point) {
            GameObject* go = Finder() ? Finder()(name) : GameObject::Find(name);
            return go != nullptr && go->activeInHierarchy() && ScreenPointOf(go, point);
        };
        auto find = [&](const std::string& name, Vector2& point) {
            if (!shown(name, point)) {
                Fail(c, "no control named \"" + name + "\" on the screen");
                return false;
            }
            return true;
        };
        switch (c.kind) {
            case ScriptCommand::Kind::Tap:
                // Press and release fall in separate frames. The release reuses the point of the
                // press, so a control that moves in between is not followed.
                if (step_ == 0) {
                    if (!find(c.first, from_)) return false;
                    Input::QueueMouseMove(from_);
                    Input::QueueMouseButton(0, true, from_);
                    ++step_;
                } else {
                    Input::QueueMouseButton(0, false, from_);
                    Next();
                }
                return true;
            case ScriptCommand::Kind::Drag:
                if (step_ == 0) {
                    // Both ends are found before the button goes down; a missing target would
                    // otherwise fail with the button still held.
                    if (!find(c.first, from_) || !find(c.second, to_)) return false;
                    Input::QueueMouseMove(from_);
                    Input::QueueMouseButton(0, true, from_);
                } else if (step_ <= kDragSteps) {
                    Input::QueueMouseMove(Vector2::Lerp(from_, to_, static_cast<float>(step_) / kDragSteps));
                } else {
                    Input::QueueMouseButton(0, false, to_);
                    Next();
                    return true;
                }
                ++step_;
                return true;
            case ScriptCommand::Kind::Type:
                if (step_ == 0) {
                    if (!find(c.first, from_)) return false;
                    // find only yields a point, so the object itself is fetched again. It is
                    // selected before the text is queued, so that the field has the focus when the
                    // text arrives. The second step queues nothing and gives the field one more
                    // frame before the next command.
                    GameObject* go = Finder() ? Finder()(c.first) : GameObject::Find(c.first);
                    EventSystem::SetSelectedGameObject(go);
                    Input::QueueText(c.second);
                    ++step_;
                } else {
                    Next();
                }
                return true;
            case ScriptCommand::Kind::Back:
                Input::QueueKey(KeyCode::Escape, step_ == 0);
                // The first call presses and raises step_ to 1; the second releases and moves on.
                if (step_++ > 0) Next();
                return true;
            case ScriptCommand::Kind::Wait:
                // The frame about to run counts towards the wait.
                if (waited_ + 1e-9 >= c.seconds) {
                    Next();
                    continue;
                }
                waited_ += delta;
                return true;
            case ScriptCommand::Kind::Await: {
                Vector2 point;
                // Looked at before the time limit, so a control that appears just as the time runs
                // out still counts, and "await NAME 0" checks once.
                if (shown(c.first, point)) {
                    Next();
                    continue;
                }
                if (waited_ + 1e-9 >= c.seconds) {
                    Fail(c, fmt::format("no control named \"{}\" on the screen after {} s", c.first, c.seconds));
                    return false;
                }
                waited_ += delta;
                return true;
            }
            case ScriptCommand::Kind::Shot:
                if (!ScreenCapture::CaptureScreenshot(c.first)) {
                    Fail(c, "could not save the shot to " + c.first);
                    return false;
                }
                Next();
                continue;
            case ScriptCommand::Kind::Quit:
                Next();
                done_ = true;
                Application::Quit();
                return false;
        }
    }
    // Running off the end counts as a quit; an empty script therefore leaves on the first call.
    done_ = true;
    Application::Quit();
    return false;
}

}  // namespace engine
