#pragma once
// How an immediate-mode GUI element looks: a background texture stretched over its rect
// and its text colour, font size and padding; and the skin that holds styles by name.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

struct GUIStyleState {
    std::shared_ptr<Texture2D> background;  // none: nothing behind the text
    Color textColor = Color::white();
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class GUIStyle {
  public:
    GUIStyle() = default;
    explicit GUIStyle(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    GUIStyleState normal;
    int fontSize = 0;  // 0: the skin's default
    RectOffset padding;

    // The skin's style of that name ("label", "box" and "none" always exist); an unknown
    // name logs a warning and gives "none".
    static const GUIStyle& Named(std::string_view name);
    static const GUIStyle& none();

  private:
    std::string name_;
};

// Styles by name. The current skin starts with "none", "label" and "box".
class GUISkin {
  public:
    static GUISkin& current();

    // nullptr when there is no such style.
    const GUIStyle* FindStyle(std::string_view name) const;
    // A warning and "none" when there is no such style.
    const GUIStyle& GetStyle(std::string_view name) const;
    // Adds or replaces the style under its name.
    void AddStyle(GUIStyle style);
    void Reset();

  private:
    GUISkin();
    std::map<std::string, GUIStyle, std::less<>> styles_;
};

}  // namespace engine
