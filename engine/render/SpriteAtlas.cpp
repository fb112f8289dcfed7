/*
 * Builds a list of sprites from a JSON description and finds them by name or by identity. FromJson
 * loads one texture, cuts the listed rectangles from it with Sprite::Create and hands the results
 * to Add. Both lookups walk the list in the order of adding, and since Add drops null, they can
 * dereference its entries unchecked.
 */
#include "engine/render/SpriteAtlas.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"

namespace engine {

void SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    if (sprite) sprites_.push_back(std::move(sprite));
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& s : sprites_) {
        if (s->GetName() == name) return s;
    }
    return nullptr;
}

// Compares addresses, not names: a second Sprite cut from the same rect does not match, and null
// matches nothing.
bool SpriteAtlas::CanBindTo(const Sprite* sprite) const {
    for (const auto& s : sprites_) {
        if (s.get() == sprite) return true;
    }
    return false;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string name, std::string_view jsonText) {
    // With exceptions off, malformed text comes back as a discarded value, caught by the next
    // test.
    auto json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Console::LogError(fmt::format("SpriteAtlas '{}': not a JSON object", name));
        return nullptr;
    }
    auto texturePath = json.value("texture", std::string());
    auto texture = Resources::Load<Texture2D>(texturePath);
    if (!texture) {
        Console::LogError(fmt::format("SpriteAtlas '{}': texture '{}' not found", name, texturePath));
        return nullptr;
    }
    float ppu = json.value("pixelsPerUnit", 100.0f);
    auto atlas = std::make_shared<SpriteAtlas>(std::move(name));
    auto sprites = json.find("sprites");
    // A description without a sprite array is still valid and gives an empty atlas.
    if (sprites == json.end() || !sprites->is_array()) return atlas;
    // The fallback also sets the length: a pivot of [0.25] becomes {0.25, 0}, not {0.25, 0.5}, and
    // surplus numbers are cut. Callers can therefore index the result without checking its size.
    auto floats = [](const nlohmann::json& entry, const char* key, std::vector<float> fallback) {
        auto it = entry.find(key);
        if (it == entry.end() || !it->is_array()) return fallback;
        std::vector<float> out;
        // A non-number becomes 0 instead of being skipped, so the numbers after it keep their
        // positions.
        for (const auto& v : *it) out.push_back(v.is_number() ? v.get<float>() : 0.0f);
        out.resize(fallback.size(), 0.0f);
        return out;
    };
    for (const auto& entry : *sprites) {
        if (!entry.is_object()) continue;
        auto r = floats(entry, "rect", {0, 0, 0, 0});
        auto p = floats(entry, "pivot", {0.5f, 0.5f});
        auto b = floats(entry, "border", {0, 0, 0, 0});
        auto sprite = Sprite::Create(texture, Rect{r[0], r[1], r[2], r[3]}, {p[0], p[1]}, ppu,
                                     {b[0], b[1], b[2], b[3]});
        // One refused rect costs only its own sprite; the remaining entries still load.
        if (!sprite) continue;
        sprite->SetName(entry.value("name", std::string()));
        atlas->Add(std::move(sprite));
    }
    return atlas;
}

}  // namespace engine
