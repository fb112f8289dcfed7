#pragma once
// The stand-in's ads on screen, drawn in code as a test ad looks: a full-screen panel above
// every canvas for interstitials and rewarded videos, taking every touch and key while it
// is up, and the banner strip at the top or bottom of the window. Main thread only; one
// full-screen panel at a time. The countdowns run on the unscaled clock.
#include <functional>
#include <string>

namespace AdMob {

enum class PanelKind { Interstitial, Rewarded };

struct PanelEvents {
    std::function<void()> clicked;
    std::function<void()> rewardEarned;  // the rewarded timer ended
    // The panel went and the app's resume was raised.
    std::function<void()> closed;
};

class AdPanel {
  public:
    static constexpr const char* RootName = "AdMobFullScreenAd";
    static constexpr const char* CardName = "AdCard";
    static constexpr const char* CloseName = "AdCloseButton";
    static constexpr const char* SkipName = "AdSkipButton";
    static constexpr const char* TimerName = "AdTimer";
    // Above popups, the busy indicator and page transitions; below the platform's own alerts.
    static constexpr int SortingOrder = 31500;
    static constexpr const char* Title = "Hexa Garden Bloom";

    // Raises the app's pause, then shows the panel. False when one is already up.
    static bool Present(PanelKind kind, PanelEvents events);
    static bool Visible();
    // The close button shows (the back key closes from then on).
    static bool CloseShown();
    // The rewarded video's small early close shows.
    static bool SkipShown();
    static bool RewardGiven();
    // As a tap on the close button (or the rewarded early close); false when neither shows.
    static bool TapClose();
    // As a tap on the creative; false when no panel is up.
    static bool TapCard();
    static std::string TimerText();
    // The panel goes without events or resume (tests).
    static void CloseAll();
};

class BannerStrip {
  public:
    static constexpr const char* RootName = "AdMobBanner";
    // Above the game's canvases and its busy indicator, as the SDK's own view is.
    static constexpr int SortingOrder = 30500;
    // Shows (or moves) the strip of `owner`, `widthPx` x `heightPx`, centred at the top or
    // bottom of the window; a tap on it calls `clicked`.
    static void Show(const void* owner, int widthPx, int heightPx, bool top, std::function<void()> clicked);
    static void Hide(const void* owner);
    static bool Visible(const void* owner);
    static void HideAll();
};

}  // namespace AdMob
