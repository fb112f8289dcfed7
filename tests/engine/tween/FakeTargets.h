/*
 * Keeps plain in-memory values behind the engine's tween target interfaces, so tests can run
 * tweens on them and read the result directly. Each setter stores its argument unchanged, without
 * clamping, and each getter returns the stored value, so a test can also write the public field to
 * choose where a tween starts. Deriving from engine::Object as well lets a test destroy a target
 * while a tween still refers to it.
 */
#pragma once
// Small tweenable objects standing in for the UI and audio components.
#include "engine/core/Object.h"
#include "engine/tween/TweenTargets.h"

namespace tween_test {

class FakeImage : public engine::Object, public engine::IColorTarget {
  public:
    engine::Color color() const override {
        ++reads;
        return value;
    }
    void SetColor(engine::Color c) override {
        ++writes;
        value = c;
    }
    engine::Color value{1, 1, 1, 1};
    // Mutable so that the const getter can count its calls.
    mutable int reads = 0;
    int writes = 0;
};

class FakeGroup : public engine::Object, public engine::IAlphaTarget {
  public:
    float alpha() const override { return value; }
    void SetAlpha(float a) override { value = a; }
    float value = 1;
};

class FakeRect : public engine::Object,
                 public engine::IAnchoredPositionTarget,
                 public engine::ISizeDeltaTarget {
  public:
    engine::Vector2 anchoredPosition() const override { return position; }
    void SetAnchoredPosition(engine::Vector2 p) override { position = p; }
    engine::Vector2 sizeDelta() const override { return size; }
    void SetSizeDelta(engine::Vector2 s) override { size = s; }
    engine::Vector2 position;
    engine::Vector2 size{100, 100};
};

class FakeSource : public engine::Object, public engine::IVolumeTarget, public engine::IPitchTarget {
  public:
    float volume() const override { return vol; }
    void SetVolume(float v) override { vol = v; }
    float pitch() const override { return pit; }
    void SetPitch(float p) override { pit = p; }
    float vol = 1;
    float pit = 1;
};

}  // namespace tween_test
