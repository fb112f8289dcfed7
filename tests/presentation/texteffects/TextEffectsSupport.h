#pragma once
// A text laid out on a canvas without a window, and its glyph quads as the canvas would
// draw them.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"

namespace texteffects_test {

inline engine::Text* MakeText(const std::string& text, engine::GameObject** canvasOut = nullptr) {
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->SetSizeDelta({720, 1280});
    root->AddComponent<engine::Canvas>();
    engine::GameObject* go = engine::GameObject::Create("Label", root->transform());
    go->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 120});
    auto* label = go->AddComponent<engine::Text>();
    label->SetText(text);
    label->SetFontSize(48);
    label->SetEnableWordWrapping(false);
    label->SetAlignment(engine::TextAlignmentOptions::Center);
    if (canvasOut != nullptr) *canvasOut = root;
    return label;
}

// The drawn vertices: four per character, in character order.
inline std::vector<engine::Vector3> DrawnVertices(engine::Text* text) {
    engine::VertexHelper vh;
    text->BuildMesh(vh);
    std::vector<engine::Vector3> out;
    for (const auto& v : vh.vertices()) out.push_back(v.position);
    return out;
}

// The turn of a quad in degrees, from its bottom edge (lower-left to lower-right).
inline float TurnOf(const std::vector<engine::Vector3>& v, std::size_t first) {
    const engine::Vector3 a = v[first], b = v[first + 3];
    return static_cast<float>(std::atan2(b.y - a.y, b.x - a.x) * 57.29577951308232);
}

}  // namespace texteffects_test
