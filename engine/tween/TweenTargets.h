#pragma once
// What a component implements so its properties can be tweened. A tweened component is
// also an engine::Object: tweens hold a Ref to it and stop once it is destroyed. Names and
// signatures follow the engine's accessors (localPosition() / SetLocalPosition), so a
// component that already has the pair only adds the base and `override`.
#include "engine/core/Math.h"

namespace engine {

// Image, text or material colour.
class IColorTarget {
  public:
    virtual ~IColorTarget() = default;
    virtual Color color() const = 0;
    virtual void SetColor(Color color) = 0;
};

// A group opacity without its own colour (a canvas group).
class IAlphaTarget {
  public:
    virtual ~IAlphaTarget() = default;
    virtual float alpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

class IAnchoredPositionTarget {
  public:
    virtual ~IAnchoredPositionTarget() = default;
    virtual Vector2 anchoredPosition() const = 0;
    virtual void SetAnchoredPosition(Vector2 position) = 0;
};

class ISizeDeltaTarget {
  public:
    virtual ~ISizeDeltaTarget() = default;
    virtual Vector2 sizeDelta() const = 0;
    virtual void SetSizeDelta(Vector2 size) = 0;
};

class IVolumeTarget {
  public:
    virtual ~IVolumeTarget() = default;
    virtual float volume() const = 0;
    virtual void SetVolume(float volume) = 0;
};

class IPitchTarget {
  public:
    virtual ~IPitchTarget() = default;
    virtual float pitch() const = 0;
    virtual void SetPitch(float pitch) = 0;
};

}  // namespace engine
