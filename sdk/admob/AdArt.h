#pragma once
// The stand-in's creatives, drawn in code: rounded panels, the advertised app's icon, the
// close cross, the video's progress ring and play mark, and the rating stars. Pieces of UI
// are laid out in screen pixels, as a native ad view is.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace AdMob::Art {

constexpr const char* Round = "AdMob.Round";
constexpr const char* Icon = "AdMob.Icon";
constexpr const char* Cross = "AdMob.Cross";
constexpr const char* Ring = "AdMob.Ring";
constexpr const char* Play = "AdMob.Play";
constexpr const char* Stars = "AdMob.Stars";

std::shared_ptr<engine::Sprite> Get(const std::string& name);

// A root canvas object at `sortingOrder`, taking raycasts, kept across scene loads.
engine::GameObject* MakeCanvas(const char* name, int sortingOrder);
engine::GameObject* MakeRect(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                             engine::Vector2 size);
// An image of a drawn sprite (sliced for the rounded panel), or a plain colour without one.
engine::Image* MakeImage(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                         engine::Vector2 size, engine::Color color, const char* sprite = nullptr);
engine::Text* MakeText(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                       engine::Vector2 size, const std::string& text, float fontSize, engine::Color color);

}  // namespace AdMob::Art
