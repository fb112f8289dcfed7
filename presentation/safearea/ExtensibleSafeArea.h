#pragma once
// Fits its element's anchors to the device's safe area, as changed by the extensions on
// the same element: once before the first frame, then whenever an extension asks.
// Anchors only: the element is expected to sit on its anchors with zero offsets.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "presentation/safearea/AbstractSafeAreaExtension.h"

namespace engine {
class RectTransform;
}

namespace TivraModule {

class ExtensibleSafeArea : public engine::Behaviour {
  public:
    // In the editor only: a notch of 5 % of the screen height at the top and bottom.
    bool fakeNotch = false;

    engine::RectTransform* rectArea() const { return rectArea_.Get(); }
    std::vector<AbstractSafeAreaExtension*> extensions() const;

    void UpdateAnchor();
    // Stops at the first extension that answers true.
    bool NeedUpdate();

    // "fakeNotch".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::Ref<engine::RectTransform> rectArea_;
    std::vector<engine::Ref<AbstractSafeAreaExtension>> extensions_;
};

// Extra ratio offsets of the edges on notched iOS devices (or in the editor with
// fakeDevice).
class IosNotchOffsetSafeAreaExtension : public AbstractSafeAreaExtension {
  public:
    float topRatioOffset = 0;
    float bottomRatioOffset = 0;
    bool fakeDevice = false;

    bool NeedUpdate() override { return false; }
    std::int32_t ChangeSafeAreaInPixel(engine::Rect& safeArea) override;
    std::int32_t ChangeSafeAreaInRatio(engine::Rect& safeArea) override;
    void ChangeOffset(engine::Rect& safeArea) const;
    // Only the iOS player has notches to account for.
    static bool IsNotchDevice();

    // "topRatioOffset", "bottomRatioOffset", "fakeDevice".
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

// Caps the safe area's width to a portrait aspect (3:4 by default), centred.
class PortraitSafeArea : public AbstractSafeAreaExtension {
  public:
    float maxScreenWidth = 3;
    float maxScreenHeight = 4;

    // True when the screen size differs from the one seen last time.
    bool NeedUpdate() override;
    std::int32_t ChangeSafeAreaInPixel(engine::Rect& safeArea) override;
    std::int32_t ChangeSafeAreaInRatio(engine::Rect& safeArea) override;

    std::int32_t previousWidth() const { return previousWidth_; }
    std::int32_t previousHeight() const { return previousHeight_; }

    // "maxScreenWidth", "maxScreenHeight".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    std::int32_t previousWidth_ = 0;
    std::int32_t previousHeight_ = 0;
};

}  // namespace TivraModule
