#pragma once
// Sets a root canvas's scale factor from the screen size: a constant factor, or the
// factor that fits a reference resolution (720 x 1280, the game's design size) into the
// screen, matching width, height or a blend of both.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class CanvasScaler : public Behaviour {
  public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    static constexpr Vector2 kReferenceResolution{720.0f, 1280.0f};

    ScaleMode uiScaleMode() const { return mode_; }
    void SetUiScaleMode(ScaleMode mode) { mode_ = mode; }
    Vector2 referenceResolution() const { return reference_; }
    void SetReferenceResolution(Vector2 value) { reference_ = value; }
    ScreenMatchMode screenMatchMode() const { return match_; }
    void SetScreenMatchMode(ScreenMatchMode mode) { match_ = mode; }
    // 0 matches the width, 1 the height.
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float value) { matchWidthOrHeight_ = value; }
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float value) { scaleFactor_ = value; }
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float value) { referencePixelsPerUnit_ = value; }

    // The factor for a screen of this size (and dpi); never 0 or below.
    float ComputeScaleFactor(float screenWidth, float screenHeight, float dpi) const;
    // Sets the canvas's factor now.
    void Handle();

    // "uiScaleMode" ("ConstantPixelSize", "ScaleWithScreenSize", "ConstantPhysicalSize"),
    // "referenceResolution", "screenMatchMode" ("MatchWidthOrHeight", "Expand",
    // "Shrink"), "matchWidthOrHeight", "scaleFactor", "referencePixelsPerUnit".
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnEnable() override { Handle(); }

  private:
    ScaleMode mode_ = ScaleMode::ScaleWithScreenSize;
    Vector2 reference_ = kReferenceResolution;
    ScreenMatchMode match_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0.0f;
    float scaleFactor_ = 1.0f;
    float referencePixelsPerUnit_ = 100.0f;
};

}  // namespace engine
