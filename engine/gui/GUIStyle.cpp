/*
 * Holds the current skin, a map from name to style, and resolves lookups in it. Unknown names fall
 * back to a shared "none" style kept outside the map. References from GetStyle point into the map:
 * replacing a style changes what they show, and Reset leaves them dangling.
 */
#include "engine/gui/GUIStyle.h"

#include <fmt/format.h>

#include "engine/core/Console.h"

namespace engine {

const GUIStyle& GUIStyle::Named(std::string_view name) {
    return GUISkin::current().GetStyle(name);
}

const GUIStyle& GUIStyle::none() {
    static const GUIStyle style("none");
    return style;
}

GUISkin::GUISkin() {
    Reset();
}

GUISkin& GUISkin::current() {
    static GUISkin skin;
    return skin;
}

const GUIStyle* GUISkin::FindStyle(std::string_view name) const {
    auto it = styles_.find(name);
    return it != styles_.end() ? &it->second : nullptr;
}

const GUIStyle& GUISkin::GetStyle(std::string_view name) const {
    if (const GUIStyle* style = FindStyle(name)) return *style;
    Console::LogWarning(fmt::format("GUI: unable to find style '{}' in the skin", name));
    return GUIStyle::none();
}

void GUISkin::AddStyle(GUIStyle style) {
    // The key is copied out first because the style itself is moved into the map.
    std::string name = style.name();
    styles_[std::move(name)] = std::move(style);
}

void GUISkin::Reset() {
    styles_.clear();
    AddStyle(GUIStyle("none"));
    GUIStyle label("label");
    label.padding = {2, 2, 2, 2};
    AddStyle(std::move(label));
    // A box is a translucent dark panel.
    GUIStyle box("box");
    // One pixel is enough, since the background is stretched over the element's rect.
    auto background = std::make_shared<Texture2D>(1, 1);
    background->SetPixel(0, 0, {0.1f, 0.1f, 0.1f, 0.6f});
    background->Apply();
    box.normal.background = std::move(background);
    box.padding = {4, 4, 4, 4};
    AddStyle(std::move(box));
}

}  // namespace engine
