#pragma once
// Moves and scales its object once, when created, so that a world-space layout made for
// a 3:2 landscape or 2:3 portrait screen keeps its anchored edges on other screen shapes.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace TivraModule {

class GUIAnchor2 : public engine::Behaviour {
  public:
    struct Range {
        float min = 0.0f;
        float max = 2.0f;
        std::string ToString() const;
    };
    struct Anchor {
        bool left = false;
        bool right = false;
        bool top = false;
        bool bottom = false;
    };
    enum class eScaleType { NONE = 0, ALL = 1, HORIZON = 2, ORTH_ALL = 3, ORTH_HORIZON = 4 };

    static constexpr float LandscapeAspect = 1.5f;
    static constexpr float PortraitAspect = 0.6666667f;

    engine::Ref<engine::Camera> viewCamera;
    Range range;
    Anchor anchor;
    eScaleType scale = eScaleType::NONE;
    float rate = 1.0f;
    engine::Vector3 position;
    engine::Vector3 localScale;
    float _aspect = LandscapeAspect;

    std::int32_t RecalcLayout();
    std::int32_t RecalcLayoutNormal(float cameraAspect);
    std::int32_t RecalcLayoutOrthgraphic(float cameraAspect);
    static bool IsPortrate();

    // "viewCamera" (reference), "range" {min, max}, "anchor" {left, right, top, bottom},
    // "scale" (name or number), "rate".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    engine::Camera& Camera() const;
};

}  // namespace TivraModule
