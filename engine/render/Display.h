#pragma once
// The screen's orientation: portrait when it is at least as tall as wide, unless set
// (tests, and a device that reports its own).
#include <optional>

namespace engine {

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

class Display {
  public:
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
    static void ClearOrientation();
    static bool IsPortrait();

    // The sides an automatic rotation may turn to; all allowed until set.
    static bool autorotateToPortrait();
    static bool autorotateToPortraitUpsideDown();
    static bool autorotateToLandscapeLeft();
    static bool autorotateToLandscapeRight();
    static void SetAutorotateToPortrait(bool allowed);
    static void SetAutorotateToPortraitUpsideDown(bool allowed);
    static void SetAutorotateToLandscapeLeft(bool allowed);
    static void SetAutorotateToLandscapeRight(bool allowed);
    static void ResetAutorotation();
};

}  // namespace engine
