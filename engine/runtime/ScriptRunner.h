#pragma once
// The game's --script FILE: one command a line, run frame by frame with the mouse as the
// pointer, in the window or headless.
//   tap NAME            press and release on the control's centre
//   drag NAME TO NAME   press on the first, move in five frames, release on the second
//   type NAME TEXT      focus the text field and type the rest of the line (blanks too)
//   back                the back key (Escape) pressed and released
//   wait SECONDS        frames until that much game time passed
//   await NAME SECONDS  frames until the control is on the screen, failing after SECONDS
//   shot FILE           the last frame saved as a PNG
//   quit                leave (the end of the script leaves too)
// Blank lines and lines starting with '#' are skipped. A malformed line, or a control that
// is not there when its line runs, ends the run with "FILE:LINE: ..." and status 1.
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

struct ScriptCommand {
    enum class Kind { Tap, Drag, Type, Back, Wait, Await, Shot, Quit };
    Kind kind = Kind::Quit;
    std::string first;   // the control, or the shot's file
    std::string second;  // the drag's target, or the typed text
    double seconds = 0;
    int line = 0;
};

struct Script {
    std::string file;
    std::vector<ScriptCommand> commands;
    std::string error;  // "FILE:LINE: what is wrong" for the first bad line
};

Script ParseScript(std::istream& in, const std::string& fileName);
Script LoadScript(const std::string& path);

class ScriptRunner {
  public:
    // How a name becomes a control; the default finds an active object by path or name.
    using ControlFinder = std::function<GameObject*(const std::string& name)>;
    static void SetControlFinder(ControlFinder finder);
    // The screen point a control is pressed at: its rect's centre through its canvas, else
    // its position through the main camera. False when it has neither.
    static bool ScreenPointOf(const GameObject* control, Vector2& point);

    explicit ScriptRunner(Script script);

    // Called before each frame with that frame's delta: queues the frame's input, saves
    // shots, asks to quit. False once the script is done or failed.
    bool BeforeFrame(double delta);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    void Fail(const ScriptCommand& command, const std::string& what);
    void Next();

    Script script_;
    std::size_t at_ = 0;
    int step_ = 0;  // frames into the current command
    double waited_ = 0;
    Vector2 from_, to_;
    std::string error_;
    bool done_ = false;
};

}  // namespace engine
