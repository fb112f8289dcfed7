#pragma once
// Drives the game's screen headless for tests: an offscreen renderer of a chosen size
// (the screen takes it), frames or seconds advanced with a fake clock, and queries of a
// node by path from a scene root ("Popup/Body/Title", inactive nodes included): its
// text, visibility, colour as drawn, place and scale on the screen; the last frame read
// as pixels or saved as PNG under the build folder.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture2D.h"
#include "tests/support/FramePump.h"

namespace testing_support {

class ScreenDriver {
  public:
    explicit ScreenDriver(int width = 720, int height = 1280);
    ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    // A new screen size; the next frame renders at it.
    void Resize(int width, int height);
    void Frame(double delta = 1.0 / 60.0) { pump_.Frame(delta); }
    void Frames(int count, double delta = 1.0 / 60.0) { pump_.Frames(count, delta); }
    void Seconds(double seconds, double delta = 1.0 / 60.0) { pump_.Seconds(seconds, delta); }
    FramePump& pump() { return pump_; }

    // With a control scope on the pump, a control of that name or path under it first;
    // then the path from a scene root.
    engine::GameObject* Node(std::string_view path) const;
    // The text of a text or text-mesh component on the node.
    std::optional<std::string> TextOf(std::string_view path) const;
    // Active in the hierarchy, under enabled canvases, and (with a graphic or renderer)
    // enabled with a colour alpha above zero after canvas groups.
    bool IsVisible(std::string_view path) const;
    // The node's graphic or sprite colour, its alpha times the canvas groups' alpha.
    std::optional<engine::Color> ColorOf(std::string_view path) const;
    // Centre of the node's rectangle (or its position) in screen pixels, y from the bottom.
    std::optional<engine::Vector2> ScreenPosition(std::string_view path) const;
    // The screen box around the node's rectangle.
    std::optional<engine::Rect> ScreenRect(std::string_view path) const;
    std::optional<engine::Vector3> Scale(std::string_view path) const;

    // The last frame; y counts from the bottom.
    std::shared_ptr<engine::Texture2D> Capture() const;
    engine::Color32 Pixel(int x, int y) const;
    // Saves the last frame under the test output folder; answers the file's path (empty
    // on failure).
    std::string CapturePng(const std::string& fileName) const;
    // Draws one more frame and saves it as "<name>.png" under the test output folder.
    std::string Screenshot(const std::string& name);
    static std::string OutputDirectory();

  private:
    FramePump pump_;
};

}  // namespace testing_support
